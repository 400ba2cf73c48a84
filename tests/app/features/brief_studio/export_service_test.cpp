// Exporting briefs as HTML and PDF: folders, file names, pages, records, the
// checksum check, and opening or revealing the file.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <map>

#include "brief_fixture.h"
#include "fake_desktop_files.h"
#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "core/platform/app_paths.h"
#include "core/platform/desktop_files.h"
#include "core/theme/korvel_fonts.h"
#include "core/utils/html_document.h"
#include "features/brief_studio/domain/services/export_service.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace korvel::test {
namespace {

QString readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QString runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(20000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

class ExportServiceTest : public BriefFixture {
 protected:
  void SetUp() override {
    home = qEnvironmentVariable("HOME");
    QDir().mkpath(home + "/Desktop");
  }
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
  const QString id = starterBrief(QStringLiteral(" "));
  const QString path = exportHtml(id);
  EXPECT_EQ(path, exportsOnDesktop() + "/brief-20240301-102030.html");
  QFile golden(QStringLiteral(KORVEL_FIXTURES_DIR) + "/briefs/starter_brief.html");
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), golden.readAll());

  const HtmlDocument page(readAll(path));
  EXPECT_EQ(html::textContent(page.querySelector("title")), "Brief");
  EXPECT_EQ(html::textContent(page.querySelector("h1")), "Brief");
  const auto sections = page.querySelectorAll("section");
  ASSERT_EQ(sections.size(), 3);
  EXPECT_TRUE(html::textContent(page.querySelector("pre", sections[0])).startsWith("<system_instructions>\nYou are"));
  EXPECT_TRUE(page.querySelectorAll("div.note").isEmpty());
}

TEST_F(ExportServiceTest, TitlesAndTextsAreEscapedForElementContentOnly) {
  const QString id = await(repo().createDocument());
  await(repo().updateDocumentFields(id, QStringLiteral("  Say \"hi\" <b>&</b> ")));
  await(repo().createBlock(id, BriefSectionType::context, "A <tag>", "<div>x</div>",
                           OrderedJson{{"contentType", "image/png"}}));
  const QString page = ExportService::buildBriefHtml(await(service().composeBriefOutline(id, true, {})));
  EXPECT_TRUE(page.contains("<title>Say \"hi\" &lt;b&gt;&amp;&lt;/b&gt;</title>\n"));
  EXPECT_TRUE(page.contains("<p class=\"meta\">Exported 2024-03-01T10:20:30.123 · minified context</p>\n"));
  EXPECT_TRUE(page.contains("<h2>A &lt;tag&gt;</h2>\n"));
  EXPECT_TRUE(page.contains("<div class=\"note\">This block references an image."));
  const HtmlDocument parsed(page);
  EXPECT_EQ(html::textContent(parsed.querySelector("title")), "Say \"hi\" <b>&</b>");
  EXPECT_TRUE(html::textContent(parsed.querySelector("pre")).contains("<div>x</div>"));
  EXPECT_EQ(parsed.querySelectorAll("div.note").size(), 1);

  EXPECT_EQ(failureOf(service().composeBriefOutline("nope", false, {})), "Brief not found: nope");
}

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
  EXPECT_EQ(QFileInfo(exportHtml(odd)).fileName(), "--20240301-102030.html");

  // A stem past the 255-byte name limit is cut between characters.
  const QString longTitle = QString(200, QChar(0x00E9)) + QStringLiteral("👍🏽") + QString(10, QChar('x'));
  await(repo().updateDocumentFields(odd, longTitle));
  const QString name = QFileInfo(exportHtml(odd)).fileName();
  EXPECT_LE(name.toUtf8().size(), 255);
  EXPECT_TRUE(name.endsWith("-20240301-102030.html"));
  EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
  EXPECT_TRUE(QFileInfo::exists(exportsOnDesktop() + "/" + name));
}

TEST_F(ExportServiceTest, TheExportFolderFollowsHomeAndDesktopNeverAGrantedFolder) {
  const QString id = starterBrief("Plan");
  // Folders the user let the library read are not where exports go, whether
  // or not one of them holds the desktop.
  const QString granted = env.root() + "/granted";
  QDir().mkpath(granted);
  await(db().saveFolderPermission(granted, "bookmark"));
  EXPECT_TRUE(exportHtml(id).startsWith(exportsOnDesktop() + "/Plan-"));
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
  const QByteArray savedHome = qgetenv("HOME");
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
  ASSERT_NE(page.size(), page.toUtf8().size());
  // Twice in one second: one file, two records.
  EXPECT_EQ(exportHtml(id), path);
  EXPECT_EQ(QDir(exportsOnDesktop()).entryList(QDir::Files).size(), 1);
  const QString expected =
      QStringLiteral("{\"bytes\":%1,\"sections\":3,\"minifiedContext\":false}").arg(page.size());
  EXPECT_EQ(recordedMetadata(), (QStringList{expected, expected}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_exports WHERE document_id = ? AND format = 'html' AND file_path = ?",
                   {id, path}),
            2);
}

TEST_F(ExportServiceTest, APdfExportIsA4WithItsTextWarningsAndSectionBookmarks) {
  const QString id = starterBrief("Quarterly plan");
  await(repo().createBlock(id, BriefSectionType::context, "Attached report", "See the report.",
                           OrderedJson{{"contentType", "application/pdf"}}));
  const QString path = await(service().exportBriefToUserFolder(id, false, {}));
  EXPECT_EQ(path, exportsOnDesktop() + "/Quarterly-plan-20240301-102030.pdf");
  const QString info = runTool("pdfinfo", {path});
  EXPECT_TRUE(info.contains(QRegularExpression("Page size: +595.28 x 841.89 pts \\(A4\\)"))) << info.toStdString();
  const QString text = runTool("pdftotext", {"-layout", path, "-"});
  EXPECT_TRUE(text.contains("Quarterly plan"));
  EXPECT_TRUE(text.contains("<reference_context>"));
  EXPECT_TRUE(text.contains("Warning: This block references a file")) << text.toStdString();

  QPdfDocument pdf(nullptr);
  ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
  QPdfBookmarkModel bookmarks(nullptr);
  bookmarks.setDocument(&pdf);
  QStringList titles;
  for (int row = 0; row < bookmarks.rowCount(); ++row)
    titles << bookmarks.data(bookmarks.index(row, 0), int(QPdfBookmarkModel::Role::Title)).toString();
  EXPECT_EQ(titles, (QStringList{"Framing & Tone", "Background & Sources", "The Directive", "Attached report"}));

  // The first page, for review.
  QImage page(pdf.pagePointSize(0).toSize() * 2, QImage::Format_ARGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.drawImage(0, 0, pdf.render(0, page.size()));
  painter.end();
  QDir().mkpath(QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/briefs");
  page.save(QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/briefs/export_pdf_page1.png");

  const QFileInfo written(path);
  EXPECT_EQ(recordedMetadata(),
            (QStringList{QStringLiteral("{\"bytes\":%1,\"sections\":4,\"minifiedContext\":false}").arg(written.size())}));
}

// Joining scripts are drawn joined: four behs in a word take the narrow
// initial, medial and final forms, so that line is far narrower than four
// lone behs; a Latin word still reads back letter for letter.
TEST_F(ExportServiceTest, APdfExportJoinsArabicLettersAndKeepsLatinWordsAsTyped) {
  const QString id = starterBrief("Plan");
  await(repo().createBlock(id, BriefSectionType::context, "Notes", QString::fromUtf8("ب\nبببب\noffice"), {}));
  const QString path = await(service().exportBriefToUserFolder(id, false, {}));
  const QString boxes = runTool("pdftotext", {"-bbox", path, "-"});
  // The horizontal extent of the Arabic on each line, by the line's top.
  const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
  const QRegularExpression arabic(QStringLiteral("^[\\x{0600}-\\x{06FF}\\x{FB50}-\\x{FEFF}]+$"));
  std::map<int, std::pair<double, double>> lines;
  for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
    if (!arabic.match(m.captured(4)).hasMatch()) continue;
    auto [it, added] = lines.try_emplace(qRound(m.captured(2).toDouble()), m.captured(1).toDouble(), 0.0);
    it->second.first = std::min(it->second.first, m.captured(1).toDouble());
    it->second.second = std::max(it->second.second, m.captured(3).toDouble());
  }
  ASSERT_EQ(lines.size(), 2u) << boxes.toStdString();
  const double lone = lines.begin()->second.second - lines.begin()->second.first;
  const double four = lines.rbegin()->second.second - lines.rbegin()->second.first;
  EXPECT_GT(lone, 0);
  EXPECT_LT(four, 3 * lone) << boxes.toStdString();
  EXPECT_TRUE(boxes.contains(">office</word>")) << boxes.toStdString();

  QPdfDocument pdf(nullptr);
  ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
  QDir().mkpath(QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/briefs");
  pdf.render(0, pdf.pagePointSize(0).toSize() * 2)
      .save(QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/briefs/export_pdf_joined_arabic.png");
}

TEST_F(ExportServiceTest, TheChecksumIsLoggedAndALateAnswerOnlyWarns) {
  LogCapture logs;
  const QString id = starterBrief("Plan");
  const QString path = exportHtml(id);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString sha = QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
  EXPECT_TRUE(logs.contains(LogLevel::debug, "[Export] Verified checksum for " + path + ": " + sha));

  options.checksumTimeout = std::chrono::milliseconds(100);
  options.sendChecksumRequest = [](const FileChecksumRequest& request) {
    QTimer::singleShot(400, [id = request.requestId] {
      FileChecksumResponse late;
      late.requestId = id;
      late.checksum = "late";
      FileChecksumResponse::localSignalStream().add(late);
    });
  };
  service_.reset();
  clock.advance(std::chrono::seconds(1));
  const QString slow = exportHtml(id);
  EXPECT_TRUE(QFileInfo::exists(slow));
  EXPECT_EQ(recordedMetadata().size(), 2);
  EXPECT_TRUE(logs.contains(LogLevel::warning, "[Export] Checksum verification failed for " + slow));
  EXPECT_TRUE(logs.contains(LogLevel::error, "Native call \"file_checksum\" timed out after 100ms."));
}

TEST_F(ExportServiceTest, AFailedWriteLeavesNoFileBehindAndNoRecord) {
  const QString id = starterBrief("Plan");
  const QString target = exportsOnDesktop() + "/Plan-20240301-102030.html";
  QDir().mkpath(target);  // a folder where the file should go
  EXPECT_FALSE(failureOf(service().exportBriefHtmlToUserFolder(id, false, {})).empty());
  EXPECT_EQ(QDir(exportsOnDesktop()).entryList(QDir::Files | QDir::Hidden).size(), 0);
  EXPECT_TRUE(recordedMetadata().isEmpty());
}

TEST_F(ExportServiceTest, OpeningAndRevealingReportTheirFailuresWithThePath) {
  const QString id = starterBrief("Plan");
  const QString path = exportHtml(id);
  const auto message = [](QFuture<void> f) { return QString::fromStdString(failureOf(std::move(f))); };

  EXPECT_EQ(message(service().openExportedFile(path + ".gone")), "Exported file not found");
  EXPECT_EQ(message(service().revealExportedFile(path + ".gone")), "Exported file not found");
  EXPECT_TRUE(files->opened.isEmpty());

  EXPECT_EQ(message(service().openExportedFile(path)), "");
  files->openFailure = "no viewer";
  EXPECT_EQ(message(service().openExportedFile(path)), "Could not open exported file: no viewer");
  EXPECT_EQ(files->opened, (QStringList{path, path}));

  files->fileManagerAnswers = true;
  EXPECT_EQ(message(service().revealExportedFile(path)), "");
  EXPECT_TRUE(files->commands.empty());
  files->fileManagerAnswers = false;
  EXPECT_EQ(message(service().revealExportedFile(path)), "");
  ASSERT_EQ(files->commands.size(), 1u);
  EXPECT_EQ(files->commands[0], (CommandLine{"xdg-open", {exportsOnDesktop()}}));
  files->commandOutcome = {4, "no handler"};
  EXPECT_EQ(message(service().revealExportedFile(path)), "Could not reveal exported file: no handler");
}

// The words of `text`, whitespace of any kind between them.
QStringList wordsOf(const QString& text) { return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts); }

// Where two word lists first part, with the words around it; empty when equal.
std::string firstDifference(const QStringList& expected, const QStringList& actual) {
  qsizetype i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return {};
  return QStringLiteral("word %1: expected \"%2\", read \"%3\"")
      .arg(i)
      .arg(expected.mid(std::max<qsizetype>(0, i - 3), 8).join(' '), actual.mid(std::max<qsizetype>(0, i - 3), 8).join(' '))
      .toStdString();
}

// What a reader copies out of the PDF is the brief as written: characters a
// font draws with one shared glyph (日 and the radical ⽇, Greek ι and Latin
// ɩ, a space and a tab) read back as the brief's own, and a paragraph running
// over a page break gives each of its lines once.
TEST_F(ExportServiceTest, APdfsTextReadsBackAsTheBriefsTextAcrossFontsAndPageBreaks) {
  // The body face of the themes, whose Greek iota is its Latin iota's glyph.
  ASSERT_TRUE(ensureBundledFamily("Inter"));
  const QFont previous = QGuiApplication::font();
  QGuiApplication::setFont(QFont("Inter"));
  const auto restore = qScopeGuard([&] { QGuiApplication::setFont(previous); });

  const QString id = await(repo().createDocument());
  await(repo().updateDocumentFields(id, QString::fromUtf8("日本 土曜日 Ελληνικά ι")));
  QStringList lines;
  for (int i = 1; i <= 45; ++i)
    lines << QString::fromUtf8("Line %1: 日本の土曜日 and 中文 with Ελληνικά ιστορία, 한국어 and Русский.").arg(i);
  // Wrapped at its spaces (a line may also break between two ideographs,
  // which a reader's words would then split).
  lines << QString::fromUtf8("A long line that wraps: ") + QString::fromUtf8("ιστορία office flow ").repeated(40);
  // Each section also carries a warning, drawn in a box of its own.
  for (int block = 0; block < 3; ++block)
    await(repo().createBlock(id, BriefSectionType::context, QStringLiteral("Clip %1").arg(block + 1), lines.join('\n'),
                             OrderedJson{{"sourceLabel", "#Untagged"}, {"contentType", "application/pdf"}}, block));
  const ComposedBrief brief = await(service().composeBriefOutline(id, false, {}));
  QStringList expected = wordsOf(brief.title);
  for (const BriefSectionOutput& section : brief.sections) {
    expected << wordsOf(section.title) << wordsOf(section.wrappedXml);
    for (const QString& note : section.notes) expected << wordsOf("Warning: " + note);
  }

  const QString path = await(service().exportBriefToUserFolder(id, false, {}));
  const QString info = runTool("pdfinfo", {path});
  const QRegularExpressionMatch pages = QRegularExpression("Pages: +(\\d+)").match(info);
  ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
  EXPECT_GE(pages.captured(1).toInt(), 4);  // several paragraphs run over a page break
  const QString text = runTool("pdftotext", {path, "-"});
  EXPECT_EQ(firstDifference(expected, wordsOf(text)), "");
  EXPECT_EQ(text.count("Source: #Untagged"), 3);
}

}  // namespace
}  // namespace korvel::test
