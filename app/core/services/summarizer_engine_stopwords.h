#pragma once

// Stop-word sets of the summarizer by language code; only English is kept.

#include <QSet>
#include <QString>

namespace korvel {

class StopwordLists {
 public:
  // The set of the lower-cased code, or the English set when there is none.
  static const QSet<QString>& forLanguage(const QString& code);
};

}  // namespace korvel
