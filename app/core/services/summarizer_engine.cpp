/*
 * Ranks the sentences of a text and returns the best with keywords. `summarize` bounds the ratio,
 * then sends a short text straight to `coreSummarize` and a long one through `chunkedSummarize`,
 * which summarises overlapping windows and runs `coreSummarize` again over their joined results.
 * Scores are plain sums of bonuses and penalties from the helpers below, so changing one weight
 * shifts its balance against the others.
 */
#include "core/services/summarizer_engine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/services/summarizer_engine_keywords.h"
#include "core/services/summarizer_engine_preprocessor.h"
#include "core/services/summarizer_engine_text.h"
#include "core/utils/stopword_lists.h"

namespace korvel {
namespace {

constexpr double kDefaultRatio = 0.2;
constexpr double kMinRatio = 0.05;
constexpr double kMaxRatio = 0.5;

struct CuePhrase {
  QLatin1StringView phrase;
  double weight;
};

// Entries must be lower case, since they are looked up in the lower-cased sentence. Each counts
// once per sentence, and different ones add up: "million" with "increased" gives 0.9.
const std::array<CuePhrase, 17>& cuePhrases() {
  static const std::array<CuePhrase, 17> phrases{{
      {QLatin1StringView("because"), 0.4},      {QLatin1StringView("therefore"), 0.4},
      {QLatin1StringView("consequently"), 0.4}, {QLatin1StringView("results in"), 0.5},
      {QLatin1StringView("according to"), 0.5}, {QLatin1StringView("study shows"), 0.6},
      {QLatin1StringView("research"), 0.3},     {QLatin1StringView("data"), 0.3},
      {QLatin1StringView("however"), 0.3},      {QLatin1StringView("despite"), 0.3},
      {QLatin1StringView("although"), 0.3},     {QLatin1StringView("but"), 0.1},
      {QLatin1StringView("%"), 0.6},            {QLatin1StringView("million"), 0.5},
      {QLatin1StringView("billion"), 0.5},      {QLatin1StringView("increased"), 0.4},
      {QLatin1StringView("decreased"), 0.4},
  }};
  return phrases;
}

const QSet<QString>& negationWords() {
  static const QSet<QString> words{"not",   "no",    "never",     "neither", "nor",   "without",
                                   "fail",  "failed", "false",    "incorrect", "wrong", "contrary"};
  return words;
}

// A number with an optional decimal part right before a "%" ("\d+\.?\d*%").
bool containsPercentage(const QString& text) {
  // The digit may touch the "%" ("12%", "3.5%") or stand before a bare point ("3.%"); "5 %" with a
  // blank does not count.
  for (qsizetype q = text.indexOf(u'%'); q >= 0; q = text.indexOf(u'%', q + 1)) {
    if (q >= 1 && summarizer::isAsciiDigit(text.at(q - 1))) return true;
    if (q >= 2 && text.at(q - 1) == u'.' && summarizer::isAsciiDigit(text.at(q - 2))) return true;
  }
  return false;
}

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const char* prefix) { return text.startsWith(QLatin1StringView(prefix)); });
}

bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](const char* part) { return text.contains(QLatin1StringView(part)); });
}

// Added to the sentence's score. With no default case, a new task type falls through to 0.0 until
// it gets its own case.
double roleChange(DiscourseRole role, SummarizerTaskType task) {
  using R = DiscourseRole;
  switch (task) {
    case SummarizerTaskType::summarize:
    case SummarizerTaskType::bullets:
    case SummarizerTaskType::headline:
      if (role == R::topic || role == R::conclusion) return 0.5;
      return role == R::transition ? -0.3 : 0.0;
    case SummarizerTaskType::litReview:
      return role == R::evidence || role == R::conclusion ? 0.5 : 0.0;
    case SummarizerTaskType::presentation:
      if (role == R::topic || role == R::evidence) return 0.8;
      return role == R::noise ? -0.5 : 0.0;
    case SummarizerTaskType::spreadsheet:
      if (role == R::evidence) return 1.0;
      return role == R::topic || role == R::transition ? -0.5 : 0.0;
    case SummarizerTaskType::swot:
      return role == R::transition ? 0.5 : 0.0;
  }
  return 0.0;
}

// The narrow range is tested first because 5 to 50 contains it: 20 words give 0.5, 40 give 0.2, 3
// give -0.3 and 60 give nothing.
double lengthChange(qsizetype words) {
  if (words >= 10 && words <= 30) return 0.5;
  if (words >= 5 && words <= 50) return 0.2;
  if (words < 5) return -0.3;
  return 0.0;
}

}  // namespace

// The first matching rule wins, so wording such as "thus" beats position. `index` counts from 0:
// of 10 sentences, 0 and 1 lie below 1.5 (topic) and only 9 lies above 8.5 (conclusion). With
// fewer than seven sentences, position alone never makes a conclusion.
DiscourseRole SummarizerEngine::classifyDiscourseRole(const QString& sentence, qsizetype index, qsizetype count) {
  const QString lower = sentence.toLower();
  const double j = double(index);
  const double n = double(count);
  if (startsWithAny(lower, {"in conclusion", "in summary", "therefore", "thus"})) return DiscourseRole::conclusion;
  if (j > 0.85 * n) return DiscourseRole::conclusion;
  if (containsAny(lower, {" because ", " since ", " as a result"})) return DiscourseRole::evidence;
  if (containsPercentage(lower)) return DiscourseRole::evidence;
  if (startsWithAny(lower, {"however", "on the other hand", "in contrast"})) return DiscourseRole::transition;
  if (j < 0.15 * n) return DiscourseRole::topic;
  return DiscourseRole::noise;
}

// `lowered`, `tokens` and `content` run parallel to `sentences`. Term counts and similarities need
// the whole text, so both are finished before the first score is formed. An empty list gives an
// empty result.
QList<double> SummarizerEngine::scoreSentences(const QStringList& sentences, SummarizerTaskType taskType) {
  const QSet<QString>& stopWords = StopwordLists::forLanguage(QStringLiteral("en"));
  const qsizetype n = sentences.size();
  QList<QString> lowered;
  QList<QStringList> tokens;
  QList<QStringList> content;
  lowered.reserve(n);
  tokens.reserve(n);
  content.reserve(n);
  QHash<QString, int> tf;
  for (const QString& sentence : sentences) {
    lowered << sentence.toLower();
    tokens << summarizer::wordPieces(lowered.back());
    QStringList words;
    for (const QString& token : tokens.back()) {
      if (token.size() >= 2 && !stopWords.contains(token)) {
        words << token;
        ++tf[token];
      }
    }
    content << words;
  }
  int maxTf = 1;
  for (int count : std::as_const(tf)) maxTf = std::max(maxTf, count);

  // Each sentence's mean similarity to all sentences, itself included. The
  // rows are summed in column order, as over a full matrix, without holding one.
  summarizer::WordIds ids;
  std::vector<std::vector<int>> similarityWords;
  similarityWords.reserve(size_t(n));
  for (const QStringList& words : tokens) {
    QStringList longer;
    for (const QString& word : words)
      if (word.size() > 2) longer << word;
    similarityWords.push_back(ids.idSet(longer));
  }
  std::vector<double> rowSums(size_t(n), 0.0);
  for (qsizetype i = 0; i < n; ++i) {
    // Earlier rounds have already added columns 0 to i - 1 to this row, so the sentence's
    // similarity to itself lands in its place. Floating-point sums can change with the order.
    rowSums[size_t(i)] += 1.0;
    for (qsizetype k = i + 1; k < n; ++k) {
      const double similarity = summarizer::jaccard(similarityWords[size_t(i)], similarityWords[size_t(k)]);
      rowSums[size_t(i)] += similarity;
      rowSums[size_t(k)] += similarity;
    }
  }

  QList<double> scores;
  scores.reserve(n);
  for (qsizetype j = 0; j < n; ++j) {
    double score = 0.0;
    // Of 20 sentences, 0 and 19 get 1.5, while 1 to 3 and 17 to 18 get 0.5.
    if (j == 0 || j == n - 1) {
      score += 1.5;
    } else if (double(j) < 0.2 * double(n) || double(j) > 0.8 * double(n)) {
      score += 0.5;
    }
    const QStringList& words = content.at(j);
    if (!words.isEmpty()) {
      // A mean, so length alone earns nothing: with `maxTf` 4, words counted 4 and 2 give (1.0 +
      // 0.5) / 2 = 0.75.
      double sum = 0.0;
      for (const QString& word : words) sum += double(tf.value(word)) / double(maxTf);
      score += sum / double(words.size());
    }
    score += lengthChange(tokens.at(j).size());
    // Reads `tokens`, not `content`, so a negation counts even when it is a stop word; each
    // occurrence costs 0.2.
    for (const QString& token : tokens.at(j))
      if (negationWords().contains(token)) score -= 0.2;
    score += rowSums[size_t(j)] / double(n);
    for (const CuePhrase& cue : cuePhrases())
      if (lowered.at(j).contains(cue.phrase)) score += cue.weight;
    score += roleChange(classifyDiscourseRole(sentences.at(j), j, n), taskType);
    scores << score;
  }
  return scores;
}

// At ratio 0.2, 12 sentences give 2.4 and so 3, while 200 give 40, cut to 20. Even 0 sentences
// give 1, so callers must check for an empty list.
int SummarizerEngine::selectionCount(qsizetype sentenceCount, double compressionRatio) {
  const double wanted = std::ceil(double(sentenceCount) * compressionRatio);
  return int(std::clamp(wanted, 1.0, double(kMaxSelected)));
}

// Windows are longer than the step, so neighbours share 200 units, and a sentence of up to that
// length cut at one window's end is whole in the next. A length of 6,000 gives 0, 2800 and 5600.
QList<qsizetype> SummarizerEngine::windowStarts(qsizetype textLength) {
  QList<qsizetype> starts;
  for (qsizetype start = 0; start < textLength; start += kWindowStep) starts << start;
  return starts;
}

SummaryResult SummarizerEngine::coreSummarize(const QString& text, SummarizerTaskType taskType, double ratio,
                                              bool withKeywords) const {
  const QStringList sentences = TextPreprocessor::process(text);
  // Needed before `order.first()` below, which requires at least one sentence.
  if (sentences.isEmpty()) return {};
  const QList<double> scores = scoreSentences(sentences, taskType);
  QList<qsizetype> order(sentences.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indexes, leaving `sentences` in text order for the second walk below. Being stable, it
  // puts the earlier of two equal scores first.
  std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return scores.at(a) > scores.at(b); });

  const int k = selectionCount(sentences.size(), ratio);
  QSet<QString> selected;
  for (qsizetype i = 0; i < k && i < order.size(); ++i) selected.insert(sentences.at(order.at(i)));

  SummaryResult result;
  result.topSentence = sentences.at(order.first());
  for (const QString& sentence : sentences)
    if (selected.contains(sentence)) result.sentences << sentence;
  result.summary = result.sentences.join(u' ');
  if (withKeywords) {
    // Keywords come from all prepared sentences, not just the chosen ones.
    result.keywords =
        KeywordExtractor::extract(kKeywordLimit, sentences, StopwordLists::allLanguages());
  }
  return result;
}

// The ratio applies twice: a window of 30 sentences at 0.2 keeps 6, and the second pass selects
// again from all the kept ones. That pass also drops repeats brought in by the overlaps. Windows
// skip keywords because only their `summary` is used.
SummaryResult SummarizerEngine::chunkedSummarize(const QString& text, SummarizerTaskType taskType,
                                                 double ratio) const {
  QStringList kept;
  for (const qsizetype start : windowStarts(text.size())) {
    const SummaryResult window = coreSummarize(text.mid(start, kWindowLength), taskType, ratio, false);
    if (!window.summary.isEmpty()) kept << window.summary;
  }
  QString joined = kept.join(u' ');
  if (joined.isEmpty()) joined = text.left(kWindowLength);
  return coreSummarize(joined, taskType, ratio, true);
}

SummaryResult SummarizerEngine::summarize(const QString& text, SummarizerTaskType taskType,
                                          double compressionRatio) const {
  // NaN needs its own test: `std::clamp` would hand it back, and `selectionCount` could not turn
  // it into an int.
  const double ratio = std::isnan(compressionRatio) ? kDefaultRatio : std::clamp(compressionRatio, kMinRatio, kMaxRatio);
  if (text.size() <= kSinglePassLimit) return coreSummarize(text, taskType, ratio, true);
  return chunkedSummarize(text, taskType, ratio);
}

}  // namespace korvel
