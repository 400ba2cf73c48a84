#pragma once

// Text helpers shared by the summarizer's parts: white space is what `\s`
// matches (the shared Unicode class), word pieces are the words of every
// script with "_" kept inside them (text_words.h). Pure functions.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvel::summarizer {

// `text` without white space at either end.
QString trimmedText(const QString& text);

// Every run of white space as one blank, then trimmed.
QString collapsedText(const QString& text);

// The words of `lowerText` in every script, "_" kept inside them; Chinese,
// Japanese and Thai are cut into dictionary words.
QStringList wordPieces(const QString& lowerText);

bool isAsciiDigit(QChar c);
bool isAsciiLetter(QChar c);

// Word sets as sorted ids, so that set overlaps are cheap merges.
class WordIds {
 public:
  // The sorted distinct ids of `words`.
  std::vector<int> idSet(const QStringList& words);

 private:
  QHash<QString, int> ids_;
};

// |a ∩ b| / |a ∪ b| of two sorted id sets; 1 when both are empty.
double jaccard(const std::vector<int>& a, const std::vector<int>& b);

}  // namespace korvel::summarizer
