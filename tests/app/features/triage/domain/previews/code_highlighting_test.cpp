/*
 * Follows source code on its way to coloured spans: a language name is mapped to one the tokeniser
 * knows, a tokeniser script writes the code as HTML with class names, and that HTML is turned into
 * offsets and styles taken from a theme. The highlighter tests go through futures, so each one
 * waits for a result before it reads the spans or counters. One fixture uses the default
 * tokeniser, the other writes its own small script whose run can be made to hang. Load, run,
 * interrupt and cancel counts then tell which path a request took.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "features/triage/domain/previews/code_highlighter.h"
#include "features/triage/domain/previews/code_language.h"
#include "features/triage/domain/previews/highlight_theme.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

TEST(CodeLanguage, NamesMapWholeAndCaseBlindElsePlainText) {
  // The whole name has to match a table entry: "javascript2" and " py" with its leading blank fall
  // back to plaintext, as the empty name does. Nothing is trimmed or matched by prefix, and "d.ts"
  // is an entry of its own.
  const std::vector<std::pair<QString, QString>> cases = {
      {"TSX", "javascript"},       {"tsx", "javascript"},  {"d.ts", "typescript"}, {"ts", "typescript"},
      {"cmake", "makefile"},       {"Makefile", "makefile"}, {"py", "python"},     {"h", "cpp"},
      {"c", "c"},                  {"yml", "yaml"},        {"ipynb", "json"},      {"service", "ini"},
      {"markdown", "plaintext"},   {"md", "plaintext"},    {"", "plaintext"},      {"javascript2", "plaintext"},
      {" py", "plaintext"},        {"bat", "dos"},         {"ps1", "powershell"},  {"tf", "hcl"},
  };
  for (const auto& [name, language] : cases) EXPECT_EQ(normalizeCodeLanguage(name), language) << name.toStdString();
}

TEST(HighlightThemes, BothThemesStyleTheSame34ClassesInTableOrder) {
  const HighlightTheme& dark = darkHighlightTheme();
  const HighlightTheme& light = lightHighlightTheme();
  EXPECT_EQ(dark.classes.size(), 34);
  EXPECT_EQ(dark.classes, light.classes);
  EXPECT_EQ(dark.classes.first(), "root");
  EXPECT_EQ(dark.classes.last(), "strong");
  // A set drops duplicates, so 34 here as well as in the list means no class is listed twice.
  EXPECT_EQ(QSet<QString>(dark.classes.begin(), dark.classes.end()).size(), 34);
  EXPECT_EQ(dark.foreground, QColor(0xAB, 0xB2, 0xBF));
  EXPECT_EQ(dark.background, QColor(0x28, 0x2C, 0x34));
  EXPECT_EQ(light.foreground, QColor(0x38, 0x3A, 0x42));
  // Rows that share a style, and the two styles without a colour.
  EXPECT_EQ(*dark.styleOf("number")->color, QColor(0xD1, 0x9A, 0x66));
  EXPECT_EQ(*light.styleOf("number")->color, QColor(0x98, 0x68, 0x01));
  EXPECT_EQ(*light.styleOf("title")->color, QColor(0x40, 0x78, 0xF2));
  EXPECT_TRUE(dark.styleOf("comment")->italic);
  EXPECT_FALSE(dark.styleOf("emphasis")->color.has_value());
  EXPECT_TRUE(dark.styleOf("strong")->bold);
  // A class without a row gives a null pointer, so callers must test the result before they read a
  // style from it. A class with a row may still have no colour, as "emphasis" shows.
  EXPECT_EQ(dark.styleOf("function"), nullptr);
}

TEST(CodeTokenSpans, NestedTokensMergeOverTheirParentsAndEntitiesCountAsOneCharacter) {
  // `/** @param a */ x < y && z` as the tokeniser writes it.
  const QString code = "/** @param a */ x < y && z";
  const QString html =
      "<span class=\"hljs-comment\">/** <span class=\"hljs-doctag\">@param</span> a */</span> x &lt; y "
      "&amp;&amp; <span class=\"xml\"><span class=\"hljs-strong\">z</span></span>";
  bool ok = false;
  // The code's length, 26 characters here, is passed along so that the text found in the HTML can
  // be checked against it.
  const QList<CodeTokenSpan> spans = codeTokenSpansFromHtml(html, darkHighlightTheme(), code.size(), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(spans.size(), 4);
  const QColor comment(0x5C, 0x63, 0x70), doctag(0xC6, 0x78, 0xDD);
  EXPECT_EQ(spans[0], (CodeTokenSpan{0, 4, HighlightStyle{comment, true, false}}));
  EXPECT_EQ(spans[1], (CodeTokenSpan{4, 6, HighlightStyle{doctag, true, false}}));  // colour of its own, italic inherited
  EXPECT_EQ(spans[2], (CodeTokenSpan{10, 5, HighlightStyle{comment, true, false}}));
  // The z sits at offset 25: 15 characters of comment, then 10 for " x < y && " with &lt; counted
  // as one and the two &amp; as two. The text between gives no span, and the "xml" wrapper adds no
  // style of its own.
  EXPECT_EQ(code.mid(spans[3].start, spans[3].length), "z");
  EXPECT_TRUE(spans[3].style.bold);

  // Output that does not add up to the code is refused whole.
  for (const QString& bad : {QString("<span class=\"hljs-string\">x"), QString("x</span>"), QString("x <b>"),
                             QString("abcdef")}) {
    // With an expected length of 2, the four inputs fail in turn on a span left open, a closing
    // tag without an opening one, a tag other than span, and six characters where two were
    // promised.
    EXPECT_TRUE(codeTokenSpansFromHtml(bad, darkHighlightTheme(), 2, &ok).isEmpty());
    EXPECT_FALSE(ok) << bad.toStdString();
  }
}

class CodeHighlighterTest : public ::testing::Test {
 protected:
  HighlightedCode run(const QString& code, const QString& language) {
    return test::awaitFuture(highlighter.highlight(code, language, darkHighlightTheme()));
  }
  // GoogleTest builds a new fixture object for each test, so the load, request and run counts
  // start afresh every time.
  CodeHighlighter highlighter;
};

TEST_F(CodeHighlighterTest, KnownLanguagesGetTokensAndOthersStayPlain) {
  const QString python = "def greet(name):\n    # say hello\n    return \"hi \" + name\n";
  const HighlightedCode done = run(python, "python");
  ASSERT_TRUE(done.highlighted);
  // Gives the colour at the first place the text occurs in the code. No span there and a span
  // without a colour both come back as nullopt.
  const auto styleAt = [&](const QString& text) -> std::optional<QColor> {
    const qsizetype at = python.indexOf(text);
    for (const CodeTokenSpan& span : done.spans)
      if (span.start <= at && at < span.start + span.length) return span.style.color;
    return std::nullopt;
  };
  EXPECT_EQ(styleAt("def"), QColor(0xC6, 0x78, 0xDD));        // keyword
  EXPECT_EQ(styleAt("# say"), QColor(0x5C, 0x63, 0x70));      // comment
  EXPECT_EQ(styleAt("\"hi \""), QColor(0x98, 0xC3, 0x79));    // string

  // Aliases and case are the tokeniser's; unknown names and plain text give no tokens.
  EXPECT_TRUE(run("int main() { return 0; }", "C").highlighted);
  EXPECT_TRUE(highlighter.knowsLanguage("makefile"));
  EXPECT_FALSE(run("query { a }", "graphql").highlighted);
  EXPECT_FALSE(run("def x(): pass", "no-such-language").highlighted);
  EXPECT_TRUE(run("", "python").spans.isEmpty());
}

TEST_F(CodeHighlighterTest, AReleasedEngineIsLoadedAgainByTheNextRequest) {
  EXPECT_TRUE(run("x = 1", "python").highlighted);
  ASSERT_TRUE(highlighter.engineLoaded());
  highlighter.releaseEngineWhenIdle();
  // The release happens some time after the call, so the test polls for it. Going on at once could
  // reuse the old engine and leave the load count at 1.
  ASSERT_TRUE(test::waitUntil([&] { return !highlighter.engineLoaded(); }));
  EXPECT_TRUE(run("y = 2", "python").highlighted);
  EXPECT_TRUE(highlighter.knowsLanguage("makefile"));
  EXPECT_EQ(highlighter.engineLoadCount(), 2);
}

TEST_F(CodeHighlighterTest, AMissingTokeniserLeavesCodePlain) {
  CodeHighlighter missing("/nonexistent/highlight.min.js");
  // The future still finishes with an ordinary result, so callers need no separate error path for
  // a tokeniser that cannot be read.
  const HighlightedCode done = test::awaitFuture(missing.highlight("x = 1", "python", darkHighlightTheme()));
  EXPECT_FALSE(done.highlighted);
  EXPECT_TRUE(done.spans.isEmpty());
}

// A tokeniser whose grammar for "stuck" never returns.
class StuckTokeniser : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // getLanguage answers with an object for whatever name it gets, so "stuck" and "fine" both
    // count as known. Any run that returns wraps the whole code in one keyword span, which is why
    // "word" gives exactly one.
    file.write("exports.getLanguage = function(name) { return {}; };\n"
               "exports.highlight = function(name, code) {\n"
               "  while (name === 'stuck') {}\n"
               "  return { value: '<span class=\"hljs-keyword\">' + code + '</span>' };\n"
               "};\n");
  }
  QTemporaryDir dir;
  // Must stay below dir: members are initialised in the order they are declared, and this one
  // calls dir.filePath().
  const QString script = dir.filePath("tokeniser.js");
};

TEST_F(StuckTokeniser, ARunPastItsTimeLimitIsStoppedAndTheNextOneStillRuns) {
  CodeHighlighter highlighter(script, std::chrono::milliseconds(200));
  const HighlightedCode stuck = test::awaitFuture(highlighter.highlight("loop", "stuck", darkHighlightTheme()));
  EXPECT_FALSE(stuck.highlighted);
  EXPECT_EQ(highlighter.interruptedCount(), 1);
  // Uses the same highlighter on purpose: stopping a run must leave it able to serve the next
  // request.
  const HighlightedCode next = test::awaitFuture(highlighter.highlight("word", "fine", darkHighlightTheme()));
  EXPECT_TRUE(next.highlighted);
  EXPECT_EQ(next.spans.size(), 1);
}

TEST_F(StuckTokeniser, TheWatchdogTicksOnlyWhileRequestsWaitOrRun) {
  // An idle application is not woken every interval by the watchdog, yet a
  // run that sticks after a quiet spell is still stopped.
  CodeHighlighter highlighter(script, std::chrono::milliseconds(200));
  EXPECT_FALSE(highlighter.watchdogActive());
  EXPECT_TRUE(test::awaitFuture(highlighter.highlight("word", "fine", darkHighlightTheme())).highlighted);
  // The watchdog stops a little after the result is delivered, so its state is polled here.
  EXPECT_TRUE(test::waitUntil([&] { return !highlighter.watchdogActive(); }));
  QFuture<HighlightedCode> stuck = highlighter.highlight("loop", "stuck", darkHighlightTheme());
  // Checked without waiting: the watchdog has to be active as soon as highlight() returns, before
  // the run can get stuck.
  EXPECT_TRUE(highlighter.watchdogActive());
  EXPECT_FALSE(test::awaitFuture(stuck).highlighted);
  EXPECT_EQ(highlighter.interruptedCount(), 1);
  EXPECT_TRUE(test::waitUntil([&] { return !highlighter.watchdogActive(); }));
}

TEST_F(StuckTokeniser, ARunWhoseRequestIsCancelledStopsLongBeforeItsTimeLimit) {
  // A pane that closes cancels its request: the tokeniser stops working for it.
  CodeHighlighter highlighter(script, std::chrono::minutes(10));
  QFuture<HighlightedCode> closed = highlighter.highlight("loop", "stuck", darkHighlightTheme());
  // The run must have begun before the cancel. A request cancelled while still queued is skipped
  // and would not count as a cancelled run.
  ASSERT_TRUE(test::waitUntil([&] { return highlighter.runCount() == 1; }, 20000));
  closed.cancel();
  const HighlightedCode next = test::awaitFuture(highlighter.highlight("word", "fine", darkHighlightTheme()));
  EXPECT_TRUE(next.highlighted);
  EXPECT_EQ(highlighter.cancelledRunCount(), 1);
  // With a limit of ten minutes, only the cancellation can have ended the run, so the time-limit
  // count stays at zero.
  EXPECT_EQ(highlighter.interruptedCount(), 0);
}

TEST_F(CodeHighlighterTest, CancelledRequestsThatHaveNotStartedAreSkipped) {
  // The first request loads the tokeniser; the others queue behind it.
  QFuture<HighlightedCode> first = highlighter.highlight(QString("x = 1\n").repeated(2000), "python", darkHighlightTheme());
  QFuture<HighlightedCode> dropped = highlighter.highlight("y = 2", "python", darkHighlightTheme());
  dropped.cancel();
  QFuture<HighlightedCode> last = highlighter.highlight("z = 3", "python", darkHighlightTheme());
  EXPECT_TRUE(test::awaitFuture(last).highlighted);
  // Not awaited itself: requests are served in order, so the last one's result means the first is
  // done.
  EXPECT_TRUE(first.isFinished());
  EXPECT_TRUE(dropped.isCanceled());
  EXPECT_EQ(highlighter.requestCount(), 3);
  // The dropped request counts among the three made but never reaches the tokeniser, which leaves
  // two runs.
  EXPECT_EQ(highlighter.runCount(), 2);
}

}  // namespace
}  // namespace korvel
