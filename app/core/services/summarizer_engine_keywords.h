#pragma once

// Names the keywords of a text already cut into sentences: single words by
// term frequency and inverse sentence frequency, word pairs that repeat
// lifted above them, and everything through a sanitiser that lets only plain
// lower-case words and phrases through. Pure and thread-safe.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

class KeywordExtractor {
 public:
  // At most `limit` keywords, best first.
  static QStringList extract(int limit, const QStringList& sentences, const QSet<QString>& stopWords);

  // The accepted forms of `candidates`, in order, without repeats, at most `limit`.
  static QStringList sanitizeInterestKeywords(const QStringList& candidates, int limit);

  // The candidate lower-cased, trimmed and with single blanks, or none when it
  // is no plain word or phrase.
  static std::optional<QString> sanitizeKeyword(const QString& candidate);
};

}  // namespace korvel
