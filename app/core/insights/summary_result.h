#pragma once

// The result of an extractive summary.

#include <QString>
#include <QStringList>

namespace korvel {

struct SummaryResult {
  QString summary;        // the selected sentences in text order, joined by blanks
  QStringList sentences;  // the selected sentences in text order
  QString topSentence;    // the best-scored sentence
  QStringList keywords;   // the whole text's keywords, best first, at most 10
  bool operator==(const SummaryResult&) const = default;
};

}  // namespace korvel
