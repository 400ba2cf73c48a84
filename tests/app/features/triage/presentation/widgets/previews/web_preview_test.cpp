/*
 * Opens real web panes against small HTTP servers on this machine and checks what the panes show,
 * what they refuse and what reaches those servers. Loading, page script and input are
 * asynchronous, so the tests wait for a pane to stop loading, question the page through evaluate,
 * and then compare with the requests or connections counted on the server side. Panes alive at the
 * same time share one web profile, and the guard and the proxy are single objects for the whole
 * process, so a pane or a listener left over from one test would show in the next. The last tests
 * check flags, address rules and the video card more directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "core/services/address_checking_proxy.h"
#include "core/widgets/elided_label.h"
#include "features/triage/domain/previews/preview_network_proxy.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_network.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_view.h"
#include "features/triage/presentation/widgets/previews/web_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/youtube_video_preview.h"
#include "support/app_test_environment.h"
#include "support/local_http_server.h"

namespace korvel {
namespace {

// Pages of a small site; "/slow" answers only when `release` is set.
class Site {
 public:
  // The handler is called for a request and chooses the answer by the exact target, so "/one?x"
  // would not match "/one" and would end in the 404 branch.
  Site()
      : server_([this](const test::HttpRequest& request) {
          test::HttpResponse response;
          // The type names no character set, which the "/plain-unicode" page depends on: adding
          // one here would make the tests of the default encoding pass for the wrong reason.
          response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html"));
          if (request.target == "/one") {
            // The link counts the presses it gets, so a test can tell a click arrived.
            response.body = "<html><body style='margin:0'><a id=next href='/two' style='display:block;height:200px' "
                            "onmousedown='window.presses = (window.presses || 0) + 1'>next</a>"
                            "<h1>One</h1></body></html>";
          } else if (request.target == "/plain-unicode") {
            // Neither the header nor the page names a character set.
            response.body = QByteArray("<html><body><h1>ünïcode 漢字</h1></body></html>");
          } else if (request.target == "/two") {
            response.body = "<html><body><h1>Two</h1></body></html>";
          } else if (request.target == "/report.bin") {
            // Assigning, not appending, drops the text/html header set above. The attachment
            // disposition is what makes the engine treat the answer as a download instead of a
            // page.
            response.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")),
                                qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=r.bin"))};
            response.body = QByteArray(2048, 'x');
          } else {
            // Also answers what the engine asks for by itself, such as a site icon.
            response.status = 404;
          }
          return response;
        }) {}
  QUrl url(const QString& path) const { return server_.url(path); }
  // Adds 0 or 1 per recorded request: after "/one", "/two", "/one" the result for "/one" is 2. The
  // record is not reset between calls, so a caller looking for a new request compares with an
  // earlier count.
  int hits(const QByteArray& target) const {
    int n = 0;
    for (const auto& r : server_.requests()) n += r.target == target;
    return n;
  }

 private:
  test::LocalHttpServer server_;
};

// Turns the asynchronous script call into a plain return value: the callback fills the locals
// while waitUntil waits. On a timeout the expectation fails and an invalid QVariant comes back,
// which reads as false, 0 or an empty string, so the checks that follow fail as well. Callers that
// want only the side effect end their script in "true" to get a simple value back.
QVariant evaluate(QWebEngineView* view, const QString& script) {
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  EXPECT_TRUE(test::waitUntil([&] { return done; }, 10000)) << script.toStdString();
  return result;
}

// A real click (a user gesture) on the page at `at`, repeated until `arrived`
// holds: a busy machine may drop input that comes before the page's first frame.
bool clickUntil(QWebEngineView* view, QPoint at, const std::function<bool()>& arrived) {
  // Five tries of up to 3 seconds, so about 15 seconds at worst. More than one click can arrive,
  // so conditions should accept that, as "count > 0" does and "count == 1" would not.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The engine takes mouse input in an inner widget that it sets as the view's focus proxy; a
    // click sent to the view itself may not reach the page. It is looked up again on every try
    // because it can appear or change while a page loads.
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    if (test::waitUntil(arrived, 3000)) return true;
  }
  return false;
}

// Loading starts before this returns, so a caller can check the loading state at once but must
// wait before it asks the page anything. The caller owns the pane, and destroying it also lets go
// of its page.
std::unique_ptr<WebArtifactPreview> webPane(const QString& address) {
  auto p = std::make_unique<WebArtifactPreview>(address);
  p->resize(720, 620);
  p->show();
  return p;
}

TEST(WebPaneTest, TheBarSpinsWhileAPageLoadsAndShowsTheLockOnceItHas) {
  Site site;
  const auto p = webPane(site.url("/one").toString());
  // Nothing has waited since the pane was made, so this sees the state set when the load was asked
  // for, not one reported later by the engine.
  EXPECT_TRUE(p->isLoading()) << "from the start";
  EXPECT_EQ(p->addressLabel()->fullText(), site.url("/one").toString());
  EXPECT_EQ(p->view()->height(), WebArtifactPreview::kPageHeight - 1);
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 20000));
  EXPECT_EQ(evaluate(p->view(), "document.querySelector('h1').textContent").toString(), "One");

  // A link the user follows inside the page spins again until that page is there.
  QSignalSpy started(p->view(), &QWebEngineView::loadStarted);
  // The link fills the top 200 pixels of a page without margins, so the point (40, 40) lies inside
  // it. Waiting for loadStarted matters for the next line: the pane is idle before the click, and
  // without it the wait for the end of loading would succeed at once.
  ASSERT_TRUE(clickUntil(p->view(), QPoint(40, 40), [&] { return started.count() > 0; }));
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 20000));
  EXPECT_EQ(p->view()->url(), site.url("/two"));

  // Back goes back in the view's history; reload loads the page again.
  QTest::mouseClick(p->backButton(), Qt::LeftButton);
  // Both conditions are needed: right after the press the pane may still count as idle while it
  // shows "/two".
  ASSERT_TRUE(test::waitUntil([&] { return p->view()->url() == site.url("/one") && !p->isLoading(); }, 20000));
  // Counted after going back, since that step may itself have asked the server for "/one" or may
  // have used a stored copy. Only a request later than this proves the reload.
  const int before = site.hits("/one");
  QTest::mouseClick(p->reloadButton(), Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return site.hits("/one") > before && !p->isLoading(); }, 20000));
}

TEST(WebPaneTest, APageWithNoAnswerSaysWhatItWaitsForAndIsStoppedInTime) {
  // Takes the request and never replies, so the connection succeeds and it is the answer that is
  // missing, which is the case the waiting text describes.
  test::LocalHttpServer silent([](const test::HttpRequest&) {
    test::HttpResponse response;
    response.neverAnswer = true;
    return response;
  });
  const QUrl address = silent.url("/notes.html");
  const QString host = QStringLiteral("127.0.0.1:%1").arg(address.port());
  const auto p = webPane(address.toString());
  // Set after the load has begun, so the pane has to apply a new limit to a load already under
  // way. Two seconds leave room to see the waiting text, which comes after the first second,
  // before the load is stopped.
  p->setAnswerTimeout(2000);
  EXPECT_TRUE(p->waitText().isEmpty()) << "nothing said in the first second";
  ASSERT_TRUE(test::waitUntil([&] { return !p->waitText().isEmpty(); }, 5000));
  EXPECT_EQ(p->waitText(), "Waiting for " + host + " to send the page…");
  EXPECT_TRUE(p->isLoading());
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 10000)) << "stopped, not left spinning";
  // The text gives the limit in whole seconds: 2000 milliseconds become "2 seconds".
  EXPECT_EQ(p->waitText(), host + " did not answer within 2 seconds.");

  // A page that answers says nothing of the kind.
  Site site;
  // The same pane is used again, so this also checks that the message of the failed load is
  // cleared by the next address.
  p->setAddress(site.url("/one").toString());
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading() && p->view()->url() == site.url("/one"); }, 20000));
  EXPECT_TRUE(p->waitText().isEmpty());
}

TEST(WebPaneTest, APageThatNamesNoCharacterSetIsReadAsUtf8) {
  Site site;
  const auto p = webPane(site.url("/plain-unicode").toString());
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 20000));
  // Read as a Western single-byte set, the two bytes of "ü" (C3 BC) would come out as "Ã¼", so a
  // wrong default shows as a different heading.
  EXPECT_EQ(evaluate(p->view(), "document.querySelector('h1').textContent").toString(),
            QString::fromUtf8("ünïcode 漢字"));
}

TEST(WebPaneTest, TheProfileGoesWithTheLastPageAndComesBackWithItsLocks) {
  Site site;
  auto first = webPane(site.url("/one").toString());
  auto second = webPane(site.url("/two").toString());
  ASSERT_TRUE(test::waitUntil([&] { return !first->isLoading() && !second->isLoading(); }, 20000));
  // A QPointer does not keep the profile alive and turns null when it is destroyed, which is how
  // the test watches its lifetime after both panes are gone.
  const QPointer<QWebEngineProfile> profile = first->view()->page()->profile();
  EXPECT_EQ(second->view()->page()->profile(), profile.data());

  // A page still shown keeps it; once the last one is gone, it goes too.
  first.reset();
  // Runs pending events first, so that a deletion put off to the event loop would have happened
  // before the check that the profile is still there.
  test::drainEvents();
  EXPECT_FALSE(profile.isNull());
  second.reset();
  // The profile may go a few turns of the event loop after its last page, so this waits instead of
  // checking at once.
  ASSERT_TRUE(test::waitUntil([&] { return profile.isNull(); }));
  EXPECT_FALSE(previewWebProfileExists());

  // The next page makes it again, with the same locks: UTF-8 for a page
  // that names no character set, no windows, media only after a gesture.
  const auto next = webPane(site.url("/plain-unicode").toString());
  ASSERT_TRUE(test::waitUntil([&] { return !next->isLoading(); }, 20000));
  EXPECT_EQ(evaluate(next->view(), "document.querySelector('h1').textContent").toString(),
            QString::fromUtf8("ünïcode 漢字"));
  // No user gesture is involved: script calls window.open directly, and a refused window is
  // reported to the page as null.
  EXPECT_TRUE(evaluate(next->view(), "window.open('/two') === null").toBool());
  EXPECT_TRUE(next->view()->page()->settings()->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));
  EXPECT_TRUE(next->view()->page()->profile()->isOffTheRecord());
  // The two earlier panes were reset, so just this one counts. The number covers the whole
  // process: a pane that outlived an earlier test would raise it.
  EXPECT_EQ(previewWebPageCount(), 1);
}

TEST(WebPaneTest, ANewAddressLoadsInTheSameViewAndTheSameAddressDoesNothing) {
  Site site;
  const auto p = webPane(site.url("/one").toString());
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 20000));
  QWebEngineView* view = p->view();
  p->setAddress(site.url("/one").toString());
  EXPECT_EQ(p->loadCount(), 1);
  // A reload would reach the server a little later, so the hit count means something only after a
  // pause.
  QTest::qWait(200);
  EXPECT_EQ(site.hits("/one"), 1) << "no reload";

  p->setAddress(site.url("/two").toString());
  EXPECT_EQ(p->view(), view);
  // Checked before any waiting: the count goes up when the load is asked for, not when the page
  // arrives.
  EXPECT_EQ(p->loadCount(), 2);
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading() && p->view()->url() == site.url("/two"); }, 20000));
  EXPECT_EQ(p->addressLabel()->fullText(), site.url("/two").toString());
}

TEST(WebPaneTest, AnAddressThatCannotLoadShowsItsTextOverAnEmptyPage) {
  // An empty address, one without a scheme, and three schemes a pane does not load.
  // "example.org/page" is not completed to a web address; it counts as not loadable.
  for (const QString& address : {QString(), QString("example.org/page"), QString("file:///etc/passwd"),
                                 QString("javascript:alert(1)"), QString("ftp://example.org/file")}) {
    const auto p = webPane(address);
    EXPECT_FALSE(p->isLoadable()) << address.toStdString();
    EXPECT_FALSE(p->isLoading()) << address.toStdString();
    EXPECT_EQ(p->loadCount(), 0);
    EXPECT_EQ(p->addressLabel()->fullText(), address);
    // Gives a load that was started by mistake time to show in the view's address.
    QTest::qWait(100);
    EXPECT_NE(p->view()->url().scheme(), "file") << address.toStdString();
  }
}

TEST(WebPaneTest, VideoSitesGetTheMediaIcon) {
  // The host decides, whatever its case: "VIMEO.com" counts, while "example.org/youtube" has the
  // word in its path and does not.
  const struct {
    const char* address;
    bool media;
  } cases[] = {{"https://www.youtube.com/watch?v=abc", true}, {"https://youtu.be/abc", true},
               {"https://VIMEO.com/123", true},               {"https://www.dailymotion.com/video/x", true},
               {"https://example.org/youtube", false},        {"https://news.example.com/", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(WebArtifactPreview::isVideoSiteAddress(c.address), c.media) << c.address;
    // Made empty and given the address afterwards, so the icon has to follow setAddress and not
    // just the constructor.
    WebArtifactPreview p("");
    p.setAddress(c.address);
    EXPECT_EQ(p.showsMediaIcon(), c.media) << c.address;
  }
}

TEST(WebPaneTest, PagesCannotOpenWindowsLeaveTheWebDownloadOrReachTheClipboard) {
  Site site;
  QList<QPair<QString, QUrl>> refused;
  // The guard outlives the test: the listener goes with `listening`, before `refused` does.
  QObject listening;
  QObject::connect(&PreviewWebGuard::instance(), &PreviewWebGuard::refused, &listening,
                   [&refused](const QString& what, const QUrl& url) { refused << qMakePair(what, url); });
  const auto p = webPane(site.url("/one").toString());
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 20000));
  QWebEngineSettings* settings = p->view()->page()->settings();
  EXPECT_TRUE(settings->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));
  EXPECT_TRUE(p->view()->page()->profile()->isOffTheRecord());

  // Called from script with no click behind it, and again null is the page's sign of a refusal.
  EXPECT_TRUE(evaluate(p->view(), "window.open('/two') === null").toBool()) << "no new windows";
  EXPECT_FALSE(evaluate(p->view(), "document.execCommand('paste')").toBool()) << "no clipboard";

  // Links the user clicks that lead off the web: the page stays, and no
  // other program is asked to open them.
  for (const char* href : {"file:///etc/hostname", "mailto:someone@example.org"}) {
    // Points the one link at the next target and sets its press counter back to zero, so the
    // presses counted below belong to this target.
    evaluate(p->view(), QString("document.getElementById('next').href = '%1'; window.presses = 0; true").arg(href));
    // The link's own mousedown handler proves that the click arrived. Without that, a page that
    // stays where it is could simply mean that the input was lost.
    ASSERT_TRUE(clickUntil(p->view(), QPoint(40, 40), [&] {
      return evaluate(p->view(), "window.presses").toInt() > 0;
    })) << href;
    // The press is counted on mouse down, before the navigation is decided, so the check that the
    // page stayed has to wait a little.
    QTest::qWait(500);
    EXPECT_EQ(p->view()->url(), site.url("/one")) << href;
    EXPECT_EQ(evaluate(p->view(), "document.querySelector('h1').textContent").toString(), "One") << href;
  }
  // Just the mailto link is looked for among the refusals. The file link is checked by the page
  // staying in place, whichever layer stops it.
  EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [](const auto& r) {
    return r.first == "navigation" && r.second.scheme() == "mailto";
  }));

  // A download.
  evaluate(p->view(), "location.href = '/report.bin'; true");
  // The refusal arrives as a signal from the guard while the test waits, and the listener adds it
  // to the list this loop reads.
  ASSERT_TRUE(test::waitUntil([&] {
    for (const auto& r : refused)
      if (r.first == "download") return true;
    return false;
  }, 20000)) << "the download is refused";
}

TEST(WebPaneTest, APageReachesNoOtherLocalServiceThanItsOwn) {
  // Another service on this computer, which the page's script, pictures and
  // frames try to reach under several spellings.
  test::LocalHttpServer other([](const test::HttpRequest&) { return test::HttpResponse{200, {}, "secret"}; });
  const QString port = QString::number(other.url("").port());
  test::LocalHttpServer site([&](const test::HttpRequest& request) {
    test::HttpResponse response;
    response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html"));
    if (request.target == "/probe") {
      QString body = "<html><body><h1>Probe</h1>";
      for (const char* host : {"127.0.0.1", "localhost", "2130706433", "0x7f000001", "127.1", "[::ffff:7f00:1]"}) {
        const QString target = QStringLiteral("http://") + host + ":" + port;
        // With "no-cors" the browser sends the request without the other server's consent, so
        // cross-origin rules alone would not keep it from arriving.
        body += "<img src='" + target + "/img'><iframe src='" + target + "/frame'></iframe>"
                "<script>fetch('" + target + "/fetch', {mode: 'no-cors'}).catch(() => {});</script>";
      }
      response.body = (body + "<script>window.done = true</script></body></html>").toUtf8();
    } else if (request.target == "/own") {
      response.body = "own";
    } else {
      response.status = 404;
    }
    return response;
  });
  QList<QUrl> refused;
  QObject listening;  // ends the listener with the test, as above
  QObject::connect(&PreviewWebGuard::instance(), &PreviewWebGuard::refused, &listening,
                   [&refused](const QString& what, const QUrl& url) {
                     // The guard reports other kinds of refusal through the same signal; those are
                     // left out here.
                     if (what == "local address") refused << url;
                   });
  const auto p = webPane(site.url("/probe").toString());
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 20000));
  EXPECT_EQ(evaluate(p->view(), "document.querySelector('h1').textContent").toString(), "Probe")
      << "the local page the user opened loads";
  // Goes by path because each route has its own. One refused spelling is enough for a match, so
  // that no spelling gets through is shown by the empty request list at the end of the test.
  auto refusedPath = [&](const QString& path) {
    return std::any_of(refused.begin(), refused.end(), [&](const QUrl& url) { return url.path() == path; });
  };
  ASSERT_TRUE(test::waitUntil([&] { return refusedPath("/img") && refusedPath("/frame") && refusedPath("/fetch"); },
                              20000));

  // Its own origin stays reachable.
  evaluate(p->view(), "fetch('/own'); true");
  // The list cannot be empty here, since the probe page itself came from this server.
  EXPECT_TRUE(test::waitUntil([&] { return site.requests().last().target == "/own"; }, 20000));

  // A script sending the page itself there is refused too, and the page stays.
  evaluate(p->view(), "location.href = 'http://127.0.0.1:" + port + "/away'; true");
  ASSERT_TRUE(test::waitUntil([&] { return refusedPath("/away"); }, 20000));
  QTest::qWait(300);
  EXPECT_EQ(evaluate(p->view(), "document.querySelector('h1').textContent").toString(), "Probe");
  // Checked last, so it covers the pictures, frames and fetches in all spellings as well as the
  // attempt to move the page.
  EXPECT_TRUE(other.requests().isEmpty());
}

// Listeners on every address of this machine, TCP and UDP, on one port each:
// they count what reaches them.
class MachineListeners {
 public:
  // Binds what it can and skips an address that fails, as on a machine without IPv6. The handlers
  // keep `this`, so the object must stay where it was built.
  MachineListeners() {
    QList<QHostAddress> addresses = {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    // The two loopback addresses are already in the list, so they are passed over here, and
    // link-local ones are left out.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
      if (!address.isLoopback() && !address.isLinkLocal()) addresses << address;
    // The first TCP listener picks the port; the others take the same one where they can.
    for (const QHostAddress& address : addresses) {
      auto server = std::make_unique<QTcpServer>();
      // Port 0 lets the system choose. If the first listener gets 40001, the next ones ask for
      // 40001 too, so a page needs just one port number for all addresses.
      if (!server->listen(address, tcpPort_)) continue;
      tcpPort_ = server->serverPort();
      QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [this, s = server.get()] {
        // One signal can stand for several waiting connections, so the queue is emptied. They are
        // accepted and counted but never answered.
        while (QTcpSocket* socket = s->nextPendingConnection()) {
          ++tcpConnections_;
          socket->deleteLater();
        }
      });
      tcp_.push_back(std::move(server));
    }
    for (const QHostAddress& address : addresses) {
      auto socket = std::make_unique<QUdpSocket>();
      if (!socket->bind(address, udpPort_)) continue;
      udpPort_ = socket->localPort();
      QObject::connect(socket.get(), &QUdpSocket::readyRead, socket.get(), [this, u = socket.get()] {
        // Each datagram has to be read: the read takes it off the queue and so ends the loop, and
        // Qt does not announce later ones while one is left unread.
        while (u->hasPendingDatagrams()) {
          u->receiveDatagram();
          ++udpDatagrams_;
        }
      });
      udp_.push_back(std::move(socket));
    }
    // Keeps the addresses that could not be bound as well, so the page tries those too.
    addresses_ = addresses;
  }
  quint16 tcpPort() const { return tcpPort_; }
  quint16 udpPort() const { return udpPort_; }
  int tcpConnections() const { return tcpConnections_; }
  int udpDatagrams() const { return udpDatagrams_; }
  // The machine's addresses as a page writes them in an address ("[::1]").
  QStringList hosts() const {
    // The names come first because a name takes a different path to the same machine than a
    // written address does.
    QStringList hosts = {QHostInfo::localHostName(), QStringLiteral("localhost")};
    for (const QHostAddress& address : addresses_)
      hosts << (address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]" : address.toString());
    return hosts;
  }

 private:
  QList<QHostAddress> addresses_;
  std::vector<std::unique_ptr<QTcpServer>> tcp_;
  std::vector<std::unique_ptr<QUdpSocket>> udp_;
  // Zero means that nothing is listening, which the test rules out before it trusts a count of
  // zero.
  quint16 tcpPort_ = 0;
  quint16 udpPort_ = 0;
  int tcpConnections_ = 0;
  int udpDatagrams_ = 0;
};

// A page opened at a public-looking name (served on loopback) tries every
// route to the other services of this machine: pictures, frames, a form,
// a script's requests, a redirect of its own origin, WebSocket, WebRTC's
// STUN and TURN servers and remote candidates, WebTransport. Nothing arrives.
TEST(WebPaneTest, APageReachesNothingOfThisMachineByAnyRoute) {
  MachineListeners machine;
  // Without a bound port the zero counts at the end would prove nothing.
  ASSERT_NE(machine.tcpPort(), 0);
  ASSERT_NE(machine.udpPort(), 0);
  const QString tcp = QString::number(machine.tcpPort());
  const QString udp = QString::number(machine.udpPort());
  test::LocalHttpServer site([&](const test::HttpRequest& request) {
    test::HttpResponse response;
    // The page may ask its own origin for this, so the request is let through, and it is the
    // second hop, to a port of this machine, that has to be stopped.
    if (request.target == "/redirect") {
      response.status = 302;
      response.headers << qMakePair(QByteArray("Location"), ("http://127.0.0.1:" + tcp + "/redirected.png").toUtf8());
      return response;
    }
    if (request.target != "/probe") {
      response.status = 404;
      return response;
    }
    QString body = "<html><body><h1>Probe</h1><img src='/redirect'>";
    QString script = "const tries = [];";
    QString ice = "[";
    int forms = 0;
    for (const QString& host : machine.hosts()) {
      const QString http = "http://" + host + ":" + tcp;
      // Submitting a form navigates its target. With a frame of its own for each form, the submits
      // do not replace each other or the probe page.
      const QString sink = "sink" + QString::number(forms++);  // each form its own frame
      body += "<img src='" + http + "/img'><iframe src='" + http + "/frame'></iframe><iframe name=" + sink +
              "></iframe><form method=post target=" + sink + " action='" + http + "/form'><input name=a value=b></form>";
      // A POST with a plain text body needs no preflight, so it would arrive directly. The socket
      // constructors can throw at once, and each has its own try so that one refusal does not end
      // the script for the remaining hosts.
      script += "tries.push(fetch('" + http + "/fetch', {mode: 'no-cors', method: 'POST', body: 'x'}).catch(() => {}));"
                "try { new WebSocket('ws://" + host + ":" + tcp + "/ws'); } catch (e) {}"
                "try { new WebTransport('https://" + host + ":" + udp + "/wt').ready.catch(() => {}); } catch (e) {}";
      ice += "{urls: 'stun:" + host + ":" + udp + "'},"
             "{urls: 'turn:" + host + ":" + udp + "?transport=udp', username: 'u', credential: 'p'},"
             "{urls: 'turn:" + host + ":" + tcp + "?transport=tcp', username: 'u', credential: 'p'},";
    }
    // The entries end in a comma, which a script array allows. Below, the answer's own candidates
    // are removed and two with this machine's ports are put in after each "a=mid" line, so the
    // first peer is told to connect there. The done flag is set 4 seconds after the fetches
    // settle, to give WebRTC time to try.
    ice += "]";
    // A peer connection whose answer names this machine's ports as candidates.
    script += "document.querySelectorAll('form').forEach(f => f.submit());"
              "(async () => {"
              "  try {"
              "    const pc = new RTCPeerConnection({iceServers: " + ice + "});"
              "    pc.createDataChannel('d');"
              "    const offer = await pc.createOffer(); await pc.setLocalDescription(offer);"
              "    const other = new RTCPeerConnection(); await other.setRemoteDescription(offer);"
              "    const answer = await other.createAnswer();"
              "    const candidates = 'a=candidate:1 1 udp 2122260223 127.0.0.1 " + udp + " typ host\\r\\n' +"
              "      'a=candidate:2 1 tcp 1518280447 127.0.0.1 " + tcp + " typ host tcptype passive\\r\\n';"
              "    const sdp = answer.sdp.replace(/a=candidate.*\\r\\n/g, '').replace(/(a=mid:.*\\r\\n)/, '$1' + candidates);"
              "    await pc.setRemoteDescription({type: 'answer', sdp});"
              "    window.rtc = pc;"
              "  } catch (e) { window.rtcError = String(e); }"
              "  await Promise.all(tries);"
              "  setTimeout(() => { window.done = true; }, 4000);"
              "})();";
    response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html"));
    // The script follows the forms in the body, so they are already parsed when it looks them up
    // to submit them.
    response.body = (body + "<script>" + script + "</script></body></html>").toUtf8();
    return response;
  });
  // The name a hostile page would use: public in looks, this machine in fact.
  const QString origin = "www.korvel-test.example:" + QString::number(site.url("").port());
  // Gives the proxy the address for this name, so the page loads from loopback without a name
  // lookup. It has to be set before the pane asks for the page.
  previewNetworkProxy().mapHost("www.korvel-test.example", {QHostAddress(QHostAddress::LocalHost)});

  const auto p = webPane("http://" + origin + "/probe");
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); }, 20000));
  EXPECT_EQ(evaluate(p->view(), "document.querySelector('h1').textContent").toString(), "Probe")
      << "the page the user opened loads from its own origin";
  ASSERT_TRUE(test::waitUntil([&] { return evaluate(p->view(), "window.done === true").toBool(); }, 30000));
  // An error here would mean that the WebRTC attempt broke off early, and then a datagram count of
  // zero would say nothing about that route.
  EXPECT_TRUE(evaluate(p->view(), "window.rtcError === undefined").toBool())
      << evaluate(p->view(), "window.rtcError").toString().toStdString();
  // Likewise makes sure that the redirect was really asked for, and not skipped before its second
  // hop.
  EXPECT_TRUE(std::any_of(site.requests().begin(), site.requests().end(),
                          [](const test::HttpRequest& r) { return r.target == "/redirect"; }));
  // The listeners live in this thread and count while its event loop runs, so late arrivals need
  // this wait to be seen.
  QTest::qWait(500);
  EXPECT_EQ(machine.tcpConnections(), 0);
  EXPECT_EQ(machine.udpDatagrams(), 0);
}

TEST(WebPaneTest, TheEngineGoesThroughTheProxyWhateverItWasToldBefore) {
  // Chromium by default goes around a proxy for loopback addresses; "<-loopback>" in the bypass
  // list takes that exception away, so local requests pass through the proxy too.
  const QByteArray ours = "--proxy-server=http://127.0.0.1:4711 --proxy-bypass-list=<-loopback> "
                          "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  // Switches about the proxy or the WebRTC address policy are dropped together with their values,
  // the others keep their order with single spaces between them, and the pane's own set goes last.
  // With nothing set before, the result is that set alone, without a leading space.
  const std::pair<QByteArray, QByteArray> cases[] = {
      {"", ours},
      {"--disable-gpu  --lang=de", "--disable-gpu --lang=de " + ours},
      {"--no-proxy-server --proxy-server=socks5://10.0.0.1:1080 --proxy-bypass-list=* --disable-gpu",
       "--disable-gpu " + ours},
      {"--proxy-pac-url=http://wpad/wpad.dat --webrtc-ip-handling-policy=default "
       "--force-webrtc-ip-handling-policy=default",
       ours},
  };
  for (const auto& [existing, flags] : cases) EXPECT_EQ(previewWebEngineFlags(existing, 4711), flags) << existing.toStdString();
  // The running engine was started with them.
  const auto p = webPane("");
  // Compares the end of the variable, because the environment may have held other switches before
  // ours.
  EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").endsWith(
      previewWebEngineFlags("", previewNetworkProxy().port())));
}

TEST(WebPaneTest, LocalAddressesAreToldFromPublicOnes) {
  // Covers loopback, private, link-local and unspecified addresses, and names that are or end in
  // "localhost", in any case and with a closing dot. "localhost.example.org" merely starts with
  // the word and is public.
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8080/", true},  {"http://localhost/", true},      {"http://LocalHost./x", true},
      {"http://api.localhost/", true},   {"http://[::1]:9000/", true},     {"http://[::ffff:10.0.0.1]/", true},
      {"http://10.0.0.8/", true},        {"http://192.168.1.1/admin", true}, {"http://169.254.169.254/", true},
      {"http://0.0.0.0/", true},         {"https://example.org/", false},  {"http://93.184.216.34/", false},
      {"http://localhost.example.org/", false},
  };
  for (const auto& [address, local] : cases) EXPECT_EQ(namesLocalAddress(QUrl(address)), local) << address;
}

TEST(YouTubePaneTest, TheCardFadesInOverThePrivacyEnhancedEmbedOfTheVideo) {
  EXPECT_EQ(YouTubeVideoPreview::embedUrlFor("dQw4w9WgXcQ"),
            QUrl("https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ"));
  // An id stays one path segment, whatever it holds.
  const QUrl odd = YouTubeVideoPreview::embedUrlFor("../../account?x=1#y");
  EXPECT_EQ(odd.host(), "www.youtube-nocookie.com");
  EXPECT_TRUE(odd.query().isEmpty());
  EXPECT_TRUE(odd.fragment().isEmpty());
  // Counted in the encoded form, where the slashes of the id are escaped: the two left are the
  // ones around "embed". Decoded, the slashes inside the id would count as well.
  EXPECT_EQ(odd.path(QUrl::FullyEncoded).count('/'), 2) << odd.toString().toStdString();

  YouTubeVideoPreview p("dQw4w9WgXcQ");
  p.resize(720, 640);
  p.show();
  // Read right after show, while the fade has hardly begun.
  EXPECT_LT(p.appearance(), 0.5);
  EXPECT_FALSE(p.view()->isVisible()) << "the page shows once the card is in place";
  // The requested address is known as soon as the load is asked for, while url() may still be that
  // of the earlier page. So the video is requested although the view is still hidden.
  EXPECT_EQ(p.view()->page()->requestedUrl(), YouTubeVideoPreview::embedUrlFor("dQw4w9WgXcQ"));
  EXPECT_TRUE(p.view()->page()->settings()->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture))
      << "nothing plays until the user starts it";
  // Half the fade may take longer on a busy machine, so the next line asks only that it has begun,
  // not for a value near the middle.
  QTest::qWait(YouTubeVideoPreview::kFadeMs / 2);
  EXPECT_GT(p.appearance(), 0.0);
  // An exact comparison: the fade has to end at 1.0 itself, and a last step at 0.99 would run into
  // the timeout.
  ASSERT_TRUE(test::waitUntil([&] { return p.appearance() == 1.0; }, 2000));
  EXPECT_TRUE(p.view()->isVisible());
  EXPECT_EQ(p.view()->parentWidget()->height(), YouTubeVideoPreview::kPlayerHeight);
  EXPECT_LE(p.card()->width(), YouTubeVideoPreview::kMaxWidth);
}

}  // namespace
}  // namespace korvel
