/*
 * Runs the engine transport against a small peer on a Unix socket in a temporary folder. A plain
 * request is sent with sendEngineRequest and awaited as a future: an HTTP error status comes back
 * as an ordinary response, while a failed connection or a passed time limit is thrown. The event
 * socket is instead followed through its signals. The peer has to be listening before the request
 * is sent.
 */
#include "core/engine_client/engine_transport.h"

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>

#include "core/utils/timeout_error.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;
using test::waitUntil;

// A peer on a Unix socket that answers every request with `answer` (or
// nothing at all when it is empty), and keeps what it received.
class FakePeer {
 public:
  // Clears a leftover socket file first, since listening fails on a path that already exists.
  // Received bytes add up until the blank line ending the request head is there, because one read
  // may bring only part of it. They are not reset between connections, so a peer here serves one
  // request.
  FakePeer(const QString& path, QByteArray answer) : answer_(std::move(answer)) {
    QLocalServer::removeServer(path);
    server_.listen(path);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      QLocalSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
        received_ += socket->readAll();
        if (!received_.contains("\r\n\r\n") || answer_.isEmpty()) return;
        socket->write(answer_);
        // Closes only after the pending answer has been written out.
        socket->disconnectFromServer();
      });
    });
  }
  const QByteArray& received() const { return received_; }

 private:
  // Lives in the test's own thread, so the peer accepts and answers only while that thread
  // processes events.
  QLocalServer server_;
  QByteArray answer_;
  QByteArray received_;
};

class EngineTransportTest : public ::testing::Test {
 protected:
  QString socket() const { return dir_.filePath("peer.sock"); }
  // Outlives the peers declared in a test body, so the folder is removed after they have closed.
  QTemporaryDir dir_;
};

TEST_F(EngineTransportTest, SendsTheRequestAndReadsAnErrorAnswer) {
  FakePeer peer(socket(), "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                          "Content-Length: 29\r\n\r\n{\"error\":\"engine is halted\"}\n");
  EngineHttpRequest request;
  request.method = "POST";
  request.target = "/v1/extract";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = "{\"fileId\":\"x\"}";
  const EngineHttpResponse response = awaitFuture(sendEngineRequest(socket(), request));
  EXPECT_EQ(response.status, 503);
  EXPECT_EQ(response.body, "{\"error\":\"engine is halted\"}\n");
  EXPECT_TRUE(peer.received().startsWith("POST /v1/extract HTTP/1.1\r\n"));
  // Also shows that nothing follows the body.
  EXPECT_TRUE(peer.received().endsWith("\r\n\r\n{\"fileId\":\"x\"}"));
}

TEST_F(EngineTransportTest, FailuresAreSocketErrorsOrTimeOuts) {
  // No socket file.
  EXPECT_THROW(awaitFuture(sendEngineRequest(dir_.filePath("missing.sock"), {})), EngineSocketError);
  // A path too long for a socket address.
  EXPECT_THROW(awaitFuture(sendEngineRequest(dir_.filePath(QString(200, 'x')), {})), EngineSocketError);
  // A peer that never answers: the answer's limit passes.
  FakePeer silent(socket(), {});
  EngineHttpRequest request;
  request.target = "/health";
  // The peer keeps the connection open, so this limit ends the wait, not a disconnect.
  request.headTimeout = 200ms;
  EXPECT_THROW(awaitFuture(sendEngineRequest(socket(), request)), TimeoutError);
}

TEST_F(EngineTransportTest, EventSocketThatCannotConnectEndsWithoutConnecting) {
  EngineEventSocket events(dir_.filePath("missing.sock"), "/ws", {});
  // Spies can attach only after construction, so the count of one needs the signal to come later
  // than the constructor.
  QSignalSpy connected(&events, &EngineEventSocket::connected);
  QSignalSpy ended(&events, &EngineEventSocket::ended);
  ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
  EXPECT_EQ(connected.count(), 0);
  EXPECT_TRUE(events.isEnded());
  // Closing an ended socket finishes at once.
  awaitFuture(events.close(), 1000);
}

}  // namespace
}  // namespace korvel
