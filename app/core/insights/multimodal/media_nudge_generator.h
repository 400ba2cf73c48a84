#pragma once

// A nudge for the first video or image of an atom: summarise a video's
// dialogue or read the text in an image.

#include <QDateTime>

#include <optional>

#include "core/models/nudge.h"

namespace korvel {

class MediaNudgeGenerator {
 public:
  // None when the atom holds no video or image clip.
  static std::optional<Nudge> checkAndGenerateMediaNudge(const ThematicAtom& atom, const QDateTime& now);
};

}  // namespace korvel
