#pragma once

// Turns raw clip text (plain text, HTML, pasted lists) into the clean list of
// sentences the summarizer scores: markup removed, character references
// decoded, typographic characters normalised, list items made sentences, text
// cut into sentences with care for abbreviations, initials, decimals and
// ellipses, near-repeats dropped, overlong sentences shortened. Pure and
// thread-safe; lengths count UTF-16 units.

#include <QSet>
#include <QString>
#include <QStringList>

namespace korvel {

class TextPreprocessor {
 public:
  static constexpr int kMaxSentenceWords = 60;
  static constexpr double kDuplicateSimilarity = 0.8;

  // Every step below, in order; sentences of 3 or more units.
  static QStringList process(const QString& text);

  // The sentence splitter alone.
  static QStringList splitSentences(const QString& text);

  // The steps, each on the result of the one before.
  static QString stripHtml(const QString& text);
  static QString decodeHtmlEntities(const QString& text);
  static QString normalizeUnicode(const QString& text);
  static QString handleLists(const QString& text);
  static QString collapseWhitespace(const QString& text);
  static QStringList deduplicateSentences(const QStringList& sentences);
  static QStringList truncateLongSentences(const QStringList& sentences);

  // Lower-case words after which a period ends no sentence.
  static const QSet<QString>& abbreviations();
};

}  // namespace korvel
