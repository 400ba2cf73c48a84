#pragma once

// The settings of the keyword context map, the discovery graph and the
// clustering of the review queue. Held in memory with their defaults; the
// map's settings screen loads and saves them.

#include <QString>
#include <QStringList>

#include <optional>

#include "core/state/notifier.h"
#include "core/state/provider_container.h"

namespace korvel {

enum class HalvexWordTagMode { allWords = 0, filterLanguageAdaptors = 1 };
enum class HalvexGraphScale { small = 0, medium = 1, large = 2 };

// The fields `HalvexDnaSettings::copyWith` changes; an absent one keeps its value.
struct HalvexDnaSettingsChanges {
  std::optional<HalvexWordTagMode> wordTagMode = std::nullopt;
  std::optional<double> nodeSpacing = std::nullopt;
  std::optional<HalvexGraphScale> graphScale = std::nullopt;
  std::optional<double> zoom = std::nullopt;
  std::optional<QStringList> exclusionLexicon = std::nullopt;
  std::optional<bool> nsfwFilterEnabled = std::nullopt;
  std::optional<double> triageSensitivity = std::nullopt;
  std::optional<int> minClusterSize = std::nullopt;
  std::optional<bool> applyExclusionToInsights = std::nullopt;
  std::optional<bool> enableBioglowMatrixEffect = std::nullopt;
};

struct HalvexDnaSettings {
  static constexpr double kMinNodeSpacing = 0.7, kMaxNodeSpacing = 1.6;
  static constexpr double kMinZoom = 0.5, kMaxZoom = 3.0;
  static constexpr double kMinTriageSensitivity = 0.1, kMaxTriageSensitivity = 0.9;
  static constexpr int kMinClusterSize = 1, kMaxClusterSize = 10;

  HalvexWordTagMode wordTagMode = HalvexWordTagMode::filterLanguageAdaptors;
  double nodeSpacing = 1.0;
  HalvexGraphScale graphScale = HalvexGraphScale::medium;
  double zoom = 1.0;
  QStringList exclusionLexicon;  // a set in insertion order
  bool nsfwFilterEnabled = true;
  double triageSensitivity = 0.25;
  int minClusterSize = 2;
  bool applyExclusionToInsights = true;
  bool enableBioglowMatrixEffect = true;

  // A copy with the changes; the four ranged fields are clamped in every copy,
  // whether changed or kept.
  HalvexDnaSettings copyWith(const HalvexDnaSettingsChanges& changes) const;

  // All ten fields; the lexicon compared as a set.
  bool operator==(const HalvexDnaSettings& other) const;
};

class HalvexDnaSettingsNotifier : public Notifier<HalvexDnaSettings> {
 public:
  HalvexDnaSettingsNotifier() : Notifier(HalvexDnaSettings{}) {}

  // Kept within 0.5…3.0.
  void setZoom(double zoom);
};

extern const Provider<HalvexDnaSettingsNotifier> halvexDnaSettingsProvider;

}  // namespace korvel
