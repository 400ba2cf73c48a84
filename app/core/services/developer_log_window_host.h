#pragma once

// What the developer log needs of the second-window facility: create the
// console window from its start arguments, show a window by id, and call a
// method on it. The host that opens real windows installs itself through
// `developerWindowHostProvider`; until one does, the console cannot open.

#include <QFuture>
#include <QString>

#include <memory>

#include "core/providers/provider_container.h"

namespace korvel {

class DeveloperWindowHost {
 public:
  virtual ~DeveloperWindowHost() = default;
  // Creates a window that starts with `arguments`; gives its id.
  virtual QFuture<QString> createWindow(const QString& arguments, bool hiddenAtLaunch) = 0;
  // Shows and raises a known window; fails when it no longer exists.
  virtual QFuture<void> showWindow(const QString& windowId) = 0;
  // Calls `method` with one text argument in the window's own engine.
  virtual QFuture<void> invokeMethod(const QString& windowId, const QString& method, const QString& argument) = 0;
};

extern const ValueProvider<std::shared_ptr<DeveloperWindowHost>> developerWindowHostProvider;

}  // namespace korvel
