#include "features/ingestion/domain/services/file_extractor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/isolate_pool.h"
#include "core/services/security_bookmarks.h"
#include "core/services/worker_pools.h"
#include "core/utils/state_error.h"
#include "features/ingestion/domain/services/stored_text_cut.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;

// An engine that records what it was asked and answers from a table.
struct FakeEngine {
  std::mutex mutex;
  QStringList calls;  // "format path"
  GravelockExtractResult answer;
  bool fail = false;

  EngineExtractCall call() {
    return [this](const QString& format, const QString& path) {
      std::lock_guard lock(mutex);
      calls << format + ' ' + path;
      if (fail) {
        return QtFuture::makeExceptionalFuture<GravelockExtractResult>(
            std::make_exception_ptr(StateError("engine unavailable")));
      }
      return QtFuture::makeReadyFuture(answer);
    };
  }
};

GravelockExtractResult textAnswer(const QString& text) {
  GravelockExtractResult result;
  result.text = text;
  return result;
}

class FileExtractorTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  std::optional<QString> dispatch(const QString& path, const QString& subtype) {
    return FileExtractorDispatcher::dispatch(path, subtype, engine_.call());
  }
  QTemporaryDir dir_;
  FakeEngine engine_;
};

TEST_F(FileExtractorTest, EachSubtypeGoesToItsReaderWithItsFormat) {
  engine_.answer = textAnswer("engine text");
  const struct {
    const char* file;
    const char* subtype;
    const char* format;  // sent to the engine; empty: the engine is not asked
    bool hasText;
  } cases[] = {
      {"sheet.xls", "file_doc", "xlsx", true},
      {"sheet.xlsx", "file_doc", "xlsx", true},
      {"memo.doc", "file_doc", "doc", true},
      {"deck.ppt", "file_doc", "ppt", true},
      {"bundle.tar.gz", "file_archive", "zip", true},
      {"bundle.7z", "file_archive", "zip", true},
      {"novel.mobi", "file_ebook", "mobi", true},
      {"novel.AZW3", "file_ebook", "azw3", true},
      {"novel.epub", "file_ebook", "epub", true},
      {"mail.msg", "file_email", "msg", true},
      {"song.wav", "file_media", "wav", true},
      {"clip.mp4", "file_media", "", false},
      {"sheet.xlsx", "file_spreadsheet", "xlsx", true},
      {"readme.md", "file_markdown", "", true},
      {"data.json", "file_json", "", true},
      {"talk.srt", "file_subtitle", "", true},
      {"report.sql", "file_sql", "", true},
      {"events.parquet", "file_sql", "", false},
  };
  for (const auto& c : cases) {
    engine_.calls.clear();
    const QString path = write(c.file, "bytes");
    const std::optional<QString> text = dispatch(path, c.subtype);
    EXPECT_EQ(text.has_value(), c.hasText) << c.file;
    const QStringList expected = *c.format ? QStringList{QString::fromLatin1(c.format) + ' ' + path} : QStringList{};
    EXPECT_EQ(engine_.calls, expected) << c.file;
  }
}

// Markdown, JSON, SQL and files without an extension are read as text, so their
// words (not a report about them) reach the analysis; binary files are not.
TEST_F(FileExtractorTest, TextFilesOfAnyNameAreReadAsText) {
  EXPECT_EQ(dispatch(write("README.md", "# Orrery\n\nModels the planets.\n"), "file_markdown"),
            QString("# Orrery\n\nModels the planets.\n"));
  EXPECT_EQ(dispatch(write("package.json", "{\"name\": \"orrery\"}"), "file_json"), QString("{\"name\": \"orrery\"}\n"));
  EXPECT_EQ(dispatch(write("COPYING", "Permission is granted\tto copy.\n"), "file_unknown"),
            QString("Permission is granted\tto copy.\n"));
  // A SQL file of queries is kept as its text, so its tables and columns can be found.
  EXPECT_EQ(dispatch(write("report.sql", "SELECT name FROM stations\nWHERE depth > 4;\n"), "file_sql"),
            QString("SELECT name FROM stations\nWHERE depth > 4;\n"));
  const struct {
    const char* name;
    QByteArray bytes;
  } binaries[] = {{"blob", QByteArray("ELF\0\1\2", 6)}, {"control", QByteArray("ok\x01\x02 bytes")}};
  for (const auto& b : binaries) EXPECT_EQ(dispatch(write(b.name, b.bytes), "file_unknown"), std::nullopt) << b.name;
  // Text that is not UTF-8 is text all the same, in the encoding it is in.
  EXPECT_EQ(dispatch(write("latin1", "caf\xe9 au lait"), "file_unknown"), QString("caf\u00e9 au lait\n"));
  EXPECT_EQ(engine_.calls, QStringList{});
}

// The engine keeps the words of what it reads: a configuration or script
// that holds a secret is read without it, so the secret stays out of the
// engine's index; other code still gets the engine's summary.
TEST_F(FileExtractorTest, CodeThatHoldsASecretIsNotHandedToTheEngine) {
  engine_.answer = textAnswer("engine text");
  const struct {
    const char* name;
    QByteArray bytes;
  } secrets[] = {
      {"wg0.conf", "[Interface]\nPrivateKey = KE9eOW7BLgTUxUESoPCkpkyUS4sVHVUmSHA3VbDwZqc=\nAddress = 10.0.0.2/32\n"},
      {".npmrc", "//registry.npmjs.org/:_authToken=npm_ec18f9dffdcbdff8896815af6ad1de29aad5\n"},
      {"deploy.sh", "#!/bin/sh\nexport GITHUB_TOKEN=ghp_4f0c2a9e7b1d3c5a8e6f2b0d9c7a1e3f5b8d\n./release\n"},
  };
  for (const auto& c : secrets) {
    engine_.calls.clear();
    const QString path = write(c.name, c.bytes);
    EXPECT_EQ(dispatch(path, "file_code"), QString::fromUtf8(c.bytes)) << c.name;
    EXPECT_EQ(engine_.calls, QStringList{}) << c.name;
  }
  engine_.calls.clear();
  const QString clean = write("tides.py", "def high_water(port):\n    return port.tables[0]\n");
  EXPECT_EQ(dispatch(clean, "file_code"), QString("engine text"));
  EXPECT_EQ(engine_.calls, QStringList{"py " + clean});
}

// A key file is never read into the library, nor handed to the engine,
// whether its name says so or only its bytes (id_ed25519, server.key named
// like a presentation); a note that names a key is read as any note.
TEST_F(FileExtractorTest, KeyFilesAreNotReadWhateverTheirNames) {
  engine_.answer = textAnswer("engine text");
  const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n";
  EXPECT_EQ(dispatch(write("id_ed25519", key), "file_unknown"), std::nullopt);
  EXPECT_EQ(dispatch(write("server.key", key), "file_doc"), std::nullopt);
  EXPECT_EQ(dispatch(write("server.pem", key), "file_certificate"), std::nullopt);
  EXPECT_EQ(engine_.calls, QStringList{});
  EXPECT_EQ(dispatch(write("HOWTO", "Run ssh-keygen, then copy id_ed25519.pub.\n"), "file_unknown"),
            QString("Run ssh-keygen, then copy id_ed25519.pub.\n"));
}

TEST_F(FileExtractorTest, PdfTextCountsOnlyWhenItReadsAsWords) {
  const QString pdf = write("scan.pdf", "%PDF");
  engine_.answer = textAnswer("Invoice 2041 covers the final shipment and fee");
  EXPECT_EQ(dispatch(pdf, "file_doc"), std::nullopt);
  engine_.answer = textAnswer("obj endobj stream endstream obj stream xref font");
  EXPECT_EQ(dispatch(pdf, "file_doc"), std::nullopt);
  engine_.answer = textAnswer("The committee approved the budget for the coming year today");
  EXPECT_EQ(dispatch(pdf, "file_doc"), QString("The committee approved the budget for the coming year today"));
}

TEST_F(FileExtractorTest, EngineNotesComeBeforeTheText) {
  const QString doc = write("report.epub", "PK");
  engine_.answer = textAnswer("Body text");
  engine_.answer.context.warningNudge = "Careful with this one";
  engine_.answer.context.webContext = "A word processor document";
  EXPECT_EQ(dispatch(doc, "file_doc"), QString("Careful with this one\nA word processor document\n\nBody text"));
  engine_.answer.structuralMetadata = "  ";
  engine_.answer.context.warningNudge = std::nullopt;
  EXPECT_EQ(dispatch(doc, "file_doc"), QString("A word processor document\n\nBody text"));
  engine_.answer = textAnswer("   ");
  EXPECT_EQ(dispatch(doc, "file_doc"), std::nullopt);
  engine_.fail = true;
  EXPECT_EQ(dispatch(doc, "file_doc"), std::nullopt);
}

TEST_F(FileExtractorTest, CodeLeadsWithItsSummaryAndFallsBackToTheFile) {
  const QString code = write("tool.py", "print('hello')\n");
  engine_.answer = textAnswer("print('hello')");
  engine_.answer.structuralMetadata = "Defines no classes.";
  EXPECT_EQ(dispatch(code, "file_code"), QString("Defines no classes.\n\nprint('hello')"));
  EXPECT_EQ(engine_.calls.last(), "py " + code);
  engine_.fail = true;
  EXPECT_EQ(dispatch(code, "file_code"), QString("print('hello')\n"));
  // Plain text and e-mail files other than .msg never ask the engine.
  engine_.calls.clear();
  EXPECT_EQ(dispatch(write("mail.eml", "Subject: hi\n"), "file_email"), QString("Subject: hi\n"));
  EXPECT_EQ(dispatch("file://" + write("a b.txt", "spaced"), "file_text"), QString("spaced\n"));
  EXPECT_TRUE(engine_.calls.isEmpty());
}

// OpenDocument files and RTF, as LibreOffice writes them, give the words the
// preview shows, in every script, without the engine (down here).
TEST_F(FileExtractorTest, OpenDocumentAndRtfFilesGiveTheirTextWithoutTheEngine) {
  engine_.fail = true;
  const QString folder = QStringLiteral(KORVEL_SOURCE_DIR "/tests/fixtures/office_text/");
  const struct {
    const char* file;
    const char* subtype;
    QStringList words;
  } cases[] = {
      {"harbour-log.odt", "file_doc", {"Harbour log of Ærøskøbing", "quillfeather gale", "מגדלור", "منارة", "灯台守"}},
      {"harbour-log.rtf", "file_doc", {"Harbour log of Ærøskøbing", "quillfeather gale", "מגדלור", "منارة", "灯台守"}},
      {"tides.ods", "file_spreadsheet", {"Tides", "Port\tHigh\tKeeper", "Kirkwall\t06:12", "נועה", "سلمى", "横浜", "saltmarrow"}},
      {"tour.odp", "file_doc", {"Lighthouse tour", "windlantern", "منارة الإسكندرية", "灯台の歴史 and מגדלור"}},
  };
  for (const auto& c : cases) {
    const std::optional<QString> text = dispatch(folder + c.file, c.subtype);
    ASSERT_TRUE(text) << c.file;
    for (const QString& word : c.words) EXPECT_TRUE(text->contains(word)) << c.file << ": " << word.toStdString();
  }
  EXPECT_TRUE(engine_.calls.isEmpty());

  // A file that is no such document, or holds no text, gives none.
  EXPECT_EQ(dispatch(write("broken.odt", "PK not really"), "file_doc"), std::nullopt);
  EXPECT_EQ(dispatch(write("empty.ods", ""), "file_spreadsheet"), std::nullopt);
  EXPECT_EQ(dispatch(write("blank.rtf", "{\\rtf1\\ansi }"), "file_doc"), std::nullopt);
}

// The markup that stands for a break, a tab or spaces keeps the words around
// it apart in the stored text, as in the preview, so a search finds each;
// notes, comments and speaker notes are there once, as words of their own.
TEST_F(FileExtractorTest, OpenDocumentLayoutKeepsStoredWordsApart) {
  engine_.fail = true;
  const QString folder = QStringLiteral(KORVEL_SOURCE_DIR "/tests/fixtures/office_layout/");
  const struct {
    const char* file;
    const char* subtype;
    QStringList words;
  } cases[] = {
      {"layout.odt", "file_doc",
       {"zq7heading", "zq7odtbreak", "zq7odttab", "zq7odtspace", "zq7footnote", "zq7comment", "zq7textbox"}},
      {"layout.ods", "file_spreadsheet", {"Keeper", "zq7cellnote", "zq7second", "zq7third", "Gap"}},
      {"layout.odp", "file_doc", {"zq7slidetitle", "zq7boxheading", "zq7slidebreak", "zq7speaker"}},
  };
  for (const auto& c : cases) {
    const std::optional<QString> text = dispatch(folder + c.file, c.subtype);
    ASSERT_TRUE(text) << c.file;
    for (const QString& word : c.words) {
      const QRegularExpression whole(QStringLiteral("(^|\\s)") + word + QStringLiteral("(\\s|$)"));
      EXPECT_EQ(text->count(whole), 1) << c.file << ": " << word.toStdString() << " in " << text->toStdString();
    }
  }
}

// What the programs that make documents write, read whole: a Word
// document's headers, footers, notes and comments, a presentation's speaker
// notes, every sheet and row of a workbook under the names the file gives
// its columns, and neither hidden text nor what a tracked change deleted. A
// file past the stored text's size says where its text stops.
TEST_F(FileExtractorTest, StoredTextHoldsEveryPartAReaderSees) {
  engine_.fail = true;
  const QString folder = QStringLiteral(KORVEL_FIXTURES_DIR "/read_as_written/");
  const QStringList revised{"The board approved the mooring budget and the harbourlight repairs.",
                            "By the brinewarden on duty.", "Framed notice: gullsway pier closed.",
                            "Silted since the spring kelpstorm.", "Boxed in a cell: ropewalk",
                            "Quayside revision header", "Draft footer for the pilots"};
  const QStringList notRevised{"withdrawn", "dredging", "secretnote", "hidden words"};
  const struct {
    const char* file;
    const char* subtype;
    QStringList words;
    QStringList absent;
    bool cut;
  } cases[] = {
      {"minutes.docx", "file_doc",
       {"Harbour board header", "Measured at the breakwater anemometer.", "Endnote on the lanternwick budget.",
        "Check the tidewright invoice", "Confidential footer", "Item\tCost\nSecond line after a break."},
       {},
       false},
      {"minutes-revised.docx", "file_doc", revised, notRevised, false},
      {"minutes-revised.odt", "file_doc", revised, notRevised, false},
      {"minutes-revised.rtf", "file_doc", revised, notRevised, false},
      {"notes-pandoc.rtf", "file_doc",
       {"The channel was sounded at dawn by the tidecaller crew.\n\nSoundings taken with the old leadline.",
        "lanternmoss"},
       {},
       false},
      {"talk.pptx", "file_doc",
       {"Lighthouse tour", "Speaker: mention the foghornwell first\nThen the tidegauge readings",
        "Speaker: close with the wickmaster story"},
       {},
       false},
      {"sheets.ods", "file_spreadsheet",
       {"Harbours\nPort\t\tKeeper\nKirkwall\t12\tMarnie Skerryvore", "Lights\nLight\tRange\nNoup Head\t22"},
       {"Col "},
       false},
      // Far past the rows the pane shows, up to the stored text's size.
      {"many-rows.ods", "file_spreadsheet",
       {"Soundings\nStation\tDepth\tBottom\nstation 1\t1\tsand", "station 202\t8\tsand", "station 2000\t60\tsand"},
       {"Col ", "lastpagewort"},
       true},
      // A Word document saved under a text name is read as one.
      {"report-docx.txt", "file_text", {"Harbour board minutes", "Measured at the breakwater anemometer."}, {}, false},
  };
  for (const auto& c : cases) {
    const std::optional<QString> text = dispatch(folder + c.file, c.subtype);
    ASSERT_TRUE(text) << c.file;
    for (const QString& word : c.words)
      EXPECT_TRUE(text->contains(word)) << c.file << ": " << word.toStdString() << " in " << text->toStdString();
    for (const QString& word : c.absent) EXPECT_FALSE(text->contains(word)) << c.file << ": " << word.toStdString();
    EXPECT_EQ(text->endsWith(kStoredTextCutNotice), c.cut) << c.file;
    EXPECT_LE(text->size(), kMaxStoredTextChars + kStoredTextCutNotice.size() + 2) << c.file;
  }
  EXPECT_TRUE(engine_.calls.isEmpty());
}

TEST(FileExtractorDispatcher, HeavyDocumentsGoToTheHeavyPool) {
  EXPECT_TRUE(FileExtractorDispatcher::usesHeavyPool("/d/Report.PDF", "file_doc"));
  EXPECT_TRUE(FileExtractorDispatcher::usesHeavyPool("/d/mail.msg", "file_email"));
  EXPECT_TRUE(FileExtractorDispatcher::usesHeavyPool("/d/book.azw3", "file_ebook"));
  EXPECT_TRUE(FileExtractorDispatcher::usesHeavyPool("/d/Budget.xlsx", "file_spreadsheet"));
  EXPECT_FALSE(FileExtractorDispatcher::usesHeavyPool("/d/mail.eml", "file_email"));
  EXPECT_TRUE(FileExtractorDispatcher::usesHeavyPool("/d/Tides.ods", "file_spreadsheet"));
  EXPECT_TRUE(FileExtractorDispatcher::usesHeavyPool("/d/tour.odp", "file_doc"));
  EXPECT_FALSE(FileExtractorDispatcher::usesHeavyPool("/d/notes.rtf", "file_doc"));
  EXPECT_FALSE(FileExtractorDispatcher::usesHeavyPool("/d/bundle.zip", "file_archive"));
}

TEST_F(FileExtractorTest, ExtractRunsOnThePoolsInsideTheBookmarkScope) {
  auto bookmarks = std::make_shared<LocalBookmarkService>();
  IsolatePool heavy(1, 30s);
  IsolatePool general(4, 12s);
  engine_.answer = textAnswer("A long enough document body for the useful text test");
  FileExtractorDispatcher dispatcher({engine_.call(), bookmarks, &heavy, &general});
  const QString text = write("notes.txt", "plain notes");
  const QString bookmark = bookmarks->createBookmark(text);
  EXPECT_EQ(awaitFuture(dispatcher.extract(text, bookmark, "file_text")), QString("plain notes\n"));
  EXPECT_EQ(bookmarks->openCount(), 0);
  // A bookmark that does not resolve does not stop the extraction.
  EXPECT_EQ(awaitFuture(dispatcher.extract(text, QString("not a bookmark"), "file_text")), QString("plain notes\n"));
  const QString pdf = write("doc.pdf", "%PDF");
  EXPECT_EQ(awaitFuture(dispatcher.extract(pdf, std::nullopt, "file_doc")),
            QString("A long enough document body for the useful text test"));
  awaitFuture(dispatcher.dispose());
  EXPECT_THROW(awaitFuture(dispatcher.extract(text, std::nullopt, "file_text")), StateError);
}

TEST_F(FileExtractorTest, DisposeShutsOnlyThePoolsTheDispatcherWasGiven) {
  const QString text = write("notes.txt", "plain notes");
  const QString pdf = write("doc.pdf", "%PDF");
  engine_.answer = textAnswer("A long enough document body for the useful text test");
  IsolatePool heavy(1, 30s);
  // Its own heavy pool; the general one is the application's, shared.
  FileExtractorDispatcher dispatcher({engine_.call(), std::make_shared<LocalBookmarkService>(), &heavy, nullptr});
  awaitFuture(dispatcher.dispose());
  EXPECT_THROW(awaitFuture(dispatcher.extract(pdf, std::nullopt, "file_doc")), StateError);
  // The shared pools still serve this dispatcher and every other user.
  EXPECT_EQ(awaitFuture(dispatcher.extract(text, std::nullopt, "file_text")), QString("plain notes\n"));
  FileExtractorDispatcher other({engine_.call(), std::make_shared<LocalBookmarkService>()});
  awaitFuture(other.dispose());
  EXPECT_FALSE(generalExtractionPool().isDisposed());
  EXPECT_FALSE(heavyExtractionPool().isDisposed());
  EXPECT_EQ(awaitFuture(other.extract(pdf, std::nullopt, "file_doc")),
            QString("A long enough document body for the useful text test"));
}

}  // namespace
}  // namespace korvel
