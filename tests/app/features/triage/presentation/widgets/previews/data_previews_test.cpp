// The table, database, spreadsheet and log panes: what each shows once its
// file is read (badges, counts, tabs, cards, lines), what the user can do
// with it (switch sheets, open cards, select and copy lines), their notices,
// and that the preview section picks them for their files.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

#include <functional>

#include "app/features/triage/presentation/widgets/previews/preview_section_fixture.h"
#include "app/features/triage/domain/previews/scratch_files.h"
#include "pane_test_helpers.h"
#include "core/utils/preview_registry.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/previews/data_table_preview.h"
#include "features/triage/presentation/widgets/previews/database_preview.h"
#include "features/triage/presentation/widgets/previews/database_table_cards.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/contact_preview.h"
#include "features/triage/presentation/widgets/previews/json_preview.h"
#include "features/triage/presentation/widgets/previews/log_preview.h"
#include "features/triage/presentation/widgets/previews/markdown_preview.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "features/triage/presentation/widgets/previews/spreadsheet_preview.h"
#include "features/triage/presentation/widgets/previews/subtitle_preview.h"
#include "features/triage/presentation/widgets/previews/table_grid_view.h"

namespace korvel {
namespace {

using test::dataPreviewFixture;
using test::numberedLines;
using test::fileClip;
using test::noticeIcon;
using test::noticeText;
using test::opened;

// findChildren searches the whole subtree below root but not root itself, and its order follows
// the widget tree, so callers test membership rather than position. Root must not be null.
QStringList chipTexts(QWidget* root) {
  QStringList texts;
  for (const PreviewTextChip* chip : root->findChildren<PreviewTextChip*>()) texts << chip->text();
  return texts;
}

// gtest builds a new fixture object for each TEST_F, so the scratch files one test writes belong
// to that test alone.
class DataPanes : public ::testing::Test {
 protected:
  test::ScratchFiles files;
};

TEST_F(DataPanes, ATableShowsItsBadgesRowsAndTruncation) {
  // The first line is taken as the header, so 1000 lines leave 999 data rows. Each line is "row,"
  // and a number, which makes the comma the delimiter and gives two columns.
  const auto pane = opened<DataTableArtifactPreview>(fileClip(files.write("big.csv", numberedLines(1000, "row,"))));
  EXPECT_EQ(pane->badgeTexts(), QStringList({",", "2 cols"}));
  EXPECT_EQ(pane->rowText(), "Showing 200 of 999 rows");
  QWidget* body = pane->shell()->body();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(chipTexts(body).contains("TRUNCATED"));
  TableGridView* grid = pane->grid();
  ASSERT_NE(grid, nullptr);
  // The model itself holds just the 200 shown rows; the other 799 are counted but not kept in it.
  EXPECT_EQ(grid->table()->model()->rowCount(), 200);
  EXPECT_LE(grid->height(), DataTableArtifactPreview::kMaxGridHeight);
  EXPECT_EQ(grid->table()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  // The boundary case: 201 lines are a header and exactly 200 rows. Nothing is cut, so the text
  // drops its "Showing ... of" form and the chip is absent.
  const auto exact = opened<DataTableArtifactPreview>(fileClip(files.write("exact.csv", numberedLines(201))));
  EXPECT_EQ(exact->rowText(), "200 rows");
  EXPECT_FALSE(chipTexts(exact->shell()->body()).contains("TRUNCATED"));
}

TEST_F(DataPanes, TableCellsKeepTheirWidthBoundsAndTwoLines) {
  const QString longCell = QString("word ").repeated(23).trimmed();  // 114 characters
  // The long text is both a header and a cell, so one file exercises both ways of shortening. Its
  // spaces don't split it, as the columns are parted by tabs.
  const auto pane = opened<DataTableArtifactPreview>(
      fileClip(files.write("cells.tsv", ("id\t" + longCell + "\n1\t" + longCell + "\n").toUtf8())));
  TableGridView* grid = pane->grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->naturalColumnWidth(0), 60);   // a narrow column is held at 60
  EXPECT_EQ(grid->naturalColumnWidth(1), 260);  // a wide one at 260
  // The room left in the pane is shared out, so the grid spans its width.
  EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->table()->viewport()->width());
  // Natural widths of 60 and 260 have a ratio of about 4.33, so sharing the spare room in
  // proportion keeps the second column over four times the first. Equal shares would fail here:
  // 140 extra for each gives 200 and 400, a ratio of 2.
  EXPECT_GT(grid->columnWidth(1), 4 * grid->columnWidth(0));

  // The two natural widths add up to 320, so at 200 there is no spare room to share out.
  grid->resize(200, grid->height());  // narrower than the columns: they keep their own widths
  EXPECT_EQ(grid->columnWidth(0), 60);
  EXPECT_EQ(grid->columnWidth(1), 260);
  // Row -1 stands for the header, which gets a single line and is cut with an ellipsis. The same
  // text in a body cell below wraps to two lines, and the ellipsis ends the second.
  const QStringList header = grid->shownLines(-1, 1);
  ASSERT_EQ(header.size(), 1);
  EXPECT_TRUE(header[0].endsWith(QChar(0x2026)));
  const QStringList cell = grid->shownLines(0, 1);
  ASSERT_EQ(cell.size(), 2);
  EXPECT_TRUE(cell[1].endsWith(QChar(0x2026)));
}

TEST_F(DataPanes, TableFailuresShowTheirNotice) {
  EXPECT_EQ(noticeText(opened<DataTableArtifactPreview>(fileClip(files.write("e.csv", "")))->shell()), "File is empty.");
  // A payload of blanks names no path at all, so it gets a different notice from a path whose file
  // does not exist.
  EXPECT_EQ(noticeText(opened<DataTableArtifactPreview>(fileClip("   "))->shell()), "Unable to access file.");
  const auto missing = opened<DataTableArtifactPreview>(fileClip(files.path("gone.csv")));
  EXPECT_EQ(noticeText(missing->shell()), "File not found.");
  EXPECT_TRUE(missing->badgeTexts().isEmpty());
}

TEST_F(DataPanes, APaneClosedWhileCountingDropsItsRead) {
  // The size matters: 200000 lines make counting outlast the brief life of the panes created
  // below. With the first line as header, the full count is 199999.
  QByteArray many = numberedLines(200000, "value,");
  const QString path = files.write("many.csv", many);
  // Each pane is destroyed without the test running the event loop in between, so whatever its
  // constructor started must be able to finish with no pane to report to.
  for (int i = 0; i < 5; ++i) {
    auto pane = std::make_unique<DataTableArtifactPreview>(fileClip(path));
    pane.reset();
  }
  // Draining here lets a late result aimed at a destroyed pane surface before the next pane is
  // built. That pane then shows that the dropped reads did not spoil a later read of the same
  // file.
  ASSERT_TRUE(test::drainEvents());  // the dropped reads have ended
  const auto pane = opened<DataTableArtifactPreview>(fileClip(path));
  EXPECT_EQ(pane->rowText(), "Showing 200 of 199999 rows");
}

// sqlite3_open creates the file when it is missing, and sqlite3_exec runs all the statements in
// sql in turn. The connection is closed before returning, so the pane under test opens the
// database on its own. The function returns void because the ASSERT macros need that.
void makeDatabase(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(DataPanes, ADatabaseShowsTablesAndTheExactSumAndOpensCards) {
  const QString path = files.path("shop.sqlite");
  // Each recursive query counts up from 1 and stops once i reaches its limit, so orders gets 1234
  // rows and items 999. Their sum is the 2233 in the badge, written without a digit separator.
  makeDatabase(path,
               "CREATE TABLE orders (id, total, placed_at);"
               "CREATE TABLE items (sku, name);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
               "INSERT INTO orders SELECT i, i, i FROM n;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
               "INSERT INTO items SELECT i, i FROM n;");
  const auto pane = opened<DatabaseArtifactPreview>(fileClip(path));
  EXPECT_EQ(pane->badgeTexts(), QStringList({"2 tables", "2233 rows"}));
  EXPECT_EQ(pane->shell()->section()->subtitle(), QString("Database file preview with schema information."));
  DatabaseTableCards* cards = pane->cards();
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(cards->model()->rowCount(), 2);
  // The cards don't follow creation order: orders was created first, yet items leads. That makes
  // orders card 1 in the click and the checks below.
  EXPECT_EQ(cards->tables().first().name, "items");

  // A click on a card's header line opens it on its columns; the state outlives the frame.
  const int closedHeight = cards->height();
  // Item views take mouse input through their viewport, so the click goes there, in viewport
  // coordinates.
  QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->headerRect(1).center());
  EXPECT_TRUE(pane->expanded().value("orders"));
  EXPECT_GT(cards->height(), closedHeight);
  pane->shell()->setOpen(false);
  pane->shell()->setOpen(true);
  // The cards are fetched from the pane again rather than through the earlier pointer, so the
  // check holds even if reopening builds a new widget.
  ASSERT_NE(pane->cards(), nullptr);
  EXPECT_TRUE(pane->cards()->isExpanded(1));
  EXPECT_FALSE(pane->cards()->isExpanded(0));
}

TEST_F(DataPanes, SqliteFilesAreOfTheDatabaseKindAndABrokenOneSaysWhy) {
  // These names belong to no real files: the lookup goes by the path alone. The .sql text dumps
  // share the kind with the binary databases.
  for (const char* name : {"a.db", "a.sqlite", "a.sqlite3", "a.sql"}) {
    const FilePreviewSpec* spec = previewSpecForPath(name);
    ASSERT_NE(spec, nullptr) << name;
    EXPECT_EQ(spec->kind, PreviewKind::database) << name;
    EXPECT_FALSE(spec->externalPreferred) << name;
  }
  // CSV text under a database extension gets as far as the SQLite reader and fails there. Only the
  // prefix is compared, because the rest is the reader's own reason. The .orc file is turned down
  // as a format instead, with its extension in the message.
  const auto pane = opened<DatabaseArtifactPreview>(fileClip(files.write("data.sqlite", "id,name\n1,Ada\n")));
  EXPECT_TRUE(noticeText(pane->shell()).startsWith("Failed to parse SQLite: "));
  EXPECT_EQ(noticeText(opened<DatabaseArtifactPreview>(fileClip(files.write("x.orc", "ORC")))->shell()),
            "Unknown database format: orc");
}

TEST_F(DataPanes, AWorkbookShowsTabsAndSwitchesSheets) {
  const auto pane = opened<SpreadsheetArtifactPreview>(
      fileClip(files.write("book.xlsx", dataPreviewFixture("cell-types.xlsx"))));
  EXPECT_EQ(pane->shell()->section()->subtitle(), QString("Extracted sheet content from the ingestion pipeline."));
  QList<SheetTab*> tabs = pane->tabs();
  ASSERT_EQ(tabs.size(), 3);
  EXPECT_TRUE(tabs[0]->isSelected());
  EXPECT_FALSE(tabs[1]->isSelected());
  ASSERT_NE(pane->grid(), nullptr);
  EXPECT_EQ(pane->grid()->headers(), QStringList({"Name", "Rich", "", "Total"}));

  QTest::mouseClick(tabs[1], Qt::LeftButton);
  EXPECT_EQ(pane->selectedSheet(), 1);
  // The selected index changes at once, but the new grid may arrive later, hence the wait. The
  // null check covers the time when the pane has no grid, and the header "x" tells the second
  // sheet's grid from the first's, which starts with "Name".
  ASSERT_TRUE(test::waitUntil([&] { return pane->grid() && pane->grid()->headers().first() == "x"; }));
  EXPECT_EQ(pane->grid()->headers(), QStringList({"x", "y", "Col 3", "w"}));
  // The tabs are asked for again after the switch instead of trusting pointers taken before it.
  tabs = pane->tabs();
  ASSERT_EQ(tabs.size(), 3);
  EXPECT_TRUE(tabs[1]->isSelected());
  // Sheets use the "n of m" form even when nothing is cut, unlike the table pane, which then says
  // just "200 rows".
  EXPECT_EQ(pane->countText(), "3 of 3 rows");
}

TEST_F(DataPanes, ASheetShowsItsCountsAndTheGridStaysWithin350Pixels) {
  const auto pane = opened<SpreadsheetArtifactPreview>(
      fileClip(files.write("sizes.xlsx", dataPreviewFixture("sizes.xlsx"))));
  EXPECT_EQ(pane->countText(), "200 of 999 rows");
  EXPECT_TRUE(chipTexts(pane->shell()->body()).contains("TRUNCATED"));
  ASSERT_NE(pane->grid(), nullptr);
  EXPECT_LE(pane->grid()->height(), SpreadsheetArtifactPreview::kMaxGridHeight);
  // Unlike the grid after a tab click, the count and the chip are checked straight after the
  // switch, so they must be up to date when selectSheet returns. This sheet has exactly 200 rows,
  // the most that is shown without truncation.
  pane->selectSheet(1);
  EXPECT_EQ(pane->countText(), "200 of 200 rows");
  EXPECT_FALSE(chipTexts(pane->shell()->body()).contains("TRUNCATED"));

  const auto single = opened<SpreadsheetArtifactPreview>(
      fileClip(files.write("one.xlsx", dataPreviewFixture("date1904.xlsx"))));
  // A workbook with one sheet has nothing to switch between, so it gets no tabs but still a grid.
  EXPECT_TRUE(single->tabs().isEmpty());
  ASSERT_NE(single->grid(), nullptr);
}

TEST_F(DataPanes, SpreadsheetNotices) {
  // The icons tell two outcomes apart: the magnifying glass for a workbook that was read but has
  // nothing to show, the bolt for a format that is refused. The .xltx case holds the same bytes
  // that open well as .xlsx above, so its refusal comes from the extension.
  const struct {
    QString name;
    QByteArray bytes;
    const char* icon;
    const char* text;
  } cases[] = {
      {"empty.xlsx", dataPreviewFixture("empty-only.xlsx"), "magnifying_glass", "No sheets found in spreadsheet."},
      {"plan.xltx", dataPreviewFixture("cell-types.xlsx"), "bolt", "Unsupported spreadsheet format: .xltx"},
      {"old.xls", "\xd0\xcf\x11\xe0", "bolt",
       "Legacy .xls format requires external converter and is not supported in preview."},
  };
  for (const auto& c : cases) {
    const auto pane = opened<SpreadsheetArtifactPreview>(fileClip(files.write(c.name, c.bytes)));
    EXPECT_EQ(noticeText(pane->shell()), c.text) << c.name.toStdString();
    EXPECT_EQ(noticeIcon(pane->shell()), c.icon) << c.name.toStdString();
    EXPECT_FALSE(pane->shell()->section()->subtitle()) << c.name.toStdString();
  }
  // Backslashes are path separators, and a file URL's escapes are read.
  const QString path = files.write("with space.xlsx", dataPreviewFixture("date1904.xlsx"));
  const auto fromUrl = opened<SpreadsheetArtifactPreview>(
      fileClip("file://" + QString(path).replace(' ', "%20").replace('/', '\\')));
  EXPECT_EQ(fromUrl->load().sheets.size(), 1);
}

TEST_F(DataPanes, ALogShowsItsFirst500LinesAndCopiesTheSelection) {
  const auto pane = opened<LogArtifactPreview>(fileClip(files.write("app.log", numberedLines(2000, "INFO step "))));
  EXPECT_EQ(pane->shell()->section()->subtitle(), QString("Log file preview with severity level highlighting."));
  LogLinesView* lines = pane->linesView();
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->model()->rowCount(), 500);
  EXPECT_LE(lines->height(), LogLinesView::kMaxHeight);

  lines->setFocus();
  // Row 2 is selected before row 0, yet the copied text comes out in line order. The Select flag
  // adds to the selection, and the unselected row 1 is left out of the copy.
  lines->selectionModel()->select(lines->model()->index(2, 0), QItemSelectionModel::Select);
  lines->selectionModel()->select(lines->model()->index(0, 0), QItemSelectionModel::Select);
  QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "INFO step 1\nINFO step 3");
}

TEST_F(DataPanes, ALogSaysHowManyLinesThereAreAndHowManyAreShown) {
  const auto pane = opened<LogArtifactPreview>(fileClip(files.write("long.log", numberedLines(50001, "INFO step "))));
  ASSERT_NE(pane->linesView(), nullptr);
  EXPECT_EQ(pane->linesView()->model()->rowCount(), 500);
  // The lines show first; the count follows them into the caption.
  ASSERT_TRUE(test::waitUntil([&] { return pane->lineCount().has_value(); }));
  // The number is formatted with the default locale, as the pane does it, so the test passes
  // whatever digit separator the machine uses; an English one gives "50,001".
  const QString expected = "Showing the first 500 of " + QLocale().toString(50001) + " lines";
  EXPECT_EQ(pane->cutText(), expected);
  auto* caption = pane->shell()->body()->findChild<FileTextCaption*>();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->cutText(), expected);
  // Reopened, the frame keeps the count.
  pane->shell()->setOpen(false);
  pane->shell()->setOpen(true);
  EXPECT_EQ(pane->shell()->body()->findChild<FileTextCaption*>()->cutText(), expected);

  // Exactly 500 lines fit whole, so there is nothing to announce. The caption widget is still
  // there, with empty cut text.
  const auto whole = opened<LogArtifactPreview>(fileClip(files.write("short.log", numberedLines(500, "INFO "))));
  EXPECT_EQ(whole->cutText(), "");
  EXPECT_EQ(whole->shell()->body()->findChild<FileTextCaption*>()->cutText(), "");
}

TEST_F(DataPanes, ATableSaysWhatItWidenedAndWhichColumnsItCut) {
  // The header has two fields and the rows have three, two and four. The widest row sets the grid
  // to four columns, and the note counts the two rows that go past the header.
  const auto ragged =
      opened<DataTableArtifactPreview>(fileClip(files.write("ragged.csv", "a;b\n1;2;3\n4;5\n6;7;8;9\n")));
  EXPECT_EQ(ragged->grid()->table()->model()->columnCount(), 4);
  EXPECT_EQ(ragged->columnText(), "4 columns");
  EXPECT_EQ(ragged->noteText(), "2 rows have more fields than the header: they stand under unnamed columns.");
  auto* note = ragged->shell()->body()->findChild<QLabel*>("dataTableNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), ragged->noteText());

  QByteArray wide;
  // This builds "1,2,...,73" with no leading comma. The line is used as header and as row, so the
  // column cap applies while no row is wider than the header.
  for (int i = 1; i <= 73; ++i) wide += (i > 1 ? "," : "") + QByteArray::number(i);
  const auto cut = opened<DataTableArtifactPreview>(fileClip(files.write("wide.csv", wide + "\n" + wide + "\n")));
  EXPECT_EQ(cut->columnText(), "Showing 50 of 73 columns");
  EXPECT_TRUE(chipTexts(cut->shell()->body()).contains("TRUNCATED"));
  EXPECT_EQ(cut->noteText(), "");
  // Without a note the label is not created at all, rather than left empty.
  EXPECT_EQ(cut->shell()->body()->findChild<QLabel*>("dataTableNote"), nullptr);
}

TEST_F(DataPanes, LogNotices) {
  const auto empty = opened<LogArtifactPreview>(fileClip(files.write("empty.log", "")));
  EXPECT_EQ(noticeText(empty->shell()), "No log entries found.");
  EXPECT_EQ(noticeIcon(empty->shell()), "magnifying_glass");
  // The length is passed because the NUL would otherwise end the literal after "caf". Offsets
  // count from 0, so the \xe9 stands at byte 4. With a NUL in the file the pane refuses it, while
  // the same \xe9 without one is read as Windows-1252 in the encoding test below.
  const auto binary = opened<LogArtifactPreview>(fileClip(files.write("binary.log", QByteArray("caf\0\xe9\n", 6))));
  EXPECT_EQ(noticeText(binary->shell()), "Failed to load log: Invalid UTF-8 data at byte 4.");
  EXPECT_EQ(noticeIcon(binary->shell()), "bolt");
  EXPECT_EQ(noticeText(opened<LogArtifactPreview>(fileClip(files.path("gone.log")))->shell()), "File not found.");
}

QStringList labelTexts(const QWidget& root) {
  QStringList texts;
  for (const QLabel* label : root.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// Every pane that reads a text file itself shows a Windows-1252 file as
// text and says so under or beside it.
TEST_F(DataPanes, TextPanesNameTheEncodingTheyRead) {
  // The pane is taken by value and dies when the lambda returns, so the label texts are copied out
  // first. An empty notice text means the file was read rather than refused.
  const auto shown = [](auto pane) {
    EXPECT_EQ(noticeText(pane->shell()), "");
    return labelTexts(*pane);
  };
  const struct {
    QString name;
    QByteArray bytes;
    // Each pane is a different type, so a std::function hides the type and lets one table hold
    // every case.
    std::function<QStringList(const ClipEvent&)> open;
  } cases[] = {
      {"notes.md", "# Caf\xe9\n", [&](const ClipEvent& c) { return shown(opened<MarkdownArtifactPreview>(c)); }},
      {"menu.json", "{\"caf\xe9\": 1}", [&](const ClipEvent& c) { return shown(opened<JsonArtifactPreview>(c)); }},
      {"app.log", "INFO caf\xe9\n", [&](const ClipEvent& c) { return shown(opened<LogArtifactPreview>(c)); }},
      {"film.srt", "1\n00:00:01,000 --> 00:00:02,000\ncaf\xe9\n",
       [&](const ClipEvent& c) { return shown(opened<SubtitleArtifactPreview>(c)); }},
      {"people.vcf", "BEGIN:VCARD\r\nFN:Ren\xe9\r\nEND:VCARD\r\n",
       [&](const ClipEvent& c) { return shown(opened<ContactArtifactPreview>(c)); }},
      {"shop.sql", "CREATE TABLE caf\xe9 (id);\n", [&](const ClipEvent& c) { return shown(opened<DatabaseArtifactPreview>(c)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // In each file the \xe9 opens a three-byte UTF-8 sequence, but an ordinary character follows
    // it, so the bytes are not valid UTF-8. In Windows-1252 the byte is é.
    EXPECT_TRUE(c.open(fileClip(files.write(c.name, c.bytes))).contains("Encoding: Windows-1252"));
  }
}

class DataPaneSection : public test::PreviewSectionFixture {};

// The tests above build their pane directly; here the section makes the choice from the file, and
// the pane is named by its class name.
TEST_F(DataPaneSection, TheSectionPicksEachPaneForItsFile) {
  const struct {
    QString name;
    QByteArray bytes;
    const char* pane;
  } cases[] = {
      {"t.csv", "a,b\n1,2\n", "DataTableArtifactPreview"},
      {"d.sql", "CREATE TABLE t (a);\n", "DatabaseArtifactPreview"},
      {"s.xlsx", dataPreviewFixture("date1904.xlsx"), "SpreadsheetArtifactPreview"},
      {"l.log", "INFO up\n", "LogArtifactPreview"},
  };
  for (const auto& c : cases) expectSectionPicks(c.name, c.bytes, c.pane);
}

}  // namespace
}  // namespace korvel
