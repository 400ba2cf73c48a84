#pragma once

// The settings of the keyword context map, the discovery graph and the
// clustering of the review queue: one immutable record held by
// `HalvexDnaSettingsNotifier`, which loads it from the preferences (merging in
// the standard exclusion lexicon by version), saves it 400 ms after the last
// change and tells the analysis bus which words the insights leave out.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <bitset>
#include <chrono>
#include <functional>
#include <optional>

#include "core/platform/preference_store.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/halvex_exclusion_lexicon_asset.h"
#include "core/state/undo_state.h"

class QTimer;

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

  // Whether the insights (nudges, discovery suggestions) leave `keyword` out:
  // while the lexicon applies to them, it holds the keyword (in keyword case)
  // or one of its words of two characters or more ("FLOUR", "rye flour").
  bool leavesOutOfInsights(const QString& keyword) const;
};

// Combines the nine scalar fields in order with an order-independent hash of
// the lexicon: equal settings hash alike.
size_t qHash(const HalvexDnaSettings& settings, size_t seed = 0);

// The preference keys, in the order a save writes them.
namespace halvex_dna_keys {
inline constexpr const char* wordTagMode = "halvex_dna_word_tag_mode";
inline constexpr const char* nodeSpacing = "halvex_dna_node_spacing";
inline constexpr const char* graphScale = "halvex_dna_graph_scale";
inline constexpr const char* zoom = "halvex_dna_zoom";
inline constexpr const char* exclusionLexicon = "halvex_dna_exclusion_lexicon";
inline constexpr const char* exclusionLexiconVersion = "halvex_dna_exclusion_lexicon_version";
inline constexpr const char* nsfwFilterEnabled = "halvex_dna_nsfw_filter_enabled";
inline constexpr const char* triageSensitivity = "halvex_dna_triage_sensitivity";
inline constexpr const char* minClusterSize = "halvex_dna_min_cluster_size";
inline constexpr const char* applyExclusionToInsights = "halvex_dna_apply_exclusion_to_insights";
inline constexpr const char* enableBioglowMatrixEffect = "halvex_dna_enable_bioglow_matrix_effect";
}  // namespace halvex_dna_keys

// What the notifier reaches outside itself; tests hand in their own.
struct HalvexDnaSettingsDependencies {
  PreferenceAccess preferences = sharedPreferences();
  std::function<QFuture<HalvexExclusionLexiconAsset>()> loadStandardLexicon = [] {
    return HalvexExclusionLexiconAsset::load();
  };
  // Hands the insight exclusions to the analysis bus (words, NSFW flag).
  std::function<void(const QStringList& words, bool nsfwFilterEnabled)> setInsightExclusions;
  // Records an undoable lexicon edit (already applied); none: edits are not undoable.
  std::function<void(const UndoableCommand&)> pushUndo;
  std::chrono::milliseconds saveDelay{400};
};

class HalvexDnaSettingsNotifier : public Notifier<HalvexDnaSettings> {
 public:
  // Starts loading the stored settings; until that finishes the state holds the defaults.
  explicit HalvexDnaSettingsNotifier(HalvexDnaSettingsDependencies dependencies = {});
  // A change still waiting for its save is written now.
  ~HalvexDnaSettingsNotifier() override;

  // Each replaces its field (ranged ones clamped) and saves 400 ms later; the
  // NSFW filter and the insight switch also update the analysis bus.
  void setWordTagMode(HalvexWordTagMode mode);
  void setNodeSpacing(double spacing);
  void setGraphScale(HalvexGraphScale scale);
  void setZoom(double zoom);  // kept within 0.5…3.0
  void setTriageSensitivity(double sensitivity);
  void setMinClusterSize(int size);
  void setEnableBioglowMatrixEffect(bool enabled);
  void setNsfwFilterEnabled(bool enabled);
  void setApplyExclusionToInsights(bool apply);

  // Lexicon edits, undoable ("Add Excluded Word", "Remove Excluded Word",
  // "Clear Exclusion Lexicon"); a word that normalises to nothing, a word
  // already there (add) or absent (remove), or an empty lexicon (clear) changes
  // nothing and records nothing.
  void addExcludedWord(const QString& word);
  void removeExcludedWord(const QString& word);
  void clearAllExcludedWords();
  // The lexicon becomes the standard words once they are read; not undoable.
  QFuture<void> resetToStandardLexicon();

  // The save step every change ends with: one write 400 ms after the last change.
  void schedulePersist();
  // Hands the exclusions to the analysis bus: the lexicon and the NSFW flag
  // while they apply to insights, else an empty set and false.
  void updateAnalysisBusExclusions();
  // The standard lexicon, read once and then kept (read again after a failure).
  QFuture<HalvexExclusionLexiconAsset> loadStandardLexicon();

  // Writes the eleven keys now. Held back until the stored settings have been
  // loaded, so they are never replaced by the defaults.
  QFuture<void> persist();
  // A save still waiting for its timer is written now; finishes when stored.
  QFuture<void> flushPendingSave();

  // The stored settings have been read (saves may go through).
  bool isLoaded() const { return loaded_; }
  bool hasPendingSave() const { return pendingSave_; }
  // Finishes when the first load has succeeded or failed.
  QFuture<void> loading() const { return loading_; }

 protected:
  // Every change goes through here: the state becomes its copy with `changes`.
  void apply(const HalvexDnaSettingsChanges& changes);

 private:
  // The one write of the lexicon: state, save, bus; records nothing for undo.
  void setExclusionLexicon(const QStringList& words);
  QFuture<void> loadPersistedSettings();
  void applyStored(const HalvexExclusionLexiconAsset& standard);

  HalvexDnaSettingsDependencies deps_;
  QTimer* saveTimer_ = nullptr;
  bool pendingSave_ = false;
  bool heldSave_ = false;  // a save came due before the load
  bool loaded_ = false;
  std::optional<HalvexExclusionLexiconAsset> standardLexicon_;
  std::bitset<10> changedBeforeLoad_;  // fields a setter changed while loading
  QFuture<void> loading_;
};

extern const Provider<HalvexDnaSettingsNotifier> halvexDnaSettingsProvider;

}  // namespace korvel
