/*
 * Sends checksum requests over the local signal bus and checks both kinds of outcome. Regular
 * files of different sizes must come back with their digest. Other paths must get an answer
 * without a checksum plus one error signal, matched to the request by its id.
 */
#include "core/insights/file_checksum.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/insights/local_analysis_bus.h"
#include "core/insights/local_signal_request.h"
#include "signal_recorder.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// The file is closed when the function returns, so the bytes are written out before a request
// reads them. An empty path means it could not be opened.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return path;
}

TEST(FileChecksumTest, AnswersTheDigestOfRegularFiles) {
  QTemporaryDir dir;
  struct Case {
    QByteArray content;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // More than one read's worth.
      {QByteArray(600 * 1024, 'a'), "79b1f2657e3325ff16db5d3c65a47b780dd5a145b530e0915401400cff351dd3"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Read before n++ on the next line, so request 0 goes with file f0.
    const QString id = QString::number(n);
    const QString path = writeFile(dir.filePath(QStringLiteral("f%1").arg(n++)), c.content);
    const FileChecksumResponse answer =
        test::awaitFuture(requestLocalSignal<FileChecksumResponse>(FileChecksumRequest{id, path}, 5s));
    EXPECT_EQ(answer.checksum, QString::fromLatin1(c.digest)) << c.content.size();
  }
}

TEST(FileChecksumTest, AnythingButARegularFileAnswersWithoutChecksum) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Opening a pipe for reading can block while it has no writer, and /dev/zero never ends, so
  // reading either like a file would not finish.
  const QString cases[] = {dir.path(), dir.filePath("missing"), fifo, "/dev/zero", QString()};
  int n = 0;
  for (const QString& path : cases) {
    const QString id = QStringLiteral("x%1").arg(n++);
    // Listens before the request is sent, so an early error is not missed.
    test::SignalRecorder<ErrorSignal> errors(ErrorSignal::localSignalStream());
    const FileChecksumResponse answer =
        test::awaitFuture(requestLocalSignal<FileChecksumResponse>(FileChecksumRequest{id, path}, 5s));
    EXPECT_FALSE(answer.checksum.has_value()) << path.toStdString();
    // The error travels on its own stream, so having the response does not mean it has arrived.
    ASSERT_TRUE(errors.waitFor(id));
    EXPECT_EQ(errors.forRequest(id).size(), 1);
    EXPECT_EQ(errors.forRequest(id)[0].operation, "file_checksum");
    EXPECT_TRUE(errors.forRequest(id)[0].message.startsWith("File not found")) << path.toStdString();
  }
}

}  // namespace
}  // namespace korvel
