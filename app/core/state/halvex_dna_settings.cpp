#include "core/state/halvex_dna_settings.h"

#include <QSet>

#include <algorithm>

namespace korvel {

const Provider<HalvexDnaSettingsNotifier> halvexDnaSettingsProvider{
    "halvexDnaSettingsProvider", [](ProviderContainer&) { return std::make_unique<HalvexDnaSettingsNotifier>(); }};

HalvexDnaSettings HalvexDnaSettings::copyWith(const HalvexDnaSettingsChanges& changes) const {
  HalvexDnaSettings copy = *this;
  if (changes.wordTagMode) copy.wordTagMode = *changes.wordTagMode;
  if (changes.nodeSpacing) copy.nodeSpacing = *changes.nodeSpacing;
  if (changes.graphScale) copy.graphScale = *changes.graphScale;
  if (changes.zoom) copy.zoom = *changes.zoom;
  if (changes.exclusionLexicon) copy.exclusionLexicon = *changes.exclusionLexicon;
  if (changes.nsfwFilterEnabled) copy.nsfwFilterEnabled = *changes.nsfwFilterEnabled;
  if (changes.triageSensitivity) copy.triageSensitivity = *changes.triageSensitivity;
  if (changes.minClusterSize) copy.minClusterSize = *changes.minClusterSize;
  if (changes.applyExclusionToInsights) copy.applyExclusionToInsights = *changes.applyExclusionToInsights;
  if (changes.enableBioglowMatrixEffect) copy.enableBioglowMatrixEffect = *changes.enableBioglowMatrixEffect;
  copy.nodeSpacing = std::clamp(copy.nodeSpacing, kMinNodeSpacing, kMaxNodeSpacing);
  copy.zoom = std::clamp(copy.zoom, kMinZoom, kMaxZoom);
  copy.triageSensitivity = std::clamp(copy.triageSensitivity, kMinTriageSensitivity, kMaxTriageSensitivity);
  copy.minClusterSize = std::clamp(copy.minClusterSize, kMinClusterSize, kMaxClusterSize);
  return copy;
}

bool HalvexDnaSettings::operator==(const HalvexDnaSettings& other) const {
  return wordTagMode == other.wordTagMode && nodeSpacing == other.nodeSpacing && graphScale == other.graphScale &&
         zoom == other.zoom && nsfwFilterEnabled == other.nsfwFilterEnabled &&
         triageSensitivity == other.triageSensitivity && minClusterSize == other.minClusterSize &&
         applyExclusionToInsights == other.applyExclusionToInsights &&
         enableBioglowMatrixEffect == other.enableBioglowMatrixEffect &&
         exclusionLexicon.size() == other.exclusionLexicon.size() &&
         QSet<QString>(exclusionLexicon.begin(), exclusionLexicon.end()) ==
             QSet<QString>(other.exclusionLexicon.begin(), other.exclusionLexicon.end());
}

void HalvexDnaSettingsNotifier::setZoom(double zoom) { setState(state().copyWith({.zoom = zoom})); }

}  // namespace korvel
