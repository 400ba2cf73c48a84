// One real file per preview kind, made by the tools that make such files
// (tests/fixtures/make_preview_kinds.sh and the other fixture scripts), opened
// the way the detail view opens a clip: stored, then shown by the preview
// section, which asks the registry and the dispatch for its pane. Each case
// names the pane and a piece of what it shows.
//
// With KORVEL_PREVIEW_SHOTS set to a folder, each case is also shown in the
// light and the dark theme and saved there as <case>-light.png / -dark.png.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRawFont>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTextCursor>
#include <QFontInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/features/triage/domain/previews/preview_test_fixture.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/domain/previews/preview_image_decoding.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "core/platform/clip_copy_back.h"
#include "features/triage/presentation/widgets/previews/code_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/font_preview.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/json_preview.h"
#include "features/triage/presentation/widgets/previews/lazy_card_list.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/accordion_section.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "features/triage/presentation/widgets/previews/table_grid_view.h"

namespace korvel {
namespace {

// One row of the table below. The trailing fields have defaults, so a plain row stops at `shows`;
// the fields are filled by position, so a row that needs a late one must spell out those before
// it, as the deleted document passes nullptr for `companion` to reach `deleted`.
struct KindCase {
  // Also the stored clip's id and, with '-' turned into '_', the name of the test. It must be
  // unique, and made of letters, digits and '-' alone.
  const char* name;     // the case, and the screenshots' name
  const char* fixture;  // under tests/fixtures/
  const char* pane;     // the pane's class
  const char* shows;    // a piece of what it shows
  const char* contentType = "filePath";
  const char* alsoShows = nullptr;  // a further piece, when the case needs one
  const char* companion = nullptr;  // a file copied beside it, named by its suffix ("-wal")
  bool deleted = false;             // the file is deleted once the clip is stored
};

// clang-format off
const KindCase kCases[] = {
    {"image-png", "media/picture.png", "ImageArtifactPreview", "VISUAL PREVIEW", "imagePath"},
    {"image-svg", "media/drawing.svg", "ImageArtifactPreview", "VISUAL PREVIEW"},
    {"audio-mp3", "audio/tone.mp3", "AudioArtifactPreview", "AUDIO PREVIEW"},
    {"video-mp4", "media/loop-3s.mp4", "VideoArtifactPreview", "VIDEO PREVIEW", "videoPath"},
    {"table-csv", "preview_kinds/stations.csv", "DataTableArtifactPreview", "South basin"},
    {"table-tsv", "preview_kinds/tides.tsv", "DataTableArtifactPreview", "tide_cm"},
    {"table-jsonl", "preview_kinds/readings.jsonl", "DataTableArtifactPreview", "33.8"},
    {"database-sqlite", "preview_kinds/stations.sqlite", "DatabaseArtifactPreview", "book list"},
    {"database-broken-sqlite", "preview_kinds/broken.sqlite", "DatabaseArtifactPreview", "Failed to parse SQLite: "},
    {"database-sql-dump", "preview_kinds/stations.sql", "DatabaseArtifactPreview", "book list"},
    {"spreadsheet-ods", "preview_kinds/harbour-budget.ods", "SpreadsheetArtifactPreview", "Mooring chain"},
    {"spreadsheet-xlsx", "documents/workbook.xlsx", "SpreadsheetArtifactPreview", "widget"},
    {"log", "preview_kinds/harbour.log", "LogArtifactPreview", "sensor timeout"},
    {"pdf", "preview_kinds/harbour-report.pdf", "PdfArtifactPreview", "DOCUMENT PREVIEW"},
    {"pdf-cut", "preview_kinds/cut.pdf", "PdfArtifactPreview", "damaged or incomplete"},
    {"pdf-empty", "read_as_written/empty.pdf", "PdfArtifactPreview", "This PDF file is empty"},
    {"text-shift-jis", "read_as_written/shift-jis.txt", "TextArtifactPreview", "港の灯台守"},
    {"text-koi8-r", "read_as_written/koi8-r.txt", "TextArtifactPreview", "Смотритель маяка"},
    {"text-gb18030", "read_as_written/gb18030.txt", "TextArtifactPreview", "灯塔看守"},
    {"docx-named-txt", "read_as_written/report-docx.txt", "OfficeDocumentArtifactPreview", "Harbour board minutes",
     "filePath", "This file holds a Word document, not text, though its name ends in .txt."},
    // Every part a reader of a document sees, and nothing a reader does not
    // (tests/fixtures/make_read_as_written.sh).
    {"docx-notes-and-comments", "read_as_written/minutes.docx", "OfficeDocumentArtifactPreview",
     "Measured at the breakwater anemometer.", "filePath", "Check the tidewright invoice"},
    {"docx-tracked-changes", "read_as_written/minutes-revised.docx", "OfficeDocumentArtifactPreview",
     "The board approved the mooring budget and the harbourlight repairs.", "filePath",
     "Boxed in a cell: ropewalk"},
    {"rtf-notes-and-frames", "read_as_written/minutes-revised.rtf", "OfficeDocumentArtifactPreview",
     "Visible words end here.", "filePath", "Framed notice: gullsway pier closed."},
    {"pptx-speaker-notes", "read_as_written/talk.pptx", "PresentationArtifactPreview", "Lighthouse tour", "filePath",
     "foghornwell"},
    {"spreadsheet-ods-sheets", "read_as_written/sheets.ods", "SpreadsheetArtifactPreview", "Marnie Skerryvore"},
    {"spreadsheet-xlsx-dates", "read_as_written/dated.xlsx", "SpreadsheetArtifactPreview", "2024-07-04 18:30:15"},
    {"image-cut-tiff-directory-first", "read_as_written/cut-libreoffice.tiff", "ImageArtifactPreview",
     kDamagedPictureText, "imagePath"},
    {"image-cut-tiff-directory-last", "read_as_written/cut.tiff", "ImageArtifactPreview", kLostDescriptionPictureText,
     "imagePath"},
    {"image-bmp-bad-header", "read_as_written/bad-header.bmp", "ImageArtifactPreview", kBadHeaderPictureText,
     "imagePath"},
    {"zip-named-docx", "read_as_written/archive.docx", "OfficeDocumentArtifactPreview", "This ZIP archive is not"},
    {"text-txt", "preview_kinds/readme.txt", "TextArtifactPreview", "Plain notes kept as text."},
    {"office-odt", "preview_kinds/field-notes.odt", "OfficeDocumentArtifactPreview", "north pier"},
    {"office-rtf", "preview_kinds/field-notes.rtf", "OfficeDocumentArtifactPreview", "north pier"},
    {"office-docx", "document_previews/report.docx", "OfficeDocumentArtifactPreview", "Quarterly field report"},
    {"presentation-odp", "preview_kinds/survey-talk.odp", "PresentationArtifactPreview", "Harbour survey results"},
    {"presentation-pptx", "document_previews/deck.pptx", "PresentationArtifactPreview", "Coastal stations 2024"},
    {"notebook", "preview_kinds/tiny.ipynb", "NotebookArtifactPreview", "117.0"},
    {"archive-zip", "archive_previews/backup.zip", "ArchiveArtifactPreview", "readme.txt"},
    {"archive-tgz", "archive_previews/backup.tar.gz", "ArchiveArtifactPreview", "main.c"},
    {"package-jar", "preview_kinds/survey-tools.jar", "PackageArtifactPreview", "MANIFEST.MF"},
    {"package-wheel", "preview_kinds/survey_tools-1.0-py3-none-any.whl", "PackageArtifactPreview", "METADATA"},
    {"certificate-pem", "archive_previews/chain.pem", "CertificateArtifactPreview", "CERTIFICATE"},
    {"certificate-der", "preview_kinds/station.der", "CertificateArtifactPreview", "station.harbour.test"},
    {"certificate-p12", "preview_kinds/station.p12", "CertificateArtifactPreview", "P12"},
    {"font-otf", "preview_kinds/Inconsolata.otf", "FontArtifactPreview", "Inconsolata"},
    {"code-js", "preview_kinds/chart.js", "ExecutedCodePreview", "CODE PREVIEW"},
    {"code-python", "preview_kinds/tool.py", "ExecutedCodePreview", "CODE PREVIEW"},
    {"json", "preview_kinds/survey.json", "JsonArtifactPreview", "{3}"},
    {"markdown", "preview_kinds/notes.md", "MarkdownArtifactPreview", "north pier"},
    {"subtitle-srt", "document_previews/field-day.srt", "SubtitleArtifactPreview", "The tide is still going out."},
    {"subtitle-vtt", "preview_kinds/shore-walk.vtt", "SubtitleArtifactPreview", "The tide turns at noon."},
    {"subtitle-ass", "preview_kinds/shore-walk.ass", "SubtitleArtifactPreview", "Keep to the upper path."},
    {"ebook-epub", "document_previews/book.epub", "EbookArtifactPreview", "Notes on the Analytical Engine"},
    {"contact-vcf", "geo_previews/team.vcf", "ContactArtifactPreview", "Maja Lindqvist"},
    {"calendar-ics", "geo_previews/field-days.ics", "ContactArtifactPreview", "ICS"},
    {"geo-gpx", "geo_previews/coast-walk.gpx", "GeoArtifactPreview", "GPX"},
    {"geo-kml", "geo_previews/stations.kml", "GeoArtifactPreview", "KML"},
    {"geo-geojson", "geo_previews/seine.geojson", "GeoArtifactPreview", "48.856600 to 48.862400"},
    {"geo-prj", "geo_previews/zone.prj", "GeoArtifactPreview", "PRJ"},
    {"model-stl", "geo_previews/cube-binary.stl", "Model3dArtifactPreview", "STL"},
    {"model-gltf", "geo_previews/cube.gltf", "Model3dArtifactPreview", "Korvel fixtures"},
    {"model-glb", "geo_previews/cube.glb", "Model3dArtifactPreview", "Binary glTF"},
    {"model-obj", "geo_previews/cube.obj", "Model3dArtifactPreview", "OBJ"},
    // Files previews once misread (tests/fixtures/make_tricky_previews.py, make_archive_previews.py).
    {"table-quoted-lines", "tricky_previews/quoted-lines.csv", "DataTableArtifactPreview",
     "Call the harbour office\nafter lunch", "filePath", "3 rows"},
    {"table-semicolon", "tricky_previews/semicolon.csv", "DataTableArtifactPreview", "Birnen; reif", "filePath",
     "1 row has more fields than the header"},
    {"image-cut-jpeg", "tricky_previews/cut-photo.jpg", "ImageArtifactPreview", "This picture is damaged", "imagePath"},
    {"image-icon-sizes", "tricky_previews/app-icon.ico", "ImageArtifactPreview", "VISUAL PREVIEW"},
    {"image-turned-jpeg", "tricky_previews/turned-photo.jpg", "ImageArtifactPreview", "VISUAL PREVIEW", "imagePath"},
    {"notebook-plot", "tricky_previews/plot.ipynb", "NotebookArtifactPreview", "<Figure size 640x480 with 1 Axes>"},
    {"geo-topojson", "geo_previews/coast.topojson", "GeoArtifactPreview", "TopoJSON"},
    {"archive-upper-case", "archive_previews/BACKUP.TAR.GZ", "ArchiveArtifactPreview", "docs/readme.txt"},
    {"archive-climbing-names", "archive_previews/climbing.zip", "ArchiveArtifactPreview", "../../etc/evil.txt",
     "filePath", "4 entries are named to land outside the archive's folder"},
    {"archive-7z", "archive_previews/backup.7z", "ArchiveArtifactPreview", "src/main.c"},
    {"archive-rar", "archive_previews/backup.rar", "ArchiveArtifactPreview", "docs/readme.txt"},
    // Files that must say what they are (tests/fixtures/make_honest_previews.sh).
    {"contact-vcard21", "honest_previews/phone-export.vcf", "ContactArtifactPreview", "J\u00fcrgen M\u00fcller",
     "filePath", "Hauptstra\u00dfe 5\nHinterhaus, 2. Stock, Berlin, 10115, Deutschland"},
    {"database-rows-in-log", "honest_previews/live-tides.sqlite", "DatabaseArtifactPreview", "42 rows", "filePath",
     "readings", "-wal"},
    {"office-docx-deleted", "honest_previews/field-report.docx", "OfficeDocumentArtifactPreview", "FILE NOT FOUND",
     "filePath", "GRANT FILE ACCESS", nullptr, true},
    {"picture-named-txt", "honest_previews/harbour-photo.txt", "ImageArtifactPreview",
     "This file holds a PNG image, not text, though its name ends in .txt.", "filePath", "VISUAL PREVIEW"},
    {"text-utf16-no-mark", "honest_previews/memo-utf16-nomark.txt", "TextArtifactPreview",
     "Gr\u00fc\u00dfe, \u05e9\u05dc\u05d5\u05dd, \u65e5\u672c\u8a9e", "filePath", "Encoding: UTF-16 LE"},
    {"text-operators", "honest_previews/operators.txt", "TextArtifactPreview", "a --> b, x != y", "filePath",
     "\u0645\u0631\u062d\u0628\u0627"},
    {"code-operators", "honest_previews/compare.py", "ExecutedCodePreview", "previous --> current", "filePath",
     "CODE PREVIEW"},
    {"calendar-time-zones", "honest_previews/harbour-meetings.ics", "ContactArtifactPreview",
     "2024-05-15 09:30 America/New_York", "filePath", "2024-05-16 14:00 Europe/Berlin"},
    // Files whose kind their name does not settle, damaged pictures and text in
    // other encodings (tests/fixtures/make_kind_previews.sh).
    {"misnamed-jpeg-pdf", "kind_previews/scan.pdf", "ImageArtifactPreview",
     "This file holds a JPEG image, not the PDF document its name (.pdf) says.", "filePath", "VISUAL PREVIEW"},
    {"misnamed-program-png", "kind_previews/photo.png", "ExternalHandoffArtifactPreview",
     "This file holds a Linux program, not the PNG image its name (.png) says.", "imagePath"},
    {"image-cut-png", "kind_previews/cut.png", "ImageArtifactPreview", kDamagedPictureText, "imagePath"},
    {"image-corrupt-png", "kind_previews/corrupt-data.png", "ImageArtifactPreview", kCorruptPictureText, "imagePath"},
    {"image-cut-webp", "kind_previews/cut.webp", "ImageArtifactPreview", kDamagedPictureText, "imagePath"},
    {"image-cut-gif", "kind_previews/cut.gif", "ImageArtifactPreview", kDamagedPictureText, "imagePath"},
    {"text-japanese-utf16-no-mark", "kind_previews/memo-ja-utf16le.txt", "TextArtifactPreview",
     "潮位は正午に最も高くなります。", "filePath",
     "Encoding: UTF-16 LE"},
    {"text-utf32", "kind_previews/memo-utf32.txt", "TextArtifactPreview",
     "Grüße aus dem Hafen — 日本語 😀", "filePath", "Encoding: UTF-32 LE"},
    {"code-typescript", "kind_previews/chart.ts", "ExecutedCodePreview", "export function highest", "filePath",
     "TYPESCRIPT"},
    {"code-sql-queries", "kind_previews/monthly-report.sql", "ExecutedCodePreview",
     "JOIN readings AS r ON r.station_id = s.id", "filePath", "SQL"},
    {"code-haskell", "kind_previews/Tides.hs", "ExecutedCodePreview", "\t\t| snd a >= snd b = a", "filePath",
     "HASKELL"},
    {"video-transport-stream-ts", "kind_previews/stream.ts", "VideoArtifactPreview", "VIDEO PREVIEW", "videoPath"},
    // Files that must show themselves (tests/fixtures/make_file_previews.sh).
    {"text-windows1252", "file_previews/cafe-notes.txt", "TextArtifactPreview", "Café au lait on the quay",
     "filePath", "Encoding: Windows-1252"},
    {"text-utf16", "file_previews/memo-utf16.txt", "TextArtifactPreview", "Grüße, שלום, 日本語", "filePath",
     "Encoding: UTF-16 LE"},
    {"table-windows1252", "file_previews/prices.csv", "DataTableArtifactPreview", "Île-de-France", "filePath",
     "Encoding: Windows-1252"},
    {"code-python-200k", "file_previews/tide_model.py", "ExecutedCodePreview", "print(sum(READINGS) / len(READINGS))",
     "filePath", "Encoding: UTF-8"},
    {"font-bold", "file_previews/Inter-Bold.otf", "FontArtifactPreview", "Inter-Bold.otf"},
    {"font-bold-italic", "file_previews/JetBrainsMono-BoldItalic.ttf", "FontArtifactPreview", "JetBrainsMono-BoldItalic.ttf"},
    {"database-damaged", "file_previews/damaged.sqlite", "DatabaseArtifactPreview", "stations", "filePath",
     "Could not read 1 table: readings (database disk image is malformed)."},
    {"office-odt-headings", "file_previews/survey-report.odt", "OfficeDocumentArtifactPreview", "Méthodes et résultats",
     "filePath", "Measured at the café pier by Zoë Müller."},
    {"office-rtf-accents", "file_previews/survey-report.rtf", "OfficeDocumentArtifactPreview",
     "© 2024 Harbour Survey Trust", "filePath", "Measured at the café pier by Zoë Müller."},
    {"contact-escapes", "file_previews/crew.vcf", "ContactArtifactPreview", "Harbour Survey, Ltd., Tides; Currents",
     "filePath", "Quay 4, Shed 2, Göteborg, 411 04, Sweden"},
    {"calendar-escapes", "file_previews/tide-talks.ics", "ContactArtifactPreview", "Tides, currents; and buoys",
     "filePath", "Shed 2, Quay 4"},
};
// clang-format on

// Everything the widgets under `root` put into words: labels, buttons, text
// views, item views' cells, grids, cards, chips, notices and clamped texts.
QStringList shownTexts(QWidget* root) {
  QStringList texts;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren leaves out the root itself, which may be a widget with words of its own.
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    // Visibility is judged relative to the root, so a part that is hidden, or lies in a hidden
    // parent, does not count as shown. This is why the tests open the frames before they look for
    // a piece of text.
    if (!w->isVisibleTo(root)) continue;
    // One widget may add several texts, such as its accessible name and its label. Repeats do no
    // harm, as the list is only searched and printed in failure messages.
    if (!w->accessibleName().isEmpty()) texts << w->accessibleName();
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* edit = qobject_cast<QTextEdit*>(w)) texts << edit->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) texts << plain->toPlainText();
    if (auto* line = qobject_cast<QLineEdit*>(w)) texts << line->text();
    if (auto* notice = qobject_cast<ArtifactNotice*>(w)) texts << notice->text();
    if (auto* chip = qobject_cast<PreviewTextChip*>(w)) texts << chip->text();
    // The shown lines are joined with a space, so a phrase that was wrapped between two words is
    // still found in one piece.
    if (auto* clamped = qobject_cast<ClampedTextView*>(w)) texts << clamped->shownLines().join(' ');
    if (auto* shell = qobject_cast<ArtifactShell*>(w)) texts << shell->title();
    if (auto* tree = qobject_cast<JsonTreeView*>(w))
      for (const JsonTreeView::Row& row : tree->rows()) texts << row.path << tree->rowValueText(row);
    if (auto* grid = qobject_cast<TableGridView*>(w)) {
      // Headers and cells go in as separate texts: a piece to look for has to lie within one cell
      // and cannot span two columns.
      texts << grid->headers();
      for (const QStringList& row : grid->rows()) texts << row;
    }
    if (auto* cards = qobject_cast<LazyCardList*>(w)) {
      // The caps here and below keep one scan short, as waitUntil repeats it until the piece turns
      // up. A fixture must therefore hold its expected piece within the first 50 cards, or the
      // first 200 rows and 30 columns of an item view.
      for (int row = 0; row < qMin(cards->cards().count(), 50); ++row) texts << cards->cards().accessibleText(row);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
      // Both the displayed and the accessible text of a cell are taken, which covers cells whose
      // words are given for accessibility alone. Rows are asked for at the top level, so the
      // children of a tree's rows are not looked into.
      QAbstractItemModel* model = view->model();
      for (int c = 0; c < qMin(model->columnCount(), 30); ++c)
        texts << model->headerData(c, Qt::Horizontal).toString();
      for (int r = 0; r < qMin(model->rowCount(), 200); ++r)
        for (int c = 0; c < qMin(model->columnCount(), 30); ++c)
          texts << model->data(model->index(r, c)).toString() << model->data(model->index(r, c), Qt::AccessibleTextRole).toString();
    }
  }
  // Empty texts would only add blank parts to the failure messages.
  texts.removeAll(QString());
  return texts;
}

// The match is case-sensitive and must fall inside a single text. A line break in the piece has to
// be there in the widget too: "Call the harbour office\nafter lunch" is found only where the cell
// keeps its break.
bool showsText(QWidget* root, const QString& piece) {
  for (const QString& text : shownTexts(root))
    if (text.contains(piece)) return true;
  return false;
}

// Runs each row of kCases twice, the bool choosing the dark theme. Palette and font belong to the
// application and outlive a test, so they are saved before the themed window is made and put back
// afterwards; otherwise one case's theme could colour the next.
class PreviewKindsOnRealFiles : public test::PreviewFixture,
                                public ::testing::WithParamInterface<std::tuple<KindCase, bool>> {
 protected:
  void SetUp() override {
    test::PreviewFixture::SetUp();
    savedPalette_ = QApplication::palette();
    savedFont_ = QApplication::font();
  }
  void TearDown() override {
    // The window goes first: its preview section was built on the fixture's container, which the
    // base class may take down in its own TearDown, and it should not see the palette and font
    // change under it.
    root_.reset();
    QApplication::setPalette(savedPalette_);
    QApplication::setFont(savedFont_);
    test::PreviewFixture::TearDown();
  }

  // The themed window the detail view would put the section in.
  QVBoxLayout* themedColumn(bool dark) {
    root_ = std::make_unique<QWidget>();
    // Without a filled background the grabbed screenshot would lack the theme's colour behind the
    // section.
    root_->setAutoFillBackground(true);
    // The host and the layout are children of the window and are freed with it. The returned
    // column is therefore valid only until root_ is reset or themedColumn is called again.
    auto* host = new KorvelThemeHost(root_.get());
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
    auto* column = new QVBoxLayout(root_.get());
    // A window 760 wide less 20 on either side gives the section 720, the width the tests of
    // deleted files use as well.
    column->setContentsMargins(20, 20, 20, 20);
    return column;
  }

  std::unique_ptr<QWidget> root_;
  QPalette savedPalette_;
  QFont savedFont_;
};

using PreviewFixtureDeleted = test::PreviewFixture;

// Copies the fixture into the test's folder, stores a clip with the copy's path, reads the clip
// back and hands it to a preview section. The pane's class is then compared by name, and the
// expected pieces are looked for in the words on screen. A wrong pane does not end the test, so
// the failure output also tells what was shown in its place.
TEST_P(PreviewKindsOnRealFiles, TheRegistryPicksThePaneAndItShowsTheFile) {
  // Plain names, not a structured binding: the lambdas below capture them.
  const auto& c = std::get<0>(GetParam());
  const bool dark = std::get<1>(GetParam());
  const QString shots = qEnvironmentVariable("KORVEL_PREVIEW_SHOTS");
  // Light and dark differ in looks alone here, so an ordinary run skips the dark half and checks
  // each file once.
  if (dark && shots.isEmpty()) GTEST_SKIP() << "the dark theme only for screenshots";

  QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/") + c.fixture);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << c.fixture;
  // The copy keeps the fixture's own file name, because the choice of pane can depend on it:
  // "scan.pdf" must still be called that for the preview to say it holds a JPEG image. The folder
  // part is dropped.
  const QString name = QFileInfo(source.fileName()).fileName();
  const QString path = writeFile(name, source.readAll());
  if (c.companion) {
    // SQLite looks for its write-ahead log beside the database under the same name plus "-wal", so
    // live-tides.sqlite needs live-tides.sqlite-wal in the same folder. It is copied before the
    // section opens the database.
    QFile companion(source.fileName() + QString::fromLatin1(c.companion));
    ASSERT_TRUE(companion.open(QIODevice::ReadOnly)) << c.companion;
    writeFile(name + QString::fromLatin1(c.companion), companion.readAll());
  }
  // The row is written and read back, so the section gets the clip as the database returns it and
  // not one put together by the test.
  test::awaitFuture(db().insert(ClipEventsCompanion::insert(c.name, "created", c.contentType, path, "h-" + name)));
  const ClipEvent clip = *test::awaitFuture(db().getClipById(c.name));
  // Deleted after the clip is stored and before the section exists, so the preview meets a path
  // that was good once and is now gone. The file removed is the copy; the fixture stays.
  if (c.deleted) {
    ASSERT_TRUE(QFile::remove(path));
  }

  QVBoxLayout* column = themedColumn(dark);
  auto* section = new ArtifactPreviewSection(*container, clip);
  // The layout makes the section a child of root_, which frees it; it must not be deleted here.
  column->addWidget(section);
  // The stretch takes up the spare height, so the section keeps its own height at the top of the
  // window.
  column->addStretch(1);
  root_->resize(760, 900);
  root_->show();

  ASSERT_TRUE(test::waitUntil([&] { return section->showing() == ArtifactPreviewSection::Showing::preview; }));
  // Ends the test when there is no dispatch, since the next line reads through it.
  ASSERT_TRUE(section->dispatch());
  EXPECT_EQ(previewPaneName(section->dispatch()->pane), c.pane);
  // Opens the frames that exist at this moment. A pane that puts in a new frame later has to have
  // it opened again, as the tests that pick a moved file do.
  for (ArtifactShell* shell : section->findChildren<ArtifactShell*>()) shell->setOpen(true);
  // The pieces are UTF-8 in this source, with Japanese, Russian and Chinese among them, so they
  // must not be read as Latin-1. The long limit leaves time for files that are decoded or parsed
  // after the pane appears.
  const bool shown = test::waitUntil([&] { return showsText(section, QString::fromUtf8(c.shows)); }, 15000);
  EXPECT_TRUE(shown) << c.name << " does not show \"" << c.shows << "\"; it shows:\n"
                     << shownTexts(section).join(" | ").left(3000).toStdString();
  // Looked for on its own, as the two pieces may stand in different widgets. The limit is shorter
  // because the pane has normally loaded by now.
  if (c.alsoShows) {
    EXPECT_TRUE(test::waitUntil([&] { return showsText(section, QString::fromUtf8(c.alsoShows)); }, 5000))
        << c.name << " does not show \"" << c.alsoShows << "\"; it shows:\n"
        << shownTexts(section).join(" | ").left(3000).toStdString();
  }

  if (!shots.isEmpty()) {
    QTest::qWait(500);  // frames settle, media shows its first frame
    // The window is fitted to its content, and made at least 300 high, so the picture holds the
    // whole preview without empty space below. The second wait lets the layout settle at the new
    // size before the grab.
    root_->resize(760, qMax(root_->sizeHint().height(), 300));
    QTest::qWait(100);
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString file = shots + "/" + c.name + (dark ? "-dark.png" : "-light.png");
    EXPECT_TRUE(root_->grab().toImage().save(file)) << file.toStdString();
  }
}

// Combine pairs every case with false and with true, so a new row in kCases gives two tests
// without further changes.
INSTANTIATE_TEST_SUITE_P(Kinds, PreviewKindsOnRealFiles, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           QString name = QString::fromLatin1(std::get<0>(info.param).name);
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names. The case "image-png" becomes "image_png_light" and
                           // "image_png_dark", so two cases must not differ merely by '-' against
                           // '_'.
                           name.replace('-', '_');
                           return (name + (std::get<1>(info.param) ? "_dark" : "_light")).toStdString();
                         });

// A file copied and then deleted: whatever its kind, the preview names it
// missing, with the same recovery actions (copy the path, show the folder,
// grant access again), instead of an empty frame or a bare "File not found.".
TEST_F(PreviewFixtureDeleted, EveryKindThatIsGoneOffersTheSameRecovery) {
  // All of these are stored as "filePath", the picture too, so the pane has to be chosen with
  // nothing but the path of a file that no longer exists.
  const char* fixtures[] = {"preview_kinds/stations.csv",       "preview_kinds/harbour.log",
                            "preview_kinds/field-notes.odt",    "document_previews/report.docx",
                            "preview_kinds/tiny.ipynb",         "preview_kinds/stations.sqlite",
                            "preview_kinds/stations.sql",       "preview_kinds/shore-walk.vtt",
                            "geo_previews/cube.glb",            "geo_previews/coast-walk.gpx",
                            "preview_kinds/Inconsolata.otf",    "preview_kinds/survey.json",
                            "preview_kinds/notes.md",           "geo_previews/team.vcf",
                            "archive_previews/backup.zip",      "preview_kinds/station.der",
                            "document_previews/book.epub",      "document_previews/deck.pptx",
                            "preview_kinds/harbour-budget.ods", "preview_kinds/survey-tools.jar",
                            "media/picture.png"};
  int n = 0;
  for (const char* fixture : fixtures) {
    SCOPED_TRACE(fixture);
    QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/") + fixture);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString path = writeFile(QFileInfo(source.fileName()).fileName(), source.readAll());
    // The whole loop shares one database, so each clip gets its own id and hash: gone-0, gone-1
    // and so on.
    const QString id = QStringLiteral("gone-%1").arg(n++);
    test::awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", "filePath", path, "h-" + id)));
    const ClipEvent clip = *test::awaitFuture(db().getClipById(id));
    ASSERT_TRUE(QFile::remove(path));
    // Lives on the stack and is destroyed at the end of each pass, so the search below cannot find
    // a notice left by the fixture before.
    ArtifactPreviewSection section(*container, clip);
    section.resize(720, 800);
    section.show();
    ASSERT_TRUE(test::waitUntil([&] { return section.showing() == ArtifactPreviewSection::Showing::preview; }));
    for (ArtifactShell* shell : section.findChildren<ArtifactShell*>()) shell->setOpen(true);
    PermissionErrorNotice* notice = nullptr;
    // The lambda stores what it finds in `notice`, which saves a second search after the wait. The
    // notice may come late, because the pane has to try the file first.
    EXPECT_TRUE(test::waitUntil([&] { return (notice = section.findChild<PermissionErrorNotice*>()) != nullptr; }, 10000))
        << shownTexts(&section).join(" | ").left(2000).toStdString();
    // A kind without a notice has already failed above; the loop goes on, so one run reports every
    // kind that lacks it, and the null pointer is not used.
    if (!notice) continue;
    EXPECT_EQ(notice->title(), "FILE NOT FOUND");
    EXPECT_EQ(notice->path(), path);
    EXPECT_EQ(notice->chips().size(), 4);
  }
}

// Panes that show the file's own pages, frames or text: a deleted file is
// named missing, with the recovery actions (copy the path, show the folder,
// grant access again) the picture and sound panes offer.
TEST_F(PreviewFixtureDeleted, APdfVideoOrTextFileThatIsGoneOffersRecovery) {
  // The content type is part of the case here, since the video is stored as "videoPath" and the
  // rest as "filePath".
  const struct {
    const char* fixture;
    const char* contentType;
  } cases[] = {{"preview_kinds/harbour-report.pdf", "filePath"},
               {"media/loop-3s.mp4", "videoPath"},
               {"file_previews/tide_model.py", "filePath"},
               {"file_previews/cafe-notes.txt", "filePath"},
               {"audio/tone.mp3", "filePath"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/") + c.fixture);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString path = writeFile(QFileInfo(source.fileName()).fileName(), source.readAll());
    const QString id = QStringLiteral("deleted-%1").arg(n++);
    test::awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", c.contentType, path, "h-" + id)));
    const ClipEvent clip = *test::awaitFuture(db().getClipById(id));
    ASSERT_TRUE(QFile::remove(path));
    ArtifactPreviewSection section(*container, clip);
    section.resize(720, 800);
    section.show();
    ASSERT_TRUE(test::waitUntil([&] { return section.showing() == ArtifactPreviewSection::Showing::preview; }));
    for (ArtifactShell* shell : section.findChildren<ArtifactShell*>()) shell->setOpen(true);
    PermissionErrorNotice* notice = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return (notice = section.findChild<PermissionErrorNotice*>()) != nullptr; }, 10000))
        << shownTexts(&section).join(" | ").left(2000).toStdString();
    if (!notice) continue;
    // The kind is checked besides the title, so the error is known to be classed as a missing file
    // and not merely worded like one.
    EXPECT_EQ(notice->kind(), PreviewErrorKind::missing);
    EXPECT_EQ(notice->title(), "FILE NOT FOUND");
    EXPECT_EQ(notice->path(), path);
    EXPECT_EQ(notice->chips().size(), 4);
  }
}

// A link whose target is gone is a file that is gone, whatever its kind.
TEST_F(PreviewFixtureDeleted, ADanglingLinkIsNamedMissing) {
  // The files hold two plain words whatever their extension. That is enough, because the target is
  // deleted before anything opens it, and the kind must come from the name and the content type.
  const struct {
    const char* name;
    const char* contentType;
  } cases[] = {{"notes.txt", "filePath"}, {"notes.md", "filePath"}, {"tone.wav", "filePath"},
               {"chain.pem", "filePath"},  {"shore.vtt", "filePath"}, {"clip.mp4", "videoPath"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Target and link both end in the case's own name, for example target-notes.md and
    // link-notes.md, so the link keeps the extension that tells its kind.
    const QString target = writeFile(QStringLiteral("target-") + c.name, "gone soon");
    const QString path = QFileInfo(target).dir().filePath(QStringLiteral("link-") + c.name);
    // The link is made while its target exists and the target is then removed. What is left is a
    // directory entry that can be listed but not opened, which a check of the link alone would
    // take for a file.
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_TRUE(QFile::remove(target));
    const QString id = QStringLiteral("dangling-%1").arg(n++);
    test::awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", c.contentType, path, "h-" + id)));
    const ClipEvent clip = *test::awaitFuture(db().getClipById(id));
    ArtifactPreviewSection section(*container, clip);
    section.resize(720, 800);
    section.show();
    ASSERT_TRUE(test::waitUntil([&] { return section.showing() == ArtifactPreviewSection::Showing::preview; }));
    for (ArtifactShell* shell : section.findChildren<ArtifactShell*>()) shell->setOpen(true);
    PermissionErrorNotice* notice = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return (notice = section.findChild<PermissionErrorNotice*>()) != nullptr; }, 10000))
        << shownTexts(&section).join(" | ").left(2000).toStdString();
    if (!notice) continue;
    EXPECT_EQ(notice->title(), "FILE NOT FOUND") << shownTexts(&section).join(" | ").left(2000).toStdString();
    // The notice must name the link, which is the path the clip holds, and not the target it once
    // led to.
    EXPECT_EQ(notice->path(), path);
    // The collapsed preview's line says the file is gone, not unreadable.
    const auto* failure = section.findChild<ArtifactShell*>(QStringLiteral("fileReadFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->section()->subtitle().value_or(QString()), "The file is no longer where it was copied from.");
  }
}

// Helpers for tests that follow one file through the preview: storeFixture copies a fixture and
// passes it to storeFile, which records any path as a clip, and openSection shows that clip. A
// test that needs the file gone must remove it between storing and opening, as the section may
// read it as soon as it is shown.
class FilePreviews : public test::PreviewFixture {
 protected:
  ClipEvent storeFixture(const QString& fixture, const QString& id, const QString& contentType = "filePath") {
    QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/") + fixture);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << fixture.toStdString();
    return storeFile(writeFile(QFileInfo(source.fileName()).fileName(), source.readAll()), id, contentType);
  }
  // The path is stored as it is and not opened, so it may name a device link or a pipe as well as
  // a regular file. The id has to be new within the test.
  ClipEvent storeFile(const QString& path, const QString& id, const QString& contentType = "filePath") {
    test::awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", contentType, path, "h-" + id)));
    return *test::awaitFuture(db().getClipById(id));
  }
  // The section of `clip`, shown with its frames open once its pane is there.
  std::unique_ptr<ArtifactPreviewSection> openSection(const ClipEvent& clip) {
    auto section = std::make_unique<ArtifactPreviewSection>(*container, clip);
    section->resize(900, 900);
    section->show();
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a timeout
    // the section is still returned, so callers check the widgets they look up before using them.
    EXPECT_TRUE(test::waitUntil([&] { return section->showing() == ArtifactPreviewSection::Showing::preview; }));
    for (ArtifactShell* shell : section->findChildren<ArtifactShell*>()) shell->setOpen(true);
    return section;
  }
};

// A clip that names a device, a pipe or the system's live files says what
// it is, and offers no file access (none could help): nothing reads it.
TEST_F(FilePreviews, ADevicePipeOrLiveSystemFileSaysWhatItIsWithoutRecovery) {
  // A small file is written just to learn the folder the fixture writes to; the links and the pipe
  // are made beside it.
  const QString folder = QFileInfo(writeFile("anchor.txt", "x")).absolutePath();
  const auto link = [&](const QString& name, const QString& target) {
    const QString path = folder + "/" + name;
    EXPECT_TRUE(QFile::link(target, path));
    return path;
  };
  const QString pipe = folder + "/fifo.txt";
  // Nothing ever writes to this pipe, so opening it for an ordinary read would block for good.
  // Likewise /dev/zero has no end. A preview that tried to read either would hang here instead of
  // failing with a message.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // Filling the table also does the work: each call to link makes its link on disk and returns the
  // path. Links are used for the devices so that the stored path looks like a file in a user's
  // folder.
  const struct {
    QString path;
    const char* words;
  } cases[] = {
      {link("zero", "/dev/zero"), "zero leads to /dev/zero, which is a device"},
      {link("noise.bin", "/dev/urandom"), "noise.bin leads to /dev/urandom, which is a device"},
      {pipe, "fifo.txt is a named pipe"},
      {link("cpu.txt", "/proc/cpuinfo"), "the system's live view of itself"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const auto section = openSection(storeFile(c.path, QStringLiteral("special-%1").arg(n++)));
    const ArtifactShell* shell = section->findChild<ArtifactShell*>(QStringLiteral("notAFile"));
    // Found by object name, which tells this frame from those of the ordinary panes. Without it
    // the lines below would read through a null pointer.
    ASSERT_NE(shell, nullptr) << shownTexts(section.get()).join(" | ").left(2000).toStdString();
    EXPECT_EQ(shell->section()->subtitle().value_or(QString()), "This is not a stored file.");
    ASSERT_TRUE(test::waitUntil([&] { return section->findChild<ArtifactNotice*>() != nullptr; }));
    EXPECT_TRUE(section->findChild<ArtifactNotice*>()->text().contains(QString::fromUtf8(c.words)))
        << section->findChild<ArtifactNotice*>()->text().toStdString();
    // Checked after the explaining notice has arrived, so the absence of the recovery notice means
    // something; before that it could simply not have been made yet.
    EXPECT_EQ(section->findChild<PermissionErrorNotice*>(), nullptr);
    // The system's raw error wording must not reach the user.
    EXPECT_FALSE(shownTexts(section.get()).join(" ").contains("errno"));
  }
}

// "Copy Code" of a code file copies the file's bytes, all of them, as the
// clip's copy-back (so the capture does not store it again).
TEST_F(FilePreviews, CopyCodeCopiesTheWholeFile) {
  const QString fixture = QStringLiteral(KORVEL_FIXTURES_DIR "/file_previews/tide_model.py");
  QFile source(fixture);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = source.readAll();
  // Makes sure the fixture is still large enough to matter. With a short file, a copy of just the
  // part on screen could pass for the whole.
  ASSERT_GT(bytes.size(), 200 * 1000);
  const ClipEvent clip = storeFixture("file_previews/tide_model.py", "py");
  const auto section = openSection(clip);
  CodeArtifactPreview* panel = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (panel = section->findChild<CodeArtifactPreview*>()) != nullptr; }));
  // Emptied first, so that the wait after the click ends on the newly copied text and not on
  // something left there earlier.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(panel->copyAction(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Text turned back into UTF-8 can equal the file only if nothing was cut or changed on the way,
  // line ends included. The fixture is UTF-8 itself, so no other encoding comes between.
  EXPECT_EQ(data->text().toUtf8(), bytes) << "byte for byte";
  // The copy-back format carries the id under which the clip was stored, here "py".
  EXPECT_EQ(data->data(QString::fromLatin1(kCopyBackFormat)), QByteArray("py"));
}

// A text or code file that moved: "GRANT FILE ACCESS" on the file picked
// in its place shows that file, decoded like any other, and Copy Code
// copies what it shows (the clip's own path is still gone).
TEST_F(FilePreviews, GrantingAccessToAFilePickedElsewhereShowsThatFile) {
  // recoveryPickers() gives access to one shared set of pickers. The replacement below refers to a
  // local variable, so the saved set has to be put back once the test is done with it.
  const RecoveryPickers saved = recoveryPickers();
  QString picked;
  // Stands in for the file dialog, which would wait for a user. It captures by reference and so
  // returns whatever `picked` holds when the chip is triggered, which lets each case set its own
  // path later.
  recoveryPickers().pickFile = [&](QWidget*, const QString&) -> std::optional<QString> { return picked; };
  const struct {
    const char* fixture;
    const char* shows;
    const char* encoding;
  } cases[] = {{"file_previews/cafe-notes.txt", "Caf\u00e9", "Encoding: Windows-1252"},
               {"file_previews/tide_model.py", "Tide model: harmonic constituents", "Encoding: UTF-8"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ClipEvent clip = storeFixture(c.fixture, QStringLiteral("moved-%1").arg(n++));
    QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/") + c.fixture);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The subfolder gives the second copy the same file name under a different path, as when a
    // user moves a file.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("moved")));
    picked = writeFile("moved/" + QFileInfo(source.fileName()).fileName(), bytes);
    // The payload is the path of the copy that storeFixture made. With it gone, the file picked
    // from "moved" is the only one left that can supply the text.
    ASSERT_TRUE(QFile::remove(clip.payload));
    const auto section = openSection(clip);
    PermissionErrorNotice* notice = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (notice = section->findChild<PermissionErrorNotice*>()) != nullptr; }));
    // Confirms the number of chips before the third one is taken by its index.
    ASSERT_EQ(notice->chips().size(), 4);
    notice->chips()[2]->trigger();  // GRANT FILE ACCESS
    // The pane comes in a new frame, which is opened as the user would.
    FileTextCaption* caption = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
          // Repeated on every poll, since the frame that holds the new pane does not exist yet
          // when the chip is triggered and cannot be opened beforehand.
          for (ArtifactShell* shell : section->findChildren<ArtifactShell*>()) shell->setOpen(true);
          return (caption = section->findChild<FileTextCaption*>()) != nullptr;
        },
        10000))
        << shownTexts(section.get()).join(" | ").left(2000).toStdString();
    // The encoding line shows that the picked file went through the same detection as a stored
    // one: the notes are not valid UTF-8 and must be named Windows-1252.
    EXPECT_EQ(caption->encodingText(), c.encoding);
    EXPECT_TRUE(test::waitUntil([&] { return showsText(section.get(), QString::fromUtf8(c.shows)); }, 5000))
        << shownTexts(section.get()).join(" | ").left(2000).toStdString();
    // Applies to the Python file; the plain text case has no code panel and passes over this.
    if (auto* panel = section->findChild<CodeArtifactPreview*>()) {
      QGuiApplication::clipboard()->clear();
      QTest::mouseClick(panel->copyAction(), Qt::LeftButton);
      ASSERT_TRUE(test::waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
      EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8(), bytes) << "the picked file's text, whole";
    }
  }
  // Also ends the use of the local `picked` by the shared picker.
  recoveryPickers() = saved;
}

// A document or table that moved: the file picked in its place is shown by
// the pane of its kind; the clip's own file, put back and picked, is read
// from its own path again.
TEST_F(FilePreviews, AFileOfAnyKindPickedInPlaceOfOneThatIsGoneIsShown) {
  const RecoveryPickers saved = recoveryPickers();
  QString picked;
  recoveryPickers().pickFile = [&](QWidget*, const QString&) -> std::optional<QString> { return picked; };
  const struct {
    const char* fixture;
    const char* pane;
    const char* shows;
  } cases[] = {{"honest_previews/field-report.docx", "OfficeDocumentArtifactPreview", "every ten minutes"},
               {"preview_kinds/stations.csv", "DataTableArtifactPreview", "South basin"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Each kind runs twice, first with a copy in another folder and then with the file back at its
    // own path. The two cases make four clips, picked-0 to picked-3.
    for (const bool putBack : {false, true}) {
      // Stored anew in every pass, which writes the file again, so the removal below has a file to
      // remove even though an earlier pass deleted it.
      const ClipEvent clip = storeFixture(c.fixture, QStringLiteral("picked-%1").arg(n++));
      QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/") + c.fixture);
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      const QByteArray bytes = source.readAll();
      ASSERT_TRUE(QFile::remove(clip.payload));
      ASSERT_TRUE(QDir().mkpath(dir.filePath("moved")));
      const auto section = openSection(clip);
      PermissionErrorNotice* notice = nullptr;
      ASSERT_TRUE(test::waitUntil([&] { return (notice = section->findChild<PermissionErrorNotice*>()) != nullptr; }));
      // Written only after the notice has appeared. If the file were put back before the section
      // looked, it would open normally and the recovery would not be tested.
      picked = putBack ? writeFile(QFileInfo(clip.payload).fileName(), bytes)
                       : writeFile("moved/" + QFileInfo(source.fileName()).fileName(), bytes);
      notice->chips()[2]->trigger();  // GRANT FILE ACCESS
      EXPECT_TRUE(test::waitUntil(
          [&] {
            for (ArtifactShell* shell : section->findChildren<ArtifactShell*>()) shell->setOpen(true);
            return showsText(section.get(), QString::fromLatin1(c.shows));
          },
          10000))
          << shownTexts(section.get()).join(" | ").left(2000).toStdString();
      ASSERT_TRUE(section->dispatch());
      EXPECT_EQ(previewPaneName(section->dispatch()->pane), c.pane);
      EXPECT_TRUE(test::waitUntil([&] {
        // Looks at visibility and not at existence, because the old notice may stay on as a hidden
        // child after the pane has taken its place.
        for (PermissionErrorNotice* notice : section->findChildren<PermissionErrorNotice*>())
          if (notice->isVisibleTo(section.get())) return false;
        return true;
      })) << "the notice gives way to the pane";
      if (!putBack) {
        // The moved copy is removed so that the next pass, which puts the file back at its own
        // path, cannot succeed by reading the copy from this one.
        ASSERT_TRUE(QFile::remove(picked));
      }
    }
  }
  recoveryPickers() = saved;
}

// A file's own text is drawn as typed: "-->" and "!=" in the text and code
// panes are each character's own glyph, never an arrow or a sign, while
// the Arabic beside them still joins.
TEST_F(FilePreviews, AFilesOwnTextIsDrawnAsTyped) {
  // Lays the text out with the font's full shaping, ligatures and joining included, and returns
  // the glyphs that would be drawn. A line has to be created for the layout to have any glyph
  // runs.
  const auto glyphsOf = [](const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
    return glyphs;
  };
  const auto drawsAsTyped = [&](QTextEdit* view, const QString& piece) {
    const QTextCursor found = view->document()->find(piece);
    EXPECT_FALSE(found.isNull()) << piece.toStdString();
    // The text found may carry a font with only some properties set; resolve fills in the rest
    // from the document's default, which gives the font the view draws with.
    const QFont font = found.charFormat().font().resolve(view->document()->defaultFont());
    // glyphIndexesForString looks up each character by itself, without shaping. "a --> b" has
    // seven characters and so seven plain glyphs; a ligature that turned "-->" into an arrow would
    // make the shaped list differ.
    EXPECT_EQ(glyphsOf(piece, font), QRawFont::fromFont(font).glyphIndexesForString(piece))
        << piece.toStdString() << " in " << QFontInfo(font).family().toStdString();
  };
  const auto text = openSection(storeFixture("honest_previews/operators.txt", "ops-text"));
  TextArtifactPreview* pane = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (pane = text->findChild<TextArtifactPreview*>()) != nullptr; }, 10000));
  for (const char* piece : {"a --> b", "x != y", "f -> g", "p => q", "m <= n"})
    drawsAsTyped(pane->textView(), QString::fromLatin1(piece));
  const QString arabic = QStringLiteral("\u0628\u0627\u0644\u0639\u0627\u0644\u0645");
  // The counterpart of the checks above: shaping must still change Arabic. Avoiding ligatures by
  // turning all shaping off would make the two lists equal and leave the letters unjoined.
  const QList<quint32> joined = glyphsOf(arabic, pane->textView()->document()->defaultFont());
  const QList<quint32> isolated =
      QRawFont::fromFont(pane->textView()->document()->defaultFont(), QFontDatabase::Arabic).glyphIndexesForString(arabic);
  EXPECT_NE(joined, isolated) << "Arabic letters take their joined forms";

  const auto code = openSection(storeFixture("honest_previews/compare.py", "ops-code"));
  CodeArtifactPreview* panel = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (panel = code->findChild<CodeArtifactPreview*>()) != nullptr; }, 10000));
  // The panel can exist before its text has arrived, and a search in an empty view would find none
  // of the pieces.
  ASSERT_TRUE(test::waitUntil([&] { return panel->codeView() && !panel->codeView()->toPlainText().isEmpty(); }));
  for (const char* piece : {"previous --> current", "current != previous", ") -> bool"})
    drawsAsTyped(panel->codeView(), QString::fromLatin1(piece));
}

// A text file past the cap shows its start and says how much of it that is.
TEST_F(FilePreviews, ALongTextFileShowsItsStartAndSaysSo) {
  QByteArray text;
  while (text.size() < 5 * 1024 * 1024 / 2) text += "The tide rose along the north pier, and the logger kept on.\n";
  // The loop stops at the first whole line past 2,621,440 bytes, which is 2.5 MB. A line is 60
  // bytes, so 43,691 of them make 2,621,460, still 2.5 MB when rounded.
  const ClipEvent clip = storeFile(writeFile("tide-log.txt", text), "long");
  const auto section = openSection(clip);
  FileTextCaption* caption = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (caption = section->findChild<FileTextCaption*>()) != nullptr; }, 10000));
  EXPECT_EQ(caption->cutText(), "Showing the first 1 MB of 2.5 MB");
  EXPECT_EQ(caption->encodingText(), "Encoding: UTF-8");
  auto* pane = section->findChild<TextArtifactPreview*>();
  ASSERT_NE(pane, nullptr);
  // The text is plain ASCII, where one byte is one character, so the length in characters can be
  // compared with a limit in bytes.
  EXPECT_EQ(pane->text().size(), kFileTextShownBytes);
}

// Certificate details: a long value that fits its line (a serial number)
// takes one line, with no blank lines reserved under it.
TEST_F(FilePreviews, CertificateDetailsLeaveNoBlankLines) {
  const auto section = openSection(storeFixture("preview_kinds/station.der", "der"));
  QList<QLabel*> values;
  ASSERT_TRUE(test::waitUntil([&] {
    // The rows are collected afresh on each poll, and at least eight are awaited so that the check
    // does not run on a card that is still being filled.
    values = section->findChildren<QLabel*>(QStringLiteral("previewMetaValue"));
    return values.size() >= 8;
  }));
  QTest::qWait(50);  // laid out at the width the card gives
  for (QLabel* value : values) {
    SCOPED_TRACE(value->text().toStdString());
    // The height of a wrapped label depends on the width it was given, so its size hint would not
    // do; a label that does not wrap has one fixed height.
    const int needed = value->wordWrap() ? value->heightForWidth(value->width()) : value->sizeHint().height();
    // It is the row around the value that could reserve blank lines, so the parent is measured.
    // Two pixels of slack allow for rounding but are far less than another line of text.
    EXPECT_LE(value->parentWidget()->height(), needed + 2);
  }
}

// A bold or italic font file is drawn in its own face, though its family's
// upright regular face is installed too.
TEST_F(FilePreviews, EachFontFileIsDrawnInItsOwnFace) {
  for (const char* name : {"Inter-Bold.otf", "Inter-Italic.otf", "JetBrainsMono-BoldItalic.ttf"}) {
    SCOPED_TRACE(name);
    QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/file_previews/") + name);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Loaded straight from the bytes, past the installed fonts, so it tells what the file itself
    // holds and serves as the measure for what the pane draws.
    const QRawFont file(source.readAll(), 28);
    ASSERT_TRUE(file.isValid());
    const ClipEvent clip = storeFixture(QStringLiteral("file_previews/") + name, name);
    const auto section = openSection(clip);
    FontArtifactPreview* pane = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
      pane = section->findChild<FontArtifactPreview*>();
      // The pane appears before its font is ready, so its error and its specimen font are read
      // only once loading has ended.
      return pane && !pane->isLoading();
    }));
    ASSERT_FALSE(pane->errorMessage()) << pane->errorMessage()->toStdString();
    // Asks for the face Qt really picks for the specimen font, which can differ from the one
    // requested if another face of the family matches first.
    const QRawFont drawn = QRawFont::fromFont(pane->specimenFont(28));
    EXPECT_EQ(drawn.familyName(), file.familyName());
    // The family alone would not tell the faces apart, since the regular Inter shares it with the
    // bold and the italic. Weight, style and style name together do.
    EXPECT_EQ(drawn.weight(), file.weight());
    EXPECT_EQ(drawn.style(), file.style());
    EXPECT_EQ(drawn.styleName(), file.styleName());
  }
}

}  // namespace
}  // namespace korvel
