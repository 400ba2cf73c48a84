// Exporting briefs: folders, file names, the HTML page, records, the checksum
// check, and opening or revealing the file (the PDF's pages: brief_pdf_export_test.cpp).
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimer>

#include "brief_fixture.h"
#include "fake_desktop_files.h"
#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "core/platform/app_paths.h"
#include "core/platform/desktop_files.h"
#include "core/utils/html_document.h"
#include "features/brief_studio/domain/services/export_service.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace korvel::test {
namespace {

// Runs the export service against the fixture's database and a fake desktop, writing real files
// below the HOME folder. An export composes the page, writes it under a name made from title and
// time, adds a row to synthesis_exports and checks the file's checksum; the tests look at each of
// these results. The fake clock stands still unless a test moves it, which makes file names
// predictable and lets a repeated export hit the same name. The service is built on first use, so
// options have to be set before that or the service dropped first.
QString readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

class ExportServiceTest : public BriefFixture {
 protected:
  void SetUp() override {
    // HOME is read once here, and later paths are built from this copy even while a test changes
    // the variable. The Desktop folder is made because exports go elsewhere without one.
    home = qEnvironmentVariable("HOME");
    QDir().mkpath(home + "/Desktop");
  }
  // Takes the options as they are at the first call. A test that changes them later resets
  // `service_` to get a new one.
  ExportService& service() {
    if (!service_) service_ = std::make_unique<ExportService>(db(), files, options);
    return *service_;
  }
  QString exportsOnDesktop() const { return home + "/Desktop/Korvel Brief Exports"; }
  QString exportHtml(const QString& id, bool minify = false) {
    return await(service().exportBriefHtmlToUserFolder(id, minify, {}));
  }
  QStringList recordedMetadata() {
    return await(db().run([](DatabaseConnection& c) {
      QStringList out;
      // Sorting by rowid gives the records in the order they were inserted, so a list comparison
      // also checks their sequence.
      for (const SqlRow& row : c.select("SELECT metadata_json FROM synthesis_exports ORDER BY rowid"))
        out << readText(row.at(0));
      return out;
    }));
  }

  // 2024-03-01 10:20:30.123 local time.
  FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 123))};
  QString home;
  std::shared_ptr<FakeDesktopFiles> files = std::make_shared<FakeDesktopFiles>();
  ExportService::Options options;
  std::unique_ptr<ExportService> service_;
};

TEST_F(ExportServiceTest, TheStarterBriefsPageMatchesTheGoldenFileAndReadsBackAsWritten) {
  // A title of blanks counts as none: the page then says "Brief" and the file name starts with
  // "brief".
  const QString id = starterBrief(QStringLiteral(" "));
  const QString path = exportHtml(id);
  EXPECT_EQ(path, exportsOnDesktop() + "/brief-20240301-102030.html");
  QFile golden(QStringLiteral(KORVEL_FIXTURES_DIR) + "/briefs/starter_brief.html");
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // Compares raw bytes, so a change of encoding or line ends fails too. The page shows the export
  // time, so the golden file depends on the fixed clock.
  EXPECT_EQ(written.readAll(), golden.readAll());

  const HtmlDocument page(readAll(path));
  EXPECT_EQ(html::textContent(page.querySelector("title")), "Brief");
  EXPECT_EQ(html::textContent(page.querySelector("h1")), "Brief");
  const auto sections = page.querySelectorAll("section");
  ASSERT_EQ(sections.size(), 3);
  // The tag comes back as text only if it was escaped in the page; written raw, it would have been
  // parsed as an element.
  EXPECT_TRUE(html::textContent(page.querySelector("pre", sections[0])).startsWith("<system_instructions>\nYou are"));
  EXPECT_TRUE(page.querySelectorAll("div.note").isEmpty());
}

// Only &, < and > are replaced, while the quotes stay as typed, since they have a meaning only
// inside attributes. The title's outer blanks are dropped before it is written.
TEST_F(ExportServiceTest, TitlesAndTextsAreEscapedForElementContentOnly) {
  const QString id = await(repo().createDocument());
  await(repo().updateDocumentFields(id, QStringLiteral("  Say \"hi\" <b>&</b> ")));
  // The image content type in the metadata is what brings the note into the page; the starter
  // brief has none.
  await(repo().createBlock(id, BriefSectionType::context, "A <tag>", "<div>x</div>",
                           OrderedJson{{"contentType", "image/png"}}));
  const QString page = ExportService::buildBriefHtml(await(service().composeBriefOutline(id, true, {})));
  EXPECT_TRUE(page.contains("<title>Say \"hi\" &lt;b&gt;&amp;&lt;/b&gt;</title>\n"));
  // The page keeps the milliseconds, unlike the file name, and names the minified context because
  // the outline was composed with `true`.
  EXPECT_TRUE(page.contains("<p class=\"meta\">Exported 2024-03-01T10:20:30.123 · minified context</p>\n"));
  EXPECT_TRUE(page.contains("<h2>A &lt;tag&gt;</h2>\n"));
  EXPECT_TRUE(page.contains("<div class=\"note\">This block references an image."));
  const HtmlDocument parsed(page);
  // Parsing the page gives back the original text, which shows that nothing was escaped twice.
  EXPECT_EQ(html::textContent(parsed.querySelector("title")), "Say \"hi\" <b>&</b>");
  EXPECT_TRUE(html::textContent(parsed.querySelector("pre")).contains("<div>x</div>"));
  EXPECT_EQ(parsed.querySelectorAll("div.note").size(), 1);

  EXPECT_EQ(failureOf(service().composeBriefOutline("nope", false, {})), "Brief not found: nope");
}

// A run of blanks, hyphens and characters unfit for file names becomes a single hyphen: the ": "
// and the " / " in the first title give one each. Outer blanks vanish instead, while dots,
// underscores and accented letters stay.
TEST_F(ExportServiceTest, FileStemsComeFromTheTitle) {
  const std::vector<std::pair<QString, QString>> cases{
      {"Q3: plan / review", "Q3-plan-review"},
      {"  Launch   notes  ", "Launch-notes"},
      {"///", "-"},
      {"a<>b|c?*d\"e\\f", "a-b-c-d-e-f"},
      {"Tab\tand\nline", "Tab-and-line"},
      {"Keep.Case_and-üñí", "Keep.Case_and-üñí"},
      {"a - - b", "a-b"},
  };
  for (const auto& [title, stem] : cases) EXPECT_EQ(ExportService::sanitizeFileName(title), stem) << title.toStdString();

  const QString odd = await(repo().createDocument());
  await(repo().updateDocumentFields(odd, QStringLiteral("///")));
  // The stem is "-" and another hyphen joins it to the time, hence the two at the start.
  EXPECT_EQ(QFileInfo(exportHtml(odd)).fileName(), "--20240301-102030.html");

  // A stem past the 255-byte name limit is cut between characters.
  const QString longTitle = QString(200, QChar(0x00E9)) + QStringLiteral("👍🏽") + QString(10, QChar('x'));
  // The 200 accented letters alone take 400 bytes in UTF-8. The ending "-20240301-102030.html"
  // needs 21 of the 255, which leaves at most 234 for the stem, or 117 such letters.
  await(repo().updateDocumentFields(odd, longTitle));
  const QString name = QFileInfo(exportHtml(odd)).fileName();
  EXPECT_LE(name.toUtf8().size(), 255);
  EXPECT_TRUE(name.endsWith("-20240301-102030.html"));
  // A cut through the middle of a two-byte letter would show up as this replacement character.
  EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
  EXPECT_TRUE(QFileInfo::exists(exportsOnDesktop() + "/" + name));
}

// The steps build on each other: each one takes away the folder that the step before it used, so
// their order matters.
TEST_F(ExportServiceTest, TheExportFolderFollowsHomeAndDesktopNeverAGrantedFolder) {
  const QString id = starterBrief("Plan");
  // Folders the user let the library read are not where exports go, whether
  // or not one of them holds the desktop.
  const QString granted = env.root() + "/granted";
  QDir().mkpath(granted);
  await(db().saveFolderPermission(granted, "bookmark"));
  EXPECT_TRUE(exportHtml(id).startsWith(exportsOnDesktop() + "/Plan-"));
  // This grant does hold the desktop, and its path is spelled in an unusual way; the export folder
  // still stays the same.
  await(db().saveFolderPermission(home + "/./", "bookmark"));
  EXPECT_TRUE(exportHtml(id).startsWith(exportsOnDesktop() + "/Plan-"));
  EXPECT_FALSE(QFileInfo::exists(granted + "/Korvel Brief Exports"));

  // No Desktop: the documents folder.
  QDir(home + "/Desktop").removeRecursively();
  QDir().mkpath(home + "/Documents");
  EXPECT_TRUE(exportHtml(id).startsWith(home + "/Documents/Korvel Brief Exports/Plan-"));
  // Neither: the application's own folder, as without HOME.
  QDir(home + "/Documents").removeRecursively();
  EXPECT_TRUE(exportHtml(id).startsWith(AppPaths::appDataDir() + "/Korvel Brief Exports/Plan-"));
  // The variable belongs to the whole process and SetUp reads it for every test, so it is put back
  // at the end.
  const QByteArray savedHome = qgetenv("HOME");
  // A HOME of blanks counts as none, just like the unset variable below.
  qputenv("HOME", "  ");
  EXPECT_TRUE(exportHtml(id).startsWith(AppPaths::appDataDir() + "/Korvel Brief Exports/"));
  qunsetenv("HOME");
  EXPECT_TRUE(exportHtml(id).startsWith(AppPaths::appDataDir() + "/Korvel Brief Exports/"));
  qputenv("HOME", savedHome);
}

TEST_F(ExportServiceTest, EachExportIsRecordedWithItsSizeSectionsAndCompactFlag) {
  const QString id = starterBrief("Café ☕");
  const QString path = exportHtml(id);
  const QString page = readAll(path);
  // Makes sure the page tells characters from bytes; otherwise the size check below could not. The
  // title alone has 6 UTF-16 units but 9 bytes in UTF-8.
  ASSERT_NE(page.size(), page.toUtf8().size());
  // Twice in one second: one file, two records.
  EXPECT_EQ(exportHtml(id), path);
  EXPECT_EQ(QDir(exportsOnDesktop()).entryList(QDir::Files).size(), 1);
  // The recorded size is the length of the page as a QString, in UTF-16 units, not the size of the
  // file on disk.
  const QString expected =
      QStringLiteral("{\"bytes\":%1,\"sections\":3,\"minifiedContext\":false}").arg(page.size());
  EXPECT_EQ(recordedMetadata(), (QStringList{expected, expected}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_exports WHERE document_id = ? AND format = 'html' AND file_path = ?",
                   {id, path}),
            2);
}

TEST_F(ExportServiceTest, TheChecksumIsLoggedAndALateAnswerOnlyWarns) {
  LogCapture logs;
  const QString id = starterBrief("Plan");
  const QString path = exportHtml(id);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Hashed here from the file's own bytes, so the logged value is compared with an independent
  // one.
  const QString sha = QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
  EXPECT_TRUE(logs.contains(LogLevel::debug, "[Export] Verified checksum for " + path + ": " + sha));

  options.checksumTimeout = std::chrono::milliseconds(100);
  // Replaces the sender with one that answers after 400 ms, well past the 100 ms limit. The id is
  // copied into the timer's lambda, as the request is only a reference and the lambda runs later.
  options.sendChecksumRequest = [](const FileChecksumRequest& request) {
    QTimer::singleShot(400, [id = request.requestId] {
      FileChecksumResponse late;
      late.requestId = id;
      late.checksum = "late";
      FileChecksumResponse::localSignalStream().add(late);
    });
  };
  // The service built for the first export would not be replaced otherwise: service() builds one
  // only when there is none.
  service_.reset();
  // One second more gives the second export a file name of its own, so the warning can be told
  // from the first export's log line.
  clock.advance(std::chrono::seconds(1));
  const QString slow = exportHtml(id);
  // The file and its record are there in spite of the timeout: the check does not decide whether
  // an export succeeds.
  EXPECT_TRUE(QFileInfo::exists(slow));
  EXPECT_EQ(recordedMetadata().size(), 2);
  EXPECT_TRUE(logs.contains(LogLevel::warning, "[Export] Checksum verification failed for " + slow));
  EXPECT_TRUE(logs.contains(LogLevel::error, "Native call \"file_checksum\" timed out after 100ms."));
}

TEST_F(ExportServiceTest, AFailedWriteLeavesNoFileBehindAndNoRecord) {
  const QString id = starterBrief("Plan");
  // Title and fixed clock give the name in advance, so the obstacle can be placed exactly where
  // the service will write.
  const QString target = exportsOnDesktop() + "/Plan-20240301-102030.html";
  QDir().mkpath(target);  // a folder where the file should go
  EXPECT_FALSE(failureOf(service().exportBriefHtmlToUserFolder(id, false, {})).empty());
  // Hidden files are listed too, so a leftover with a leading dot would be noticed. The folder in
  // the way is not a file and does not count.
  EXPECT_EQ(QDir(exportsOnDesktop()).entryList(QDir::Files | QDir::Hidden).size(), 0);
  EXPECT_TRUE(recordedMetadata().isEmpty());
}

TEST_F(ExportServiceTest, OpeningAndRevealingReportTheirFailuresWithThePath) {
  const QString id = starterBrief("Plan");
  const QString path = exportHtml(id);
  // Turns the outcome into text, with "" for success, so both cases are checked in the same way.
  const auto message = [](QFuture<void> f) { return QString::fromStdString(failureOf(std::move(f))); };

  EXPECT_EQ(message(service().openExportedFile(path + ".gone")), "Exported file not found");
  EXPECT_EQ(message(service().revealExportedFile(path + ".gone")), "Exported file not found");
  // A missing file is refused before the desktop is asked at all.
  EXPECT_TRUE(files->opened.isEmpty());

  EXPECT_EQ(message(service().openExportedFile(path)), "");
  files->openFailure = "no viewer";
  EXPECT_EQ(message(service().openExportedFile(path)), "Could not open exported file: no viewer");
  // Both attempts reached the desktop, the failed one included; the two calls with a missing file
  // did not.
  EXPECT_EQ(files->opened, (QStringList{path, path}));

  files->fileManagerAnswers = true;
  EXPECT_EQ(message(service().revealExportedFile(path)), "");
  EXPECT_TRUE(files->commands.empty());
  files->fileManagerAnswers = false;
  // When no file manager answers, the service falls back to xdg-open with the containing folder,
  // as the command can open a folder but not select a file in it.
  EXPECT_EQ(message(service().revealExportedFile(path)), "");
  ASSERT_EQ(files->commands.size(), 1u);
  EXPECT_EQ(files->commands[0], (CommandLine{"xdg-open", {exportsOnDesktop()}}));
  // With the file manager still silent, the command's own error text ends up in the message.
  files->commandOutcome = {4, "no handler"};
  EXPECT_EQ(message(service().revealExportedFile(path)), "Could not reveal exported file: no handler");
}

}  // namespace
}  // namespace korvel::test
