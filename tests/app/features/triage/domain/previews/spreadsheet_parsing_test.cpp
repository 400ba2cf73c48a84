// The spreadsheet readers: every cell kind of a workbook with its text,
// sheets in the workbook's order, sparse cells, the row caps and counts,
// OpenDocument tables with repeated cells, the caps on inflating, and the
// messages of the load.
#include "features/triage/domain/previews/spreadsheet_parsing.h"

#include <gtest/gtest.h>

#include <QFile>

#include "features/triage/domain/previews/xlsx_workbook_reader.h"
#include "scratch_files.h"

namespace korvel::spreadsheet {
namespace {

using test::dataPreviewFixture;

// Keeps the order of the list, so comparing the result checks the order of the sheets as well as
// which ones were read.
QStringList namesOf(const QList<SheetData>& sheets) {
  QStringList names;
  for (const SheetData& sheet : sheets) names << sheet.name;
  return names;
}

TEST(XlsxWorkbook, EveryCellKindAsText) {
  const QList<SheetData> sheets = parseXlsx(dataPreviewFixture("cell-types.xlsx"));
  // The workbook's order, although the parts lie in the archive the other way round.
  ASSERT_EQ(namesOf(sheets), QStringList({"Kinds", "Sparse", "People"}));
  const SheetData& kinds = sheets[0];
  // A shared string, rich-text runs without the phonetic one, an empty string (an empty header), a formula string.
  EXPECT_EQ(kinds.headers, QStringList({"Name", "Rich", "", "Total"}));
  // Cells are compared as finished text, not as numbers: 42 and 3.0 differ in whether decimals are
  // shown. The 30:00:00 in the last row is elapsed time, which does not wrap at midnight; 1.25
  // days would read this way.
  EXPECT_EQ(kinds.rows, QList<QStringList>({
                            {"42", "3.0", "2.5", "6"},
                            {"true", "false", "#DIV/0!", "inline"},
                            {"2024-05-01", "2024-05-01", "12:00:00", "2024-05-01 18:00"},
                            {"30:00:00", "12.5", "line one\r\nline two", "1000.0"},
                        }));
  // The header row is not part of this count, which covers the data rows alone.
  EXPECT_EQ(kinds.totalRows, 4);
  EXPECT_FALSE(kinds.isTruncated);
}

TEST(XlsxWorkbook, SparseCellsArePaddedFromA1) {
  const QList<SheetData> sheets = parseXlsx(dataPreviewFixture("cell-types.xlsx"));
  // Ends the test on a wrong count, because the indexing below would otherwise run past a shorter
  // list.
  ASSERT_EQ(sheets.size(), 3);
  const SheetData& sparse = sheets[1];
  // A column without a header cell is titled by its position counted from one, here Col 3, unlike
  // the empty string in Kinds, which stays an empty header.
  EXPECT_EQ(sparse.headers, QStringList({"x", "y", "Col 3", "w"}));
  // The blank row between filled ones is kept as four empty strings and counted in the total, so
  // the rows after it keep their place. Each row is filled up to the width of the headers, even
  // where its last cells are missing.
  const QList<QStringList> rows{{"1", "", "", "4"}, {"", "", "", ""}, {"", "2", "3", ""}};
  EXPECT_EQ(sparse.rows, rows);
  EXPECT_EQ(sparse.totalRows, 3);
  // Rows and cells without references follow one another.
  EXPECT_EQ(sheets[2].headers, QStringList({"Name", "Age"}));
  EXPECT_EQ(sheets[2].rows, QList<QStringList>({{"Ada", "36"}}));
}

TEST(XlsxWorkbook, BareRelationshipKindsAndPartsWithoutARelationship) {
  // Relationship types given as bare kinds ("worksheet"), a chart sheet among
  // the sheets, an absolute target, prefixed elements, and strings and styles
  // that no relationship names: read as Excel and the engine read them.
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/documents/workbook.xlsx"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<SheetData> sheets = parseXlsx(file.readAll());
  ASSERT_EQ(namesOf(sheets), QStringList({"Data", "Hidden"}));
  EXPECT_EQ(sheets[0].headers, QStringList({"Name", "Value", "Flag", "Col 4", "Col 5", "Col 6"}));
  ASSERT_EQ(sheets[0].rows.size(), 2);
  EXPECT_EQ(sheets[0].rows[0].mid(0, 4), QStringList({"widget", "1.0", "true", "2023-03-15"}));
  // A hidden sheet is returned with a flag rather than left out, which leaves it to the caller to
  // show it or not.
  EXPECT_TRUE(sheets[1].hidden);
  // QList::value gives an empty string past the end, so a short header list fails the comparison
  // instead of breaking the test run.
  EXPECT_EQ(sheets[1].headers.value(1), QString("hidden sheet"));
}

TEST(XlsxWorkbook, The1904DateSystem) {
  const QList<SheetData> sheets = parseXlsx(dataPreviewFixture("date1904.xlsx"));
  ASSERT_EQ(sheets.size(), 1);
  // The same day has a serial 1462 lower when counted from 1904: 2024-05-01 is 43951 there and
  // 45413 in the 1900 system. Read against the wrong base, 43951 would come out as 2020-04-30.
  EXPECT_EQ(sheets[0].rows, QList<QStringList>({{"2024-05-01"}}));
}

TEST(XlsxWorkbook, RowCapsCountsAndEmptySheets) {
  const QList<SheetData> sheets = parseXlsx(dataPreviewFixture("sizes.xlsx"));
  ASSERT_EQ(namesOf(sheets), QStringList({"Thousand", "Exact", "HeaderOnly", "Wide"}));  // "Empty" is left out
  // Rows are kept up to 200, but counting goes on to the end of the sheet, so the total of 999 can
  // tell the user how much is not shown.
  EXPECT_EQ(sheets[0].rows.size(), 200);
  EXPECT_EQ(sheets[0].totalRows, 999);
  EXPECT_TRUE(sheets[0].isTruncated);
  EXPECT_EQ(sheets[0].rows.last(), QStringList({"20101", "20102", "20103"}));
  EXPECT_EQ(sheets[1].rows.size(), 200);
  EXPECT_EQ(sheets[1].totalRows, 200);
  // The boundary case: reaching the cap of 200 does not make a sheet truncated, only having more
  // rows than were kept does.
  EXPECT_FALSE(sheets[1].isTruncated);
  EXPECT_EQ(sheets[2].headers, QStringList({"h1", "h2", "h3"}));
  EXPECT_TRUE(sheets[2].rows.isEmpty());
  EXPECT_EQ(sheets[2].totalRows, 0);
  EXPECT_EQ(sheets[3].headers.size(), 50);
  // A long text is cut to 120 characters and the ellipsis is added after them, so the result is
  // 121 characters long. Headers are cut this way too, as cells are in the OpenDocument test
  // below.
  EXPECT_EQ(sheets[3].headers.first(), QString(120, 'x') + QChar(0x2026));
  EXPECT_EQ(sheets[3].headers.last(), "c50");
}

TEST(XlsxWorkbook, ExternalEntitiesAreNotResolved) {
  const QList<SheetData> sheets = parseXlsx(dataPreviewFixture("external-entity.xlsx"));
  ASSERT_EQ(sheets.size(), 1);
  // The text on both sides of the entity is joined with nothing between, so the reference neither
  // brings in content nor makes the whole load fail.
  EXPECT_EQ(sheets[0].headers, QStringList{"beforeafter"});
}

TEST(XlsxWorkbook, InflatingStopsAtThePartAndFileCaps) {
  const QByteArray bytes = dataPreviewFixture("cell-types.xlsx");
  try {
    // The first number caps a single part, the second the whole file. With 512 bytes against 1
    // MiB, the part cap is the one that is hit. The parser reports this by throwing, unlike
    // loadSpreadsheet, which returns a message.
    parseXlsx(bytes, nullptr, PackageInflateBudget(512, 1 << 20));
    // By default FAIL records the failure and returns from the test without throwing, so the
    // handler below does not take it for the expected error.
    FAIL() << "no cap";
  } catch (const std::exception& error) {
    EXPECT_TRUE(QString(error.what()).contains("inflates to more than 512 bytes")) << error.what();
  }
  try {
    // Now the part cap is the large one, so the running total over the file is what stops the
    // read. Its 2048 bytes appear as 2 KiB in the message.
    parseXlsx(bytes, nullptr, PackageInflateBudget(1 << 20, 2048));
    FAIL() << "no cap";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "The file inflates to more than 2 KiB, more than a preview reads.");
  }
}

TEST(OdsWorkbook, TablesRowsAndRepeatedCells) {
  const QList<SheetData> sheets = parseOds(dataPreviewFixture("stock.ods"));
  // The unnamed second table is "Sheet 2"; a table without rows is left out.
  ASSERT_EQ(namesOf(sheets), QStringList({"Stock", "Sheet 2"}));
  const SheetData& stock = sheets[0];
  // Every column up to the last value of any row has a header, a title of
  // its own where the first row has none.
  QStringList headers{"Item", "Count", "Col 3", "Note"};
  // The first four titles are listed above, so the generated ones start at 5. They reach 50
  // because the repeated cells of the second data row fill that many columns.
  for (int i = 5; i <= 50; ++i) headers << QStringLiteral("Col %1").arg(i);
  EXPECT_EQ(stock.headers, headers);
  ASSERT_EQ(stock.rows.size(), 3);
  QStringList bolts{"bolts", "12", "", QString(120, 'x') + QChar(0x2026)};
  while (bolts.size() < 50) bolts << QString();
  EXPECT_EQ(stock.rows[0], bolts);
  QStringList repeated{"a"};
  // One "a" and 49 times "b" make 50 columns, the width at which the expected rows end.
  for (int i = 0; i < 49; ++i) repeated << "b";
  EXPECT_EQ(stock.rows[1], repeated);
  QStringList nuts{"nuts", "4\n0"};  // a cell's paragraphs on lines of their own
  while (nuts.size() < 50) nuts << QString();
  EXPECT_EQ(stock.rows[2], nuts);
  // The empty rows repeated to the end of the sheet are layout, not rows.
  EXPECT_EQ(stock.totalRows, 3);
  EXPECT_EQ(sheets[1].rows, QList<QStringList>({{"1", "2"}}));

  const QList<SheetData> many = parseOds(dataPreviewFixture("many-rows.ods"));
  ASSERT_EQ(many.size(), 1);
  EXPECT_EQ(many[0].rows.size(), 200);
  // The caps and counts match those of the xlsx reader: 200 rows kept, all 999 counted.
  EXPECT_EQ(many[0].totalRows, 999);
  EXPECT_TRUE(many[0].isTruncated);
  // This file gives an empty list and no exception, whereas malformed XML in content.xml is an
  // error, as the load test below shows.
  EXPECT_TRUE(parseOds(dataPreviewFixture("no-content.ods")).isEmpty());
}

TEST(SpreadsheetLoad, MessagesByExtensionAndFailure) {
  test::ScratchFiles files;
  const QByteArray xlsx = dataPreviewFixture("cell-types.xlsx");
  // path() only builds a name in the scratch folder and creates nothing, so this file does not
  // exist.
  EXPECT_EQ(loadSpreadsheet(files.path("gone.xlsx")).error, "File not found.");
  EXPECT_EQ(loadSpreadsheet(files.write("old.xls", "\xd0\xcf\x11\xe0")).error,
            "Legacy .xls format requires external converter and is not supported in preview.");
  // The extension decides, not the content: the bytes are the same workbook that loads under
  // another name on the next line. That line also shows that the case of the extension does not
  // matter.
  EXPECT_EQ(loadSpreadsheet(files.write("template.xltx", xlsx)).error, "Unsupported spreadsheet format: .xltx");
  EXPECT_EQ(loadSpreadsheet(files.write("macros.XLSM", xlsx)).sheets.size(), 3);

  // A workbook with nothing to show is a successful load with no sheets, so callers must tell it
  // from a failure by the error, not by the empty list.
  const SpreadsheetLoad empty = loadSpreadsheet(files.write("empty.xlsx", dataPreviewFixture("empty-only.xlsx")));
  EXPECT_FALSE(empty.error);
  EXPECT_TRUE(empty.sheets.isEmpty());

  const struct {
    const char* name;
    QByteArray bytes;
    // Compared as the beginning of the message, so the detail that follows can vary.
    const char* contains;
  } failures[] = {
      {"text.xlsx", "not a workbook at all", "Failed to load spreadsheet: Could not read the archive: "},
      {"bad.ods", dataPreviewFixture("bad-utf8.ods"), "Failed to load spreadsheet: content.xml is not well-formed XML"},
  };
  for (const auto& f : failures) {
    const SpreadsheetLoad load = loadSpreadsheet(files.write(f.name, f.bytes));
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(load.error) << f.name;
    EXPECT_TRUE(load.error->startsWith(f.contains)) << load.error->toStdString();
  }
}

// An "m" means minutes beside hours or seconds and months otherwise: "mm:ss" is a time, "d-mmm-yy"
// a date. Letters and signs that are quoted, escaped or in a color or locale bracket do not count,
// so "[Red]" adds no day and a quoted "%" no percent, while "[h]" makes the time elapsed.
TEST(XlsxNumbers, FormatKinds) {
  using xlsx::NumberFormatKind;
  const struct {
    int id;
    const char* code;  // null: a built-in format
    NumberFormatKind kind;
  } cases[] = {
      {0, nullptr, NumberFormatKind::number},       {14, nullptr, NumberFormatKind::date},
      {17, nullptr, NumberFormatKind::date},        {18, nullptr, NumberFormatKind::time},
      {22, nullptr, NumberFormatKind::dateTime},    {45, nullptr, NumberFormatKind::time},
      {46, nullptr, NumberFormatKind::elapsedTime}, {49, nullptr, NumberFormatKind::number},
      {164, "yyyy-mm-dd", NumberFormatKind::date},  {164, "d-mmm-yy", NumberFormatKind::date},
      {164, "h:mm", NumberFormatKind::time},        {164, "mm:ss", NumberFormatKind::time},
      {164, "h:mm AM/PM", NumberFormatKind::time},  {164, "[h]:mm:ss", NumberFormatKind::elapsedTime},
      {164, "m/d/yyyy h:mm", NumberFormatKind::dateTime},
      {9, nullptr, NumberFormatKind::percent},      {10, nullptr, NumberFormatKind::percent},
      {164, "0.0%", NumberFormatKind::percent},     {164, "0.0\"%\"", NumberFormatKind::number},
      {164, "[$-409]mmmm d, yyyy;@", NumberFormatKind::date},
      {164, "0.00\" kg\"", NumberFormatKind::number}, {164, "\"days\" 0", NumberFormatKind::number},
      {164, "[Red]#,##0.00", NumberFormatKind::number}, {164, "General", NumberFormatKind::number},
      {164, "0.00E+00", NumberFormatKind::number},  {164, "0;\"yes\\d\"", NumberFormatKind::number},
      {14, "0.00", NumberFormatKind::number},       // a custom code in place of a built-in id wins
  };
  for (const auto& c : cases) {
    // A null code becomes an absent one, which leaves the kind to the id alone.
    const std::optional<QString> code = c.code ? std::optional<QString>(QString::fromUtf8(c.code)) : std::nullopt;
    EXPECT_EQ(xlsx::numberFormatKind(c.id, code), c.kind) << c.id << " " << (c.code ? c.code : "");
  }
}

TEST(XlsxNumbers, StoredValuesAsText) {
  using xlsx::NumberFormatKind;
  const struct {
    // Text that is no number, such as "n/a", passes through unchanged, and so does a serial
    // outside the date range. An integer too long for 64 bits is shown as a floating-point value,
    // 1e+20.
    const char* stored;
    // In the 1900 system serial 60 is a 29 February that never existed, so 59 is 28 February and
    // 61 is 1 March. A date drops its fraction, while times round to the second: 1.999999999
    // rounds up to midnight and wraps to 00:00:00. A dateTime shows seconds only when they are not
    // zero.
    NumberFormatKind kind;
    bool date1904;
    const char* text;
    // Used by the percent cases: 0.125 is 12.5, shown as 13% with no decimals and 12.50% with two.
    // A value that rounds to zero loses its minus sign.
    int decimals = 0;
  } cases[] = {
      {"3", NumberFormatKind::number, false, "3"},
      {"3.0", NumberFormatKind::number, false, "3.0"},
      {"-12.75", NumberFormatKind::number, false, "-12.75"},
      {"1E3", NumberFormatKind::number, false, "1000.0"},
      {"0.1", NumberFormatKind::number, false, "0.1"},
      {"99999999999999999999", NumberFormatKind::number, false, "1e+20"},
      {"n/a", NumberFormatKind::number, false, "n/a"},
      {"1", NumberFormatKind::date, false, "1900-01-01"},
      {"59", NumberFormatKind::date, false, "1900-02-28"},
      {"61", NumberFormatKind::date, false, "1900-03-01"},
      {"45413.99", NumberFormatKind::date, false, "2024-05-01"},
      {"45413.5", NumberFormatKind::dateTime, false, "2024-05-01 12:00"},
      {"45413.000011574", NumberFormatKind::dateTime, false, "2024-05-01 00:00:01"},
      {"0", NumberFormatKind::date, true, "1904-01-01"},
      {"0.75", NumberFormatKind::time, false, "18:00:00"},
      {"1.999999999", NumberFormatKind::time, false, "00:00:00"},
      {"2.5", NumberFormatKind::elapsedTime, false, "60:00:00"},
      {"-1", NumberFormatKind::date, false, "-1"},
      {"99999999", NumberFormatKind::date, false, "99999999"},  // past the year 9999
      // Percents: a hundred times the value, halves rounded away from zero.
      {"0.125", NumberFormatKind::percent, false, "13%"},
      {"0.125", NumberFormatKind::percent, false, "12.50%", 2},
      {"-0.0625", NumberFormatKind::percent, false, "-6.3%", 1},
      {"-0.001", NumberFormatKind::percent, false, "0%"},
      {"3", NumberFormatKind::percent, false, "300%"},
      {"n/a", NumberFormatKind::percent, false, "n/a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xlsx::numberCellText(c.stored, c.kind, c.date1904, c.decimals), c.text) << c.stored;
}

// The pair is row, then column, both counted from one. Letters are base 26 without a zero: AB is
// 1*26+2 = 28, and XFD is 24*676+6*26+4 = 16384, the last column. XFE and row 1048577 are each one
// past the limit.
TEST(XlsxNumbers, CellReferences) {
  EXPECT_EQ(xlsx::parseCellReference(u"A1"), (std::pair<qint64, int>(1, 1)));
  EXPECT_EQ(xlsx::parseCellReference(u"AB12"), (std::pair<qint64, int>(12, 28)));
  EXPECT_EQ(xlsx::parseCellReference(u"xfd1048576"), (std::pair<qint64, int>(1048576, 16384)));
  for (const char16_t* bad : {u"", u"A", u"12", u"A0", u"XFE1", u"A1048577", u"A1B", u"$A$1"})
    EXPECT_FALSE(xlsx::parseCellReference(bad)) << QString::fromUtf16(bad).toStdString();
}

}  // namespace
}  // namespace korvel::spreadsheet
