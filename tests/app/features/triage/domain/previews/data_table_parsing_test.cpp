// The data table readers: delimiter guessing, line splitting, the row and
// column caps with the full count, JSON Lines and GeoJSON, and the failures.
#include "features/triage/domain/previews/data_table_parsing.h"

#include <gtest/gtest.h>

#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/table_cell_text.h"
#include "scratch_files.h"

namespace korvel::data_table {
namespace {

using test::numberedLines;

class DataTableParsing : public ::testing::Test {
 protected:
  // The name matters as much as the bytes, since loadDataTable picks its reader from the
  // extension.
  DataTableResult load(const QString& name, const QByteArray& bytes) { return loadDataTable(files.write(name, bytes)); }
  test::ScratchFiles files;
};

// The delimiter with the highest count outside quotes wins, and commas win a tie. A line such as
// "plain" has none of them, so everything ties at zero and the comma is the answer there too.
TEST(DataTableDelimiter, FirstLineDecidesWithTiesFallingToTheLaterChoice) {
  const struct {
    const char* line;
    QChar delimiter;
  } cases[] = {
      {"a;b;c", ';'},          // no commas
      {"a,b;c;d", ';'},        // two semicolons beat one comma
      {"a,b;c", ','},          // one each: the comma
      {"a\tb,c", ','},         // tabs tying commas fall to the comma
      {"a\tb\tc,d", '\t'},
      {"a|b|c,d;e", '|'},
      {"a|b;c;d", ';'},
      {"plain", ','},
      {R"("a;b;c","d;e",f,g)", ','},  // delimiters inside quotes do not count
      {R"("x ""a;b""",y)", ','},
  };
  for (const auto& c : cases) EXPECT_EQ(guessDelimiter(QString::fromUtf8(c.line)), c.delimiter) << c.line;
}

// An empty line still yields one empty field, and a delimiter at the end of a line opens one more:
// "a,,b," gives four fields, not three.
TEST(DataTableSplit, QuotesAndTrimming) {
  const struct {
    const char* line;
    QStringList fields;
  } cases[] = {
      {R"(a,"b, c",d)", {"a", "b, c", "d"}},
      {R"(" say ""hi"" " , x)", {R"(say "hi")", "x"}},  // doubled quotes; blanks inside quotes trimmed too
      {R"(ab"c,d"e,f)", {"abc,de", "f"}},                // a quote mid-field opens a quoted stretch
      {"", {""}},
      {"a,,b,", {"a", "", "b", ""}},
      {R"("open, never closed)", {"open, never closed"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCsvLine(QString::fromUtf8(c.line), ','), c.fields) << c.line;
}

TEST(DataTableRecords, AQuotedFieldGoesOnAcrossLines) {
  CsvRecordReader reader(',');
  const QStringList lines = {R"(1,"first line)", "second, still quoted", R"(third"" end",x)", "2,plain,y"};
  QList<QStringList> records;
  QList<qsizetype> counts;
  for (const QString& line : lines) {
    // feedLine returns true once the line completes a record, so the fields are read just then.
    // Here the first line ends inside a quote, the second stays inside it and the third closes it.
    // Four lines therefore give two records.
    if (reader.feedLine(line)) {
      records << reader.fields();
      counts << reader.fieldCount();
    }
  }
  // finish tells whether the input stopped inside a record. A true result means one more record is
  // waiting in fields(), as with the reader below.
  EXPECT_FALSE(reader.finish()) << "every record ended";
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0], QStringList({"1", "first line\nsecond, still quoted\nthird\" end", "x"}));
  EXPECT_EQ(records[1], QStringList({"2", "plain", "y"}));
  EXPECT_EQ(counts, QList<qsizetype>({3, 3}));

  // A quote never closed ends with the input, its last line break not kept.
  CsvRecordReader open(';');
  EXPECT_FALSE(open.feedLine(u"a;\"never"));
  EXPECT_FALSE(open.feedLine(u"closed"));
  EXPECT_TRUE(open.finish());
  EXPECT_EQ(open.fields(), QStringList({"a", "never\nclosed"}));

  // Fields past the 50th are counted, not kept.
  CsvRecordReader wide(',');
  QStringList many;
  for (int i = 0; i < 70; ++i) many << QString::number(i);
  ASSERT_TRUE(wide.feedLine(many.join(',')));
  EXPECT_EQ(wide.fields().size(), 50);
  EXPECT_EQ(wide.fieldCount(), 70);
}

TEST(DataTableCells, LongTextsAreCutAt120CodeUnits) {
  // The ellipsis comes on top of the 120 kept units, so a cut cell holds 121. A text of exactly
  // 120 units passes through unchanged.
  EXPECT_EQ(table_cells::truncateCell(QString(121, 'x')), QString(120, 'x') + QChar(0x2026));
  EXPECT_EQ(table_cells::truncateCell(QString(120, 'x')), QString(120, 'x'));
  EXPECT_EQ(table_cells::truncateCell(QString()), QString());
}

TEST_F(DataTableParsing, DelimitedTextKeeps200RowsAndCountsAll) {
  const DataTableResult thousand = load("big.csv", numberedLines(1000));
  EXPECT_EQ(thousand.rows.size(), 200);
  EXPECT_EQ(thousand.totalRows, 999);
  EXPECT_TRUE(thousand.isTruncated);
  EXPECT_EQ(thousand.headers, QStringList{"line 1"});
  EXPECT_EQ(thousand.rows.last(), QStringList{"line 201"});

  // A header and 200 records reach the cap exactly. The table counts as truncated when rows were
  // left out, not when the cap was merely met.
  const DataTableResult exact = load("exact.csv", numberedLines(201));
  EXPECT_EQ(exact.rows.size(), 200);
  EXPECT_EQ(exact.totalRows, 200);
  EXPECT_FALSE(exact.isTruncated);
  EXPECT_EQ(exact.formatLabel, ",");
}

TEST_F(DataTableParsing, LongerRowsWidenTheTableAndColumnsStopAt50) {
  // Short rows are padded; a longer row widens the table under unnamed columns.
  const DataTableResult ragged = load("ragged.csv", "a,b,c,d,e\n1,2,3\n1,2,3,4,5,6,7,8\n9\n");
  EXPECT_EQ(ragged.headers, QStringList({"a", "b", "c", "d", "e", "", "", ""}));
  ASSERT_EQ(ragged.rows.size(), 3);
  EXPECT_EQ(ragged.rows[0], QStringList({"1", "2", "3", "", "", "", "", ""}));
  EXPECT_EQ(ragged.rows[1], QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
  // widerRows counts the rows with more fields than the header, here just the one with eight
  // fields against five. Shorter rows are padded and do not count.
  EXPECT_EQ(ragged.widerRows, 1);
  EXPECT_EQ(ragged.totalColumns, 8);
  EXPECT_EQ(load("even.csv", "a,b\n1,2\n3\n").widerRows, 0);

  QByteArray wide;
  for (int i = 1; i <= 60; ++i) wide += (i > 1 ? "," : "") + QByteArray::number(i);
  // The same 60 numbers serve as header and row, so both must be cut alike. Numbering starts at 1,
  // which makes "50" the last header kept.
  const DataTableResult sixty = load("sixty.csv", wide + "\n" + wide + "\n");
  EXPECT_EQ(sixty.headers.size(), 50);
  EXPECT_EQ(sixty.rows[0].size(), 50);
  EXPECT_EQ(sixty.headers.last(), "50");
  EXPECT_EQ(sixty.totalColumns, 60) << "the columns past 50 are counted";

  const DataTableResult cut = load("cut.csv", "h\n" + QByteArray(121, 'y') + "\n");
  EXPECT_EQ(cut.rows[0][0], QString(120, 'y') + QChar(0x2026));
}

TEST_F(DataTableParsing, LineEndsOfEveryKindSplitAndAFinalOneAddsNoRow) {
  // The input with bare carriage returns has no final line end, and its last line must still
  // become a row. The other two end with one, which must not add an empty row.
  for (const QByteArray& bytes : {QByteArray("h\r\nx\r\ny\r\n"), QByteArray("h\rx\ry"), QByteArray("h\nx\ny\n")}) {
    const DataTableResult result = load("ends.csv", bytes);
    EXPECT_EQ(result.rows, QList<QStringList>({{"x"}, {"y"}})) << bytes.toStdString();
    EXPECT_EQ(result.totalRows, 2);
  }
}

TEST_F(DataTableParsing, TheExtensionChoosesTheReader) {
  // Guessing would see one tab against one comma here and settle on the comma. Two headers split
  // at the tab show that a .tsv file has its delimiter fixed by the extension.
  EXPECT_EQ(load("a.tsv", "a\tb,c\n").headers, QStringList({"a", "b,c"}));
  EXPECT_EQ(load("a.tsv", "a\tb\n").formatLabel, "TAB");
  // Comma-separated files in name guess their delimiter too.
  const DataTableResult semicolons = load("a.csv", "a;b;c\n");
  EXPECT_EQ(semicolons.headers, QStringList({"a", "b", "c"}));
  EXPECT_EQ(semicolons.formatLabel, ";");
  EXPECT_EQ(load("t.csv", "a\tb\tc\n").formatLabel, "TAB");
  EXPECT_EQ(load("p.csv", "a|b|c\n").formatLabel, "|");
  const DataTableResult pipes = load("a.psv", "a|b|c\n1|2|3\n");
  EXPECT_EQ(pipes.formatLabel, "|");
  EXPECT_EQ(pipes.rows[0], QStringList({"1", "2", "3"}));
  EXPECT_EQ(load("a.ssv", "a;b;c\n").formatLabel, ";");
  // The extension is matched whatever its case.
  EXPECT_EQ(load("UPPER.CSV", "a,b\n").formatLabel, ",");
}

TEST_F(DataTableParsing, RecordsAreReadAsSpreadsheetProgramsWriteThem) {
  // Multi-line cells and doubled quotes, with CRLF line ends throughout.
  const DataTableResult multi = load("notes.csv",
                                     "id,note,owner\r\n"
                                     "1,\"Call back\r\nafter lunch\",Ana\r\n"
                                     "2,\"Said \"\"no\"\"\r\n\r\nthen yes\",Bo\r\n"
                                     "3,plain,Cy\r\n");
  ASSERT_EQ(multi.error, std::nullopt);
  // The file has seven lines but three records after the header, because line ends inside quotes
  // belong to the cell. Each CRLF inside a cell comes out as a single line feed, and the blank
  // line in the second note survives.
  EXPECT_EQ(multi.totalRows, 3);
  EXPECT_EQ(multi.rows, QList<QStringList>({{"1", "Call back\nafter lunch", "Ana"},
                                             {"2", "Said \"no\"\n\nthen yes", "Bo"},
                                             {"3", "plain", "Cy"}}));
  EXPECT_EQ(multi.widerRows, 0);

  // A German export: semicolons, decimal commas kept inside their fields.
  const DataTableResult german = load("preise.csv", "Artikel;Preis;Menge\n\xc3\x84pfel;1,50;3\n\"Birnen; reif\";2,25;4\n");
  // The header has two semicolons and no comma, so the decimal commas further down have no say in
  // the choice.
  EXPECT_EQ(german.formatLabel, ";");
  EXPECT_EQ(german.headers, QStringList({"Artikel", "Preis", "Menge"}));
  EXPECT_EQ(german.rows, QList<QStringList>({{QString::fromUtf8("Äpfel"), "1,50", "3"}, {"Birnen; reif", "2,25", "4"}}));
  EXPECT_EQ(german.totalColumns, 3);

  // Past the kept rows, records are still counted whole.
  QByteArray many = "n,text\n";
  // Each record spans two lines, so counting line ends past the cap would give 600 rather than
  // 300. The quotes must be followed even where no row is kept.
  for (int i = 0; i < 300; ++i) many += QByteArray::number(i) + ",\"two\nlines\"\n";
  const DataTableResult counted = load("many.csv", many);
  EXPECT_EQ(counted.totalRows, 300);
  EXPECT_EQ(counted.rows.size(), 200);
  EXPECT_TRUE(counted.isTruncated);

  // A quote never closed takes the rest of the file into its field, and says so.
  const DataTableResult open = load("open.csv", "a,b\n1,\"open\n2,3\n");
  // The line "2,3" looks like a record but lies inside the open quote, so it ends up in the cell
  // and the table has one row. This is reported through a flag, and the rows read so far stay
  // usable.
  EXPECT_TRUE(open.unclosedQuote);
  EXPECT_EQ(open.rows, QList<QStringList>({{"1", "open\n2,3"}}));
  EXPECT_FALSE(load("closed.csv", "a,b\n1,\"x\"\n").unclosedQuote);
}

TEST_F(DataTableParsing, FailuresBecomeMessages) {
  EXPECT_EQ(load("empty.csv", "").error, "File is empty.");
  EXPECT_EQ(load("empty.psv", "").error, "File is empty.");
  // files.path gives a name in the scratch folder without writing a file there.
  EXPECT_EQ(loadDataTable(files.path("missing.csv")).error, "File not found.");

  // Binary data is no text in any encoding.
  const DataTableResult bson = load("data.bson", QByteArray::fromHex("1600000002686900060000007768697465000000"
                                                                       "ff00"));
  // The message is read through the optional on the next line, so the test has to stop here if
  // there is none.
  ASSERT_TRUE(bson.error);
  EXPECT_TRUE(bson.error->startsWith("Failed to parse data: Invalid UTF-8")) << bson.error->toStdString();
}

TEST_F(DataTableParsing, TextThatIsNotUtf8IsReadAsWindows1252AndSaysSo) {
  const DataTableResult latin = load("prices.csv", "ville,r\xe9gion\nParis,\xcele-de-France\n");
  // Falling back to Windows-1252 is no failure: the table is complete, and the encoding field is
  // what tells the caller. In that encoding e9 is é and ce is Î.
  EXPECT_EQ(latin.error, std::nullopt);
  EXPECT_EQ(latin.headers, QStringList({"ville", QString::fromUtf8("région")}));
  EXPECT_EQ(latin.rows, QList<QStringList>{QStringList({"Paris", QString::fromUtf8("Île-de-France")})});
  EXPECT_EQ(latin.encoding, PreviewTextEncoding::windows1252);
  EXPECT_EQ(load("plain.csv", "a,b\n1,2\n").encoding, PreviewTextEncoding::utf8);
  // The literal is split because a hex escape takes every hex digit that follows, and the "a"
  // would otherwise be drawn into the last byte of the mark.
  EXPECT_EQ(load("bom.csv", "\xef\xbb\xbf" "a,b\n").headers, QStringList({"a", "b"})) << "the mark is no text";

  // A byte that is not UTF-8 past the first piece read (1 MiB), after lines
  // were counted: every line again, the count not doubled.
  const DataTableResult late = load("late.csv", numberedLines(120000) + "caf\xe9\n");
  EXPECT_EQ(late.error, std::nullopt);
  EXPECT_EQ(late.encoding, PreviewTextEncoding::windows1252);
  // There are 120,001 lines with the last one added, less the header. Lines counted before the bad
  // byte turned up must be dropped when reading starts over, or the total would come out higher.
  EXPECT_EQ(late.totalRows, 120000);
  EXPECT_EQ(late.rows.size(), 200);
  EXPECT_EQ(late.headers, QStringList({"line 1"}));
}

TEST_F(DataTableParsing, ACancelledReadGivesNoTable) {
  const QString path = files.write("big.csv", numberedLines(5000));
  PreviewParseCancel cancel;
  // Cancelling before the call keeps the outcome independent of timing. The read must report an
  // error, so that an empty result is not taken for an empty table.
  cancel.cancel();
  const DataTableResult result = parseCsv(path, ',', &cancel);
  EXPECT_TRUE(result.error);
  EXPECT_TRUE(result.rows.isEmpty());
}

TEST(DataTableJson, ValuesAsCellTexts) {
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {"null", ""},        {"\"text\"", "text"}, {"true", "true"},   {"42", "42"},
      {"-7", "-7"},        {"1.0", "1.0"},       {"1e2", "100.0"},   {"0.5", "0.5"},
      {"[1,2,3]", "[3 items]"}, {"{\"a\":1}", "{1 keys}"}, {"[]", "[0 items]"},
      {"18446744073709551615", "18446744073709551615"},
  };
  // Numbers with a fraction or exponent keep a decimal point, so 1e2 reads "100.0" while 42 stays
  // "42". Arrays and objects are reduced to their size. The largest unsigned 64-bit value must
  // keep all its digits, which a double could not hold.
  for (const auto& c : cases) EXPECT_EQ(jsonValueToString(OrderedJson::parse(c.json)), c.text) << c.json;
}

TEST_F(DataTableParsing, JsonLinesCountNonEmptyLinesAndKeepKeysInFirstOrder) {
  QByteArray lines;
  // After every 60th object, starting with the first, come an empty line and one of two blanks.
  // Those ten extra lines must not enter the total of 300.
  for (int i = 0; i < 300; ++i) lines += "{\"id\":" + QByteArray::number(i) + "}\n" + (i % 60 == 0 ? "\n  \n" : "");
  const DataTableResult many = load("many.jsonl", lines);
  EXPECT_EQ(many.rows.size(), 200);
  EXPECT_EQ(many.totalRows, 300);
  EXPECT_TRUE(many.isTruncated);
  EXPECT_EQ(many.formatLabel, "JSONL");

  const DataTableResult mixed = load("mixed.ndjson",
                                     "{\"b\":1,\"a\":2}\n[1,2]\n{\"c\":[1,2,3],\"a\":{\"k\":1},\"b\":null}\nnot json\n"
                                     "\"text\"\n{}\n{\"a\":3}\n{\"a\":4}\n{\"a\":5}\n{\"a\":6}\n");
  // Columns follow the order in which keys first appear: b and a from the first object, then c
  // from the third line, even though c stands before a there.
  EXPECT_EQ(mixed.headers, QStringList({"b", "a", "c"}));
  EXPECT_EQ(mixed.rows.size(), 7);
  // Ten lines are not blank, but the array, the bare string and the line that is no JSON give no
  // row, which leaves seven. The empty object does count as a row. Skipped lines do not make the
  // table truncated; that flag is for the row cap.
  EXPECT_EQ(mixed.totalRows, 10);
  EXPECT_FALSE(mixed.isTruncated);
  EXPECT_EQ(mixed.rows[0], QStringList({"1", "2", ""}));
  EXPECT_EQ(mixed.rows[1], QStringList({"", "{1 keys}", "[3 items]"}));

  // An array is valid JSON but has no keys to make columns from, so a file without a single object
  // is an error.
  EXPECT_EQ(load("none.jsonl", "[1]\n\nnope\n").error, "No valid JSON objects found.");
}

TEST_F(DataTableParsing, DeeplyNestedJsonIsReadWithoutExhaustingTheStack) {
  // The value is 200,000 arrays inside one another, too deep for code that calls itself once per
  // level. The cell shows just the outermost array, which holds one item.
  const QByteArray deep = "{\"a\":" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}\n";
  const DataTableResult result = load("deep.jsonl", deep);
  EXPECT_EQ(result.rows, QList<QStringList>{{"[1 items]"}});
}

TEST_F(DataTableParsing, GeoJsonFeaturesBecomeRowsWithTheGeometryTypeFirst) {
  const DataTableResult result = load("places.geojson", R"({"type":"FeatureCollection","features":[
      {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{"name":"Oslo","pop":709000}},
      {"type":"Feature","geometry":null,"properties":{"pop":1.5,"geometry_type":"own","extra":true}},
      7,
      {"type":"Feature"}]})");
  EXPECT_EQ(result.headers, QStringList({"geometry_type", "name", "pop", "extra"}));
  // The second feature has no geometry, so its own geometry_type property fills the first column.
  // The bare 7 gives no row, while a feature without geometry and properties gives an empty one.
  EXPECT_EQ(result.rows, QList<QStringList>({{"Point", "Oslo", "709000", ""},
                                             {"own", "", "1.5", "true"},
                                             {"", "", "", ""}}));
  // The total counts every entry of the features array, the 7 included, so it can exceed the rows
  // without any cap being reached.
  EXPECT_EQ(result.totalRows, 4);
  EXPECT_EQ(result.formatLabel, "GeoJSON");

  QByteArray many = R"({"features":[)";
  for (int i = 0; i < 250; ++i) many += QByteArray(i ? "," : "") + R"({"geometry":{"type":"Point"}})";
  // Neither the root nor its features carry a "type" member here, and they are read all the same.
  const DataTableResult capped = load("many.geojson", many + "]}");
  EXPECT_EQ(capped.rows.size(), 200);
  EXPECT_EQ(capped.totalRows, 250);
  EXPECT_TRUE(capped.isTruncated);
}

TEST_F(DataTableParsing, GeoJsonFailures) {
  const struct {
    const char* json;
    const char* message;  // the whole message, or its start when it ends with ": "
  } cases[] = {
      {"[1,2]", "Invalid GeoJSON structure."},
      {"{\"features\":[]}", "No features found in GeoJSON."},
      {"{\"features\":{}}", "No features found in GeoJSON."},
      {"{\"type\":\"Feature\"}", "No features found in GeoJSON."},
      {"{\"features\":[1,\"x\",null]}", "No valid features in GeoJSON."},
      {"{\"features\":[{\"geometry\":\"Point\"}]}", "Failed to parse GeoJSON: "},
      {"{\"features\":[", "Failed to parse GeoJSON: "},
  };
  // A geometry that is a string fails the whole file, unlike the null geometry accepted above.
  // Entries that are no objects are passed over, and it is an error when nothing else remains.
  for (const auto& c : cases) {
    const DataTableResult result = load("bad.geojson", c.json);
    ASSERT_TRUE(result.error) << c.json;
    const QString expected = QString::fromUtf8(c.message);
    // Messages that end in ": " go on with the detail of the failure. The size check makes sure
    // that some detail really follows.
    if (expected.endsWith(QLatin1String(": "))) {
      EXPECT_TRUE(result.error->startsWith(expected) && result.error->size() > expected.size())
          << c.json << " → " << result.error->toStdString();
    } else {
      EXPECT_EQ(*result.error, expected) << c.json;
    }
  }
  const DataTableResult latin1 = load("latin1.geojson", "{\"features\":[{\"properties\":{\"n\":\"caf\xe9\"}}]}");
  ASSERT_TRUE(latin1.error);
  // GeoJSON does not fall back to Windows-1252 as delimited text does. The offset counts from
  // zero: 36 bytes, up to and including "caf", stand before the e9.
  EXPECT_TRUE(latin1.error->startsWith("Failed to parse GeoJSON: Invalid UTF-8 data at byte 36"))
      << latin1.error->toStdString();
}

}  // namespace
}  // namespace korvel::data_table
