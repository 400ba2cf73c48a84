#include "features/ingestion/domain/usecases/content_type_detection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace korvel {
namespace {

// A working folder that holds "bin", "Documents" and "notes.txt", as the
// process's own folder might, and a file elsewhere named by absolute paths.
class ContentTypeDetectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir(work_.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(work_.path()).mkpath("Documents"));
    for (const QString& name : {work_.filePath("notes.txt"), files_.filePath("Report.PDF"), files_.filePath("shot.png")}) {
      QFile file(name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir::setCurrent(work_.path()));
  }
  void TearDown() override { QDir::setCurrent(previous_); }

  QTemporaryDir work_;
  QTemporaryDir files_;
  QString previous_;
};

TEST_F(ContentTypeDetectionTest, TypesOfCopiedContent) {
  const QString report = files_.filePath("Report.PDF");
  const QString spaced = files_.filePath("Q3 summary.txt");
  QFile spacedFile(spaced);
  ASSERT_TRUE(spacedFile.open(QIODevice::WriteOnly));
  const struct {
    QString content;
    const char* type;
  } cases[] = {
      {"Meeting notes for Friday", "text"},
      // A link followed by words is text, kept as written so its words can be found.
      {"https://example.com/a and some more words\nsecond line", "text"},
      {"https://example.com/a\tb", "text"},
      {"https://Example.com/a", "url"},
      {"https://example.com/page?b=2&a=1&utm_source=news#section-3", "url"},
      {"example.com", "url"},
      {"https://cdn.example.com/pic.JPG", "imagePath"},
      // Words that name something in the working folder stay words.
      {"bin", "text"},
      {"Documents", "text"},
      {"notes.txt", "text"},
      {"./bin", "text"},
      {"../Documents", "text"},
      // Absolute paths and file addresses are files, existing or not.
      {report, "filePath"},
      {"file://" + report, "filePath"},
      {files_.filePath("shot.png"), "imagePath"},
      {"/no/such/folder/clip.mov", "videoPath"},
      // An existing file may have blanks in its name; a missing one names one file only without them.
      {spaced, "filePath"},
      {"/usr/bin/env python3 -m venv", "text"},
      // "~" is never expanded, and paths among words or over several lines are a text.
      {"~/Reports/q3.pdf", "text"},
      {"~/.ssh/id_dsa ~/.ssh/id_ecdsa ~/.ssh/id_ed25519 are read in this order", "text"},
      {report + "\n" + files_.filePath("shot.png"), "text"},
      {"/etc/hosts\nlists the names of this machine", "text"},
  };
  for (const auto& c : cases) {
    const QString type = determineContentType(c.content);
    EXPECT_EQ(type, c.type) << c.content.toStdString();
  }
}

// The type is told from the trimmed content (what is stored is the content
// as copied: see the ingest's tests).
TEST_F(ContentTypeDetectionTest, BlanksAroundTheContentLeaveTheTypeAsItIs) {
  const QString report = files_.filePath("Report.PDF");
  const struct {
    QString content;
    const char* type;
  } cases[] = {
      {"    if ready:\n        launch()\n", "text"},
      {"  https://example.com/page#section-4\n", "url"},
      {"\t" + report + "\n", "filePath"},
      {" file://" + report + " ", "filePath"},
  };
  for (const auto& c : cases) EXPECT_EQ(determineContentType(c.content.trimmed()), c.type) << c.content.toStdString();
}

// ".ts" and ".mts" name TypeScript as well as transport streams: a file on
// disk is what its bytes are (tests/fixtures/make_kind_previews.sh); a name
// with no file behind it keeps the video reading.
TEST_F(ContentTypeDetectionTest, AFileNamedTsIsAVideoOnlyWhenItHoldsATransportStream) {
  const auto copyFixture = [this](const char* fixture, const QString& name) {
    const QString path = files_.filePath(name);
    EXPECT_TRUE(QFile::copy(QStringLiteral(KORVEL_FIXTURES_DIR "/kind_previews/") + fixture, path)) << fixture;
    return path;
  };
  const struct {
    QString content;
    const char* type;
  } cases[] = {
      {copyFixture("chart.ts", "chart.ts"), "filePath"},
      {"file://" + copyFixture("chart.ts", "types.MTS"), "filePath"},
      {copyFixture("stream.ts", "stream.ts"), "videoPath"},
      {copyFixture("stream.ts", "camera.mts"), "videoPath"},
      {files_.filePath("gone.ts"), "videoPath"},
      {copyFixture("Tides.hs", "Tides.hs"), "filePath"},
  };
  for (const auto& c : cases) EXPECT_EQ(determineContentType(c.content), c.type) << c.content.toStdString();
  // A pipe of that name is no stream to wait on, and no video.
  const QString pipe = files_.filePath("pipe.ts");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_EQ(determineContentType(pipe), "filePath");
}

}  // namespace
}  // namespace korvel
