#include <gtest/gtest.h>

#include "core/utils/hash_util.h"
#include "features/triage/domain/previews/clip_preview_data.h"
#include "preview_test_fixture.h"

namespace korvel {
namespace {

class ClipPreviewDataTest : public test::PreviewFixture {
 protected:
  ClipPreviewDataFamily& family() { return clipPreviewDataProvider(*container); }

  void addFileClip(const QString& id, const QString& path) {
    test::awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", "filePath", path, "hash-" + id)));
  }

  static bool loaded(const ClipPreviewData& data) { return !data.state().isLoading(); }
};

TEST_F(ClipPreviewDataTest, HoldersShareOneLoadAndTheLastOneToLetGoForgetsIt) {
  engineAnswer.text = "the document's text";
  addFileClip("doc", writeFile("report.docx", "PK"));

  std::shared_ptr<ClipPreviewData> first = family().watch("doc");
  std::shared_ptr<ClipPreviewData> second = family().watch("doc");
  EXPECT_EQ(first, second);
  ASSERT_TRUE(eventually([&] { return loaded(*first); }));
  const std::optional<ClipPreviewState> state = *first->state().value();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->previewText, QString("the document's text"));
  EXPECT_EQ(extractCalls.size(), 1);

  first.reset();
  EXPECT_TRUE(family().isHeld("doc"));
  second.reset();
  EXPECT_FALSE(family().isHeld("doc"));

  std::shared_ptr<ClipPreviewData> again = family().watch("doc");
  ASSERT_TRUE(eventually([&] { return loaded(*again); }));
  EXPECT_EQ(extractCalls.size(), 2) << "held again, it loads again";
}

TEST_F(ClipPreviewDataTest, InvalidationLoadsAgainAndKeepsTheLastDataMeanwhile) {
  engineAnswer.text = "before";
  addFileClip("doc", writeFile("report.docx", "PK"));
  std::shared_ptr<ClipPreviewData> data = family().watch("doc");
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));

  engineAnswer.text = "after the reprocess";
  family().invalidate("doc");
  EXPECT_TRUE(data->isRefreshing());
  EXPECT_EQ((*data->lastData())->previewText, QString("before"));
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));
  EXPECT_EQ((*data->state().value())->previewText, QString("after the reprocess"));

  family().invalidate("nobody holds this");  // nothing happens
}

TEST_F(ClipPreviewDataTest, TextAndCodeFilesShowTheFileItselfNotTheStoredExtract) {
  // A source file past the old 100 000-character cut, with the engine's extract stored beside it.
  QByteArray source = "import math\r\n";
  while (source.size() < 200 * 1024) source += "def f(x):\r\n    return math.cos(x)  # caf\xc3\xa9\r\n";
  ClipEventsCompanion row = ClipEventsCompanion::insert("py", "created", "filePath", writeFile("tool.py", source), "h-py");
  row.articleText = QStringLiteral("Python source: Contains 0 Classes, 1 Functions");
  test::awaitFuture(db().insert(row));
  engineAnswer.text = "must not be asked";

  std::shared_ptr<ClipPreviewData> code = family().watch("py");
  ASSERT_TRUE(eventually([&] { return loaded(*code); }));
  const ClipPreviewState state = **code->state().value();
  ASSERT_TRUE(state.previewText);
  EXPECT_EQ(state.previewText->toUtf8(), source) << "the whole file, line ends and all, no summary line";
  EXPECT_FALSE(state.isTruncated);
  EXPECT_TRUE(state.isCode);
  EXPECT_EQ(state.fileText, (PreviewFileText{PreviewTextEncoding::utf8, source.size(), source.size()}));
  EXPECT_TRUE(extractCalls.isEmpty());

  // Latin-1 text is decoded, not replaced by what the engine stored.
  row = ClipEventsCompanion::insert("txt", "created", "filePath", writeFile("notes.txt", "Caf\xe9 cr\xe8me\n"), "h-t");
  row.articleText = QStringLiteral("File: notes.txt\nSize: 13 bytes");
  test::awaitFuture(db().insert(row));
  std::shared_ptr<ClipPreviewData> text = family().watch("txt");
  ASSERT_TRUE(eventually([&] { return loaded(*text); }));
  EXPECT_EQ((*text->state().value())->previewText, QString::fromUtf8("Café crème\n"));
  EXPECT_EQ((*text->state().value())->fileText->encoding, PreviewTextEncoding::windows1252);

  // A deleted file says why, in the system's words.
  addFileClip("gone", dir.filePath("gone.js"));
  std::shared_ptr<ClipPreviewData> gone = family().watch("gone");
  ASSERT_TRUE(eventually([&] { return loaded(*gone); }));
  const ClipPreviewState missing = **gone->state().value();
  EXPECT_EQ(missing.previewText, std::nullopt);
  ASSERT_TRUE(missing.fileError);
  EXPECT_TRUE(missing.fileError->contains("No such file or directory")) << missing.fileError->toStdString();
}

// Every local file is looked at before anything reads it: one that is gone
// says so whatever its kind (and the engine is not asked), and one whose
// name promises text but whose bytes are a picture or binary data says
// what they are instead of being decoded into garbled text.
TEST_F(ClipPreviewDataTest, AFileThatIsGoneOrMisnamedIsSaidToBeSo) {
  engineAnswer.text = "must not be asked";
  for (const char* name : {"report.docx", "table.csv", "photo.png", "drawing.psd"}) {
    SCOPED_TRACE(name);
    const QString id = QStringLiteral("gone-") + name;
    addFileClip(id, dir.filePath(name));
    std::shared_ptr<ClipPreviewData> gone = family().watch(id);
    ASSERT_TRUE(eventually([&] { return loaded(*gone); }));
    const ClipPreviewState state = **gone->state().value();
    ASSERT_TRUE(state.fileError);
    EXPECT_TRUE(state.fileError->contains("No such file or directory")) << state.fileError->toStdString();
    EXPECT_EQ(state.previewText, std::nullopt);
  }
  EXPECT_TRUE(extractCalls.isEmpty());

  const struct {
    const char* name;
    QByteArray bytes;
    std::optional<SniffedFormat> content;
  } files[] = {
      {"photo.txt", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), SniffedFormat{"png", "a PNG image"}},
      {"blob.md", QByteArray("\x13\x37\0\0\x01\x02\0\0 data", 13), kUnknownBinaryContent},
      // Pictures are told by content anyway, and UTF-16 without a mark is text.
      {"photo.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::nullopt},
      {"memo.txt", QByteArray("M\0e\0m\0o\0\n\0", 10), std::nullopt},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const QString id = QStringLiteral("named-") + f.name;
    addFileClip(id, writeFile(f.name, f.bytes));
    std::shared_ptr<ClipPreviewData> data = family().watch(id);
    ASSERT_TRUE(eventually([&] { return loaded(*data); }));
    const ClipPreviewState state = **data->state().value();
    EXPECT_EQ(state.contentFormat, f.content);
    EXPECT_FALSE(state.fileError);
    if (f.content) {
      EXPECT_EQ(state.previewText, std::nullopt) << "no garbled text";
    }
    if (QLatin1String(f.name) == QLatin1String("memo.txt")) {
      EXPECT_EQ(state.previewText, QString("Memo\n"));
    }
  }
}

// A preview reads the file as it is now; a file that changed since the
// clip was made (saved in a later second, now of another size than the
// clip's report or summary names, or holding other bytes than those the
// clip was made of, even at the same size and with its old time put back)
// says so over its new text.
TEST_F(ClipPreviewDataTest, AFileChangedSinceTheCopySaysSo) {
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime hourAgo = now.addSecs(-3600);
  const struct {
    const char* name;
    QDateTime copied;        // the clip's time
    QDateTime fileModified;  // set on the file after it is written
    const char* report;      // the clip's article text
    const char* summary;
    const char* says;  // null: no note
    QByteArray bytesNow = "hello, world\n";
    bool hashOfBytesAlone = false;  // a clip of an earlier version
    QByteArray copiedBytes = "hello, world\n";
  } cases[] = {
      {"saved after the copy", hourAgo, now, nullptr, nullptr,
       "This file has changed since it was copied. The preview shows it as it is now (13 B)."},
      {"saved after the copy, its report names the old size", hourAgo, now,
       "Kind: File text document\nName: a.txt\nFormat: TXT\nSize: 5 B\nModified: x\nLocation: /a.txt", nullptr,
       "This file has changed since it was copied. The preview shows it as it is now (13 B; it was 5 B)."},
      // Copied again since (the clip's time moved on), its summary still names the first size.
      {"touched since, its summary names another size", now.addSecs(60), hourAgo, nullptr,
       "Local text document a.txt, 2.0 KB (TXT).",
       "This file has changed since it was copied. The preview shows it as it is now (13 B; it was 2.0 KB)."},
      {"unchanged, summary of the same size", now, hourAgo, nullptr, "Local text document a.txt, 13 B (TXT).",
       nullptr},
      {"unchanged, no report", now, hourAgo, nullptr, nullptr, nullptr},
      {"a document the engine reads, saved after the copy", hourAgo, now, nullptr, nullptr,
       "This file has changed since it was copied. The preview shows it as it is now (13 B)."},
      {"rewritten at the same size, its old time put back", now, hourAgo, nullptr,
       "Local text document a.txt, 13 B (TXT).",
       "This file has changed since it was copied. The preview shows it as it is now (13 B).", "HELLO, WORLD\n"},
      {"unchanged, a clip of an earlier version", now, hourAgo, nullptr, nullptr, nullptr, "hello, world\n", true},
      {"rewritten, a clip of an earlier version", now, hourAgo, nullptr, nullptr,
       "This file has changed since it was copied. The preview shows it as it is now (13 B).", "hello, world\n",
       true, "Hello, world\n"},
  };
  engineAnswer.text = "the document's text";
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = QStringLiteral("changed-%1").arg(++n);
    const bool document = QString::fromLatin1(c.name).startsWith("a document");
    const QString path = writeFile(id + (document ? ".docx" : ".txt"), c.bytesNow);
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(c.fileModified, QFileDevice::FileModificationTime));
    }
    // The clip's hash names the bytes it was made of, as the ingest gave it.
    const QString bytesHash = generateSha256Bytes(c.copiedBytes);
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "filePath", path,
                                                          c.hashOfBytesAlone ? bytesHash : fileContentHash(path, bytesHash));
    row.timestamp = c.copied;
    if (c.report) row.articleText = QString::fromUtf8(c.report);
    if (c.summary) row.generatedSummary = QString::fromUtf8(c.summary);
    test::awaitFuture(db().insert(row));

    std::shared_ptr<ClipPreviewData> data = family().watch(id);
    ASSERT_TRUE(eventually([&] { return loaded(*data); }));
    // The bytes are compared beside the load: its answer comes after.
    test::drainEvents();
    const ClipPreviewState state = **data->state().value();
    EXPECT_FALSE(state.fileError);
    EXPECT_EQ(state.fileChange, c.says ? std::optional(QString::fromUtf8(c.says)) : std::nullopt);
    if (!document) {
      EXPECT_EQ(state.previewText, QString::fromUtf8(c.bytesNow)) << "the file as it is now";
    }
  }
}

TEST_F(ClipPreviewDataTest, AClipThatDoesNotExistGivesNone) {
  std::shared_ptr<ClipPreviewData> data = family().watch("missing");
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));
  ASSERT_TRUE(data->state().hasData());
  EXPECT_EQ(*data->state().value(), std::nullopt);
}

TEST_F(ClipPreviewDataTest, AFailedLoadIsTheErrorState) {
  addFileClip("doc", writeFile("report.docx", "PK"));
  controller().setExtractor([](const QString&, const QString&) {
    return QtFuture::makeExceptionalFuture<GravelockExtractResult>(
        std::make_exception_ptr(std::runtime_error("engine could not start")));
  });
  std::shared_ptr<ClipPreviewData> data = family().watch("doc");
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));
  // An engine that cannot start is a file problem: the summary (none) stands in.
  EXPECT_TRUE(data->state().hasData());

  // A failing database is the provider's error.
  std::shared_ptr<ClipPreviewData> broken = family().watch("other");
  test::awaitFuture(db().run([](DatabaseConnection& c) {
    c.execute("DROP TABLE clip_events");
    return 0;
  }));
  family().invalidate("other");
  ASSERT_TRUE(eventually([&] { return loaded(*broken); }));
  ASSERT_TRUE(broken->state().hasError());
  EXPECT_FALSE(broken->state().error()->message.isEmpty());
}

}  // namespace
}  // namespace korvel
