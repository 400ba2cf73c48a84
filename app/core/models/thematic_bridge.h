#pragma once

// Two clusters joined by the keywords they share.

#include <QStringList>

#include "core/models/triage_result.h"

namespace korvel {

struct ThematicBridge {
  ThematicAtom atomA;
  ThematicAtom atomB;
  // Without repeats, in the order of the first atom's keywords.
  QStringList sharedKeywords;
  bool operator==(const ThematicBridge&) const = default;
};

}  // namespace korvel
