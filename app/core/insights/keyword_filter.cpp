/*
 * Reduces keyword lists to comparable sets and finds the words that tie two atoms together.
 * Keywords pass through `normalize`, then `meaningfulSet` drops excluded, short and repeated ones.
 * `bridgeOverlap` intersects two such sets, drops the empty words and keeps those that are rare
 * over all atoms. The class holds no state.
 */
#include "core/insights/keyword_filter.h"

#include <QSet>

#include "core/insights/term_vectors.h"
#include "core/models/clip_own_text.h"
#include "core/utils/stopword_lists.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel {

std::optional<QString> KeywordFilter::normalize(const QString& keyword) {
  const QString normalized = text::keywordCase(keyword.trimmed());
  if (normalized.size() < 2) return std::nullopt;
  return normalized;
}

QStringList KeywordFilter::meaningfulSet(const QStringList& keywords, const QStringList& exclusions, int minLength) {
  QSet<QString> excluded;
  for (const QString& word : exclusions) excluded.insert(text::keywordCase(word));
  QStringList set;
  for (const QString& keyword : keywords) {
    const std::optional<QString> normalized = normalize(keyword);
    if (!normalized || excluded.contains(*normalized)) continue;
    // Two characters make a word in Chinese, Japanese and Thai.
    if (text::codePointCount(*normalized) < (text::hasUnspacedScript(*normalized) ? 2 : minLength)) continue;
    if (!set.contains(*normalized)) set << *normalized;
  }
  return set;
}

bool KeywordFilter::isEmptyBridgeWord(const QString& word) {
  return analysis::stopWords().contains(word) || StopwordLists::saysNothing(word) || metadataWords().contains(word);
}

QStringList KeywordFilter::bridgeOverlap(const ThematicAtom& first, const ThematicAtom& second,
                                         const std::vector<ThematicAtom>& allAtoms, const QStringList& exclusions) {
  const QStringList firstSet = meaningfulSet(first.commonKeywords, exclusions, kBridgeMinLength);
  const QStringList secondList = meaningfulSet(second.commonKeywords, exclusions, kBridgeMinLength);
  const QSet<QString> secondSet(secondList.begin(), secondList.end());
  QStringList shared;
  for (const QString& word : firstSet)
    if (secondSet.contains(word) && !isEmptyBridgeWord(word)) shared << word;
  // With no atoms to count against, rarity is not judged and the shared words stand as they are.
  if (shared.isEmpty() || allAtoms.empty()) return shared;

  std::vector<QSet<QString>> carried;
  carried.reserve(allAtoms.size());
  for (const ThematicAtom& atom : allAtoms) {
    // No exclusions are needed here: excluded words have already left `shared`, so they cannot
    // alter a count.
    const QStringList set = meaningfulSet(atom.commonKeywords, {}, kBridgeMinLength);
    carried.emplace_back(set.begin(), set.end());
  }
  QStringList rare;
  for (const QString& word : shared) {
    int count = 0;
    for (const QSet<QString>& set : carried)
      if (set.contains(word)) ++count;
    // Strictly below half: a word in 2 of 4 atoms is dropped (2 < 2.0 fails), one in 2 of 5 is
    // kept (2 < 2.5). When `allAtoms` lists both atoms, nothing can pass with fewer than five.
    if (count < 0.5 * double(allAtoms.size())) rare << word;
  }
  return rare;
}

}  // namespace korvel
