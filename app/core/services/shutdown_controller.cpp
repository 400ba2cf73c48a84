/*
 * Holds one quit handler under its owner's key and runs it on request. Once a run has begun, later
 * requests get a finished future at once and do not wait for it.
 */
#include "core/services/shutdown_controller.h"

#include "core/utils/logger.h"

namespace korvel {

void AppShutdownController::attach(const void* owner, QuitHandler handler) {
  owner_ = owner;
  handler_ = std::move(handler);
}

void AppShutdownController::detach(const void* owner) {
  if (owner_ != owner) return;
  owner_ = nullptr;
  handler_ = nullptr;
}

QFuture<void> AppShutdownController::requestQuit() {
  if (requested_) return QtFuture::makeReadyFuture();
  requested_ = true;
  if (!handler_) {
    requested_ = false;
    logger().warning("Quit requested before shutdown handler was registered.");
    return QtFuture::makeReadyFuture();
  }
  // Called through a copy, since the handler may detach itself while it runs.
  QuitHandler handler = handler_;
  return handler();
}

const Provider<AppShutdownController> appShutdownControllerProvider{
    "appShutdownControllerProvider", [](ProviderContainer&) { return std::make_unique<AppShutdownController>(); }};

}  // namespace korvel
