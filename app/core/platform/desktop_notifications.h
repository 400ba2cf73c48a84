#pragma once

// A notification on the desktop, for news the user must get while none of
// Korvel's windows is in front of them (a refused copy, a full disk). It goes
// to the session's notification service (org.freedesktop.Notifications);
// where the session has none, the tray icon's balloon carries it. Tests put
// their own notifier in `desktopNotifierProvider`, so nothing pops up during
// a test run.

#include <QString>

#include <functional>
#include <memory>

#include "core/providers/provider_container.h"

namespace korvel {

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Shows `title` and `body`. A later notification with the same `key`
  // replaces this one on screen instead of piling up beside it.
  virtual void notify(const QString& key, const QString& title, const QString& body) = 0;
};

// The desktop's own notifier: the notification service over D-Bus, else the
// balloon set with `setTrayBalloon`, else only the log.
std::shared_ptr<DesktopNotifier> systemDesktopNotifier();

// The tray icon's balloon, for sessions without a notification service; the
// tray sets it while its icon shows and clears it with an empty function.
// The function answers false when it could not show the balloon.
void setTrayBalloon(std::function<bool(const QString& title, const QString& body)> balloon);

// Null means `systemDesktopNotifier()`.
extern const ValueProvider<std::shared_ptr<DesktopNotifier>> desktopNotifierProvider;

// The notifier a container uses: its own when one was put in, else the desktop's.
std::shared_ptr<DesktopNotifier> desktopNotifier(ProviderContainer& container);

}  // namespace korvel
