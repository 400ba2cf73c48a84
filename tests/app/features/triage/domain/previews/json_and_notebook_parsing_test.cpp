/*
 * Checks two readers that turn JSON text into something small enough to show: a tree of nodes for
 * any JSON document, and a list of cells with their outputs for notebooks. The tree is a flat
 * array in which a node refers to its children by index and count, so tests walk it by indexing
 * back into the same result. Notebook text enters as a string or as raw bytes, and cell outputs
 * can also be converted on their own from a parsed array. Both readers cap what they keep while
 * still reporting full totals, and both return failures as a message in the result instead of
 * throwing.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "features/triage/domain/previews/json_preview_tree.h"
#include "features/triage/domain/previews/notebook_document.h"
#include "scratch_files.h"

namespace korvel {
namespace {

JsonPreviewResult tree(const QByteArray& text) { return parseJsonPreview(text); }

// A node's children lie next to each other in the result's node array, starting at firstChild. The
// node has to come from the same result, since its indices mean nothing in another one. childCount
// is the number of children kept, which can be less than the container's real size.
QStringList childKeys(const JsonPreviewResult& r, const JsonPreviewNode& node) {
  QStringList keys;
  for (int i = 0; i < node.childCount; ++i) keys << r.nodes[size_t(node.firstChild + i)].key;
  return keys;
}

TEST(JsonPreviewTree, ScalarsAndContainersAsTheRowsShowThem) {
  struct Case {
    QByteArray text;
    JsonNodeType type;
    QString shown;
  };
  // Numbers with an exponent are shown from their value, so -1.5e3 becomes -1500.0, while 1.0
  // keeps its fraction and is not shortened to 1. In strings a line feed and a tab are shown as
  // escapes again, but inner quotes stay bare. A container's size counts direct children:
  // [1,[2],{}] is 3.
  const std::vector<Case> cases = {
      {"42", JsonNodeType::number, "42"},
      {"1.0", JsonNodeType::number, "1.0"},
      {"-1.5e3", JsonNodeType::number, "-1500.0"},
      {"true", JsonNodeType::boolean, "true"},
      {"null", JsonNodeType::null, "null"},
      {R"("line\nnext\tcol \"q\" é")", JsonNodeType::string, "\"line\\nnext\\tcol \"q\" é\""},
      {"{}", JsonNodeType::object, "{0}"},
      {"[1,[2],{}]", JsonNodeType::array, "[3]"},
  };
  for (const Case& c : cases) {
    const JsonPreviewResult r = tree(c.text);
    // The streamed message reads the error's text, which exists exactly when this assertion fails;
    // on success it is not evaluated.
    ASSERT_FALSE(r.error) << c.text.toStdString() << ": " << r.error->toStdString();
    EXPECT_EQ(r.root()->key, "root");
    EXPECT_EQ(r.root()->type, c.type) << c.text.toStdString();
    EXPECT_EQ(jsonValuePreview(*r.root()), c.shown) << c.text.toStdString();
  }
}

TEST(JsonPreviewTree, ContainersKeepTwentyChildrenInDocumentOrderAndTheirFullSize) {
  QByteArray array = "[";
  // Elements 0 to 24, with a comma before each one except the first.
  for (int i = 0; i < 25; ++i) array += (i ? "," : "") + QByteArray::number(i);
  array += "]";
  const JsonPreviewResult list = tree(array);
  // The size shown is the real 25, although 20 children are kept, so it must be stored apart from
  // the kept count.
  EXPECT_EQ(jsonContainerSize(*list.root()), "[25]");
  const QStringList keys = childKeys(list, *list.root());
  ASSERT_EQ(keys.size(), 20);
  EXPECT_EQ(keys.first(), "[0]");
  EXPECT_EQ(keys.last(), "[19]");

  QByteArray object = "{";
  // Keys run down from k30 to k1. Sorted by text they would begin k1, k10, k11, so an
  // implementation that uses a sorting map cannot pass.
  for (int i = 30; i > 0; --i) object += (i < 30 ? "," : "") + QByteArray("\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
  object += "}";
  const JsonPreviewResult members = tree(object);
  EXPECT_EQ(jsonContainerSize(*members.root()), "{30}");
  EXPECT_EQ(childKeys(members, *members.root()).mid(0, 3), QStringList({"k30", "k29", "k28"}));  // not sorted

  // Nested nodes hang below their parents.
  const JsonPreviewResult nested = tree(R"({"a":{"b":[true]}})");
  // Both references point into the node array of nested and are valid as long as that result
  // lives. A child is reached by taking its parent's firstChild as an index, once for each level.
  const JsonPreviewNode& a = nested.nodes[size_t(nested.root()->firstChild)];
  const JsonPreviewNode& b = nested.nodes[size_t(a.firstChild)];
  EXPECT_EQ(b.key, "b");
  EXPECT_EQ(nested.nodes[size_t(b.firstChild)].type, JsonNodeType::boolean);
}

TEST(JsonPreviewTree, FailuresCarryTheirMessages) {
  // No bytes at all gets its own message, without the parse prefix; the blanks-only text in the
  // list below counts as broken JSON.
  EXPECT_EQ(tree("").error, "File is empty.");
  // The last entry holds a NUL byte inside a string, so its length of 5 is given explicitly. Built
  // from the literal alone, the array would end at the NUL and become an unclosed string, a
  // different failure.
  const std::vector<QByteArray> broken = {"   \n", "{\"a\": }", "[1, 2", QByteArray("[\"\0\"]", 5)};
  for (const QByteArray& text : broken) {
    const JsonPreviewResult r = tree(text);
    ASSERT_TRUE(r.error) << text.toStdString();
    EXPECT_TRUE(r.error->startsWith("Failed to parse JSON: ")) << r.error->toStdString();
    // The JSON library starts its messages with a bracketed exception name, which has to be
    // removed before the text is shown.
    EXPECT_FALSE(r.error->contains("[json.exception")) << r.error->toStdString();
    // A failed result has no root, so callers have to check for null before using it.
    EXPECT_EQ(r.root(), nullptr);
  }
  // Text that is not UTF-8 is Windows-1252, not an error.
  const JsonPreviewResult latin1 = tree(QByteArray("[\"\xff\"]"));
  ASSERT_FALSE(latin1.error);
  // In Windows-1252 the byte 0xff is ÿ. The result also records which encoding was used.
  EXPECT_EQ(jsonValuePreview(latin1.nodes[size_t(latin1.root()->firstChild)]), QStringLiteral("\"\u00ff\""));
  EXPECT_EQ(latin1.encoding, PreviewTextEncoding::windows1252);
}

TEST(JsonPreviewTree, VeryDeepNestingIsAParseErrorNotACrash) {
  // Balanced brackets make this valid JSON apart from its depth, so the error can come from the
  // depth limit alone. A parser or destructor that recursed once per level could exhaust the stack
  // here.
  const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
  const JsonPreviewResult r = tree(deep);
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(r.error->startsWith("Failed to parse JSON: nesting is deeper than")) << r.error->toStdString();
  // Within the limit a deep document builds (and frees) without recursion.
  const QByteArray fine = QByteArray(3000, '[') + QByteArray(3000, ']');
  const JsonPreviewResult ok = tree(fine);
  ASSERT_FALSE(ok.error);
  // One node for each array, the innermost empty one included.
  EXPECT_EQ(ok.nodes.size(), 3000u);
}

// The pieces are pasted in as they are, so a test can pass broken JSON on purpose. Metadata comes
// before the cells, the reverse of what a reader may meet elsewhere.
QByteArray notebookJson(const QByteArray& cells, const QByteArray& metadata = "{}") {
  return R"({"metadata":)" + metadata + R"(,"cells":)" + cells + "}";
}

// Going through QString replaces invalid UTF-8 before the parser sees it. Tests about bad bytes
// have to call parseNotebookBytes instead.
NotebookResult notebook(const QByteArray& json) { return parseNotebook(QString::fromUtf8(json)); }

TEST(NotebookParsing, CellsAreCappedAtAHundredAndCountedInFull) {
  QByteArray cells = "[";
  for (int i = 0; i < 150; ++i) cells += (i ? "," : "") + QByteArray(R"({"cell_type":"code","source":"x"})");
  cells += "]";
  // Of 150 entries 100 are kept, the total stays 150, and the difference sets the truncated flag.
  NotebookResult r = notebook(notebookJson(cells));
  EXPECT_EQ(r.cells.size(), 100);
  EXPECT_EQ(r.totalCells, 150);
  EXPECT_TRUE(r.truncated);

  // 101 entries, one not an object: 100 cells, still truncated.
  cells = "[7";
  for (int i = 0; i < 100; ++i) cells += QByteArray(R"(,{"cell_type":"markdown","source":["# a\n","b"]})");
  cells += "]";
  r = notebook(notebookJson(cells));
  // The number 7 is no cell, yet it counts in the total of 101. It takes none of the hundred
  // places, since all 100 objects after it are kept. Truncated then follows from 100 being less
  // than 101, although no real cell was left out.
  EXPECT_EQ(r.cells.size(), 100);
  EXPECT_EQ(r.totalCells, 101);
  EXPECT_TRUE(r.truncated);
  // Source lines given as a list are joined without a separator, because each line already carries
  // its own line feed.
  EXPECT_EQ(r.cells.first().source, "# a\nb");
  EXPECT_TRUE(r.cells.first().isMarkdown());
}

// What a large notebook is made of (pictures and HTML in outputs, widget
// state, attachments, cells past the shown ones) is read past, not kept;
// what the pane shows comes out as from a small one.
TEST(NotebookParsing, HeavyPartsAreReadPastAndTheShownPartsKept) {
  // Long enough that 130 cells with three copies each make a document of several megabytes.
  const QByteArray picture(20000, 'A');
  QByteArray cells = "[";
  for (int i = 0; i < 130; ++i) {
    QByteArray cell = R"j({"cell_type":"code","execution_count":N,"metadata":{"scrolled":true},"source":["plot(I)"],)j"
                      R"j("outputs":[{"output_type":"display_data","metadata":{"image/png":{"width":640}},)j"
                      R"j("data":{"image/png":"PIC","text/plain":["<Figure size 640x480>"]}},)j"
                      R"j({"output_type":"display_data","data":{"text/html":["<table>PIC</table>"]}},)j"
                      R"j({"output_type":"error","ename":"KeyError","evalue":"'depth'","traceback":["PIC"]}]})j";
    cell.replace("N", QByteArray::number(i + 1)).replace("I)", QByteArray::number(i) + ")");
    cells += (i ? "," : "") + cell.replace("PIC", picture);
  }
  // Entry 131 lies past the shown hundred, and its attachment must still be read correctly for the
  // total to come out right.
  cells += QByteArray(R"j(,{"cell_type":"markdown","attachments":{"a.png":{"image/png":"PIC"}},"source":"see"}])j")
               .replace("PIC", picture);
  const QByteArray json =
      QByteArray(R"j({"metadata":{"widgets":{"state":{"w":"PIC"}},"kernelspec":{"display_name":"Python 3",)j"
                 R"j("language":"python"}},"nbformat":4,"cells":CELLS})j")
          .replace("PIC", picture)
          .replace("CELLS", cells);
  const NotebookResult r = parseNotebookBytes(json);
  ASSERT_FALSE(r.error) << r.error->toStdString();
  EXPECT_EQ(r.kernelName, "Python 3");
  EXPECT_EQ(r.cells.size(), 100);
  EXPECT_EQ(r.totalCells, 131);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.cells[7].source, "plot(7)");
  EXPECT_EQ(r.cells[7].executionCount, 8);
  // One entry for each output: the text stands in for the first one's picture data, HTML is
  // replaced by a marker, and the error is its name and value without the traceback.
  EXPECT_EQ(r.cells[7].outputs, (QStringList{"<Figure size 640x480>", "[HTML output]", "KeyError: 'depth'"}));

  // The same parts of a document with no picture give the same result.
  const QByteArray small = QByteArray(json).replace(picture, "x");
  const NotebookResult same = parseNotebookBytes(small);
  EXPECT_EQ(same.cells.size(), r.cells.size());
  // Cell 99 is the last one shown, which makes it the place where a cap applied too early would be
  // noticed.
  EXPECT_EQ(same.cells[99].outputs, r.cells[99].outputs);
}

TEST(NotebookParsing, APlotsPictureStandsWhereItsOutputIs) {
  const NotebookResult r = parseNotebookBytes(test::trickyPreviewFixtureBytes("plot.ipynb"));
  ASSERT_FALSE(r.error) << r.error->toStdString();
  ASSERT_EQ(r.cells.size(), 3);
  const NotebookCell& plot = r.cells[1];
  EXPECT_EQ(plot.outputs, QStringList{"<Figure size 640x480 with 1 Axes>"});
  ASSERT_EQ(plot.pictures.size(), 1);
  // The picture records the index of the output entry it belongs to, so it can be placed beside
  // that entry's text.
  EXPECT_EQ(plot.pictures[0].entry, 0);
  EXPECT_EQ(plot.pictures[0].image.size(), QSize(320, 200));
  EXPECT_EQ(plot.pictures[0].image.pixelColor(45, 170), QColor(37, 99, 235));  // the first bar
  // A cell whose output is text alone gets no picture, so the plot's picture does not carry over
  // to the next cell.
  EXPECT_TRUE(r.cells[2].pictures.isEmpty());
  EXPECT_EQ(r.cells[2].outputs, QStringList{"570"});
}

TEST(NotebookParsing, PicturesPastTheShownOnesAreNamedNotDrawn) {
  // A real PNG, written to memory through the buffer, because a picture is kept only if its data
  // decodes.
  QImage dot(40, 30, QImage::Format_RGB32);
  dot.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(dot.save(&buffer, "PNG"));
  QByteArray cells = "[";
  // Each cell has one picture, and there are three more cells than the limit. The limit must
  // therefore run across the whole notebook; counted per cell it would never be reached.
  for (int i = 0; i < kNotebookPicturesShown + 3; ++i)
    cells += (i ? "," : "") + QByteArray(R"({"cell_type":"code","source":"p","outputs":[{"output_type":"display_data",)"
                                         R"("data":{"image/png":")") +
             png.toBase64() + R"("}}]})";
  const NotebookResult r = parseNotebookBytes(R"({"cells":)" + cells + "]}");
  ASSERT_FALSE(r.error);
  int drawn = 0;
  for (const NotebookCell& cell : r.cells) {
    drawn += int(cell.pictures.size());
    // The text entry is the same whether or not the picture is drawn, so the cells past the limit
    // still say that an image was there.
    EXPECT_EQ(cell.outputs, QStringList{"[Image output]"});
  }
  EXPECT_EQ(drawn, kNotebookPicturesShown);
  EXPECT_TRUE(r.cells.last().pictures.isEmpty());
  // A PNG that does not decode is named, as before.
  const NotebookResult broken = parseNotebookBytes(
      R"({"cells":[{"cell_type":"code","source":"p","outputs":[{"output_type":"display_data","data":{"image/png":"AAAA","text/plain":"<Figure>"}}]}]})");
  // "AAAA" is valid base64 but no PNG. The failed picture is dropped without an error for the
  // notebook, and the plain text of the same output is shown.
  EXPECT_TRUE(broken.cells[0].pictures.isEmpty());
  EXPECT_EQ(broken.cells[0].outputs, QStringList{"<Figure>"});
}

TEST(NotebookParsing, BrokenBytesAndJsonSayWhatIsWrong) {
  // Fifteen bytes come before the 0xe9: eight for the brace and the quoted key, then a colon, a
  // space, a bracket, a quote and "caf". The offset counts from zero. Encoding errors carry a
  // different prefix from the syntax errors on the next line.
  EXPECT_EQ(parseNotebookBytes("{\"cells\": [\"caf\xe9\"]}").error, "Failed to parse notebook: invalid UTF-8 at byte 15");
  EXPECT_TRUE(parseNotebookBytes("{\"cells\": [").error->startsWith("JSON parse error: "));
  EXPECT_EQ(parseNotebookBytes("[1, 2]").error, "Invalid notebook structure.");
  // The cells value is valid JSON but an object, and it is treated as if there were no cells.
  EXPECT_EQ(parseNotebookBytes(R"({"cells": {"a": 1}})").error, "No cells found in notebook.");
  // 5000 levels pass the limit of 4096, and the brackets are balanced, so nothing else is wrong
  // with the text.
  EXPECT_EQ(parseNotebookBytes(QByteArray(5000, '[') + QByteArray(5000, ']')).error,
            "JSON parse error: nesting is deeper than 4096 levels");
}

TEST(NotebookParsing, KernelAndLanguageComeFromTheMetadata) {
  struct Case {
    QByteArray metadata;
    std::optional<QString> kernel;
    QString language;
  };
  // The kernel is its display name, or its plain name if the display name is missing or null, and
  // a kernelspec that is not an object gives none. The language is taken from the kernelspec, as
  // for R, or from language_info, as for julia and scala, and is python when neither supplies one.
  const std::vector<Case> cases = {
      {"{}", std::nullopt, "python"},
      {R"({"kernelspec":{"name":"ir","display_name":"R 4.3","language":"R"}})", "R 4.3", "R"},
      {R"({"kernelspec":{"name":"julia-1.9"},"language_info":{"name":"julia"}})", "julia-1.9", "julia"},
      {R"({"kernelspec":{"display_name":null,"name":"py3"}})", "py3", "python"},
      {R"({"kernelspec":"python3","language_info":{"name":"scala"}})", std::nullopt, "scala"},
  };
  for (const Case& c : cases) {
    const NotebookResult r = notebook(notebookJson("[]", c.metadata));
    ASSERT_FALSE(r.error) << c.metadata.toStdString();
    EXPECT_EQ(r.kernelName, c.kernel) << c.metadata.toStdString();
    EXPECT_EQ(r.language, c.language) << c.metadata.toStdString();
  }
}

TEST(NotebookParsing, SourcesAndStreamsAreCutWithACountOfTheRest) {
  QStringList lines;
  // 201 lines are one more than a source may show.
  for (int i = 1; i <= 201; ++i) lines << QString("line %1").arg(i);
  const QString source = lines.join('\n');
  const QString cut = truncateNotebookSource(source);
  EXPECT_TRUE(cut.startsWith("line 1\n"));
  EXPECT_TRUE(cut.endsWith("line 200\n\n// … truncated (1 more lines)")) << cut.right(60).toStdString();
  // Exactly 200 lines come back unchanged, so the limit itself does not trigger the note.
  EXPECT_EQ(truncateNotebookSource(lines.mid(0, 200).join('\n')), lines.mid(0, 200).join('\n'));
  // A final line feed starts one more (empty) line.
  EXPECT_TRUE(truncateNotebookSource(lines.mid(0, 200).join('\n') + "\n").endsWith("(1 more lines)"));

  // Builds a single stream output of the given number of lines, each ending in two blanks that the
  // conversion has to remove. A braced list of name and value pairs becomes a JSON object.
  const auto stream = [](int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i) texts << QString("out %1  ").arg(i);
    OrderedJson outputs = OrderedJson::array();
    outputs.push_back({{"output_type", "stream"}, {"text", texts.join('\n').toStdString()}});
    return extractNotebookOutputs(outputs);
  };
  const QStringList fifty = stream(50);
  // A stream gives one entry per line, and fifty lines still fit without a note.
  EXPECT_EQ(fifty.size(), 50);
  EXPECT_EQ(fifty.first(), "out 0");  // trailing blanks removed
  const QStringList more = stream(51);
  // The 51 entries are not the 51 lines: they are the first 50 and the note about the one left
  // out.
  EXPECT_EQ(more.size(), 51);
  EXPECT_EQ(more.last(), "… (1 more lines)");
}

TEST(NotebookParsing, OutputsAreCutLikeSources) {
  // A cell that prints a huge table, a very long line and many outputs: the
  // preview keeps what it shows, not the whole output.
  QStringList rows;
  for (int i = 0; i < 5000; ++i) rows << QString("row %1").arg(i);
  OrderedJson outputs = OrderedJson::array();
  outputs.push_back({{"output_type", "execute_result"}, {"data", {{"text/plain", rows.join('\n').toStdString()}}}});
  outputs.push_back({{"output_type", "stream"}, {"text", std::string(100000, 'x')}});
  outputs.push_back({{"output_type", "error"}, {"ename", "E"}, {"evalue", rows.join('\n').toStdString()}});
  // With the three large outputs before them, these make 43 outputs in all.
  for (int i = 0; i < 40; ++i) outputs.push_back({{"output_type", "stream"}, {"text", "tick"}});
  const QStringList entries = extractNotebookOutputs(outputs);

  // Plain text from a result stays a single entry with line feeds inside, unlike a stream, so the
  // entry is split here to count its lines: the kept ones and the note.
  const QStringList table = entries[0].split('\n');
  EXPECT_EQ(table.size(), kNotebookStreamLines + 1);
  // 5000 rows less the 50 kept.
  EXPECT_EQ(table.last(), "… (4950 more lines)");
  // A line is also cut by length. The two extra characters are the space and the ellipsis that
  // mark the cut.
  EXPECT_EQ(entries[1].size(), kNotebookOutputLineChars + 2);
  EXPECT_TRUE(entries[1].endsWith(" …"));
  EXPECT_TRUE(entries[2].endsWith("… (4950 more lines)")) << entries[2].right(40).toStdString();
  // Three of the shown places go to the large outputs and the rest to ticks. With the 23 left over
  // out of 43, that is 20 shown, 17 of them ticks.
  EXPECT_EQ(entries.count("tick"), kNotebookOutputsShown - 3);
  EXPECT_EQ(entries.last(), "… (23 more outputs)");
}

TEST(NotebookParsing, OutputsBecomeDisplayEntries) {
  const OrderedJson outputs = OrderedJson::parse(R"([
    {"output_type":"execute_result","data":{"text/plain":["  42\n"],"image/png":"iVBOR"}},
    {"output_type":"display_data","data":{"image/png":"iVBOR"}},
    {"output_type":"display_data","data":{"text/html":"<b>x</b>","image/png":"iVBOR"}},
    {"output_type":"display_data","data":{"application/json":{}}},
    {"output_type":"display_data","data":"not an object"},
    {"output_type":"error","ename":"ValueError"},
    {"output_type":"error","evalue":"bad"},
    {"output_type":"update_display_data","data":{"text/plain":"hidden"}},
    "not an object"
  ])");
  // Nine outputs give five entries. Plain text is preferred to a picture, and HTML to a picture as
  // well. Data of another type, data that is not an object, update_display_data and the bare
  // string add nothing, not even an empty entry. An error with no value keeps its colon, and one
  // with no name is called "Error".
  EXPECT_EQ(extractNotebookOutputs(outputs),
            QStringList({"42", "[Image output]", "[HTML output]", "ValueError: ", "Error: bad"}));
}

TEST(NotebookParsing, CellsWithoutTypeOrOfOtherTypesAreRawAndPromptsNeedACount) {
  const NotebookResult r = notebook(notebookJson(R"([
    {"cell_type":"code","source":"1+1","outputs":[{"output_type":"stream","text":"2"}]},
    {"cell_type":"code","execution_count":3,"source":"x"},
    {"cell_type":"heading","source":"Title"},
    {"source":"no type"},
    {"cell_type":"markdown","source":"m","outputs":[{"output_type":"stream","text":"ignored"}]}
  ])"));
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.cells.size(), 5);
  // A missing count stays empty instead of becoming 0, and the cell's outputs are read all the
  // same.
  EXPECT_FALSE(r.cells[0].executionCount);
  EXPECT_EQ(r.cells[0].outputs, QStringList({"2"}));
  EXPECT_EQ(r.cells[1].executionCount, 3);
  EXPECT_FALSE(r.cells[1].outputs.has_value());  // no output list
  // An unfamiliar type is kept as written; it is the missing type in the next cell that becomes
  // "raw".
  EXPECT_EQ(r.cells[2].cellType, "heading");
  EXPECT_EQ(r.cells[3].cellType, "raw");
  EXPECT_FALSE(r.cells[4].outputs.has_value());  // only code cells have outputs
  // Each cell carries the notebook's language, and with no metadata that is the default.
  EXPECT_EQ(r.cells[4].language, "python");
}

TEST(NotebookParsing, StructuralProblemsGiveTheirMessages) {
  EXPECT_EQ(notebook("[1, 2]").error, "Invalid notebook structure.");
  EXPECT_EQ(notebook("\"text\"").error, "Invalid notebook structure.");
  EXPECT_EQ(notebook(R"({"cells": {}})").error, "No cells found in notebook.");
  EXPECT_EQ(notebook(R"({"nbformat": 4})").error, "No cells found in notebook.");
  // Apart from the first and last, these are valid JSON with a value of the wrong type: a number
  // as a type or display name, and a fraction as a count. They are reported as parse errors too,
  // instead of being skipped or converted. A null display name, by contrast, is accepted further
  // up.
  for (const QByteArray& bad : {QByteArray("{\"cells\": [}"), QByteArray(R"({"cells":[{"cell_type":3}]})"),
                                QByteArray(R"({"cells":[{"cell_type":"code","execution_count":1.5}]})"),
                                QByteArray(R"({"metadata":{"kernelspec":{"display_name":7}},"cells":[]})"),
                                QByteArray(R"({"cells":[{"cell_type":"code","outputs":[{"output_type":1}]}]})"),
                                QByteArray(100000, '[')}) {
    const NotebookResult r = notebook(bad);
    ASSERT_TRUE(r.error) << bad.left(60).toStdString();
    EXPECT_TRUE(r.error->startsWith("JSON parse error: ")) << r.error->toStdString();
    // A failure leaves no partial result. The language is unset as well, although a successful
    // parse always fills it, if need be with python.
    EXPECT_TRUE(r.cells.isEmpty());
    EXPECT_FALSE(r.language);
  }
}

}  // namespace
}  // namespace korvel
