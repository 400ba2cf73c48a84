/*
 * Turns the command line and the stored preferences into what start-up needs, and switches launch
 * at login on once. The argument readers are pure lookups, while applyStartValues writes overrides
 * into the container. The launch-at-login step is asynchronous: host answers run as continuations,
 * and each branch after the early return ends in a write of the first-run flag, which completes
 * the returned future.
 */
#include "startup.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include "core/platform/channel_providers.h"
#include "core/platform/preference_set_aside.h"
#include "core/platform/preference_store.h"
#include "core/state/app_state.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/utils/exception_message.h"

namespace korvel {

std::optional<MultiWindowStart> parseMultiWindowStart(const QStringList& arguments) {
  if (arguments.isEmpty() || arguments.first() != QLatin1String("multi_window")) return std::nullopt;
  MultiWindowStart start;
  // The window id at index 1 is not read. With `multi_window 3 {"a":1}` the map holds a = 1; `[1]`
  // parses but is no object, so it sets `failure`; a missing or empty third argument leaves both
  // fields empty.
  if (arguments.size() > 2 && !arguments.at(2).isEmpty()) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(arguments.at(2).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
      start.failure = "Failed to parse multi_window arguments: " + error.errorString();
    else if (!doc.isObject())
      start.failure = QStringLiteral("Failed to parse multi_window arguments: not a JSON object");
    else
      start.arguments = doc.object().toVariantMap();
  }
  return start;
}

bool hasTestingMode(const QStringList& arguments) { return arguments.contains(QStringLiteral("--testing-mode")); }

void applyStartValues(ProviderContainer& container, const PreferenceStore& store) {
  // A settings file that is there but cannot be read belongs to someone who
  // has used Korvel before: no welcome screens for them.
  const bool knownUser = preferenceFileUnreadable(store).has_value();
  // A stored value wins. With none stored, a readable file gives !false, so onboarding shows; an
  // unreadable one gives !true, so it stays away.
  container.overrideValue(initialOnboardingStateProvider,
                          !store.getBool(kOnboardingCompletedKey).value_or(knownUser));
  applySettingsStartValues(container, readSettingsStartValues(store));
  container.overrideValue(initialNavSidebarVisibleProvider, false);
  container.overrideValue(initialSidebarVisibleProvider, true);
}

QFuture<void> enableLaunchAtLoginOnFirstRun(ProviderContainer& container, PreferenceStore& store,
                                            std::function<void(const QString&)> report) {
  if (!store.getBool(kFirstRunBootKey).value_or(true)) return QtFuture::makeReadyFuture();
  // A damaged file set aside, or one that cannot be read, is not a first run:
  // whatever the user chose for starting at login stays as it is.
  if (preferenceFileSetAside(store) || preferenceFileUnreadable(store)) {
    // QPromise is move-only, so a shared pointer lets both callbacks hold it and keeps it alive
    // until the write ends.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    store.setBool(kFirstRunBootKey, false).then([promise] { promise->finish(); }).onFailed([promise] {
      promise->finish();
    });
    return promise->future();
  }

  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QObject* context = QCoreApplication::instance();
  PreferenceStore* prefs = &store;
  // Holds the store by plain pointer, so the store must outlive the pending host calls. A failed
  // write also finishes the promise.
  auto storeFlag = [prefs, promise] {
    prefs->setBool(kFirstRunBootKey, false).then([promise] { promise->finish(); }).onFailed([promise] {
      promise->finish();
    });
  };
  auto fail = [report, storeFlag](const QString& error) {
    report("Failed to enable launch at startup: " + error);
    storeFlag();
  };

  // Catches what is thrown before the chain exists; later failures arrive in onFailed.
  try {
    MethodChannel channel = methodChannel(container, kLaunchAtStartupChannel);
    channel.invokeMethod("launchAtStartupIsEnabled")
        .then(context,
              [channel, storeFlag, fail, context](const QVariant& answer) {
                // An unusable answer counts as a failure, not as "off", so no switch request
                // follows.
                if (!answer.isValid() || answer.isNull() || answer.typeId() != QMetaType::Bool) {
                  fail(QStringLiteral("launchAtStartupIsEnabled gave no answer"));
                  return;
                }
                if (answer.toBool()) {
                  storeFlag();
                  return;
                }
                // This inner chain is not returned to the outer one, so it needs its own onFailed
                // or the promise would never finish.
                channel.invokeMethod("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", true}})
                    .then(context, [storeFlag](const QVariant&) { storeFlag(); })
                    .onFailed(context, [fail] { fail(describeException(std::current_exception())); });
              })
        .onFailed(context, [fail] { fail(describeException(std::current_exception())); });
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
  return promise->future();
}

}  // namespace korvel
