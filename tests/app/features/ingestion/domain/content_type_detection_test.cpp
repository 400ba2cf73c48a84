#include "features/ingestion/domain/usecases/content_type_detection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST_F(ContentTypeDetectionTest, TypesAndCanonicalPayloads) {
  const QString report = files_.filePath("Report.PDF");
  const QString spaced = files_.filePath("Q3 summary.txt");
  QFile spacedFile(spaced);
  ASSERT_TRUE(spacedFile.open(QIODevice::WriteOnly));
  const struct {
    QString content;
    const char* type;
    QString payload;
  } cases[] = {
      {"Meeting notes for Friday", "text", "Meeting notes for Friday"},
      // A link followed by words is text, kept as written so its words can be found.
      {"https://example.com/a and some more words\nsecond line", "text",
       "https://example.com/a and some more words\nsecond line"},
      {"https://example.com/a\tb", "text", "https://example.com/a\tb"},
      // A link is stored as copied: its normalised form only serves lookups and display.
      {"https://Example.com/a", "url", "https://Example.com/a"},
      {"https://example.com/page?b=2&a=1&utm_source=news#section-3", "url",
       "https://example.com/page?b=2&a=1&utm_source=news#section-3"},
      {"example.com", "url", "example.com"},
      {"https://cdn.example.com/pic.JPG", "imagePath", "https://cdn.example.com/pic.JPG"},
      // Words that name something in the working folder stay words.
      {"bin", "text", "bin"},
      {"Documents", "text", "Documents"},
      {"notes.txt", "text", "notes.txt"},
      {"./bin", "text", "./bin"},
      {"../Documents", "text", "../Documents"},
      // Absolute paths and file addresses are files, existing or not.
      {report, "filePath", report},
      {"file://" + report, "filePath", report},
      {files_.filePath("shot.png"), "imagePath", files_.filePath("shot.png")},
      {"/no/such/folder/clip.mov", "videoPath", "/no/such/folder/clip.mov"},
      // An existing file may have blanks in its name; a missing one names one file only without them.
      {spaced, "filePath", spaced},
      {"/usr/bin/env python3 -m venv", "text", "/usr/bin/env python3 -m venv"},
      // Whatever is stored is what was copied: "~" is never expanded, and
      // paths among words or over several lines are a text.
      {"~/Reports/q3.pdf", "text", "~/Reports/q3.pdf"},
      {"~/.ssh/id_dsa ~/.ssh/id_ecdsa ~/.ssh/id_ed25519 are read in this order", "text",
       "~/.ssh/id_dsa ~/.ssh/id_ecdsa ~/.ssh/id_ed25519 are read in this order"},
      {report + "\n" + files_.filePath("shot.png"), "text", report + "\n" + files_.filePath("shot.png")},
      {"/etc/hosts\nlists the names of this machine", "text", "/etc/hosts\nlists the names of this machine"},
  };
  for (const auto& c : cases) {
    const QString type = determineContentType(c.content);
    EXPECT_EQ(type, c.type) << c.content.toStdString();
    EXPECT_EQ(canonicalizePayload(c.content, type), c.payload) << c.content.toStdString();
  }
}

// The type is told from the trimmed content; the payload keeps every blank
// and line end of a text or a link, and names a file by its bare path.
TEST_F(ContentTypeDetectionTest, BlanksAroundTheContentStayInTheStoredPayload) {
  const QString report = files_.filePath("Report.PDF");
  const struct {
    QString content;
    const char* type;
    QString payload;
  } cases[] = {
      {"    if ready:\n        launch()\n", "text", "    if ready:\n        launch()\n"},
      {"  https://example.com/page#section-4\n", "url", "  https://example.com/page#section-4\n"},
      {"\t" + report + "\n", "filePath", report},
      {" file://" + report + " ", "filePath", report},
  };
  for (const auto& c : cases) {
    const QString type = determineContentType(c.content.trimmed());
    EXPECT_EQ(type, c.type) << c.content.toStdString();
    EXPECT_EQ(canonicalizePayload(c.content, type), c.payload) << c.content.toStdString();
  }
}

}  // namespace
}  // namespace korvel
