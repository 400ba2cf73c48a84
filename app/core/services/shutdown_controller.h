#pragma once

// The one way to quit: the menu, the tray and any other caller ask the
// controller, which runs the root application's quit handler once.

#include <QFuture>
#include <QObject>

#include <functional>

#include "core/providers/provider_container.h"

namespace korvel {

class AppShutdownController : public QObject {
  Q_OBJECT
 public:
  using QuitHandler = std::function<QFuture<void>()>;

  // `owner` identifies who attached the handler, so only that owner can detach it.
  void attach(const void* owner, QuitHandler handler);
  void detach(const void* owner);

  // Runs the quit handler once. Without a handler the request is forgotten
  // (with a warning), so a later request can still succeed.
  QFuture<void> requestQuit();

  bool quitRequested() const { return requested_; }

 private:
  const void* owner_ = nullptr;
  QuitHandler handler_;
  bool requested_ = false;
};

extern const Provider<AppShutdownController> appShutdownControllerProvider;

}  // namespace korvel
