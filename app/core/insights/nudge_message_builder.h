#pragma once

// The texts of the engine's own nudges.

#include <QString>

namespace korvel {

class NudgeMessageBuilder {
 public:
  // The message of the nudge that stands in for a routine that failed.
  static QString recovery(const QString& routineName);
};

}  // namespace korvel
