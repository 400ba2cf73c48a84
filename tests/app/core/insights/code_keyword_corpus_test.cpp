// The keywords of code as people copy it (tests/fixtures/code_corpus): a
// Dockerfile, a Kubernetes manifest, a CI pipeline, a migration, functions in
// thirty languages, a style sheet, a makefile. What a reader rejects as a snippet's keyword (its language's
// syntax and built-in names, a configuration format's schema words, short or
// generic locals, what number literals leave) never leads it; an HTML page's
// markup never becomes a keyword or a word of the map either.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>
#include <map>

#include "core/insights/code_syntax.h"
#include "core/insights/term_vectors.h"
#include "core/state/halvex_exclusion_lexicon_asset.h"
#include "theme_quality.h"

namespace korvel::analysis {
namespace {

// One entry of the corpus. The words in reject are looked up with an exact, case-sensitive
// contains, so they must be spelled the way the keywords come out.
struct Snippet {
  QString id;
  QString language;
  QString text;
  QSet<QString> reject;
};

// A file that can't be opened gives an empty list, and so does text that isn't a JSON array, since
// array() of a null document is empty. Nothing is reported here; the corpus test's size check
// turns an empty list into a failure.
std::vector<Snippet> loadSnippets() {
  QFile file(QString(KORVEL_FIXTURES_DIR) + "/code_corpus/code_corpus.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<Snippet> snippets;
  for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
    const QJsonObject o = value.toObject();
    Snippet s{o["id"].toString(), o["language"].toString(), o["text"].toString(), {}};
    for (const QJsonValue& word : o["reject"].toArray()) s.reject.insert(word.toString());
    snippets.push_back(std::move(s));
  }
  return snippets;
}

// The analysis as the app runs it: the shipped exclusion lexicon, the
// adult-content filter on.
TokenFilter appFilter() {
  // The path is fixed at compile time through KORVEL_SOURCE_DIR. If the file can't be opened, a
  // default filter comes back and SetUp stops the test.
  QFile file(QString(KORVEL_SOURCE_DIR) + "/app/assets/lexicon/halvex_exclusion_lexicon.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList words = HalvexExclusionLexiconAsset::parse(file.readAll()).words;
  return TokenFilter{QSet<QString>(words.begin(), words.end()), true};
}

class CodeKeywordCorpusTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a lexicon that didn't load shows
  // up as one clear message and not as a long list of leaking keywords.
  void SetUp() override {
    ASSERT_FALSE(CodeSyntaxLexicon::shipped().isEmpty()) << "the build writes the lexicon";
    ASSERT_FALSE(filter.exclusions.isEmpty());
  }
  // GoogleTest builds a new fixture object per test, so the lexicon is read again for each one,
  // before SetUp checks it.
  const TokenFilter filter = appFilter();
};

// The test collects the offending snippets in two lists and judges them after the loop, so one run
// shows every leak in the corpus and not just the first.
TEST_F(CodeKeywordCorpusTest, NoSnippetLeadsWithSyntaxSchemaALocalOrALiteral) {
  const std::vector<Snippet> snippets = loadSnippets();
  std::map<QString, int> perLanguage;
  for (const Snippet& s : snippets) ++perLanguage[s.language];
  // With few or no snippets the two lists below would stay empty and the test would pass for
  // nothing. These floors also catch a corpus that has shrunk to a few languages; perLanguage is
  // used for its size alone.
  ASSERT_GE(snippets.size(), 60u);
  ASSERT_GE(perLanguage.size(), 12u);
  QStringList leaking;
  QStringList bare;
  for (const Snippet& s : snippets) {
    // Only the first five keywords count, so a rejected word in sixth place doesn't fail the test.
    // mid() returns what there is when the list is shorter.
    const QStringList top = clipKeywords(tfidfVector(s.text, filter)).mid(0, 5);
    QStringList found;
    for (const QString& keyword : top)
      if (s.reject.contains(keyword)) found << keyword;
    // The entry also holds the languages the snippet was read as, because a leaked word often
    // comes from reading the code as another language. They are worked out only for snippets that
    // fail.
    if (!found.isEmpty())
      leaking << s.id + ": " + found.join(", ") + "  [" + top.join(' ') + "; read as " +
                     codeSyntaxOf(s.text).languages.join(' ') + ']';
    // A snippet without keywords has nothing to reject and would pass the check above, so it is
    // recorded apart.
    if (top.isEmpty()) bare << s.id;
  }
  // Printed on success too, so the count can be followed from run to run. The cast makes Qt's
  // signed size match %lld.
  std::printf("snippets with a rejected word in their top 5: %lld of %zu\n  %s\n",
              static_cast<long long>(leaking.size()), snippets.size(), qPrintable(leaking.join("\n  ")));
  EXPECT_TRUE(leaking.isEmpty()) << qPrintable(leaking.join('\n'));
  // A snippet still says what it is about: its own names are kept.
  EXPECT_TRUE(bare.isEmpty()) << qPrintable(bare.join(' '));
}

// A page of a club's site as its source is saved: a table layout, links
// with access keys, character references, a style sheet and a script.
QString clubPage(const QString& title, const QString& body) {
  // %1 stands in both the title element and the heading, and arg() fills both. Passing title and
  // body in one call replaces them in a single pass, so a percent sign and digit inside the title
  // would not be taken for a place marker.
  return QStringLiteral(
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
             "<html lang=\"en\">\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
             "<title>%1 &ndash; Alder Valley Hiking Club</title>\n"
             "<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/club.css\">\n"
             "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/news.rss\">\n"
             "<style type=\"text/css\">td.nav a { color: #336633; text-decoration: none; }</style>\n"
             "</head>\n<body bgcolor=\"#ffffff\">\n"
             "<table width=\"100%%\" cellpadding=\"4\" cellspacing=\"0\" border=\"0\">\n<tr>\n"
             "<td class=\"nav\" valign=\"top\" width=\"160\">\n"
             "<a href=\"/index.html\" accesskey=\"h\" title=\"Home\">Home</a><br>\n"
             "<a href=\"/walks.html\" accesskey=\"w\" rel=\"nofollow\">Walks</a><br>\n"
             "<a href=\"/huts.html\" accesskey=\"u\">Huts</a>\n</td>\n"
             "<td valign=\"top\" align=\"left\">\n<h1>%1</h1>\n%2\n</td>\n</tr>\n</table>\n"
             "<script type=\"text/javascript\">document.getElementById(&quot;year&quot;).innerHTML = new "
             "Date().getFullYear();</script>\n</body>\n</html>\n")
      .arg(title, body);
}

TEST_F(CodeKeywordCorpusTest, AnHtmlPagesMarkupIsNoKeywordAndNoWordOfTheMap) {
  // The three bodies all speak of the ridge, which gives the map a real word to share beside the
  // markup that clubPage repeats on every page.
  const std::vector<QualityText> pages{
      {"walks", "hiking",
       clubPage("Autumn walks",
                "<p>The <b>ridge walk</b> above Alder Falls starts at the old mill car park. Bring boots with good "
                "grip: the &quot;staircase&quot; section is slippery after rain.</p>\n<p>Walk leader: Maren "
                "Holt. Ridge, falls and mill, about 14&nbsp;km.</p>")},
      {"huts", "hiking",
       clubPage("Booking the huts",
                "<p>Members book the <i>Birch hut</i> and the ridge shelter through the club secretary. The hut "
                "sleeps twelve; bring a sleeping bag and take your rubbish down the ridge.</p>\n<ul><li>Birch "
                "hut: &pound;8 a night</li><li>Ridge shelter: free</li></ul>")},
      {"boots", "hiking",
       clubPage("Boots and maps",
                "<p>Our boot swap is on the first Saturday of the month at the mill. Old Ordnance Survey maps of "
                "the ridge and the falls are in the club library.</p>")},
  };
  // Tag, attribute and entity names, and names from the style sheet and script, all in lower case:
  // getElementById is listed as getelementbyid. A word added here must not occur in the pages'
  // visible text, or a rightful keyword would fail the test.
  const QSet<QString> markup{"html",  "head",     "body",      "meta",    "title",   "link", "rel",
                             "href",  "stylesheet", "accesskey", "valign", "cellpadding", "cellspacing",
                             "bgcolor", "td", "tr", "table", "nofollow", "quot", "nbsp", "ndash", "pound",
                             "css",   "type",     "text",      "content", "charset", "utf-8", "width",
                             "border", "align",   "class",     "nav",     "script",  "javascript",
                             "style", "innerhtml", "getelementbyid", "alternate", "doctype", "public",
                             "transitional", "http-equiv", "lang", "color", "text-decoration", "ffffff",
                             "rss", "xml"};
  for (const QualityText& page : pages) {
    SCOPED_TRACE(page.id.toStdString());
    const QStringList keywords = clipKeywords(tfidfVector(page.text, filter));
    for (const QString& keyword : keywords) EXPECT_FALSE(markup.contains(keyword)) << qPrintable(keywords.join(' '));
    // Throwing away the whole page would also keep markup out, so the visible text must leave at
    // least one of these words among the tokens.
    const QStringList words = tokens(page.text, filter);
    EXPECT_TRUE(words.contains("ridge") || words.contains("mill")) << qPrintable(words.join(' '));
  }
  const std::vector<Theme> themes = themesOf(pages, pages, filter);
  // Without a theme the loop below would check nothing.
  ASSERT_FALSE(themes.empty());
  for (const Theme& theme : themes) {
    // The label is lowered before the lookup since the set holds lower-case words; the theme's
    // keywords are compared as they stand.
    EXPECT_FALSE(markup.contains(theme.label.toLower())) << qPrintable(theme.label);
    for (const QString& word : theme.keywords) EXPECT_FALSE(markup.contains(word)) << qPrintable(theme.keywords.join(' '));
  }
}

}  // namespace
}  // namespace korvel::analysis
