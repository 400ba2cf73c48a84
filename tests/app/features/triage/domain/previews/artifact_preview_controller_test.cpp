#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/engine_client/engine_file_ids.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/engine_client/supervisor_store.h"
#include "features/triage/domain/previews/clip_preview_state.h"
#include "preview_test_fixture.h"

namespace korvel {
namespace {

using test::PreviewFixture;

class PreviewTextTest : public PreviewFixture {};

TEST_F(PreviewTextTest, ArticleTextWinsAndLinksOrLinkHoldingTextHaveNone) {
  ClipEvent link = clip("url", "https://example.org/story");
  EXPECT_EQ(previewText(link), std::nullopt);
  link.articleText = "  The stored page text.  ";
  EXPECT_EQ(previewText(link), QString("The stored page text."));

  EXPECT_EQ(previewText(clip("text", "  a copied note \n")), QString("a copied note"));
  EXPECT_EQ(previewText(clip("text", "read this later: https://example.org/a then")), std::nullopt)
      << "text holding a web address previews the page, not the text";
  EXPECT_EQ(previewText(clip("text", "   ")), std::nullopt);
  EXPECT_EQ(previewText(clip("imagePath", writeFile("shot.png", "png"))), std::nullopt);
  EXPECT_TRUE(extractCalls.isEmpty());
}

TEST_F(PreviewTextTest, ADeletedFileHasNoTextAndNoSummary) {
  ClipEvent file = clip("filePath", dir.filePath("gone.txt"));
  file.generatedSummary = "a summary";
  EXPECT_EQ(previewText(file), std::nullopt);
}

TEST_F(PreviewTextTest, DataFilesUnderOneMebibyteAreReadAndLargerOnesGoToTheEngineOnce) {
  const QString small = writeFile("small.csv", csv(500 * 1000));
  const QString large = writeFile("large.csv", csv(2 * 1000 * 1000));
  engineAnswer.text = "engine text of the large table";

  const std::optional<QString> smallText = previewText(clip("filePath", small));
  ASSERT_TRUE(smallText);
  EXPECT_TRUE(smallText->startsWith("name,value\nrow0,0\n"));
  EXPECT_TRUE(extractCalls.isEmpty()) << "a 500 KB table is read here";

  EXPECT_EQ(previewText(clip("filePath", QUrl::fromLocalFile(large).toString())), engineAnswer.text);
  ASSERT_EQ(extractCalls.size(), 1);
  EXPECT_EQ(extractCalls[0], qMakePair(QString("csv"), large));
}

TEST_F(PreviewTextTest, EngineRefusalsGiveTheirWarningAndBlankTextGivesNone) {
  const QString pdf = writeFile("report.pdf", "%PDF-1.4");
  engineAnswer.error = "Unreadable / Corrupted";
  engineAnswer.context.warningNudge = "quarantined for a reason";
  EXPECT_EQ(previewText(clip("filePath", pdf)), QString("quarantined for a reason"));
  engineAnswer.context.warningNudge.reset();
  EXPECT_EQ(previewText(clip("filePath", pdf)), std::nullopt);
  engineAnswer = {};
  engineAnswer.text = "  \n ";
  EXPECT_EQ(previewText(clip("filePath", pdf)), std::nullopt);
}

TEST_F(PreviewTextTest, KeysCertificatesAndExecutablesNeverReachTheEngine) {
  engineAnswer.text = "must not be asked";
  for (const char* name : {"server.pem", "identity.p12", "setup.exe", "app.apk"}) {
    const QString path = writeFile(name, QByteArray(2 * 1024 * 1024, '\x01'));
    EXPECT_EQ(previewText(clip("filePath", path)), std::nullopt) << name;
  }
  EXPECT_TRUE(extractCalls.isEmpty());
}

TEST_F(PreviewTextTest, UndecodableOrUnreadableFilesFallBackToTheSummary) {
  // Parquet is of the database kind, read as text, and is not UTF-8.
  ClipEvent parquet = clip("filePath", writeFile("table.parquet", QByteArray("PAR1\xff\xfe\x00", 7)));
  EXPECT_EQ(previewText(parquet), std::nullopt);
  parquet.generatedSummary = "  Columnar table of sales.  ";
  EXPECT_EQ(previewText(parquet), QString("Columnar table of sales."));

  // A directory named like a text file cannot be read as one.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
  ClipEvent folder = clip("filePath", dir.filePath("folder.txt"));
  folder.generatedSummary = "summary of a folder";
  EXPECT_EQ(previewText(folder), QString("summary of a folder"));
}

TEST_F(PreviewTextTest, AQuarantinedFileShowsTheQuarantineWarning) {
  // The real engine client refuses a file that once crashed its parser without starting an engine.
  const QString path = writeFile("crash.docx", "PK\x03\x04 not really a document");
  GravelockEngineClient client(EngineClientOptions{dir.filePath("support"), dir.filePath("run"), [] { return QString(); }});
  SupervisorStore& store = client.supervisorStore();
  test::awaitFuture(store.open());
  test::awaitFuture(store.markPending(fileIdFor(normalizeEnginePath(path)), path, "docx"));
  test::awaitFuture(store.quarantinePending("The engine exited while this file was being parsed."));
  controller().setExtractor([&client](const QString& format, const QString& p) { return client.extract(format, p); });

  EXPECT_EQ(previewText(clip("filePath", path)),
            QString("This file previously terminated the parser and has been quarantined to prevent a repeat crash."));
  test::awaitFuture(client.dispose());
}

TEST_F(PreviewTextTest, ReadingStopsAfterTheCharacterLimitAndLineEndsBecomeLineFeeds) {
  QByteArray ascii;
  while (ascii.size() < 300 * 1000) ascii += "The quick brown fox jumps over the lazy dog, again and again.\n";
  const QString read = ArtifactPreviewController::readTextPreview(writeFile("long.txt", ascii));
  EXPECT_GE(read.size(), kPreviewTextLimit);
  EXPECT_LT(read.size(), kPreviewTextLimit + 80) << "at most one line past the limit";
  EXPECT_TRUE(read.endsWith('\n'));

  const QByteArray unix = "one\ntwo\n\nthree";
  QByteArray windows = unix;
  windows.replace("\n", "\r\n");
  EXPECT_EQ(ArtifactPreviewController::readTextPreview(writeFile("unix.txt", unix)), "one\ntwo\n\nthree\n");
  EXPECT_EQ(ArtifactPreviewController::readTextPreview(writeFile("windows.txt", windows)),
            ArtifactPreviewController::readTextPreview(writeFile("unix2.txt", unix)));
  EXPECT_EQ(ArtifactPreviewController::readTextPreview(writeFile("empty.txt", "")), "");
}

TEST_F(PreviewTextTest, ACharacterCutAtTheByteLimitIsDropped) {
  // Three-byte characters: 262144 bytes end inside the 87382nd one.
  QByteArray euros;
  for (int i = 0; i < 90000; ++i) euros += "\xE2\x82\xAC";
  const QString read = ArtifactPreviewController::readTextPreview(writeFile("euros.txt", euros));
  EXPECT_EQ(read, QString(87381, QChar(0x20AC)) + '\n');

  // The same cut at the file's true end is malformed.
  EXPECT_THROW(ArtifactPreviewController::readTextPreview(writeFile("cut.txt", euros.left(262144))), PreviewReadError);
}

TEST(PreviewStateTest, LongTextIsCutWithTheMarkerAndClassified) {
  const QString big(300 * 1000, 'a');
  const ClipPreviewState cut = buildClipPreviewState(big, "/tmp/notes.txt", "filePath");
  EXPECT_TRUE(cut.isTruncated);
  EXPECT_EQ(cut.previewText->size(), kPreviewTextLimit + kPreviewTruncationMarker.size());
  EXPECT_TRUE(cut.previewText->endsWith("\n\n[CONTENT TRUNCATED FOR PERFORMANCE]"));
  EXPECT_EQ(buildClipPreviewState(QString(kPreviewTextLimit, 'a'), "x", "text").isTruncated, false);

  struct Case {
    const char* text;
    const char* payload;
    const char* type;
    bool isCode;
    bool isRenderable;
  };
  const Case cases[] = {
      // A file's extension decides; the content only speaks for copied text.
      {"# Title\nbody", "notes.txt", "filePath", false, false},
      {"# Title\nbody", "a note", "text", false, true},
      {"# set up the path\nimport os\n", "/src/tool.py", "filePath", true, false},
      {"#!/bin/sh\n# deploy\nmake\n", "/src/deploy.sh", "filePath", true, false},
      {"# settings\nkey: 1\n", "/etc/app.yaml", "filePath", true, false},
      {"# Title\nbody", "/docs/README.md", "filePath", false, true},
      {"some **bold** text", "notes.txt", "filePath", false, false},
      {"see **this** [link](https://x.org)", "a note", "text", false, true},
      {"class Foo:", "notes.txt", "filePath", true, false},
      {"print(1)", "/src/tool.py", "filePath", true, false},
      {"print(1)", "/src/tool.py", "text", false, false},
      {"<!DOCTYPE html><p>x</p>", "page", "text", false, true},
      {"hello", "/art/logo.svg", "filePath", false, true},
  };
  for (const Case& c : cases) {
    const ClipPreviewState s = buildClipPreviewState(QString(c.text), c.payload, c.type);
    EXPECT_EQ(s.isCode, c.isCode) << c.text << " / " << c.payload;
    EXPECT_EQ(s.isRenderable, c.isRenderable) << c.text << " / " << c.payload;
  }
  const ClipPreviewState none = buildClipPreviewState(std::nullopt, "/src/tool.py", "filePath");
  EXPECT_TRUE(none.isCode) << "a code file is code without text";
  EXPECT_FALSE(none.isRenderable);
}

TEST(PreviewHelpersTest, DurationsUriAndCodeClassification) {
  using std::chrono::milliseconds;
  using namespace std::chrono_literals;
  EXPECT_EQ(ArtifactPreviewController::formatDuration(59s), "00:59");
  EXPECT_EQ(ArtifactPreviewController::formatDuration(5min + 7s + 900ms), "05:07");
  EXPECT_EQ(ArtifactPreviewController::formatDuration(1h + 1min + 1s), "01:01:01");
  EXPECT_EQ(ArtifactPreviewController::formatDuration(milliseconds(-5000)), "00:00");

  EXPECT_EQ(ArtifactPreviewController::safeParseUri("https://x.org/a b{c}").toString(QUrl::FullyEncoded),
            "https://x.org/a%20b%7Bc%7D");
  EXPECT_EQ(ArtifactPreviewController::safeParseUri("https://x.org/plain").toString(), "https://x.org/plain");
  EXPECT_TRUE(ArtifactPreviewController::safeParseUri("http://[::1").isEmpty());

  using T = ArtifactCodeType;
  struct Case {
    const char* text;
    const char* extension;
    T type;
  };
  const Case cases[] = {
      {"plain words", "md", T::markdown},         {"plain", "markdown", T::markdown},
      {"x", "html", T::html},                     {"x", "htm", T::html},
      {"x", "svg", T::svg},                       {"# heading", "txt", T::plain},
      {"# comment\nx = 1", "python", T::plain},  {"# comment", "ruby", T::plain},
      {"<html><body>", "xml", T::html},          {"<root># x</root>", "xml", T::plain},
      {"intro\n# heading", "", T::markdown},      {"#no space", "", T::plain},
      {"**b** and [a](b)", "", T::markdown},      {"**b** only", "", T::plain},
      {"<HTML><body>", "", T::html},               {"<!doctype html>", "", T::html},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ArtifactPreviewController::classifyCode(c.text, c.extension), c.type) << c.text << " ." << c.extension;
  EXPECT_FALSE(ArtifactPreviewController::isRenderableCode(std::nullopt, "md"));
  EXPECT_FALSE(ArtifactPreviewController::isRenderableCode(QString(), "md"));
  EXPECT_FALSE(ArtifactPreviewController::isMarkdown("# x", "txt"));
  EXPECT_TRUE(ArtifactPreviewController::isMarkdown("# x", ""));
}

}  // namespace
}  // namespace korvel
