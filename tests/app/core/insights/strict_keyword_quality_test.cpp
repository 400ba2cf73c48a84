// The quality of keywords and theme names on texts nobody tuned the analysis
// for (tests/fixtures/strict_corpus): 224 texts a reader labelled with the 3 to
// 8 words they would accept as each text's keywords, and for code the words
// that are syntax or idiomatic locals. A third of each topic is held out of
// tuning; the figures are printed for both parts and held to their targets.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>
#include <map>
#include <optional>

#include "core/insights/code_syntax.h"
#include "core/insights/taxonomy_classifier.h"
#include "core/services/background_enrichment_stages.h"
#include "core/services/taxonomy_service.h"
#include "core/state/halvex_exclusion_lexicon_asset.h"
#include "theme_quality.h"

namespace korvel::analysis {
namespace {

struct StrictText {
  QualityText base;
  QString language;
  bool heldOut = false;
  QStringList keywords;
  QSet<QString> syntax;
  QStringList subjects;
};

QStringList stringsOf(const QJsonValue& value) {
  QStringList out;
  for (const QJsonValue& item : value.toArray()) out << item.toString();
  return out;
}

std::vector<StrictText> loadCorpus() {
  QFile file(QString(KORVEL_FIXTURES_DIR) + "/strict_corpus/strict_corpus.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<StrictText> corpus;
  for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
    const QJsonObject o = value.toObject();
    StrictText t;
    t.base = {o["id"].toString(), o["topic"].toString(), o["text"].toString()};
    t.language = o["language"].toString();
    t.heldOut = o["split"].toString() == "held";
    t.keywords = stringsOf(o["keywords"]);
    const QStringList syntax = stringsOf(o["syntax"]);
    t.syntax = QSet<QString>(syntax.begin(), syntax.end());
    t.subjects = stringsOf(o["subjects"]);
    corpus.push_back(std::move(t));
  }
  return corpus;
}

// The analysis as the app runs it: the shipped exclusion lexicon, the
// adult-content filter on.
TokenFilter appFilter() {
  QFile file(QString(KORVEL_SOURCE_DIR) + "/app/assets/lexicon/halvex_exclusion_lexicon.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList words = HalvexExclusionLexiconAsset::parse(file.readAll()).words;
  return TokenFilter{QSet<QString>(words.begin(), words.end()), true};
}

// A word as a reader compares it: an English plural as its singular.
QString singular(const QString& word) {
  if (word.size() > 4 && word.endsWith(QLatin1String("ies"))) return word.chopped(3) + u'y';
  for (const char* ending : {"ches", "shes", "sses", "xes"})
    if (word.endsWith(QLatin1String(ending))) return word.chopped(2);
  if (word.size() > 3 && word.endsWith(u's') && !word.endsWith(QLatin1String("ss"))) return word.chopped(1);
  return word;
}

bool isAmong(const QString& word, const QStringList& labels) {
  const QString form = singular(word);
  return std::any_of(labels.begin(), labels.end(), [&](const QString& label) { return singular(label) == form; });
}

// Whether a theme's label is a word a reader takes for a keyword of one of its
// texts, or for code the language the text is written in or "code" itself.
bool namesText(const QString& label, const StrictText& text) {
  const bool shell = text.language == "shell" && (label == "bash" || label == "sh");
  const bool code = label == "code" || label == text.language || shell;
  return isAmong(label, text.keywords) || (text.base.topic == "code" && code);
}

QStringList topFive(const QString& text, const TokenFilter& filter) {
  return clipKeywords(tfidfVector(text, filter)).mid(0, 5);
}

struct Tally {
  int given = 0;
  int right = 0;
  double share() const { return given == 0 ? 0.0 : double(right) / given; }
};

class StrictKeywordQualityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus = loadCorpus();
    ASSERT_GE(corpus.size(), 200u);
    ASSERT_FALSE(filter.exclusions.isEmpty());
  }
  std::vector<StrictText> corpus;
  const TokenFilter filter = appFilter();
};

TEST_F(StrictKeywordQualityTest, TheFiveLeadingKeywordsAreWordsAReaderAccepts) {
  Tally tuned;
  Tally held;
  Tally shortTexts;
  std::map<QString, Tally> perTopic;
  std::map<QString, int> wrong;
  for (const StrictText& t : corpus) {
    for (const QString& keyword : topFive(t.base.text, filter)) {
      const bool right = isAmong(keyword, t.keywords);
      for (Tally* tally : {t.heldOut ? &held : &tuned, &perTopic[t.base.topic]}) {
        ++tally->given;
        tally->right += right ? 1 : 0;
      }
      if (t.base.text.size() < 250) {
        ++shortTexts.given;
        shortTexts.right += right ? 1 : 0;
      }
      if (!right && !t.heldOut) ++wrong[keyword];
    }
  }
  std::printf("strict keyword precision, top 5: tuned on %.1f %% (%d of %d), held out %.1f %% (%d of %d), "
              "texts under 250 characters %.1f %%\n",
              100.0 * tuned.share(), tuned.right, tuned.given, 100.0 * held.share(), held.right, held.given,
              100.0 * shortTexts.share());
  for (const auto& [topic, tally] : perTopic)
    std::printf("  %-9s %.1f %% of %d\n", qPrintable(topic), 100.0 * tally.share(), tally.given);
  QStringList listed;
  for (const auto& [word, n] : wrong) listed << (n > 1 ? word + '=' + QString::number(n) : word);
  std::printf("  not accepted (tuned part): %s\n", qPrintable(listed.join(' ')));
  EXPECT_GE(tuned.share(), 0.75);
  EXPECT_GE(held.share(), 0.75);
}

TEST_F(StrictKeywordQualityTest, NoCodeClipLeadsWithSyntaxOrAnIdiomaticLocal) {
  int clips = 0;
  QStringList leaking;
  for (const StrictText& t : corpus) {
    if (t.base.topic != "code") continue;
    ++clips;
    QStringList found;
    for (const QString& keyword : topFive(t.base.text, filter))
      if (t.syntax.contains(keyword)) found << keyword;
    if (!found.isEmpty())
      leaking << t.base.id + " (" + found.join(", ") + "; read as " + codeSyntaxOf(t.base.text).languages.join(' ') + ')';
  }
  std::printf("code clips with a syntax or local word in their top 5: %lld of %d\n  %s\n",
              static_cast<long long>(leaking.size()), clips, qPrintable(leaking.join("\n  ")));
  EXPECT_TRUE(leaking.isEmpty());
}

TEST_F(StrictKeywordQualityTest, ThemesAreNamedByAKeywordOfTheirClipsAndKeepToOneTopic) {
  // The map clusters the 100 newest clips: three moments of a day of copying,
  // each against the word weights of the library at that moment.
  QHash<QString, const StrictText*> byId;
  for (const StrictText& t : corpus) byId.insert(t.base.id, &t);
  int themeCount = 0;
  int clustered = 0;
  int ofTheirTopic = 0;
  int largeTopics = 0;  // topics of five clips or more in a window
  QStringList largeWithoutTheme;
  QStringList badLabels;
  for (size_t end : {size_t{100}, size_t{200}, corpus.size()}) {
    std::vector<QualityText> library;
    for (size_t i = 0; i < end; ++i) library.push_back(corpus[i].base);
    const std::vector<QualityText> window(library.end() - 100, library.end());
    const std::vector<Theme> themes = themesOf(window, library, filter);
    std::printf("themes of clips %zu-%zu:\n", end - 100, end - 1);
    std::map<QString, int> clipsOfTopic;
    for (const QualityText& t : window) ++clipsOfTopic[t.topic];
    for (const auto& [topic, n] : clipsOfTopic) {
      if (n < 5) continue;
      ++largeTopics;
      if (std::none_of(themes.begin(), themes.end(), [&](const Theme& theme) { return theme.topic == topic; }))
        largeWithoutTheme << QStringLiteral("%1 (%2 of clips %3-%4)").arg(topic).arg(n).arg(end - 100).arg(end - 1);
    }
    for (const Theme& theme : themes) {
      ++themeCount;
      clustered += int(theme.clipIds.size());
      ofTheirTopic += theme.ofTopic;
      const QString label = theme.label.toLower();
      bool named = false;
      bool syntax = false;
      for (const QString& id : theme.clipIds) {
        named = named || namesText(label, *byId.value(id));
        syntax = syntax || byId.value(id)->syntax.contains(label);
      }
      if (!named || syntax) badLabels << theme.label + (syntax ? " (syntax)" : "");
      std::printf("  %-16s %2lld clips, %2d %-9s %s  [%s]\n", qPrintable(theme.label),
                  static_cast<long long>(theme.clipIds.size()), theme.ofTopic, qPrintable(theme.topic),
                  named && !syntax ? "" : "NOT A KEYWORD", qPrintable(theme.keywords.mid(0, 5).join(' ')));
    }
  }
  // A day spent on one subject: each topic's texts as the newest clips.
  std::vector<QualityText> library;
  std::map<QString, std::vector<QualityText>> byTopic;
  for (const StrictText& t : corpus) {
    library.push_back(t.base);
    byTopic[t.base.topic].push_back(t.base);
  }
  int oneSubjectThemes = 0;
  int daysWithATheme = 0;
  for (const auto& [topic, texts] : byTopic) {
    QStringList named;
    const std::vector<Theme> themes = themesOf(texts, library, filter);
    daysWithATheme += themes.empty() ? 0 : 1;
    for (const Theme& theme : themes) {
      ++oneSubjectThemes;
      const QString label = theme.label.toLower();
      bool keyword = false;
      bool syntax = false;
      for (const QString& id : theme.clipIds) {
        keyword = keyword || namesText(label, *byId.value(id));
        syntax = syntax || byId.value(id)->syntax.contains(label);
      }
      if (!keyword || syntax) badLabels << theme.label + (syntax ? " (syntax)" : "");
      named << theme.label + (keyword && !syntax ? "" : "?") + QStringLiteral(" (%1)").arg(theme.clipIds.size());
    }
    std::printf("themes of a day of %s: %s\n", qPrintable(topic), qPrintable(named.join(u' ')));
  }
  themeCount += oneSubjectThemes;
  const double purity = clustered == 0 ? 0.0 : double(ofTheirTopic) / clustered;
  std::printf("theme labels that are no keyword of their clips: %lld of %d (%s); clips of a mixed day in themes "
              "of their own topic: %.1f %%\n",
              static_cast<long long>(badLabels.size()), themeCount, qPrintable(badLabels.join(", ")),
              100.0 * purity);
  // No theme is named by a word of code's syntax or an idiomatic local, and
  // nine in ten at least by a word a reader takes for a keyword of its clips.
  EXPECT_FALSE(badLabels.join(' ').contains("(syntax)")) << qPrintable(badLabels.join(' '));
  EXPECT_LE(double(badLabels.size()), 0.1 * themeCount);
  EXPECT_GE(purity, 0.9);
  // A topic of five clips or more among the hundred clustered forms a theme
  // of its own, though its notes share few words (irrigation, hawthorn,
  // grafting): the clips no seed took are grouped as code or by their
  // subject.
  const qsizetype withTheme = largeTopics - largeWithoutTheme.size();
  std::printf("topics of five clips or more in a window that form a theme: %lld of %d; without one: %s\n",
              static_cast<long long>(withTheme), largeTopics, qPrintable(largeWithoutTheme.join(", ")));
  EXPECT_TRUE(largeWithoutTheme.isEmpty()) << qPrintable(largeWithoutTheme.join(", "));
  // A day on one subject (over twenty clips) forms a theme of it; gardening
  // notes about bulbs, a compost bin and pruning are not alike as wholes, but
  // share their subject's words.
  std::printf("days of one subject that form a theme: %d of %zu\n", daysWithATheme, byTopic.size());
  EXPECT_GE(daysWithATheme, int(byTopic.size()) - 2);
}

// A subject as the auto tagging stage gives it: the codex's best label at the
// confidence the stage keeps.
std::optional<QString> subjectOf(const QString& text, const TaxonomyCodex& codex, const TokenFilter& filter) {
  const TaxonomyLabel label = classifyWithCodex(text, codex, filter);
  return AutoTaggingStage::qualifyingTag({TaxonomySuggestion{label.confidence, label.label}});
}

// Texts of every topic reach a subject, and the subject is one a reader
// accepts: a library of mixed topics and languages is not left untagged.
TEST_F(StrictKeywordQualityTest, MostTextsGetASubjectAndTheSubjectIsRight) {
  const TaxonomyCodex codex = shippedSubjectCodex();
  ASSERT_FALSE(codex.isEmpty());
  struct Count {
    int withSubject = 0;
    int tagged = 0;
    int right = 0;
  };
  Count tuned;
  Count held;
  std::map<QString, Count> perTopic;
  QStringList wrong;
  for (const StrictText& t : corpus) {
    Count& part = t.heldOut ? held : tuned;
    Count& topic = perTopic[t.base.topic];
    if (!t.subjects.isEmpty()) {
      ++part.withSubject;
      ++topic.withSubject;
    }
    const std::optional<QString> subject = subjectOf(t.base.text, codex, filter);
    if (!subject) continue;
    ++part.tagged;
    ++topic.tagged;
    if (t.subjects.contains(*subject)) {
      ++part.right;
      ++topic.right;
      continue;
    }
    wrong << t.base.id + ": " + *subject;
    if (t.base.topic == "law" || t.base.topic == "code") {
      EXPECT_FALSE(subject->startsWith("Science") || subject->startsWith("Health"))
          << qPrintable(t.base.id) << " tagged " << qPrintable(*subject);
    }
  }
  for (const auto& [name, c] : {std::pair{"tuned", tuned}, std::pair{"held out", held}})
    std::printf("subjects, %s: %d tagged of %d with a subject in the codex, %d right (%.1f %%)\n", name, c.tagged,
                c.withSubject, c.right, c.tagged == 0 ? 0.0 : 100.0 * c.right / c.tagged);
  for (const auto& [topic, c] : perTopic)
    std::printf("  %-9s %d tagged of %d, %d right\n", qPrintable(topic), c.tagged, c.withSubject, c.right);
  std::printf("  wrong: %s\n", qPrintable(wrong.join(", ")));
  const int withSubject = tuned.withSubject + held.withSubject;
  const int right = tuned.right + held.right;
  const int tagged = tuned.tagged + held.tagged;
  // Half of the texts at least get the subject a reader gives them, four in
  // ten of those the codex never saw; nine subjects in ten are right.
  EXPECT_GE(right, withSubject / 2);
  EXPECT_GE(held.right * 10, held.withSubject * 4);
  EXPECT_GE(right * 10, tagged * 9);
}

// A word of one field in a text of another is no subject: each of these has
// one or two words of the field named and nothing else of it.
TEST_F(StrictKeywordQualityTest, AWordOfAFieldInATextOfAnotherGivesNotThatField) {
  const TaxonomyCodex codex = shippedSubjectCodex();
  ASSERT_FALSE(codex.isEmpty());
  const struct {
    const char* text;
    const char* notField;
  } cases[] = {
      {"Rust on the sills: wire-brush back to bare metal, treat with a rust converter, then primer and two coats of "
       "paint before the MOT. The tyres and the brake pipes passed.",
       "Technology"},
      {"Rust on the sills: wire-brush back to bare metal, treat with a rust converter, then primer and two coats of "
       "paint before the MOT. The tyres and the brake pipes passed.",
       "Lifestyle"},
      {"The Meiji Restoration of 1868 ended the shogunate and abolished the privileges of the samurai class; the "
       "emperor's government set out to build a modern army and industry.",
       "Technology"},
      {"Planning application for the corner shop: change of use from Use Class E to a dwelling, with a new window on "
       "the side elevation. Objections close on 12 May.",
       "Technology"},
      {"At the zoo the python shed its skin while we drank Java coffee; the keeper promised a closure of the reptile "
       "house next week.",
       "Technology"},
      {"The tenant may exercise the option to renew by written notice; the landlord's consent to assignment shall not "
       "be unreasonably withheld, and the rent is reviewed every five years.",
       "Lifestyle"},
      {"Work on your breaststroke kick and the timing of the stroke; two more sessions in the pool before the club "
       "championship.",
       "Health \u25B9 Medicine"},
      {"Power outage on our street last night: the fridge defrosted, so check the food, and reset the clock on the "
       "oven.",
       "Technology"},
  };
  for (const auto& c : cases) {
    const std::optional<QString> subject = subjectOf(QString::fromUtf8(c.text), codex, filter);
    EXPECT_FALSE(subject && subject->startsWith(QString::fromUtf8(c.notField)))
        << c.text << "\n  tagged " << qPrintable(subject.value_or(QString()));
  }
}

// The held-out third is what the figures on unseen text stand on: its texts
// and labels stay as the reader wrote them. A label or text of it changes
// only in a commit of its own that says why, with this digest renewed there.
TEST_F(StrictKeywordQualityTest, TheHeldOutTextsAndTheirLabelsStayAsWritten) {
  QFile file(QString(KORVEL_FIXTURES_DIR) + "/strict_corpus/strict_corpus.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  std::map<QString, QString> held;
  for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
    const QJsonObject o = value.toObject();
    if (o["split"].toString() != "held") continue;
    held[o["id"].toString()] = o["id"].toString() + QChar(0x1f) + o["text"].toString() + QChar(0x1f) +
                               stringsOf(o["keywords"]).join(u',') + QChar(0x1f) +
                               stringsOf(o["syntax"]).join(u',') + QChar(0x1e);
  }
  QCryptographicHash digest(QCryptographicHash::Sha256);
  for (const auto& [id, entry] : held) digest.addData(entry.toUtf8());
  EXPECT_EQ(held.size(), 77u);
  EXPECT_EQ(QString::fromLatin1(digest.result().toHex()),
            QStringLiteral("435bc7764c192974aa550468c40b9fb71716bb25e85a5c56cc61592118ca58d3"))
      << "the held-out texts or their labels changed";
}

}  // namespace
}  // namespace korvel::analysis
