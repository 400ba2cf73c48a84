#pragma once

// The texts of the engine's own nudges.

#include <QString>
#include <QStringList>

#include "core/models/triage_result.h"

namespace korvel {

class NudgeMessageBuilder {
 public:
  // The message of the nudge that stands in for a routine that failed.
  static QString recovery(const QString& routineName);
  // The bridge between two clusters, through their first two shared keywords.
  static QString pivot(const ThematicAtom& atomA, const ThematicAtom& atomB, const QStringList& sharedKeywords);
};

}  // namespace korvel
