#pragma once

// The pieces of start-up that `appMain` runs in order: reading the command
// line, the start values from the stored preferences, and launch at login on
// the first run.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace korvel {

class PreferenceStore;
class ProviderContainer;

inline constexpr const char* kFirstRunBootKey = "korvel_first_run_boot";

// The developer console's own start: first argument "multi_window", then a
// window id and a JSON object.
struct MultiWindowStart {
  QVariantMap arguments;
  // "Failed to parse multi_window arguments: ..." when the JSON was unusable.
  std::optional<QString> failure;
};
// None unless the first argument is "multi_window".
std::optional<MultiWindowStart> parseMultiWindowStart(const QStringList& arguments);

// "--testing-mode" at any position.
bool hasTestingMode(const QStringList& arguments);

// Puts every start value into `container`: the stored settings, onboarding
// (shown until completed), the rail hidden and the list pane shown whatever
// their stored toggles say.
void applyStartValues(ProviderContainer& container, const PreferenceStore& store);

// On the first run (flag absent or true) switches launch at login on through
// the host's channel, then stores the flag as false whether that worked or
// not. Completes when the flag is written; never fails. Failures to switch
// are reported through `report` ("Failed to enable launch at startup: ...").
QFuture<void> enableLaunchAtLoginOnFirstRun(ProviderContainer& container, PreferenceStore& store,
                                            std::function<void(const QString&)> report);

}  // namespace korvel
