/*
 * Connects the channel's two calls, reading and switching start at login, to the autostart entry.
 * Each call gets one answer, whichever branch it takes.
 */
#include "launch_at_startup_channel.h"

#include <QVariantMap>

#include "core/platform/channel_providers.h"

namespace korvel::host {

void handleLaunchAtStartupCall(const AutostartEntry& entry, const MethodCall& call, MethodResult& result) {
  if (call.method == QLatin1String("launchAtStartupIsEnabled")) {
    result.success(entry.isEnabled());
    return;
  }
  if (call.method != QLatin1String("launchAtStartupSetEnabled")) {
    result.notImplemented();
    return;
  }
  // Unusable arguments change nothing and are answered like a success.
  if (call.arguments.typeId() != QMetaType::QVariantMap) {
    result.success();
    return;
  }
  const QVariantMap args = call.arguments.toMap();
  const auto it = args.constFind(QStringLiteral("setEnabledValue"));
  // The value is not converted: a number 1 or the string "true" counts as unusable.
  if (it == args.constEnd() || it->typeId() != QMetaType::Bool) {
    result.success();
    return;
  }
  const bool wanted = it->toBool();
  // Asking for the state that already holds leaves the entry untouched.
  if (entry.isEnabled() == wanted) {
    result.success();
    return;
  }
  // Both return the reason for a failure; an empty string means it worked.
  const QString failure = wanted ? entry.enable() : entry.disable();
  if (failure.isEmpty())
    result.success();
  else
    result.error(QStringLiteral("ERROR"), failure);
}

void registerLaunchAtStartupChannel(ChannelMessenger& messenger, AutostartEntry entry) {
  // The handler owns its entry, since it outlives this call.
  messenger.setHandler(QString::fromLatin1(kLaunchAtStartupChannel),
                       [entry = std::move(entry)](const MethodCall& call, std::shared_ptr<MethodResult> result) {
                         handleLaunchAtStartupCall(entry, call, *result);
                       });
}

}  // namespace korvel::host
