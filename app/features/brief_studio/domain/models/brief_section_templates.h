#pragma once

// The sections a new brief starts with, and the bodies of sections added by
// type.

#include <QString>

#include <vector>

#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

struct BriefSectionTemplate {
  BriefSectionType type;
  QString title;
  QString content;
};

// Framing, background and directive, in that order (metadata sourceKind "starter").
const std::vector<BriefSectionTemplate>& briefStarterSections();
// The body of a section added by type (metadata sourceKind "manual").
QString briefManualSectionContent(BriefSectionType type);

inline constexpr const char* kStarterSourceKind = "starter";
inline constexpr const char* kManualSourceKind = "manual";

}  // namespace korvel
