/*
 * Binds two system-wide shortcuts to the actions given to `init` and releases them in `dispose`,
 * which the destructor also runs. Both methods clear the whole registry, not just this service's
 * entries. The service holds the registry by reference, so a registry passed in must outlive it.
 */
#include "core/services/hotkey_service.h"

#include <QUuid>

#include <exception>

#include "core/async/future_utils.h"
#include "core/platform/global_hotkeys.h"
#include "core/utils/logger.h"

namespace korvel {

HotkeyService::HotkeyService(GlobalHotkeys* hotkeys) : hotkeys_(hotkeys ? *hotkeys : GlobalHotkeys::instance()) {}

HotkeyService::~HotkeyService() { dispose(); }

QFuture<void> HotkeyService::init(std::function<void()> onCommandPalette, std::function<void()> onInstantCapture) {
  // Clearing comes first, so a second `init` replaces the earlier shortcuts. If it throws, nothing
  // new is registered.
  try {
    hotkeys_.unregisterAll();
  } catch (...) {
    return failedFuture<void>(std::current_exception());
  }
  const auto freshId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
  try {
    // Both registrations share one try block: if this one throws, the next is not tried.
    hotkeys_.registerHotkey({HotkeyKey::k, hotkeySuper, freshId()}, std::move(onCommandPalette));
    hotkeys_.registerHotkey({HotkeyKey::v, hotkeySuper | hotkeyShift, freshId()}, std::move(onInstantCapture));
    logger().info("Global hotkeys registered (CMD+K, CMD+SHIFT+V).");
  } catch (...) {
    // What was registered before the failure stays registered.
    logger().warning("Failed to register global hotkeys: " + describeError(std::current_exception()));
  }
  return QtFuture::makeReadyFuture();
}

QFuture<void> HotkeyService::dispose() {
  try {
    hotkeys_.unregisterAll();
  } catch (...) {
    logger().warning("Failed to unregister global hotkeys: " + describeError(std::current_exception()));
  }
  return QtFuture::makeReadyFuture();
}

const Provider<HotkeyService> hotkeyServiceProvider{
    "hotkeyServiceProvider", [](ProviderContainer&) { return std::make_unique<HotkeyService>(); }};

}  // namespace korvel
