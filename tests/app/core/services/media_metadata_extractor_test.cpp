/*
 * Checks the report and the one-line summary that MediaMetadataExtractor gives for local videos,
 * local images and remote links. The fixture writes scratch files into a temporary directory,
 * among them a shell script that plays `ffprobe`, and sends each payload through an extractor made
 * for that one call. Remote links go to a small HTTP server inside the test, whose handler chooses
 * the answer by path. What cannot be found out has to show up as "unavailable" or as a failed
 * probe, while a missing file or a blank payload gives no snapshot.
 */
#include "core/services/media_metadata_extractor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

#include "core/utils/logger.h"
#include "support/local_http_server.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;

class MediaMetadataTest : public ::testing::Test {
 protected:
  // Replaces a file of the same name. The local QFile closes on return, so the bytes are written
  // out before the caller uses the path.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A stand-in prober: answers "-version", records its arguments, then runs `body`.
  QString fakeProber(const QByteArray& body) {
    // The version check exits before the recording, so "args" holds only a real probing call, one
    // argument per line. Each such call overwrites the file, and a new prober replaces the script
    // at the same path.
    const QString path = write("ffprobe", "#!/bin/sh\n"
                                          "if [ \"$1\" = \"-version\" ]; then echo fake; exit 0; fi\n"
                                          "printf '%s\\n' \"$@\" > '" + QFile::encodeName(dir_.filePath("args")) + "'\n" +
                                              body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  QStringList proberArguments() {
    QFile file(dir_.filePath("args"));
    // No file means the prober was not asked for a duration, and the list is empty.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  std::optional<MediaMetadataSnapshot> extract(const QString& payload, const QString& type,
                                               MediaMetadataOptions options = {}) {
    options.allowAddress = anyAddress();  // the test serves on loopback
    MediaMetadataExtractor extractor(options);
    // Blocks until the result is there, because the extractor is a local and must outlive its
    // work. The limit has to exceed the longest time-out tested here, the prober's 4 s.
    return awaitFuture(extractor.extract(payload, type), 15000);
  }
  QTemporaryDir dir_;
};

TEST_F(MediaMetadataTest, VideoDurationComesFromTheProber) {
  const QString video = write("-i evil.mp4", "not really a video");
  // 3725 s is 1 h, 2 min and 5 s. Fractions are cut off, not rounded, so 59.6 gives 0:59 and not
  // 1:00. Text and negative numbers give no duration.
  const struct {
    const char* output;
    const char* duration;
  } cases[] = {
      {"3725.0", "1:02:05"},
      {"59.6", "0:59"},
      {"N/A", "unavailable"},
      {"-4", "unavailable"},
  };
  for (const auto& c : cases) {
    MediaMetadataOptions options;
    options.ffprobe = fakeProber(QByteArray("echo ") + c.output + "\n");
    const auto snapshot = extract(video, "videoPath", options);
    ASSERT_TRUE(snapshot.has_value());
    // The line breaks on both sides make the whole line count, so a longer value that merely
    // contains the expected one does not pass.
    EXPECT_TRUE(snapshot->mediaMetadata.contains(QString("\nDuration: ") + c.duration + '\n'))
        << snapshot->mediaMetadata.toStdString();
  }
  // The name that looks like an option arrives as a file name after "--".
  const QStringList arguments = proberArguments();
  ASSERT_GE(arguments.size(), 2);
  EXPECT_EQ(arguments.mid(0, 6), (QStringList{"-v", "error", "-show_entries", "format=duration", "-of",
                                              "default=noprint_wrappers=1:nokey=1"}));
  EXPECT_EQ(arguments.mid(arguments.size() - 2), (QStringList{"--", QFileInfo(video).absoluteFilePath()}));

  MediaMetadataOptions options;
  options.ffprobe = fakeProber("echo 65\n");
  // The same file as a URL: the space arrives as %20 and has to be decoded before the file can be
  // found. The slashes stay as they are.
  const auto snapshot = extract("file://" + QUrl::toPercentEncoding(video, "/"), "videoPath", options);
  ASSERT_TRUE(snapshot.has_value());
  const QStringList lines = snapshot->mediaMetadata.split('\n');
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], "Kind: Local video asset");
  EXPECT_EQ(lines[1], "Name: -i evil.mp4");
  EXPECT_EQ(lines[2], "Format: MP4");
  EXPECT_EQ(lines[3], "Duration: 1:05");
  // The length of the text written above, "not really a video".
  EXPECT_EQ(lines[4], "Size: 18 B");
  // The time is that of the test run, so only the start of the year is fixed.
  EXPECT_TRUE(lines[5].startsWith("Modified: 20"));
  EXPECT_EQ(lines[6], "Location: " + QFileInfo(video).absoluteFilePath());
  EXPECT_EQ(snapshot->summary, "Local video asset -i evil.mp4, duration 1:05, 18 B (MP4).");
}

TEST_F(MediaMetadataTest, WithoutAProberOrWithAHungOneTheDurationIsUnavailable) {
  const QString video = write("clip.webm", "x");
  MediaMetadataOptions missing;
  missing.ffprobe = dir_.filePath("no-ffprobe");
  auto snapshot = extract(video, "videoPath", missing);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_TRUE(snapshot->mediaMetadata.contains("\nDuration: unavailable\nSize: 1 B\n"));

  // A prober that ignores SIGTERM is killed after its 4 s.
  QStringList console;
  // The writer refers to the local `console`, so the previous one is put back before the first
  // check that could leave the test early.
  ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) { console << line; });
  MediaMetadataOptions hung;
  // `exec` keeps the shell's pid, so the file names the `sleep` itself, and the ignored TERM
  // carries over to it. Before its 30 s are up, only SIGKILL can end it.
  hung.ffprobe = fakeProber("echo $$ > '" + QFile::encodeName(dir_.filePath("pid")) + "'\ntrap '' TERM\nexec sleep 30\n");
  snapshot = extract(video, "videoPath", hung);
  logger().setConsoleWriter(previous);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_TRUE(snapshot->mediaMetadata.contains("\nDuration: unavailable\n"));
  EXPECT_TRUE(console.join('\n').contains("Unable to read video duration"));
  QFile pidFile(dir_.filePath("pid"));
  ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
  const qint64 pid = pidFile.readAll().trimmed().toLongLong();
  // The pid stays valid until the dead process has been reaped, hence the short wait. It ends long
  // before the `sleep` would finish by itself.
  EXPECT_TRUE(test::waitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, 2000));

  EXPECT_EQ(extract(dir_.filePath("gone.mp4"), "videoPath"), std::nullopt);
  EXPECT_EQ(extract("   ", "videoPath"), std::nullopt);
}

TEST_F(MediaMetadataTest, ImageReportNamesItsPixelSize) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QString path = dir_.filePath("Shot.PNG");
  ASSERT_TRUE(image.save(path));
  const auto snapshot = extract(path, "imagePath");
  ASSERT_TRUE(snapshot.has_value());
  // The check stops at the size, which depends on the PNG encoder.
  EXPECT_TRUE(snapshot->mediaMetadata.startsWith("Kind: Local image asset\nName: Shot.PNG\nFormat: PNG\n"
                                                 "Dimensions: 64 x 48 px\nSize: "));
  EXPECT_TRUE(snapshot->summary.startsWith("Local image asset Shot.PNG at 64 x 48 px, "));
  EXPECT_TRUE(snapshot->summary.endsWith(" (PNG)."));
}

TEST_F(MediaMetadataTest, RemoteReportTellsWhatTheHeadRequestFound) {
  test::LocalHttpServer server([](const test::HttpRequest& request) {
    test::HttpResponse response;
    if (request.target == "/silent") response.neverAnswer = true;
    // The report below shows the type without the part after the semicolon.
    if (request.target.startsWith("/photos/")) response.headers = {{"Content-Type", "image/jpeg; charset=binary"}};
    if (request.target == "/moved") {
      response.status = 302;
      response.headers = {{"Location", "/photos/final.jpg"}};
    }
    return response;
  });

  // The redirect is followed, which makes two requests. The content type comes from the final
  // answer, while path and URL remain those of the link that was given.
  auto snapshot = extract(server.url("/moved").toString(), "imagePath");
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->mediaMetadata,
            "Kind: Remote image asset\nSource: 127.0.0.1\nPath: /moved\nContent-Type: image/jpeg\n"
            "Content-Length: 0 B\nURL: " + server.url("/moved").toString());
  EXPECT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests().last().method, "HEAD");

  // Nothing answered within 3 s.
  snapshot = extract(server.url("/silent").toString(), "videoPath");
  ASSERT_TRUE(snapshot.has_value());
  // A probe without an answer still gives a snapshot, built from what the link itself tells.
  EXPECT_TRUE(snapshot->mediaMetadata.contains("\nDuration: unavailable\nProbe: failed - private/protected resource "
                                               "or headers unavailable\nURL: "));
  EXPECT_EQ(snapshot->summary, "Remote video asset from 127.0.0.1 (silent) (probe failed).");

  // A link without a path.
  snapshot = extract(server.url("").toString(), "imagePath");
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_TRUE(snapshot->mediaMetadata.contains("\nPath: /\n"));
  // With no path there is no file name, so the summary has no name in brackets after the host.
  EXPECT_EQ(snapshot->summary, "Remote image asset from 127.0.0.1, 0 B.");
}

}  // namespace
}  // namespace korvel
