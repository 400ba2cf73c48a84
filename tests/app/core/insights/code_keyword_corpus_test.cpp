// The keywords of code as people copy it (tests/fixtures/code_corpus): a
// Dockerfile, a Kubernetes manifest, a CI pipeline, a migration, functions in
// ten languages. What a reader rejects as a snippet's keyword (its language's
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

struct Snippet {
  QString id;
  QString language;
  QString text;
  QSet<QString> reject;
};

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
  QFile file(QString(KORVEL_SOURCE_DIR) + "/app/assets/lexicon/halvex_exclusion_lexicon.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList words = HalvexExclusionLexiconAsset::parse(file.readAll()).words;
  return TokenFilter{QSet<QString>(words.begin(), words.end()), true};
}

class CodeKeywordCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(CodeSyntaxLexicon::shipped().isEmpty()) << "the build writes the lexicon";
    ASSERT_FALSE(filter.exclusions.isEmpty());
  }
  const TokenFilter filter = appFilter();
};

TEST_F(CodeKeywordCorpusTest, NoSnippetLeadsWithSyntaxSchemaALocalOrALiteral) {
  const std::vector<Snippet> snippets = loadSnippets();
  std::map<QString, int> perLanguage;
  for (const Snippet& s : snippets) ++perLanguage[s.language];
  ASSERT_GE(snippets.size(), 60u);
  ASSERT_GE(perLanguage.size(), 12u);
  QStringList leaking;
  QStringList bare;
  for (const Snippet& s : snippets) {
    const QStringList top = clipKeywords(tfidfVector(s.text, filter)).mid(0, 5);
    QStringList found;
    for (const QString& keyword : top)
      if (s.reject.contains(keyword)) found << keyword;
    if (!found.isEmpty())
      leaking << s.id + ": " + found.join(", ") + "  [" + top.join(' ') + "; read as " +
                     codeSyntaxOf(s.text).languages.join(' ') + ']';
    if (top.isEmpty()) bare << s.id;
  }
  std::printf("snippets with a rejected word in their top 5: %lld of %zu\n  %s\n",
              static_cast<long long>(leaking.size()), snippets.size(), qPrintable(leaking.join("\n  ")));
  EXPECT_TRUE(leaking.isEmpty()) << qPrintable(leaking.join('\n'));
  // A snippet still says what it is about: its own names are kept.
  EXPECT_TRUE(bare.isEmpty()) << qPrintable(bare.join(' '));
}

}  // namespace
}  // namespace korvel::analysis
