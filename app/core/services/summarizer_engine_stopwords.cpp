/*
 * Answers a stopword lookup with one shared set of lower-case English function words, for whatever
 * language code is passed.
 */
#include "core/services/summarizer_engine_stopwords.h"

namespace korvel {

const QSet<QString>& StopwordLists::forLanguage(const QString& code) {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid. The lookup is case-sensitive: "the" is found, "The" is not, so callers lower-case a
  // word first.
  static const QSet<QString> english{
      "a", "an", "the", "and", "or", "but", "in", "on", "at", "to", "for", "of", "with", "by", "from", "is",
      "are", "was", "were", "be", "been", "being", "have", "has", "had", "do", "does", "did", "will", "would",
      "could", "should", "may", "might", "shall", "can", "this", "that", "these", "those", "it", "its", "i",
      "me", "my", "we", "our", "you", "your", "he", "him", "his", "she", "her", "they", "them", "their", "what",
      "which", "who", "whom", "where", "when", "how", "not", "no", "nor", "as", "if", "then", "than", "so",
      "just", "also", "very", "too", "only", "about", "up", "out", "into", "over", "after", "before", "between",
      "under", "above", "such", "each", "every", "all", "any", "both", "few", "more", "most", "other", "some",
      "many", "much", "own", "same", "well", "back", "even", "still", "new", "now", "old", "first", "last",
      "long", "great", "little", "already"};
  Q_UNUSED(code)  // only the English set is kept; every code falls back to it
  return english;
}

}  // namespace korvel
