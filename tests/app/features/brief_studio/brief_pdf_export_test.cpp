// The brief's PDF: A4 pages with the sections' bookmarks and embedded fonts,
// every script drawn shaped and read back as the brief's own text, colour
// emoji on the page, and the writer's failures said in words.
#include <QDir>
#include <QImage>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

#include "brief_fixture.h"
#include "fake_desktop_files.h"
#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_pdf_process.h"
#include "features/brief_studio/domain/services/export_service.h"
#include "support/fake_clock.h"
#include "support/screenshot_checks.h"

namespace korvel::test {
namespace {

QString runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString screenshotFolder() {
  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/briefs";
  QDir().mkpath(folder);
  return folder;
}

// The page as a picture at `dpi`, drawn by poppler as a reader would.
QImage renderedPage(const QString& pdf, int page, int dpi) {
  QTemporaryDir dir;
  runTool("pdftoppm", {"-r", QString::number(dpi), "-png", "-f", QString::number(page), "-l", QString::number(page),
                       "-singlefile", pdf, dir.filePath("page")});
  return QImage(dir.filePath("page.png"));
}

struct WordBox {
  QString text;
  QRectF box;  // in points from the page's top left
};

// The words of one page with their boxes (pdftotext -bbox).
std::vector<WordBox> wordsOnPage(const QString& pdf, int page) {
  const QString boxes =
      runTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  static const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<WordBox> words;
  for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
    const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
    const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
    words.push_back({m.captured(5), QRectF(topLeft, bottomRight)});
  }
  return words;
}

// The words of `text`, whitespace of any kind between them. pdftotext marks
// the direction of right-to-left lines with embedding controls of its own;
// they are no part of the text.
QStringList wordsOf(QString text) {
  static const QRegularExpression directionMarks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
  text.remove(directionMarks);
  return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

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

// Share of the pixels of `area` that are clearly coloured (not white, grey or black).
double colouredShare(const QImage& image, const QRect& area) {
  const QImage pixels = image.copy(area.intersected(image.rect())).convertToFormat(QImage::Format_RGB32);
  if (pixels.isNull()) return 0;
  int coloured = 0;
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) {
      const QColor c = QColor::fromRgb(pixels.pixel(x, y));
      if (c.hsvSaturation() > 80 && c.value() > 60) ++coloured;
    }
  return double(coloured) / (double(pixels.width()) * pixels.height());
}

bool holdsEmoji(const QString& word) {
  for (const char32_t c : word.toUcs4())
    if (c >= 0x1F000 || c == 0x2764 || c == 0x2615) return true;
  return false;
}

class BriefPdfExportTest : public BriefFixture {
 protected:
  void SetUp() override {
    home = qEnvironmentVariable("HOME");
    QDir().mkpath(home + "/Desktop");
  }
  ExportService& service() {
    if (!service_) service_ = std::make_unique<ExportService>(db(), files);
    return *service_;
  }
  QString exportPdf(const QString& id) { return await(service().exportBriefToUserFolder(id, false, {})); }

  FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 123))};
  QString home;
  std::shared_ptr<FakeDesktopFiles> files = std::make_shared<FakeDesktopFiles>();
  std::unique_ptr<ExportService> service_;
};

TEST_F(BriefPdfExportTest, APdfExportIsA4WithItsTextWarningsSectionBookmarksAndEmbeddedFonts) {
  const QString id = starterBrief("Quarterly plan");
  await(repo().createBlock(id, BriefSectionType::context, "Attached report", "See the report.",
                           OrderedJson{{"contentType", "application/pdf"}}));
  const QString path = exportPdf(id);
  EXPECT_EQ(path, home + "/Desktop/Korvel Brief Exports/Quarterly-plan-20240301-102030.pdf");
  const QString info = runTool("pdfinfo", {path});
  EXPECT_TRUE(info.contains(QRegularExpression("Page size: +595.28 x 841.89 pts \\(A4\\)"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Title: +Quarterly plan\n"))) << info.toStdString();
  const QString text = runTool("pdftotext", {"-layout", path, "-"});
  EXPECT_TRUE(text.contains("Quarterly plan"));
  EXPECT_TRUE(text.contains("<reference_context>"));
  EXPECT_TRUE(text.contains("Warning: This block references a file")) << text.toStdString();

  // Every font travels with the document.
  const QStringList fonts = runTool("pdffonts", {path}).split('\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(fonts.isEmpty());
  for (const QString& font : fonts)
    EXPECT_TRUE(font.contains(QRegularExpression(" yes +(yes|no) +yes +\\d+ +\\d+$"))) << font.toStdString();

  QPdfDocument pdf(nullptr);
  ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
  QPdfBookmarkModel bookmarks(nullptr);
  bookmarks.setDocument(&pdf);
  QStringList titles;
  for (int row = 0; row < bookmarks.rowCount(); ++row)
    titles << bookmarks.data(bookmarks.index(row, 0), int(QPdfBookmarkModel::Role::Title)).toString();
  EXPECT_EQ(titles, (QStringList{"Framing & Tone", "Background & Sources", "The Directive", "Attached report"}));

  const QImage page = renderedPage(path, 1, 144);
  EXPECT_TRUE(showsContent(page));
  page.save(screenshotFolder() + "/export_pdf_page1.png");
}

// Joining scripts are drawn joined: four behs in a word take the narrow
// initial, medial and final forms, so that line is far narrower than four
// lone behs; a Latin word still reads back letter for letter.
TEST_F(BriefPdfExportTest, APdfExportJoinsArabicLettersAndKeepsLatinWordsAsTyped) {
  const QString id = starterBrief("Plan");
  await(repo().createBlock(id, BriefSectionType::context, "Notes", QString::fromUtf8("ب\nبببب\noffice"), {}));
  const QString path = exportPdf(id);
  std::map<int, std::pair<double, double>> lines;  // the Arabic's horizontal extent by line top
  const QRegularExpression arabic(QStringLiteral("^[\\x{0600}-\\x{06FF}]+$"));
  bool office = false;
  for (int page = 1; page <= 2; ++page)
    for (const WordBox& word : wordsOnPage(path, page)) {
      office = office || word.text == "office";
      if (!arabic.match(word.text).hasMatch()) continue;
      auto [it, added] = lines.try_emplace(qRound(word.box.top() + page * 1000), word.box.left(), word.box.right());
      it->second.first = std::min(it->second.first, word.box.left());
      it->second.second = std::max(it->second.second, word.box.right());
    }
  ASSERT_EQ(lines.size(), 2u);
  const double lone = lines.begin()->second.second - lines.begin()->second.first;
  const double four = lines.rbegin()->second.second - lines.rbegin()->second.first;
  EXPECT_GT(lone, 0);
  EXPECT_LT(four, 3 * lone);
  EXPECT_TRUE(office);
}

// What a reader copies out of the PDF, or searches it for, is the brief as
// written, in every script: Latin ligatures, Indic conjuncts and vowel signs,
// Arabic and Hebrew in their reading order and in their letters (not the
// presentation forms a font draws), Thai, ideographs a font shares with
// radicals, emoji sequences; lines in fonts of other sizes (ideographs,
// emoji) stay in their line; a paragraph running over a page break gives
// each line once; and every emoji is drawn, in colour, in the bold title and
// headings too.
//
// pdftotext orders a right-to-left line by the page's main direction: on a
// page of mostly left-to-right text, punctuation in an Arabic or Hebrew line
// splits it into pieces read left to right (a LibreOffice PDF of the same
// lines reads the same way), and it swaps the letters of the lam-alef
// ligature. So the lines read word for word carry none; the punctuated ones
// are checked for their words.
TEST_F(BriefPdfExportTest, APdfReadsBackAsTheBriefInEveryScriptAndDrawsEmojiInColour) {
  const QString id = await(repo().createDocument());
  await(repo().updateDocumentFields(id, QString::fromUtf8("Brief 日本 土曜日 Ελληνικά ι 🎉")));
  const QStringList scripts{
      QString::fromUtf8("Latin: the office files are official, fluffy and final."),
      QString::fromUtf8("Greek and Cyrillic: Ελληνικά ιστορία ι and Русский язык."),
      QString::fromUtf8("Japanese and Chinese: 日本の土曜日 and 中文 with 土 and 日."),
      QString::fromUtf8("Korean: 한국어 문장입니다."),
      QString::fromUtf8("हिन्दी में नमस्ते, क्षत्रिय और द्विज।"),
      QString::fromUtf8("مرحبا بالعالم كيف حالك اليوم"),
      QString::fromUtf8("שלום עולם מה שלומך"),
      QString::fromUtf8("สวัสดีครับ ภาษาไทย"),
      QString::fromUtf8("Emoji: 😀 👍🏽 👨‍👩‍👧 🇩🇪 ❤️ in a line."),
  };
  const QString punctuatedArabic = QString::fromUtf8("مرحبا بالعالم، كيف حالك اليوم؟");
  const QString punctuatedHebrew = QString::fromUtf8("שלום עולם, מה שלומך?");
  QStringList lines;
  for (int i = 1; i <= 6; ++i) lines << QStringLiteral("Round %1").arg(i) << scripts;
  // Wrapped at its spaces and justified: the room added goes to the spaces,
  // never between two ideographs, which would split a word in two.
  lines << QString::fromUtf8("A long line that wraps: ") + QString::fromUtf8("ιστορία office 日本語 flow ").repeated(40);
  for (int block = 0; block < 2; ++block)
    await(repo().createBlock(id, BriefSectionType::context, QString::fromUtf8("Clip %1 ☕").arg(block + 1),
                             lines.join('\n'),
                             OrderedJson{{"sourceLabel", "#Untagged"}, {"contentType", "application/pdf"}}, block));
  const QString punctuated = await(repo().createDocument());
  await(repo().createBlock(punctuated, BriefSectionType::context, "Punctuated",
                           punctuatedArabic + '\n' + punctuatedHebrew, {}));
  const ComposedBrief brief = await(service().composeBriefOutline(id, false, {}));
  QStringList expected = wordsOf(brief.title);
  for (const BriefSectionOutput& section : brief.sections) {
    expected << wordsOf(section.title) << wordsOf(section.wrappedXml);
    for (const QString& note : section.notes) expected << wordsOf("Warning: " + note);
  }

  const QString path = exportPdf(id);
  const QRegularExpressionMatch pages = QRegularExpression("Pages: +(\\d+)").match(runTool("pdfinfo", {path}));
  ASSERT_TRUE(pages.hasMatch());
  EXPECT_GE(pages.captured(1).toInt(), 3);  // paragraphs run over page breaks
  const QString text = runTool("pdftotext", {path, "-"});
  EXPECT_EQ(firstDifference(expected, wordsOf(text)), "");
  EXPECT_TRUE(text.contains(QString::fromUtf8("مرحبا")));
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]"))));

  // The punctuated lines give all their words, in their letters.
  static const QRegularExpression punctuation(QStringLiteral("[,\\x{060C}?\\x{061F}]"));
  QStringList read = wordsOf(runTool("pdftotext", {exportPdf(punctuated), "-"}).replace(punctuation, " "));
  for (const QString& word : wordsOf(QString(punctuatedArabic + ' ' + punctuatedHebrew).replace(punctuation, " ")))
    EXPECT_TRUE(read.removeOne(word)) << word.toStdString() << " in " << read.join(' ').toStdString();

  // Each emoji, found by its place in the text layer, is drawn, and in
  // colour but for the family, whose figures the emoji font draws in grey.
  constexpr int kDpi = 144;
  int emoji = 0;
  for (int page = 1; page <= 2; ++page) {
    const QImage picture = renderedPage(path, page, kDpi);
    ASSERT_FALSE(picture.isNull());
    picture.save(screenshotFolder() + QStringLiteral("/export_pdf_scripts_page%1.png").arg(page));
    for (const WordBox& word : wordsOnPage(path, page)) {
      if (!holdsEmoji(word.text)) continue;
      ++emoji;
      const QRect area = QRectF(word.box.topLeft() * kDpi / 72.0, word.box.size() * kDpi / 72.0).toAlignedRect();
      EXPECT_TRUE(showsContent(picture, area, 0.1)) << word.text.toStdString() << " on page " << page;
      if (word.text != QString::fromUtf8("👨‍👩‍👧")) {
        EXPECT_GT(colouredShare(picture, area), 0.02) << word.text.toStdString() << " on page " << page;
      }
    }
  }
  EXPECT_GE(emoji, 8);
}

// The writer is a program of its own: one that cannot start, fails, answers
// with something other than a PDF or takes too long fails the export in words.
TEST(BriefPdfProcessTest, AWriterThatFailsIsSaidInWords) {
  struct Case {
    QString program;
    QStringList arguments;
    std::chrono::milliseconds timeout;
    QString failure;
  };
  const std::chrono::milliseconds enough = kBriefPdfTimeout;
  const std::vector<Case> cases{
      {"/nonexistent/korvel-brief-pdf", {}, enough, "The PDF writer could not be started ("},
      {"/bin/sh", {"-c", "cat >/dev/null; printf 'no font for the page'; exit 1"}, enough,
       "The PDF writer failed: no font for the page"},
      {"/bin/sh", {"-c", "cat >/dev/null; printf 'half a page'"}, enough, "The PDF writer stopped unexpectedly"},
      {"/bin/sh", {"-c", "kill -9 $$"}, enough, "The PDF writer stopped unexpectedly"},
      {"/bin/sh", {"-c", "exec sleep 60"}, std::chrono::milliseconds(300), "The PDF writer did not finish in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const std::string failure = failureOf(runBriefPdfProgram(c.program, c.arguments, "{}", c.timeout));
    EXPECT_TRUE(QString::fromStdString(failure).startsWith(c.failure)) << failure;
  }
  // What the writer prints comes back as it is, the whole request having reached it.
  const QByteArray request = QByteArray("{\"html\":\"") + QByteArray(3 << 20, 'x') + "\"}";
  EXPECT_EQ(awaitFuture(runBriefPdfProgram("/bin/sh", {"-c", "printf '%%PDF-'; wc -c"}, request), 20000),
            "%PDF-" + QByteArray::number(request.size()) + "\n");
}

}  // namespace
}  // namespace korvel::test
