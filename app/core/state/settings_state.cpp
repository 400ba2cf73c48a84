/*
 * Connects the settings to the preference store and to the host. At start, readSettingsStartValues
 * turns stored values into a struct, applySettingsStartValues puts them into the container, and
 * the provider builders read them from there when they make the notifiers. Afterwards a setter
 * publishes the new state and then writes it through the shared store. The triage limits and the
 * sidebar width are clamped on both paths, so a stored value beyond its range does not reach the
 * state. Launch at login skips the store: it asks the host over a method channel and follows the
 * host's answer.
 */
#include "core/state/settings_state.h"

#include <QHashFunctions>
#include <QPromise>
#include <QVariantMap>

#include <algorithm>

#include "core/platform/channel_providers.h"
#include "core/platform/preference_store.h"
#include "core/utils/exception_message.h"

namespace korvel {
namespace {

PreferenceStore& prefs() { return PreferenceStore::shared(); }

}  // namespace

// ---- TriageConfig ----

TriageConfig TriageConfig::copyWith(std::optional<qint64> clipboard, std::optional<qint64> file,
                                    std::optional<double> threshold, std::optional<qint64> window) const {
  // An absent argument keeps the current field. Zero is a value like the others: copyWith(0) sets
  // the clipboard limit to 0 and keeps the other three.
  return TriageConfig(clipboard.value_or(clipboardSizeLimit), file.value_or(fileSizeLimit),
                      threshold.value_or(similarityThreshold), window.value_or(recentClipWindow));
}

// Hashes the same four fields that the defaulted == compares, so equal configs get equal hashes.
size_t qHash(const TriageConfig& config, size_t seed) {
  return qHashMulti(seed, config.clipboardSizeLimit, config.fileSizeLimit, config.similarityThreshold,
                    config.recentClipWindow);
}

// Brings each field into its range. A clipboard limit of exactly 0 passes through, while 100
// becomes 4096 and 600000 becomes 524288. The file limit has no such exception: 0 becomes 1048576.
// A threshold of 0.5 becomes 0.7, and a window of 5 becomes 10.
TriageConfig TriageConfigNotifier::sanitize(const TriageConfig& c) {
  const qint64 clipboard = c.clipboardSizeLimit == 0 ? 0 : std::clamp<qint64>(c.clipboardSizeLimit, 4096, 524288);
  return TriageConfig(clipboard, std::clamp<qint64>(c.fileSizeLimit, 1048576, 104857600),
                      std::clamp(c.similarityThreshold, 0.7, 0.99), std::clamp<qint64>(c.recentClipWindow, 10, 500));
}

// A key without a usable value takes its default on its own, so one missing key does not reset the
// others. What was stored is still sanitized: a threshold of 1.5 is read as 0.99.
TriageConfig TriageConfigNotifier::fromPreferences(const PreferenceStore& store) {
  const TriageConfig d = kDefaultTriageConfig;
  return sanitize(TriageConfig(store.getInt(SettingsKeys::triageClipboardSizeLimit).value_or(d.clipboardSizeLimit),
                               store.getInt(SettingsKeys::triageFileSizeLimit).value_or(d.fileSizeLimit),
                               store.getDouble(SettingsKeys::triageSimilarityThreshold).value_or(d.similarityThreshold),
                               store.getInt(SettingsKeys::triageRecentClipWindow).value_or(d.recentClipWindow)));
}

// The single way in for the four public setters: each passes a copy of the current state with one
// field changed. The state is sanitized before anything is stored, so the store receives the
// clamped numbers and not the caller's.
QFuture<void> TriageConfigNotifier::setConfig(const TriageConfig& config) {
  setState(sanitize(config));
  // Each key takes the newest state, so overlapping setters leave the store equal to the last one.
  PreferenceStore& store = prefs();
  store.setInt(SettingsKeys::triageClipboardSizeLimit, state().clipboardSizeLimit);
  store.setInt(SettingsKeys::triageFileSizeLimit, state().fileSizeLimit);
  store.setDouble(SettingsKeys::triageSimilarityThreshold, state().similarityThreshold);
  return store.setInt(SettingsKeys::triageRecentClipWindow, state().recentClipWindow);
}

QFuture<void> TriageConfigNotifier::setClipboardSizeLimit(qint64 bytes) {
  return setConfig(state().copyWith(bytes));
}
QFuture<void> TriageConfigNotifier::setFileSizeLimit(qint64 bytes) {
  return setConfig(state().copyWith(std::nullopt, bytes));
}
QFuture<void> TriageConfigNotifier::setSimilarityThreshold(double threshold) {
  return setConfig(state().copyWith(std::nullopt, std::nullopt, threshold));
}
QFuture<void> TriageConfigNotifier::setRecentClipWindow(qint64 clips) {
  return setConfig(state().copyWith(std::nullopt, std::nullopt, std::nullopt, clips));
}

// ---- simple settings ----

QFuture<void> ThemeNotifier::setTheme(ThemeModeSetting mode) {
  setState(mode);
  // The enumerator's position is what is stored, so reordering the enumeration would change the
  // meaning of values already saved.
  return prefs().setInt(SettingsKeys::themeMode, int(mode));
}

QFuture<void> ThemeVariantNotifier::setVariant(ThemeVariant variant) {
  setState(variant);
  return prefs().setInt(SettingsKeys::themeVariant, int(variant));
}

// Clamps here because readSettingsStartValues passes the stored width on as it is: a stored 900
// starts the sidebar at 600.
SidebarWidthNotifier::SidebarWidthNotifier(double initial) : Notifier(clampWidth(initial)) {}

double SidebarWidthNotifier::clampWidth(double width) { return std::clamp(width, kMinSidebarWidth, kMaxSidebarWidth); }

QFuture<void> SidebarWidthNotifier::setWidth(double width) {
  setState(clampWidth(width));
  // Stores the state and not the argument: setWidth(100) publishes and stores 240.
  return prefs().setDouble(SettingsKeys::sidebarWidth, state());
}

QFuture<void> HistoryLayoutNotifier::setLayout(HistoryLayoutMode mode) {
  setState(mode);
  return prefs().setInt(SettingsKeys::historyLayoutMode, int(mode));
}

QFuture<void> ExternalDropBehaviorNotifier::setBehavior(ExternalDropBehavior behavior) {
  setState(behavior);
  return prefs().setInt(SettingsKeys::externalDropBehavior, int(behavior));
}

QFuture<void> ClipboardObserveNotifier::setObserve(bool observe) {
  setState(observe);
  return prefs().setBool(SettingsKeys::clipboardObserve, observe);
}

// setObserve publishes before it writes, so a second toggle sees the flipped flag and turns it
// back without waiting for the store.
void ClipboardObserveNotifier::toggle() { setObserve(!state()); }

// ---- launch at login ----

LaunchAtLoginNotifier::LaunchAtLoginNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<bool>::loading()), container_(container) {
  // The state stays loading until the host answers, then becomes data or failure. Passing this as
  // the context ties the handlers to the notifier's lifetime and thread.
  isEnabled()
      .then(this, [this](bool enabled) { setState(AsyncValue<bool>::data(enabled)); })
      .onFailed(this, [this]() {
        // Qt calls this handler while the exception is being handled, so current_exception can
        // fetch it whatever its type.
        const std::exception_ptr error = std::current_exception();
        setState(AsyncValue<bool>::failure(error, describeException(error)));
      });
}

QFuture<bool> LaunchAtLoginNotifier::isEnabled() const {
  return methodChannel(container_, kLaunchAtStartupChannel)
      .invokeMethod("launchAtStartupIsEnabled")
      .then([](const QVariant& answer) {
        // Anything but a real bool fails the future. Without this check toBool would turn an empty
        // answer into false, and a silent host would look like one with launch at login switched
        // off.
        if (!answer.isValid() || answer.isNull() || answer.typeId() != QMetaType::Bool)
          throw PlatformError("ERROR", "launchAtStartupIsEnabled gave no answer");
        return answer.toBool();
      });
}

// Asks the host first and sends the change only if its answer differs from the wanted value. The
// promise is shared because handlers on several branches may be the one to finish it.
QFuture<void> LaunchAtLoginNotifier::enable(bool enabled) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  isEnabled()
      .then(this,
            [this, enabled, promise](bool current) {
              if (current == enabled) {
                promise->finish();
                return;
              }
              // This inner chain needs its own failure handler: the outer chain does not wait for
              // it, so the onFailed below sees only a failure from asking the host.
              methodChannel(container_, kLaunchAtStartupChannel)
                  .invokeMethod("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", enabled}})
                  .then(this, [promise](const QVariant&) { promise->finish(); })
                  .onFailed(this, [promise]() {
                    promise->setException(std::current_exception());
                    promise->finish();
                  });
            })
      .onFailed(this, [promise]() {
        promise->setException(std::current_exception());
        promise->finish();
      });
  return promise->future();
}

// Runs in three steps: publish the wish, let enable change the host, then ask the host again. A
// failure in either host step ends in fail, which settles both the state and the promise.
QFuture<void> LaunchAtLoginNotifier::setEnabled(bool enabled) {
  // Taken before the optimistic value replaces it. With no value yet, as while loading, a failure
  // falls back to false.
  const bool previous = state().value().value_or(false);
  setState(AsyncValue<bool>::data(enabled));
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  auto fail = [this, previous, promise](std::exception_ptr error) {
    // Two publications in this order: listeners get to see the error, and the state then settles
    // on the previous value instead of staying failed.
    setState(AsyncValue<bool>::failure(error, describeException(error)));
    setState(AsyncValue<bool>::data(previous));
    promise->setException(error);
    promise->finish();
  };
  enable(enabled)
      .then(this,
            [this, promise, fail] {
              // Publishes what the host now reports and not what was requested, so the state
              // follows the host if the two differ.
              isEnabled()
                  .then(this,
                        [this, promise](bool now) {
                          setState(AsyncValue<bool>::data(now));
                          promise->finish();
                        })
                  .onFailed(this, [fail]() { fail(std::current_exception()); });
            })
      .onFailed(this, [fail]() { fail(std::current_exception()); });
  return promise->future();
}

// ---- start values ----

SettingsStartValues readSettingsStartValues(const PreferenceStore& store) {
  SettingsStartValues v;
  // The count must match the number of enumerators, or a newly added last one would be read back
  // as the fallback. With 3, a stored 2 gives dark and a stored 3 gives system.
  v.themeMode = enumFromIndex(store.getInt(SettingsKeys::themeMode), 3, ThemeModeSetting::system);
  v.themeVariant = enumFromIndex(store.getInt(SettingsKeys::themeVariant), 5, ThemeVariant::astra);
  v.sidebarWidth = store.getDouble(SettingsKeys::sidebarWidth).value_or(kDefaultSidebarWidth);
  v.externalDropBehavior =
      enumFromIndex(store.getInt(SettingsKeys::externalDropBehavior), 3, ExternalDropBehavior::ask);
  v.clipboardObserve = store.getBool(SettingsKeys::clipboardObserve).value_or(true);
  // Already sanitized here, unlike the width above, which its notifier clamps.
  v.triageConfig = TriageConfigNotifier::fromPreferences(store);
  return v;
}

// Call this before the notifiers are made: their builders read these providers at creation, so a
// notifier made earlier has already started from the value present then.
void applySettingsStartValues(ProviderContainer& c, const SettingsStartValues& v) {
  c.overrideValue(initialThemeModeProvider, v.themeMode);
  c.overrideValue(initialThemeVariantProvider, v.themeVariant);
  c.overrideValue(initialSidebarWidthProvider, v.sidebarWidth);
  c.overrideValue(initialExternalDropBehaviorProvider, v.externalDropBehavior);
  c.overrideValue(initialClipboardObserveProvider, v.clipboardObserve);
  c.overrideValue(initialTriageConfigProvider, v.triageConfig);
}

// ---- providers ----

const ValueProvider<ThemeModeSetting> initialThemeModeProvider{"initialThemeModeProvider", ThemeModeSetting::system};
const ValueProvider<ThemeVariant> initialThemeVariantProvider{"initialThemeVariantProvider", ThemeVariant::astra};
const ValueProvider<double> initialSidebarWidthProvider{"initialSidebarWidthProvider", kDefaultSidebarWidth};
const ValueProvider<ExternalDropBehavior> initialExternalDropBehaviorProvider{"initialExternalDropBehaviorProvider",
                                                                              ExternalDropBehavior::ask};
const ValueProvider<bool> initialClipboardObserveProvider{"initialClipboardObserveProvider", true};
const ValueProvider<TriageConfig> initialTriageConfigProvider{"initialTriageConfigProvider", kDefaultTriageConfig};

// The builder reads the start value when it runs, not when this constant is initialized, so it can
// pick up an override.
const Provider<ThemeNotifier> themeProvider{"themeProvider", [](ProviderContainer& c) {
                                              return std::make_unique<ThemeNotifier>(initialThemeModeProvider(c));
                                            }};
const Provider<ThemeVariantNotifier> themeVariantProvider{
    "themeVariantProvider",
    [](ProviderContainer& c) { return std::make_unique<ThemeVariantNotifier>(initialThemeVariantProvider(c)); }};
const Provider<SidebarWidthNotifier> sidebarWidthProvider{
    "sidebarWidthProvider",
    [](ProviderContainer& c) { return std::make_unique<SidebarWidthNotifier>(initialSidebarWidthProvider(c)); }};
const Provider<HistoryLayoutNotifier> historyLayoutProvider{
    "historyLayoutProvider", [](ProviderContainer&) { return std::make_unique<HistoryLayoutNotifier>(); }};
const Provider<ExternalDropBehaviorNotifier> externalDropBehaviorProvider{
    "externalDropBehaviorProvider", [](ProviderContainer& c) {
      return std::make_unique<ExternalDropBehaviorNotifier>(initialExternalDropBehaviorProvider(c));
    }};
const Provider<ClipboardObserveNotifier> clipboardObserveProvider{
    "clipboardObserveProvider", [](ProviderContainer& c) {
      return std::make_unique<ClipboardObserveNotifier>(initialClipboardObserveProvider(c));
    }};
const Provider<TriageConfigNotifier> triageConfigProvider{
    "triageConfigProvider",
    [](ProviderContainer& c) { return std::make_unique<TriageConfigNotifier>(initialTriageConfigProvider(c)); }};
// Takes the container instead of a start value, because the notifier reaches the host's channel
// through it and asks as soon as it is made.
const Provider<LaunchAtLoginNotifier> launchAtLoginProvider{
    "launchAtLoginProvider", [](ProviderContainer& c) { return std::make_unique<LaunchAtLoginNotifier>(c); }};

}  // namespace korvel
