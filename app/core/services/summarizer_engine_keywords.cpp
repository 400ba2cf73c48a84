/*
 * Ranks the words and repeated word pairs of a text and returns the best that pass as plain
 * keywords. `extract` counts and scores them, then hands the whole ranking to
 * `sanitizeInterestKeywords`, which runs `sanitizeKeyword` on one candidate after another until
 * the limit is reached. Because cleaning comes after ranking, a refused candidate gives its place
 * to the next best.
 */
#include "core/services/summarizer_engine_keywords.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/models/clip_own_text.h"
#include "core/services/summarizer_engine_text.h"
#include "core/utils/app_regex.h"
#include "core/utils/random_text.h"
#include "core/utils/stopword_lists.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel {
namespace {

// Letters of any script, with their marks (a surrogate pair stands for a
// letter beyond the first plane, such as a rare ideograph).
bool isLetterLike(QChar c) { return c.isLetter() || c.isMark() || c.isSurrogate(); }

bool isJoiner(QChar c) {
  return c == u'\\' || c == u'/' || c == u'|' || c == u',' || c == u':' || c == u';' || c == u'_' || c == u'-';
}

// Letters joined to letters by a run of "\/|,:;_-".
bool hasJoinedLetters(const QString& text) {
  // "and/or" and "well-known" match, "this - that" does not, since a blank precedes the joiner.
  // Jumping to `end` skips no joiner, as the run stops there.
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (!isJoiner(text.at(i)) || !isLetterLike(text.at(i - 1))) continue;
    qsizetype end = i;
    while (end < text.size() && isJoiner(text.at(end))) ++end;
    if (end < text.size() && isLetterLike(text.at(end))) return true;
    i = end;
  }
  return false;
}

// Counts in first-seen order.
class OrderedCounts {
 public:
  // The index stores positions, which stay valid as the vector grows. The size is read before the
  // new entry is appended, so it is that entry's position.
  void add(const QString& key, int amount = 1) {
    auto it = index_.constFind(key);
    if (it == index_.constEnd()) {
      it = index_.insert(key, qsizetype(entries_.size()));
      entries_.emplace_back(key, 0);
    }
    entries_[size_t(*it)].second += amount;
  }
  int value(const QString& key) const {
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? 0 : entries_[size_t(*it)].second;
  }
  const std::vector<std::pair<QString, int>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<QString, int>> entries_;
  QHash<QString, qsizetype> index_;
};

}  // namespace

// The random-word test sees the candidate as written; the later tests see it after case folding
// and blank collapsing.
std::optional<QString> KeywordExtractor::sanitizeKeyword(const QString& candidate) {
  static const QSet<QString> blacklist{"null", "undefined", "no name", "http", "https", "www"};
  // A word that reads as random (a key, a token) is never a keyword.
  if (holdsRandomWord(candidate)) return std::nullopt;
  const QString keyword = summarizer::collapsedText(text::keywordCase(candidate));
  // Three characters at least; two in Chinese, Japanese and Thai.
  if (text::codePointCount(keyword) < (text::hasUnspacedScript(keyword) ? 2 : 3)) return std::nullopt;
  // Compares the whole keyword, so a phrase that merely contains "null" is not refused here.
  if (blacklist.contains(keyword) || metadataWords().contains(keyword)) return std::nullopt;
  if (keyword.startsWith(QLatin1StringView("http")) || keyword.startsWith(QLatin1StringView("www"))) return std::nullopt;
  if (std::any_of(keyword.begin(), keyword.end(), [](QChar c) { return c.isDigit(); })) return std::nullopt;
  if (keyword.contains(u'?') || keyword.contains(u'_')) return std::nullopt;
  if (hasJoinedLetters(keyword)) return std::nullopt;
  // Any other character refuses the keyword, such as the apostrophe in "don't". A hyphen between
  // letters was refused above, so one gets this far only elsewhere, as beside a blank.
  for (const QChar c : keyword) {
    if (!isLetterLike(c) && !isUnicodeSpace(c.unicode()) && c != u'-') return std::nullopt;
  }
  if (keyword.contains(QLatin1StringView("--"))) return std::nullopt;
  return keyword;
}

QStringList KeywordExtractor::sanitizeInterestKeywords(const QStringList& candidates, int limit) {
  QStringList out;
  for (const QString& candidate : candidates) {
    if (out.size() >= limit) break;
    const std::optional<QString> keyword = sanitizeKeyword(candidate);
    // Repeats are judged on the cleaned form, so candidates that clean to the same keyword take
    // one place, the first one's.
    if (keyword && !out.contains(*keyword)) out << *keyword;
  }
  return out;
}

QStringList KeywordExtractor::extract(int limit, const QStringList& sentences, const QSet<QString>& stopWords) {
  if (sentences.isEmpty()) return {};
  OrderedCounts tf;
  OrderedCounts df;
  OrderedCounts pairs;
  int total = 0;
  QList<QStringList> pieces;
  QStringList everyPiece;
  for (const QString& sentence : sentences) {
    pieces << summarizer::wordPieces(text::keywordCase(sentence));
    everyPiece += pieces.constLast();
  }
  // Built from the pieces of all sentences, which is why splitting and counting are separate
  // loops.
  const StopwordLists::Filter saysNothing = StopwordLists::forText(everyPiece);
  for (const QStringList& sentencePieces : pieces) {
    QStringList content;
    for (const QString& token : sentencePieces) {
      if (token.size() >= 2 && !stopWords.contains(token) && !saysNothing.saysNothing(token)) content << token;
    }
    total += int(content.size());
    // Starts afresh for each sentence, so `df` counts sentences while `tf` counts occurrences.
    QSet<QString> seen;
    for (const QString& token : content) {
      tf.add(token);
      if (!seen.contains(token)) {
        seen.insert(token);
        df.add(token);
      }
    }
    // Pairs are neighbours after filtering, so dropped words between them leave no gap; none spans
    // two sentences.
    for (qsizetype i = 0; i + 1 < content.size(); ++i) pairs.add(content.at(i) + u' ' + content.at(i + 1));
  }

  const double sentenceCount = double(sentences.size());
  QHash<QString, double> wordScore;
  std::vector<std::pair<QString, double>> ranked;
  for (const auto& [word, count] : tf.entries()) {
    // Of 9 sentences, a word in 4 gets ln(10 / 5) + 1, about 1.69, and one in all 9 gets 1.0, the
    // lowest value.
    const double idf = std::log((sentenceCount + 1.0) / (double(df.value(word)) + 1.0)) + 1.0;
    const double score = double(count) / double(std::max(total, 1)) * idf;
    wordScore.insert(word, score);
    ranked.emplace_back(word, score);
  }
  for (const auto& [pair, count] : pairs.entries()) {
    if (count < 2) continue;
    const qsizetype blank = pair.indexOf(u' ');
    // Words scoring 0.14 and 0.06 average 0.10: a pair seen twice gets 0.12, one seen three times
    // 0.18.
    double score = (wordScore.value(pair.left(blank)) + wordScore.value(pair.mid(blank + 1))) / 2.0;
    if (count >= 3) score *= 1.5;
    ranked.emplace_back(pair, score * 1.2);
  }
  // Ties keep insertion order: single words before pairs, each in first-seen order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList candidates;
  candidates.reserve(qsizetype(ranked.size()));
  for (const auto& entry : ranked) candidates << entry.first;
  return sanitizeInterestKeywords(candidates, limit);
}

}  // namespace korvel
