#pragma once

// The user's persistent appearance and ingestion settings: per setting a
// start value that `main` fills from the preference store, a notifier that
// starts from it, and setters that publish at once and then store the key.
// Launch at login has no key: its truth is the host's login item.

#include <QFuture>

#include <cstdint>
#include <optional>

#include "core/async/async_value.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

class PreferenceStore;

enum class ThemeModeSetting { system, light, dark };
enum class ThemeVariant { astra, desert, cyber, bioglow, candy };
enum class ExternalDropBehavior { ask, clipboard, folder };
enum class HistoryLayoutMode { list, grid };

// An enumeration value from its stored index; an index outside the
// enumeration gives `fallback` instead of an invalid value.
template <class E>
E enumFromIndex(std::optional<qint64> index, int count, E fallback) {
  if (!index || *index < 0 || *index >= count) return fallback;
  return static_cast<E>(*index);
}

class TriageConfig {
 public:
  static constexpr qint64 kDefaultClipboardSizeLimit = 51200;
  static constexpr qint64 kDefaultFileSizeLimit = 10485760;
  static constexpr double kDefaultSimilarityThreshold = 0.92;
  static constexpr qint64 kDefaultRecentClipWindow = 100;

  constexpr TriageConfig() = default;
  constexpr TriageConfig(qint64 clipboardSizeLimit, qint64 fileSizeLimit, double similarityThreshold,
                         qint64 recentClipWindow)
      : clipboardSizeLimit(clipboardSizeLimit),
        fileSizeLimit(fileSizeLimit),
        similarityThreshold(similarityThreshold),
        recentClipWindow(recentClipWindow) {}

  TriageConfig copyWith(std::optional<qint64> clipboardSizeLimit = {}, std::optional<qint64> fileSizeLimit = {},
                        std::optional<double> similarityThreshold = {},
                        std::optional<qint64> recentClipWindow = {}) const;

  bool operator==(const TriageConfig& other) const = default;

  qint64 clipboardSizeLimit = kDefaultClipboardSizeLimit;
  qint64 fileSizeLimit = kDefaultFileSizeLimit;
  double similarityThreshold = kDefaultSimilarityThreshold;
  qint64 recentClipWindow = kDefaultRecentClipWindow;
};

size_t qHash(const TriageConfig& config, size_t seed = 0);

inline constexpr TriageConfig kDefaultTriageConfig{};

// Preference keys of these settings.
namespace SettingsKeys {
inline constexpr const char* themeMode = "korvel_theme_mode";
inline constexpr const char* themeVariant = "korvel_theme_variant";
inline constexpr const char* sidebarWidth = "korvel_sidebar_width";
inline constexpr const char* historyLayoutMode = "korvel_history_layout_mode";
inline constexpr const char* externalDropBehavior = "korvel_external_drop_behavior";
inline constexpr const char* clipboardObserve = "korvel_clipboard_observe";
inline constexpr const char* triageClipboardSizeLimit = "korvel_triage_clipboard_size_limit";
inline constexpr const char* triageFileSizeLimit = "korvel_triage_file_size_limit";
inline constexpr const char* triageSimilarityThreshold = "korvel_triage_similarity_threshold";
inline constexpr const char* triageRecentClipWindow = "korvel_triage_recent_clip_window";
}  // namespace SettingsKeys

inline constexpr double kMinSidebarWidth = 240;
inline constexpr double kMaxSidebarWidth = 600;
inline constexpr double kDefaultSidebarWidth = 300;

class ThemeNotifier : public Notifier<ThemeModeSetting> {
 public:
  using Notifier::Notifier;
  QFuture<void> setTheme(ThemeModeSetting mode);
};

class ThemeVariantNotifier : public Notifier<ThemeVariant> {
 public:
  using Notifier::Notifier;
  QFuture<void> setVariant(ThemeVariant variant);
};

class SidebarWidthNotifier : public Notifier<double> {
 public:
  explicit SidebarWidthNotifier(double initial);
  QFuture<void> setWidth(double width);
  static double clampWidth(double width);
};

class HistoryLayoutNotifier : public Notifier<HistoryLayoutMode> {
 public:
  HistoryLayoutNotifier() : Notifier(HistoryLayoutMode::list) {}
  QFuture<void> setLayout(HistoryLayoutMode mode);
};

class ExternalDropBehaviorNotifier : public Notifier<ExternalDropBehavior> {
 public:
  using Notifier::Notifier;
  QFuture<void> setBehavior(ExternalDropBehavior behavior);
};

class ClipboardObserveNotifier : public Notifier<bool> {
 public:
  using Notifier::Notifier;
  QFuture<void> setObserve(bool observe);
  // Flips the flag; the write goes on without being awaited.
  void toggle();
};

class TriageConfigNotifier : public Notifier<TriageConfig> {
 public:
  explicit TriageConfigNotifier(const TriageConfig& initial) : Notifier(sanitize(initial)) {}

  QFuture<void> setClipboardSizeLimit(qint64 bytes);
  QFuture<void> setFileSizeLimit(qint64 bytes);
  QFuture<void> setSimilarityThreshold(double threshold);
  QFuture<void> setRecentClipWindow(qint64 clips);

  static TriageConfig fromPreferences(const PreferenceStore& store);
  static TriageConfig sanitize(const TriageConfig& config);

 private:
  QFuture<void> setConfig(const TriageConfig& config);
};

class LaunchAtLoginNotifier : public Notifier<AsyncValue<bool>> {
 public:
  explicit LaunchAtLoginNotifier(ProviderContainer& container);

  // Optimistic: publishes `enabled` at once, asks the host, then publishes the
  // host's answer. On failure publishes the error, then the previous value,
  // and the future fails with the error.
  QFuture<void> setEnabled(bool enabled);

  // The host's answer to "is launch at login on?".
  QFuture<bool> isEnabled() const;

 private:
  QFuture<void> enable(bool enabled);
  ProviderContainer& container_;
};

// Start values read from the preference store before the first frame.
struct SettingsStartValues {
  ThemeModeSetting themeMode = ThemeModeSetting::system;
  ThemeVariant themeVariant = ThemeVariant::astra;
  double sidebarWidth = kDefaultSidebarWidth;
  ExternalDropBehavior externalDropBehavior = ExternalDropBehavior::ask;
  bool clipboardObserve = true;
  TriageConfig triageConfig = kDefaultTriageConfig;
};

// Reads every start value; a stored value of the wrong type or an enumeration
// index outside its range gives the default.
SettingsStartValues readSettingsStartValues(const PreferenceStore& store);
// Puts the start values into the container's start-value providers.
void applySettingsStartValues(ProviderContainer& container, const SettingsStartValues& values);

extern const ValueProvider<ThemeModeSetting> initialThemeModeProvider;
extern const ValueProvider<ThemeVariant> initialThemeVariantProvider;
extern const ValueProvider<double> initialSidebarWidthProvider;
extern const ValueProvider<ExternalDropBehavior> initialExternalDropBehaviorProvider;
extern const ValueProvider<bool> initialClipboardObserveProvider;
extern const ValueProvider<TriageConfig> initialTriageConfigProvider;

extern const Provider<ThemeNotifier> themeProvider;
extern const Provider<ThemeVariantNotifier> themeVariantProvider;
extern const Provider<SidebarWidthNotifier> sidebarWidthProvider;
extern const Provider<HistoryLayoutNotifier> historyLayoutProvider;
extern const Provider<ExternalDropBehaviorNotifier> externalDropBehaviorProvider;
extern const Provider<ClipboardObserveNotifier> clipboardObserveProvider;
extern const Provider<TriageConfigNotifier> triageConfigProvider;
extern const Provider<LaunchAtLoginNotifier> launchAtLoginProvider;

}  // namespace korvel
