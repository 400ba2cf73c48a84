/*
 * Tests for the code panel, which colours its text after a delay, for the pane that sets that
 * panel beside a rendered form of the same code, and for the HTML wrapper. The fixtures build and
 * show a widget through a helper, and the tests then read its state directly or wait for it.
 * Highlighting, sliced text and web pages arrive through the event loop, so a result is waited for
 * with waitUntil, while its absence is checked after a pause or drainEvents. The request count of
 * the container's highlighter shows whether the panel asked for colours.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QRawFont>
#include <QScrollBar>
#include <QLabel>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/core/state/history_fixture.h"
#include "core/theme/korvel_snack_bar.h"
#include "features/triage/domain/previews/code_highlighter.h"
#include "features/triage/presentation/widgets/previews/code_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/code_preview.h"
#include "features/triage/presentation/widgets/previews/code_render_web_view.h"
#include "features/triage/presentation/widgets/previews/shared/highlighted_code.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "features/triage/presentation/widgets/previews/sliced_text_view.h"
#include "support/local_http_server.h"

namespace korvel {
namespace {

// Whether any block of the document carries highlight formats.
bool hasTokenFormats(QTextEdit* view) {
  // Highlighting puts its colours in the layouts' format ranges, apart from the document's own
  // character formats, so the layouts are what is searched. One coloured block is enough; an empty
  // document has one block without ranges and gives false.
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
    if (!block.layout()->formats().isEmpty()) return true;
  return false;
}

class CodePanelTest : public test::HistoryFixture {
 protected:
  CodeHighlighter& highlighter() { return codeHighlighterProvider(*container); }
  std::unique_ptr<CodeArtifactPreview> panel(const QString& code, const QString& language, bool truncated = false) {
    auto p = std::make_unique<CodeArtifactPreview>(highlighter(), code, language, truncated);
    p->resize(600, 400);
    p->show();
    return p;
  }
};

TEST_F(CodePanelTest, ShowsPlainTextFirstAndHighlightsAfterTheDelay) {
  // One made and gone before, so the timed one is quick to build (its delay
  // counts from inside its making).
  panel("x", "txt").reset();
  // Started ahead of the panel, so the time measured includes building it and can't come out
  // shorter than the delay itself.
  QElapsedTimer sinceShown;
  sinceShown.start();
  const auto p = panel("def f():\n    return 1\n", "py");
  EXPECT_EQ(p->headerLabel()->text(), "PY");
  EXPECT_EQ(p->highlighterLanguage(), "python");
  EXPECT_FALSE(p->isHighlightReady());
  EXPECT_EQ(p->codeView()->toPlainText(), "def f():\n    return 1\n");
  EXPECT_FALSE(hasTokenFormats(p->codeView()));
  EXPECT_EQ(highlighter().requestCount(), 0);
  ASSERT_TRUE(test::waitUntil([&] { return highlighter().requestCount() > 0; }));
  EXPECT_GE(sinceShown.elapsed(), test::earliestTimeout(CodeArtifactPreview::kHighlightDelayMs))
      << "asked only once the delay is over";
  ASSERT_TRUE(test::waitUntil([&] { return p->isHighlightReady(); }));
  EXPECT_TRUE(hasTokenFormats(p->codeView()));
  EXPECT_EQ(p->codeView()->palette().color(QPalette::Text), darkHighlightTheme().foreground);
}

TEST_F(CodePanelTest, ATruncatedTextShowsTheNoticeAndIsNeverHighlighted) {
  // The flag decides, not the length: 6 characters times 100 is a mere 600, while the far longer
  // minified code in a test below is passed with false and does get its colours.
  const auto p = panel(QString("x = 1\n").repeated(100), "python", true);
  ASSERT_NE(p->truncationNotice(), nullptr);
  EXPECT_EQ(p->truncationNotice()->text(),
            "The snippet is too large for full highlighting. Truncated for performance.");
  EXPECT_EQ(p->truncationNotice()->iconKey(), "warning");
  EXPECT_TRUE(p->codeView()->toPlainText().isEmpty());
  // Nothing signals a request that is not made, so three full delays are let pass before the count
  // is read.
  QTest::qWait(CodeArtifactPreview::kHighlightDelayMs * 3);  // a request would be due
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(highlighter().requestCount(), 0);
  EXPECT_FALSE(p->isHighlightReady());
}

TEST_F(CodePanelTest, ANewTextWhileAHighlightIsPendingDropsTheStaleResult) {
  const auto p = panel("first = 1", "python");
  ASSERT_TRUE(test::waitUntil([&] { return highlighter().requestCount() == 1; }));  // the first request is on its way
  // Code and language change together while the first answer is still out. The panel has to drop
  // back to not ready at once, before the event loop runs again, or the old state would be taken
  // for the new text's.
  p->setCode("<b>second</b>", "html", false);
  EXPECT_FALSE(p->isHighlightReady());
  EXPECT_EQ(p->headerLabel()->text(), "HTML");
  ASSERT_TRUE(test::waitUntil([&] { return p->isHighlightReady(); }));
  ASSERT_TRUE(test::drainEvents());  // the stale answer, had it been kept, is in by now
  EXPECT_EQ(p->codeView()->toPlainText(), "<b>second</b>");
  // The formats are the second text's: the tag name is coloured, nothing past its end.
  const QList<QTextLayout::FormatRange> ranges = p->codeView()->document()->begin().layout()->formats();
  ASSERT_FALSE(ranges.isEmpty());
  // The text has 13 characters (3 for the opening tag, 6 for the word, 4 for the closing tag), so
  // start + length may reach 13 but not pass it.
  for (const QTextLayout::FormatRange& range : ranges) EXPECT_LE(range.start + range.length, 13);
  // The same values again change nothing.
  const int generation = p->highlightGeneration();
  p->setCode("<b>second</b>", "html", false);
  EXPECT_EQ(p->highlightGeneration(), generation);
}

TEST_F(CodePanelTest, CodeShowsTheCharactersTypedWithoutLigatures) {
  // The code face joins these into arrows and signs when shaping is on.
  const QString code = "a -> b != c => d <= e === f >>= g";
  const auto p = panel(code, "txt");
  // The layout shapes the text with the font the document really uses, so a font setting that
  // switches ligatures off is covered. glyphIndexesForString below maps characters to glyphs
  // without shaping, so the lists agree if no pair such as -> was replaced by a joined glyph.
  QTextLayout layout(code, p->codeView()->document()->defaultFont());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  ASSERT_FALSE(runs.isEmpty());
  QList<quint32> shown;
  for (const QGlyphRun& run : runs) shown += run.glyphIndexes();
  EXPECT_EQ(shown, runs.first().rawFont().glyphIndexesForString(code)) << "one glyph per character, as typed";
}

TEST_F(CodePanelTest, ALongLineTheTokeniserCannotFinishStaysInThePlainLook) {
  // One minified line of 190 000 characters, given a tokeniser whose run is stopped at once.
  QString code = "// minified\n";
  for (int i = 0; i < 4000; ++i) code += QString("var a%1=\"s%1\";function f%1(){return a%1+1}").arg(i);
  // The 1 ms limit is what stops the run. The highlighter is a separate one, so the container's
  // keeps its own limit, and it is declared before the panel so that it is destroyed after it.
  CodeHighlighter slow(QString(), std::chrono::milliseconds(1));
  CodeArtifactPreview p(slow, code, "javascript", false);
  p.resize(600, 400);
  p.show();
  ASSERT_TRUE(test::waitUntil([&] { return slow.interruptedCount() == 1; }, 20000));
  // The interrupted run's answer may still be on its way to the panel; once the events are
  // drained, the plain look is the final one and not just an early one.
  ASSERT_TRUE(test::drainEvents());
  EXPECT_FALSE(p.isHighlightReady());
  EXPECT_FALSE(hasTokenFormats(p.codeView()));
  // White at alpha 204 of 255, or 80 %, is the text colour before highlighting; a highlighted
  // panel has the theme's foreground here instead.
  EXPECT_EQ(p.codeView()->palette().color(QPalette::Text), QColor(255, 255, 255, 204))
      << "not the highlighted look without its colours";
}

// The colour of each character of the code as a document shows it, a line
// end as "\n"; the box's own breaks of a long line are no characters.
QStringList colourByCharacter(const QTextDocument* document) {
  QStringList colours;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    // A line end is added ahead of a block unless the block goes on with the line before it. That
    // gives one entry per character of the code: "ab", a line end and "c" yield four entries,
    // however the view broke the text up.
    if (block != document->begin() && !SlicedTextView::continuesLine(block)) colours << QStringLiteral("\n");
    const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
    // block.length() counts the block's closing separator, which is no character of the code.
    for (int at = 0; at < block.length() - 1; ++at) {
      QString colour;
      // A range covers start up to but not including start + length, so start 2 with length 3
      // colours 2, 3 and 4. Where ranges overlap the last one wins, and a character in none keeps
      // an empty string.
      for (const QTextLayout::FormatRange& range : ranges)
        if (at >= range.start && at < range.start + range.length) colour = range.format.foreground().color().name();
      colours << colour;
    }
  }
  return colours;
}

TEST_F(CodePanelTest, ALongLineKeptAsSeveralParagraphsIsColouredAtTheCodesOwnPositions) {
  // A minified line far past the view's run length, a string across its
  // breaks, between short lines; long enough to come in over several slices.
  QString longLine = "var s = \"" + QString(5000, 'x') + "\"; ";
  for (int i = 0; longLine.size() < 24000; ++i) longLine += QString("var a%1 = %1 + f(a%1, 'q'); ").arg(i);
  const QString code = "const first = 1;\n" + longLine + "\n// the end\nreturn first;\n";
  const auto p = panel(code, "javascript");
  ASSERT_TRUE(test::waitUntil([&] { return p->isHighlightReady(); }, 20000));
  // One paragraph a line would make 5, counting the empty one after the last line end. More than 8
  // means the long line alone was split into at least 5 pieces (4 + 5 = 9).
  EXPECT_GT(p->codeView()->document()->blockCount(), 8) << "the long line is kept as several paragraphs";

  // The same code, a paragraph a line, coloured in one go.
  QFuture<HighlightedCode> spans = highlighter().highlight(code, "javascript", darkHighlightTheme());
  ASSERT_TRUE(test::waitUntil([&] { return spans.isFinished(); }, 20000));
  ASSERT_TRUE(spans.result().highlighted);
  QTextDocument reference;
  reference.setPlainText(code);
  ASSERT_TRUE(applyHighlight(&reference, spans.result()));
  const QStringList expected = colourByCharacter(&reference);
  ASSERT_EQ(expected.size(), code.size());
  // An uncoloured character is an empty string in both lists, so without this check a highlight
  // that gave up early would still compare equal.
  ASSERT_NE(expected[code.indexOf("'q'", 12000)], QString()) << "colours far along the long line";

  // Equal sizes come first: the loop indexes both lists by positions in the code, and a break of
  // the long line counted as a line end would shift the rest.
  const QStringList shown = colourByCharacter(p->codeView()->document());
  ASSERT_EQ(shown.size(), code.size());
  for (qsizetype at = 0; at < code.size(); ++at)
    ASSERT_EQ(shown[at].toStdString(), expected[at].toStdString())
        << "at " << at << ", in \"" << code.mid(qMax<qsizetype>(0, at - 10), 20).toStdString() << "\"";
}

TEST_F(CodePanelTest, CopyPutsTheWholeCodeOnTheClipboardAndSaysSo) {
  QString code;
  for (int i = 0; i < 400; ++i) code += QString("line %1 with CRLF\r\n").arg(i);
  // The snack bar is looked up in the window, so the panel is made a child of one rather than
  // shown alone; the window on the stack also deletes it.
  QWidget window;
  window.resize(700, 500);
  auto* p = new CodeArtifactPreview(highlighter(), code, "txt", false, &window);
  p->setGeometry(0, 0, 600, 400);
  window.show();
  EXPECT_EQ(p->copyAction()->toolTip(), "Copy Code");
  EXPECT_EQ(p->copyAction()->iconKey(), "copy");
  QTest::mouseClick(p->copyAction(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), code);  // as given, past the visible lines, line ends kept
  KorvelSnackBar* bar = currentSnackBar(&window);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->message(), "Code copied to clipboard");
  EXPECT_EQ(bar->width(), 240);
}

class ExecutedCodeTest : public test::HistoryFixture {
 protected:
  // The pane gets the container, not a highlighter, and is handed back with its frame closed:
  // sourcePanel() is null until the caller opens the shell.
  std::unique_ptr<ExecutedCodePreview> pane(const QString& code, const QString& language, int width = 900) {
    auto p = std::make_unique<ExecutedCodePreview>(*container, code, language, false);
    p->resize(width, 900);
    p->show();
    return p;
  }
};

TEST_F(ExecutedCodeTest, FramesByModeAndPicksTheRenderedForm) {
  struct Case {
    QString code, language, title, subtitle, sourceHeader;
    ArtifactCodeType mode;
  };
  // The title and subtitle follow the mode, with HTML and SVG sharing a title. The source header
  // is the language in capitals, except that md is spelt out as MARKDOWN, while rs stays RS.
  const std::vector<Case> cases = {
      {"# Notes\n\nSome *text*.", "md", "MARKDOWN PREVIEW", "Rendering rich markdown content with side-by-side source.",
       "MARKDOWN", ArtifactCodeType::markdown},
      {"# Notes\n\nSome *text*.", "markdown", "MARKDOWN PREVIEW",
       "Rendering rich markdown content with side-by-side source.", "MARKDOWN", ArtifactCodeType::markdown},
      {"<p>Hello</p>", "html", "SIDE-BY-SIDE EXECUTION", "Inspecting rendered HTML artifact with live preview.", "HTML",
       ArtifactCodeType::html},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "svg", "SIDE-BY-SIDE EXECUTION",
       "Inspecting rendered SVG artwork with live preview.", "SVG", ArtifactCodeType::svg},
      // Source code is shown, not run or rendered as a page.
      {"fn main() {}", "rs", "CODE PREVIEW", "Highlighted source beside its plain text.", "RS", ArtifactCodeType::plain},
      {"def tide(h):\n    return h\n", "python", "CODE PREVIEW", "Highlighted source beside its plain text.", "PYTHON",
       ArtifactCodeType::plain},
  };
  for (const Case& c : cases) {
    const auto p = pane(c.code, c.language);
    EXPECT_EQ(p->shell()->title(), c.title) << c.language.toStdString();
    EXPECT_EQ(p->shell()->section()->subtitle(), c.subtitle) << c.language.toStdString();
    EXPECT_EQ(p->mode(), c.mode) << c.language.toStdString();
    EXPECT_EQ(p->sourcePanel(), nullptr);  // nothing is made while the frame is closed
    p->shell()->setOpen(true);
    ASSERT_NE(p->sourcePanel(), nullptr);
    EXPECT_EQ(p->sourcePanel()->headerLabel()->text(), c.sourceHeader);
    // The rendered pane holds one form per mode: a web view for HTML and SVG, a Markdown view, or
    // raw text. The getters of the other forms give null, so callers have to check them.
    EXPECT_EQ(p->markdownView() != nullptr, c.mode == ArtifactCodeType::markdown);
    EXPECT_EQ(p->webView() != nullptr, c.mode == ArtifactCodeType::html || c.mode == ArtifactCodeType::svg);
    EXPECT_EQ(p->rawView() != nullptr, c.mode == ArtifactCodeType::plain);
  }
  // Plain code shows the same text a second time, selectable.
  const auto plain = pane("fn main() {}\r\n", "rs");
  plain->shell()->setOpen(true);
  EXPECT_EQ(plain->rawView()->toPlainText(), "fn main() {}\n");
  EXPECT_TRUE(plain->rawView()->textInteractionFlags() & Qt::TextSelectableByMouse);
  // Markdown given as "markdown" is shown unhighlighted.
  const auto md = pane("# Notes", "markdown");
  md->shell()->setOpen(true);
  EXPECT_EQ(md->sourcePanel()->highlighterLanguage(), "plaintext");
}

TEST_F(ExecutedCodeTest, AMinifiedLineShowsFromItsStartInBothPanesWhateverTheWidth) {
  QString code;
  for (int i = 0; code.size() < 400000; ++i) code += QString("var s%1=harbour(t,e,\"high water\");").arg(i);
  const auto p = pane(code, "javascript", 1000);
  p->shell()->setOpen(true);
  ASSERT_NE(p->rawView(), nullptr);
  // static_cast checks nothing at run time: both views have to be created as SlicedTextView for
  // isComplete() and plainText() to be usable.
  auto* raw = static_cast<SlicedTextView*>(p->rawView());
  auto* source = static_cast<SlicedTextView*>(p->sourcePanel()->codeView());
  // The frame settles at other widths while the text comes in.
  for (int width : {640, 1200, 900}) {
    p->resize(width, 900);
    QApplication::processEvents();
  }
  ASSERT_TRUE(test::waitUntil([&] { return raw->isComplete() && source->isComplete(); }, 20000));
  ASSERT_TRUE(test::drainEvents());
  // Compared inside EXPECT_TRUE so that a failure prints a short message and not two texts of 400
  // 000 characters.
  EXPECT_TRUE(raw->plainText() == code) << "the text once, whole";
  EXPECT_TRUE(source->plainText() == code);
  EXPECT_EQ(raw->verticalScrollBar()->value(), 0) << "the rendered pane starts at the top";
  EXPECT_EQ(raw->cursorForPosition(QPoint(0, 0)).position(), 0);
  EXPECT_EQ(source->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(raw->textCursor().hasSelection());
  EXPECT_FALSE(source->textCursor().hasSelection());
}

TEST_F(ExecutedCodeTest, SevenHundredPixelsStackAndSevenHundredAndOneSitSideBySide) {
  for (const auto& [width, side] : std::vector<std::pair<int, bool>>{{700, false}, {701, true}, {1000, true}}) {
    const auto p = pane("fn main() {}\n", "rs", width);
    p->shell()->setOpen(true);
    QWidget* body = p->shell()->body();
    ASSERT_NE(body, nullptr);
    // The frame's own padding: the pane is made that much wider than its body.
    QApplication::processEvents();
    // With a pane made 700 wide and a body that came out 660, the difference of 40 is added back:
    // the pane goes to 740 and the body to 700.
    p->resize(width + (p->width() - body->width()), p->height());
    // wanted copies width because a lambda can't capture a structured binding by reference before
    // C++20.
    ASSERT_TRUE(test::waitUntil([&, wanted = width] { return body->width() == wanted; })) << body->width();
    QApplication::processEvents();
    EXPECT_EQ(p->isSideBySide(), side) << width;
    const QRect source = p->sourcePanel()->geometry();
    const QRect rendered = p->renderedPane()->geometry();
    if (side) {
      EXPECT_EQ(source.height(), ExecutedCodePreview::kPaneHeight);
      EXPECT_EQ(rendered.height(), ExecutedCodePreview::kPaneHeight);
      // QRect::right() is left + width - 1, so another 1 is taken off: a source 300 wide at 0 ends
      // at 299, and a rendered pane at 312 leaves 12.
      EXPECT_EQ(rendered.left() - source.right() - 1, ExecutedCodePreview::kGap);
      EXPECT_LE(qAbs(source.width() - rendered.width()), 1);
    } else {
      EXPECT_EQ(source.width(), width);
      EXPECT_LE(source.height(), CodeArtifactPreview::kMaxHeight);
      EXPECT_EQ(rendered.top() - source.bottom() - 1, ExecutedCodePreview::kGap);
      EXPECT_EQ(rendered.height(), 400);
    }
  }
}

TEST_F(ExecutedCodeTest, TheToggleHidesTheRenderedPaneAndShowingItAgainKeepsThePage) {
  const auto p = pane("<p>Kept</p>", "html");
  EXPECT_EQ(p->toggle()->toolTip(), "Hide Preview");
  EXPECT_EQ(p->toggle()->iconKey(), "chevron_down");
  p->shell()->setOpen(true);
  auto* web = qobject_cast<CodeRenderWebView*>(p->webView());
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return web->isLoaded(); }, 20000));
  QTest::mouseClick(p->toggle(), Qt::LeftButton);
  EXPECT_FALSE(p->showsRenderedPane());
  EXPECT_EQ(p->toggle()->toolTip(), "Show Preview");
  EXPECT_EQ(p->toggle()->iconKey(), "open_in_new");
  EXPECT_FALSE(p->renderedPane()->isVisible());
  EXPECT_EQ(p->sourcePanel()->width(), p->shell()->body()->width());  // the source takes the row
  QTest::mouseClick(p->toggle(), Qt::LeftButton);
  EXPECT_TRUE(p->renderedPane()->isVisible());
  // The same pointer means the view was hidden and not rebuilt; a new one would have to load the
  // page again.
  EXPECT_EQ(p->webView(), web);
  // Closing and opening the frame keeps it too.
  p->shell()->setOpen(false);
  p->shell()->setOpen(true);
  EXPECT_EQ(p->webView(), web);
  EXPECT_TRUE(web->isLoaded());
  EXPECT_TRUE(web->isVisible());
}

// A whole page that names no character set still shows its text as written.
TEST_F(ExecutedCodeTest, ARenderedPageWithoutACharacterSetShowsItsUnicodeText) {
  // The html tag keeps wrapHtmlForPreview from adding its charset line, so the text has to survive
  // without one; read as single bytes, ü would come out as two characters.
  const auto p = pane(QString::fromUtf8("<html><body><p>ünïcode 漢</p></body></html>"), "html");
  p->shell()->setOpen(true);
  auto* web = qobject_cast<CodeRenderWebView*>(p->webView());
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return web->isLoaded(); }, 20000));
  QString text;
  bool read = false;
  // toPlainText answers later through the callback, which writes to the two locals by reference;
  // they have to live until read turns true.
  web->view()->page()->toPlainText([&](const QString& t) {
    text = t;
    read = true;
  });
  ASSERT_TRUE(test::waitUntil([&] { return read; }, 10000));
  EXPECT_EQ(text.trimmed(), QString::fromUtf8("ünïcode 漢"));
}

TEST(CodeRenderWrapper, OnlyTextWithoutAnHtmlTagIsWrapped) {
  // The tag is searched for as text and without regard to case, so one in capitals inside a
  // comment is enough to leave the input unwrapped.
  EXPECT_EQ(wrapHtmlForPreview("<!-- <HTML> --><p>x</p>"), "<!-- <HTML> --><p>x</p>");
  EXPECT_EQ(wrapHtmlForPreview("<html><body>x</body></html>"), "<html><body>x</body></html>");
  const QString wrapped = wrapHtmlForPreview("<p>fragment</p>");
  EXPECT_TRUE(wrapped.startsWith("<!DOCTYPE html>\n<html>"));
  EXPECT_TRUE(wrapped.contains("<meta charset=\"utf-8\">"));
  EXPECT_TRUE(wrapped.contains("content=\"width=device-width, initial-scale=1\""));
  EXPECT_TRUE(wrapped.contains("margin: 16px; color: #333;"));
  EXPECT_TRUE(wrapped.endsWith("<body>\n  <p>fragment</p>\n</body>\n</html>\n"));
}

TEST_F(ExecutedCodeTest, ARenderedPageReachesNothingAndRunsNoScript) {
  test::LocalHttpServer server([](const test::HttpRequest&) {
    test::HttpResponse response;
    response.body = "body { background: red; }";
    return response;
  });
  // Five ways out, each with its own URL: style sheet, refresh, image, frame and a fetch in the
  // script. The script also changes the title and the paragraph, so its running would show even
  // without a request.
  const QString html =
      QString("<html><head><title>Fixture</title><link rel=stylesheet href=\"%1\">"
              "<meta http-equiv=\"refresh\" content=\"0; url=%2\"></head><body>"
              "<p id=\"p\">static text</p><img src=\"%3\"><iframe src=\"%4\"></iframe>"
              "<script>document.title = 'script ran'; document.getElementById('p').textContent = 'changed';"
              "fetch('%5');</script></body></html>")
          .arg(server.url("/style.css").toString(), server.url("/moved").toString(),
               server.url("/remote.png").toString(), server.url("/frame").toString(),
               server.url("/beacon").toString());
  const auto p = pane(html, "html");
  p->shell()->setOpen(true);
  auto* web = qobject_cast<CodeRenderWebView*>(p->webView());
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return web->isLoaded(); }, 20000));
  QTest::qWait(800);  // room for a refresh, late loads or a script to act
  QString text;
  bool read = false;
  web->view()->page()->toPlainText([&](const QString& t) {
    text = t;
    read = true;
  });
  ASSERT_TRUE(test::waitUntil([&] { return read; }, 10000));
  EXPECT_TRUE(text.contains("static text")) << text.toStdString();
  EXPECT_FALSE(text.contains("changed"));
  EXPECT_EQ(web->view()->page()->title(), "Fixture");
  // first() is evaluated when the expectation fails, and then the list isn't empty.
  EXPECT_TRUE(server.requests().isEmpty()) << server.requests().first().target.toStdString();
  EXPECT_GE(web->blockedRequests(), 2);  // style sheet and image at least
  EXPECT_FALSE(p->renderError().has_value());  // dropped resources are silent
}

TEST_F(ExecutedCodeTest, ARenderErrorReplacesThePageWithItsDescription) {
  const auto p = pane("<p>x</p>", "html");
  p->shell()->setOpen(true);
  ASSERT_NE(p->webView(), nullptr);
  // The signal is emitted by hand, so no real load has to fail. The error is expected at once,
  // with no turn of the event loop in between.
  Q_EMIT p->webView()->loadFailed("net::ERR_FAILED");
  ASSERT_TRUE(p->renderError().has_value());
  EXPECT_EQ(*p->renderError(), "net::ERR_FAILED");
  auto* title = p->renderedPane()->findChild<QLabel*>("renderErrorTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Render Error");
  EXPECT_EQ(p->renderedPane()->findChild<QLabel*>("renderErrorText")->text(), "net::ERR_FAILED");
}

}  // namespace
}  // namespace korvel

