#pragma once

// Small rules of the studio screen that need no widget: what compact export
// saves, and the outline after a section is moved.

#include <QString>

#include <vector>

#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

// The characters (UTF-16 code units) compact export removes from the
// reference sections: their lengths before minus after minifying, never
// below 0. Other section types are not compacted.
qint64 estimatedMinifySavings(const std::vector<BriefSectionModel>& sections);

// The ids after moving the one at `from` to the gap `to` (0 = before the
// first, size = after the last), both counted in the list before the move.
// Indices outside the list leave it as it is.
std::vector<QString> reorderedSectionIds(std::vector<QString> ids, int from, int to);

}  // namespace korvel
