#pragma once

// The application's two system-wide shortcuts: Super+K for the command
// palette and Super+Shift+V for instant capture. (Super takes the place of
// the Command key, so Ctrl+Shift+V stays paste in terminals.) What the keys
// do is decided by the two actions given to `init`.

#include <QFuture>
#include <QObject>

#include <functional>

#include "core/providers/provider_container.h"

namespace korvel {

class GlobalHotkeys;

class HotkeyService : public QObject {
  Q_OBJECT
 public:
  // `hotkeys` defaults to the process's system-wide registry.
  explicit HotkeyService(GlobalHotkeys* hotkeys = nullptr);
  ~HotkeyService() override;

  // Clears every shortcut the application registered earlier, then registers
  // the two. A shortcut the system refuses is logged ("Failed to register
  // global hotkeys: …") and the application goes on without it; only a
  // failure to clear the earlier ones fails the future.
  QFuture<void> init(std::function<void()> onCommandPalette, std::function<void()> onInstantCapture);

  // Releases every shortcut of the application; never fails (a failure is logged).
  QFuture<void> dispose();

 private:
  GlobalHotkeys& hotkeys_;
};

extern const Provider<HotkeyService> hotkeyServiceProvider;

}  // namespace korvel
