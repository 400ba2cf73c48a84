/*
 * Exercises the JSON, Markdown and notebook previews from a file on disk to what the user sees. A
 * test writes bytes into a temporary directory, wraps the path in a clip event, builds the pane on
 * it, opens its shell and reads back rows, text formats, cells or a notice. Loading is
 * asynchronous, so the pane helpers wait for isLoading to end before they return; Markdown
 * rendering and code highlighting finish later still and need their own wait. Failures are
 * recognised by the notice that takes the place of the shell's body.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "app/core/state/history_fixture.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/previews/json_preview.h"
#include "features/triage/presentation/widgets/previews/markdown_preview.h"
#include "features/triage/presentation/widgets/previews/notebook_cells.h"
#include "features/triage/presentation/widgets/previews/notebook_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"

namespace korvel {
namespace {

// The payload is passed on untouched, so tests can also hand in file URLs, backslash paths and an
// empty string.
ClipEvent fileClip(const QString& payload) {
  ClipEvent c;
  c.id = "clip";
  c.contentType = "filePath";
  c.payload = payload;
  return c;
}

// The history fixture underneath supplies the container that notebook panes are constructed with;
// the other two kinds of pane do without it.
class DocumentPaneTest : public test::HistoryFixture {
 protected:
  // The QFile is closed, and so flushed, when it goes out of scope on return, so a pane given the
  // path finds the complete bytes. Opening failures use EXPECT because ASSERT can't be used in a
  // function that returns a value.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  template <class Pane>
  static QString noticeText(Pane& pane) {
    // The cast gives null when the body is some other widget, so an empty string means that the
    // pane shows content and no notice. Many tests below use that as their sign of success.
    auto* notice = qobject_cast<ArtifactNotice*>(pane.shell()->body());
    return notice ? notice->text() : QString();
  }
  // The directory and its files are deleted along with the fixture, after each test.
  QTemporaryDir dir;
};

// ---- JSON

class JsonPaneTest : public DocumentPaneTest {
 protected:
  // The returned pane has been shown and opened and has finished loading, whether it holds a tree
  // or a notice, so tests can inspect it at once.
  std::unique_ptr<JsonArtifactPreview> pane(const QString& payload) {
    auto p = std::make_unique<JsonArtifactPreview>(fileClip(payload));
    p->resize(600, 600);
    p->show();
    p->shell()->setOpen(true);
    EXPECT_TRUE(test::waitUntil([&] { return !p->isLoading(); }));
    return p;
  }
  // Flattens the visible tree into strings, with two spaces for each level of depth. An array of
  // 25 directly under the root becomes "  items: [25]". Collapsed children don't appear, so the
  // list's size shows what is open.
  static QStringList shownRows(JsonArtifactPreview& p) {
    QStringList rows;
    JsonTreeView* tree = p.treeView();
    for (const JsonTreeView::Row& row : tree->rows())
      rows << QString(row.depth * 2, ' ') + tree->nodeOf(row).key + ": " + tree->rowValueText(row);
    return rows;
  }
};

TEST_F(JsonPaneTest, StartsWithTheRootCollapsedAndExpandsByPath) {
  QByteArray items = "[";
  // The array holds 0 to 24, five more than the 20 elements an open container lists.
  for (int i = 0; i < 25; ++i) items += (i ? "," : "") + QByteArray::number(i);
  items += "]";
  // In the raw string \n is a JSON escape, not a line break. The row shows it escaped again, so a
  // value stays on one line. The number 1.0 must keep its written form instead of becoming 1, and
  // members keep the file's order.
  const auto p = pane(write("data.json", R"({"items":)" + items + R"(,"empty":{},"text":"a\nb","real":1.0})"));
  EXPECT_EQ(p->shell()->section()->subtitle(), JsonArtifactPreview::kSubtitle);
  EXPECT_EQ(shownRows(*p), QStringList({"root: {4}"}));
  p->treeView()->toggle("root");
  EXPECT_EQ(shownRows(*p),
            QStringList({"root: {4}", "  items: [25]", "  empty: {0}", "  text: \"a\\nb\"", "  real: 1.0"}));
  p->treeView()->toggle("root.items");
  const QStringList rows = shownRows(*p);
  // The five rows from before, 20 elements and one counting row make 26. The root is row 0 and
  // items row 1, so element k stands at row 2 + k, which puts [19] at row 21.
  ASSERT_EQ(rows.size(), 5 + 20 + 1);
  EXPECT_EQ(rows[2], "    [0]: 0");
  EXPECT_EQ(rows[21], "    [19]: 19");
  // The five elements past the shown twenty are counted on a row of their own.
  EXPECT_EQ(rows[22], QString::fromUtf8("    items: … 5 more not shown"));
  EXPECT_EQ(rows[23], "  empty: {0}");
  p->treeView()->toggle("root.empty");  // opens, shows nothing below
  EXPECT_EQ(shownRows(*p).size(), 26);
  // The counting row opens nothing when clicked.
  JsonTreeView* tree = p->treeView();
  // Row 22 may lie below the visible part, so the tree is scrolled to its end first. The click
  // position is worked out in content coordinates and then moved up by the scroll offset.
  tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                    QPoint(40, 8 + 22 * JsonTreeView::kRowHeight + JsonTreeView::kRowHeight / 2 -
                                   tree->verticalScrollBar()->value()));
  EXPECT_EQ(shownRows(*p).size(), 26);
  // Expansion outlives the frame being closed and opened again.
  p->shell()->setOpen(false);
  p->shell()->setOpen(true);
  EXPECT_EQ(shownRows(*p).size(), 26);
}

TEST_F(JsonPaneTest, EqualDottedPathsOpenAndCloseTogether) {
  // The key "a.b" and the member b inside a both have the path "root.a.b". Expansion is stored by
  // path, so one toggle opens both and the next closes both, while "root.a" stays open and still
  // lists b.
  const auto p = pane(write("paths.json", R"({"a.b":{"x":1},"a":{"b":{"y":2}}})"));
  p->treeView()->toggle("root");
  p->treeView()->toggle("root.a");
  p->treeView()->toggle("root.a.b");
  EXPECT_EQ(shownRows(*p), QStringList({"root: {2}", "  a.b: {1}", "    x: 1", "  a: {1}", "    b: {1}", "      y: 2"}));
  p->treeView()->toggle("root.a.b");
  EXPECT_EQ(shownRows(*p), QStringList({"root: {2}", "  a.b: {1}", "  a: {1}", "    b: {1}"}));
}

TEST_F(JsonPaneTest, ClicksAndKeysToggleContainersOnly) {
  const auto p = pane(write("click.json", R"({"list":[true],"n":5})"));
  JsonTreeView* tree = p->treeView();
  // This gives the middle of a row without a scroll offset, which holds as long as the tree is not
  // scrolled. The few rows here need no scrolling.
  const auto rowCenter = [&](int row) {
    return QPoint(40, 8 + row * JsonTreeView::kRowHeight + JsonTreeView::kRowHeight / 2);
  };
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCenter(0));
  EXPECT_EQ(tree->rows().size(), 3);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCenter(2));  // "n" is a scalar
  EXPECT_EQ(tree->rows().size(), 3);
  tree->setFocus();
  // This relies on the click before it: "n" did not open, but it did become the current row, so Up
  // lands on "list". Right then opens that row and Space closes it again.
  QTest::keyClick(tree, Qt::Key_Up);  // the current row moves to "list"
  QTest::keyClick(tree, Qt::Key_Right);
  EXPECT_EQ(p->expandedPaths(), QSet<QString>({"root", "root.list"}));
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(p->expandedPaths(), QSet<QString>({"root"}));
}

TEST_F(JsonPaneTest, FailuresShowOneNoticeWithoutASubtitle) {
  // Whitespace alone is not an empty file: it gets as far as the parser and fails there. The
  // 100000 nested arrays must end in a message about nesting rather than exhaust the stack.
  // Messages are compared by prefix, since the parser may add details.
  const std::vector<std::pair<QString, QString>> cases = {
      {write("empty.json", ""), "File is empty."},
      {dir.filePath("missing.json"), "File not found."},
      {write("blank.json", "  \n"), "Failed to parse JSON: "},
      {write("deep.json", QByteArray(100000, '[') + QByteArray(100000, ']')), "Failed to parse JSON: nesting"},
  };
  for (const auto& [path, message] : cases) {
    const auto p = pane(path);
    EXPECT_TRUE(noticeText(*p).startsWith(message)) << noticeText(*p).toStdString();
    EXPECT_EQ(qobject_cast<ArtifactNotice*>(p->shell()->body())->iconKey(), "bolt");
    EXPECT_FALSE(p->shell()->section()->subtitle().has_value());
  }
  // A Windows-style path and a file URL name the same file.
  const QString path = write("sub dir.json", "[1]");
  // The temporary pane lives until the end of the full expression, long enough for noticeText to
  // copy the text out. The empty result shows that the file was found and parsed.
  EXPECT_EQ(noticeText(*pane("file://" + QString(path).replace(" ", "%20"))), "");
  EXPECT_EQ(noticeText(*pane(QString(path).replace('/', '\\'))), "");
}

// ---- Markdown

class MarkdownPaneTest : public DocumentPaneTest {
 protected:
  // Waits for the file to be read but not for the document to be laid out. Tests that look into
  // the document must also wait for isRendered.
  std::unique_ptr<MarkdownArtifactPreview> pane(const QString& payload) {
    auto p = std::make_unique<MarkdownArtifactPreview>(fileClip(payload));
    p->resize(640, 700);
    p->show();
    p->shell()->setOpen(true);
    EXPECT_TRUE(test::waitUntil([&] { return !p->isLoading(); }));
    return p;
  }
  // Returns the first block that contains the text, or an invalid block when there is none. Table
  // cells are blocks too, so the short "A" and "1" find cells, provided no earlier block contains
  // those characters.
  static QTextBlock blockWith(QTextDocument* document, const QString& text) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
      if (block.text().contains(text)) return block;
    return {};
  }
};

TEST_F(MarkdownPaneTest, RendersWithThePaneStylesAndLinksThatDoNothing) {
  const QString path = write("README", "# Title\n\nBody with `code` and [a link](https://example.com) and "
                                       "![pic](secret.png).\n\n> quoted\n\n| A | B |\n|---|---|\n| 1 | 2 |\n");
  const auto p = pane(path);
  EXPECT_EQ(p->shell()->title(), "MARKDOWN PREVIEW");
  EXPECT_EQ(p->shell()->section()->subtitle(), MarkdownArtifactPreview::kSubtitle);
  MarkdownView* view = p->view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return view->isRendered(); }));
  QTextDocument* doc = view->document();
  const QTextCharFormat heading = blockWith(doc, "Title").begin().fragment().charFormat();
  // The file's own words: the face's copy without ligatures first, the face behind it.
  EXPECT_EQ(heading.fontFamilies().toStringList().mid(0, 2), QStringList({"Lora Literal", "Lora"}));
  EXPECT_EQ(heading.font().pixelSize(), 28);
  EXPECT_EQ(heading.fontWeight(), 700);
  // The paragraph is split into fragments wherever the format changes, so the inline code is found
  // by looking for the fragment whose whole text is "code".
  QTextCharFormat code;
  for (auto it = blockWith(doc, "Body").begin(); !it.atEnd(); ++it)
    if (it.fragment().text() == "code") code = it.fragment().charFormat();
  EXPECT_EQ(code.fontFamilies().toStringList().first(), "Inconsolata");
  // No theme is set in this test, so either background is accepted: the first is the light
  // theme's, the second the dark one's, as the theme test below shows.
  EXPECT_TRUE(code.background().color() == QColor(0xF3, 0xF4, 0xF6) ||
              code.background().color() == QColor(0x1F, 0x29, 0x37));
  EXPECT_TRUE(blockWith(doc, "quoted").begin().fragment().charFormat().fontItalic());
  EXPECT_EQ(blockWith(doc, "A").begin().fragment().charFormat().fontWeight(), 600);
  EXPECT_EQ(blockWith(doc, "1").begin().fragment().charFormat().font().pixelSize(), 12);
  // Links and images lead nowhere.
  EXPECT_FALSE(view->openLinks());
  EXPECT_FALSE(view->openExternalLinks());
  EXPECT_FALSE(view->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(dir.filePath("secret.png"))).isValid());
  // Switching links off must not cost the reader the ability to select text for copying.
  EXPECT_TRUE(view->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// A picture is named by its words and never drawn, wherever it points; raw
// HTML takes nothing after it with it; footnotes are numbered and listed.
TEST_F(MarkdownPaneTest, PicturesShowTheirWordsRawHtmlLosesNothingAndFootnotesAreNumbered) {
  // The picture is a real, loadable file, so a view that did draw images would put red on the
  // screen and fail the pixel count at the end.
  QImage red(48, 48, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QString picture = dir.filePath("red.png");
  ASSERT_TRUE(red.save(picture));
  // The first img tag has text on the very next line, which Markdown counts as part of the same
  // HTML block; dropping the block would lose that line. Both %1 marks receive the picture's path.
  const QString path = write("notes.md", QString("Intro\n\n<img src=\"x.png\">\nTied to the picture.\n\n"
                                                  "After the picture.\n\n![Red square](%1)\n\n"
                                                  "<p align=\"center\"><img alt=\"Logo\" src=\"%1\"><br>caption</p>\n\n"
                                                  "Claim[^src] and another[^2].\n\n[^src]: The source.\n[^2]: Second.\n\n"
                                                  "Last line.\n")
                                              .arg(picture)
                                              .toUtf8());
  const auto p = pane(path);
  MarkdownView* view = p->view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return view->isRendered(); }));
  const QString text = view->document()->toPlainText();
  // An image is named by its alt text, and by its source when it has none, as with x.png. Footnote
  // numbers follow the order of use, so the label "src" becomes ¹.
  for (const char* shown : {"Tied to the picture.", "After the picture.", "[image: Red square]", "[image: Logo]",
                            "caption", "[image: x.png]", "Claim\u00b9 and another\u00b2.", "Last line.", "The source.",
                            "Second."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains("[^")) << text.toStdString();
  // The notes are gathered after the body's last line, in the order of their numbers.
  EXPECT_LT(text.indexOf("Last line."), text.indexOf("The source."));
  EXPECT_LT(text.indexOf("The source."), text.indexOf("Second."));
  // The picture's words are a muted caption that names the file.
  const QTextBlock block = blockWith(view->document(), "[image: Red square]");
  const QTextCharFormat caption = block.begin().fragment().charFormat();
  EXPECT_TRUE(caption.fontItalic());
  EXPECT_EQ(caption.toolTip(), picture);
  for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) EXPECT_FALSE(it.fragment().charFormat().isImageFormat());

  // Nothing red is drawn.
  const QImage shot = view->grab().toImage();
  int redPixels = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      redPixels += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  EXPECT_EQ(redPixels, 0);
}

// A raw-HTML block between blank lines is a block of its own: the heading
// before it and the paragraph after it keep only their own words.
TEST_F(MarkdownPaneTest, RawHtmlBlocksStandApartFromTheHeadingAndParagraphAroundThem) {
  const auto p = pane(write("kit.md", "# Station kit\n\n<img alt=\"Station logo\" src=\"logo.png\">\n\n"
                                      "Housing notes.\n\n<div align=\"center\">Centred <b>words</b></div>\n\nLast line.\n"));
  MarkdownView* view = p->view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return view->isRendered(); }));
  // Blocks without text are skipped and the rest compared as a complete list, so two neighbours
  // merged into one or a lost paragraph would both fail. The tags inside the div vanish, but their
  // words stay in one block.
  QStringList blocks;
  for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
    if (!b.text().trimmed().isEmpty()) blocks << b.text();
  EXPECT_EQ(blocks, QStringList({"Station kit", "[image: Station logo]", "Housing notes.", "Centred words", "Last line."}));
  EXPECT_EQ(blockWith(view->document(), "Station kit").blockFormat().headingLevel(), 1);
}

TEST_F(MarkdownPaneTest, EmptyMissingAndMalformedFilesGiveTheirMessages) {
  EXPECT_EQ(noticeText(*pane(write("empty.md", ""))), "File is empty.");
  EXPECT_EQ(noticeText(*pane(dir.filePath("gone.md"))), "File not found.");
  // Bytes that are not UTF-8 are read as Windows-1252.
  const auto latin1 = pane(write("latin1.md", "ok \xc3\x28"));
  EXPECT_EQ(latin1->content(), QStringLiteral("ok \u00c3("));
  EXPECT_EQ(latin1->encoding(), PreviewTextEncoding::windows1252);
  // A file of bare newlines is not empty: it has content and gives no notice, unlike the
  // whitespace-only JSON file, which fails to parse.
  const auto blank = pane(write("blank.md", "\n\n\n"));
  EXPECT_EQ(noticeText(*blank), "");
  EXPECT_TRUE(blank->content().has_value());
}

TEST_F(MarkdownPaneTest, ASwitchOfThemeRestylesWithoutReadingAgain) {
  // The root owns the theme host and the pane as child widgets, so both are deleted with it at the
  // end of the test.
  QWidget root;
  auto* host = new KorvelThemeHost(&root);
  host->setTheme(KorvelTheme::lightThemeForVariant(ThemeVariant::astra), false);
  const QString path = write("notes.md", "Some `code` here.");
  auto* p = new MarkdownArtifactPreview(fileClip(path), &root);
  root.resize(640, 500);
  root.show();
  p->shell()->setOpen(true);
  ASSERT_TRUE(test::waitUntil([&] { return p->view() && p->view()->isRendered(); }));
  // Asks for the view and document anew on each call, so it sees the current styling after a
  // restyle. If no code fragment is found, it returns an invalid colour, which matches neither
  // expected value, so the wait below goes on.
  const auto codeBackground = [&] {
    for (auto it = p->view()->document()->begin().begin(); !it.atEnd(); ++it)
      if (it.fragment().text() == "code") return it.fragment().charFormat().background().color();
    return QColor();
  };
  EXPECT_EQ(codeBackground(), QColor(0xF3, 0xF4, 0xF6));
  QFile::remove(path);  // a second read would fail now
  host->setTheme(KorvelTheme::darkThemeForVariant(ThemeVariant::astra), false);
  QApplication::processEvents();
  ASSERT_TRUE(test::waitUntil([&] { return codeBackground() == QColor(0x1F, 0x29, 0x37); }));
  EXPECT_TRUE(p->content().has_value());
}

// ---- Notebook

class NotebookPaneTest : public DocumentPaneTest {
 protected:
  // Here the shell is opened after loading has ended, the reverse of the JSON and Markdown
  // helpers.
  std::unique_ptr<NotebookArtifactPreview> pane(const QString& payload) {
    auto p = std::make_unique<NotebookArtifactPreview>(*container, fileClip(payload));
    p->resize(700, 800);
    p->show();
    EXPECT_TRUE(test::waitUntil([&] { return !p->isLoading(); }));
    p->shell()->setOpen(true);
    return p;
  }
};

TEST_F(NotebookPaneTest, ShowsCappedCellsWithBadgesAndAStatusBar) {
  QByteArray cells = "[";
  // Every third cell, starting with the first, is Markdown. Among the first 100 these are cells 0,
  // 3, ... 99, which makes 34, and leaves 66 code cells.
  for (int i = 0; i < 150; ++i)
    cells += (i ? "," : "") + QByteArray(i % 3 == 0 ? R"({"cell_type":"markdown","source":"## Part"})"
                                                    : R"({"cell_type":"code","source":"x = 1","outputs":[]})");
  cells += "]";
  const auto p = pane(write("big.ipynb", R"({"metadata":{"kernelspec":{"name":"python3"}},"cells":)" + cells + "}"));
  EXPECT_EQ(p->shell()->title(), "NOTEBOOK");
  // The metadata names just a kernel, so the second badge, the language, appears although the file
  // has no entry for it.
  EXPECT_EQ(p->badgeTexts(), QStringList({"python3", "python"}));
  ASSERT_NE(p->statusBar(), nullptr);
  EXPECT_TRUE(p->statusBar()->showsTruncated());
  // The total covers the whole file, while the counts by kind cover the 100 cells kept.
  EXPECT_EQ(p->statusBar()->totalText(), "150 total cells");
  EXPECT_EQ(p->statusBar()->countsText(), "66 code · 34 markdown");
  // The list makes its cells as it goes, all 100 at most.
  EXPECT_LT(p->cellList()->builtCount(), 100);
  p->cellList()->buildAll();
  EXPECT_EQ(p->cellList()->builtCount(), 100);
  EXPECT_LE(p->cellList()->height(), NotebookCellList::kMaxHeight);
}

TEST_F(NotebookPaneTest, APlotIsDrawnWhereItsOutputIs) {
  const auto p = pane(write("plot.ipynb", test::trickyPreviewFixtureBytes("plot.ipynb")));
  const QList<QWidget*> cells = p->cellList()->builtCells();
  ASSERT_EQ(cells.size(), 3);
  auto* drawn = qobject_cast<NotebookCodeCell*>(cells[1]);
  ASSERT_NE(drawn, nullptr);
  ASSERT_EQ(drawn->outputPictures().size(), 1);
  EXPECT_EQ(drawn->outputPictures()[0].size(), QSize(320, 200));
  EXPECT_EQ(drawn->outputText(), "") << "the picture stands for its text";
  auto* view = drawn->findChild<NotebookPictureView*>();
  ASSERT_NE(view, nullptr);
  // The picture replaces the output's text on screen, and the figure's description is still there
  // for assistive tools as the accessible name.
  EXPECT_EQ(view->accessibleName(), "<Figure size 640x480 with 1 Axes>");
  EXPECT_TRUE(test::waitUntil([&] { return view->height() >= 200; })) << "drawn at its own size";
  EXPECT_EQ(qobject_cast<NotebookCodeCell*>(cells[2])->outputText(), "570");
}

TEST_F(NotebookPaneTest, CodeCellsShowPromptsOutputsAndHighlightedSource) {
  // The "nb" delimiter is needed because the source contains a parenthesis followed by a quote, in
  // print(1), which would end a plain raw string early.
  const auto p = pane(write("cells.ipynb", R"nb({"cells":[
    {"cell_type":"code","source":["import os\n","print(1)"],
     "outputs":[{"output_type":"stream","text":"1\n"},{"output_type":"display_data","data":{"image/png":"x"}}]},
    {"cell_type":"code","execution_count":7,"source":"x"},
    {"cell_type":"raw","source":"raw text"},
    {"cell_type":"markdown","source":"**bold**"}]})nb"));
  const QList<QWidget*> cells = p->cellList()->builtCells();
  ASSERT_EQ(cells.size(), 4);
  auto* first = qobject_cast<NotebookCodeCell*>(cells[0]);
  ASSERT_NE(first, nullptr);
  // The first cell has no execution_count, so both its prompts have a blank between the brackets.
  // The second has a count of 7 but no outputs, so its output prompt is empty.
  EXPECT_EQ(first->promptText(), "In [ ]");
  EXPECT_EQ(first->outputPromptText(), "Out[ ]");
  // The image data "x" is no decodable picture, so a placeholder stands in for it, below the
  // stream's text.
  EXPECT_EQ(first->outputText(), "1\n\n[Image output]");
  // The source is given as a list of lines that carry their own newlines, so they are joined with
  // nothing between them.
  EXPECT_EQ(first->sourceView()->toPlainText(), "import os\nprint(1)");
  ASSERT_TRUE(test::waitUntil([&] { return first->isHighlighted(); }));
  auto* second = qobject_cast<NotebookCodeCell*>(cells[1]);
  EXPECT_EQ(second->promptText(), "In [7]");
  EXPECT_EQ(second->outputPromptText(), "");
  EXPECT_EQ(qobject_cast<NotebookRawCell*>(cells[2])->text(), "raw text");
  auto* markdown = qobject_cast<NotebookMarkdownCell*>(cells[3]);
  ASSERT_NE(markdown, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return markdown->view()->isRendered(); }));
  EXPECT_EQ(markdown->view()->document()->toPlainText(), "bold");
  // The raw cell is in neither count, so the bar names three of the four cells.
  EXPECT_EQ(p->statusBar()->countsText(), "2 code · 1 markdown");
  EXPECT_FALSE(p->statusBar()->showsTruncated());
}

TEST_F(NotebookPaneTest, FailuresShowTheirMessages) {
  // These fail at successive stages: no path, no file, JSON that is not an object, an object
  // without cells, broken JSON, and bytes that are not UTF-8. Unlike the Markdown pane, the
  // notebook pane does not fall back to Windows-1252.
  const std::vector<std::pair<QString, QString>> cases = {
      {"", "Unable to access notebook file."},
      {dir.filePath("none.ipynb"), "File not found."},
      {write("list.ipynb", "[1]"), "Invalid notebook structure."},
      {write("nocells.ipynb", "{}"), "No cells found in notebook."},
      {write("broken.ipynb", "{\"cells\": ["), "JSON parse error: "},
      {write("latin1.ipynb", "{\"cells\": [\"\xe9\"]}"), "Failed to parse notebook: invalid UTF-8"},
  };
  for (const auto& [payload, message] : cases) {
    const auto p = pane(payload);
    EXPECT_TRUE(noticeText(*p).startsWith(message)) << payload.toStdString() << " → " << noticeText(*p).toStdString();
    EXPECT_TRUE(p->badgeTexts().isEmpty());
  }
}

}  // namespace
}  // namespace korvel
