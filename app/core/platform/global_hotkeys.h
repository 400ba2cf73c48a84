#pragma once

// System-wide shortcuts: key chords that reach the application while another
// program has the keyboard focus. On X11 each chord is a key grab on the root
// window (with the CapsLock and NumLock variants), read back through a native
// event filter. A key is named by its position on a US keyboard, so a chord
// follows the key, not the letter another layout prints on it.
//
// One registry per process; every call on the UI thread.

#include <QString>

#include <functional>
#include <memory>

namespace korvel {

// The keys the application uses, by position on a US keyboard.
enum class HotkeyKey { k, v };

enum HotkeyModifier : unsigned {
  hotkeyShift = 1u << 0,
  hotkeyControl = 1u << 1,
  hotkeyAlt = 1u << 2,
  hotkeySuper = 1u << 3,
};

struct Hotkey {
  HotkeyKey key;
  unsigned modifiers = 0;  // HotkeyModifier bits
  QString identifier;      // who registered it
};

class GlobalHotkeys {
 public:
  static GlobalHotkeys& instance();
  virtual ~GlobalHotkeys() = default;

  // Grabs the chord; `onKeyDown` runs on the UI thread at each press. Throws
  // std::runtime_error when the system refuses it: another program holds the
  // chord, or there is no X11 display.
  virtual void registerHotkey(const Hotkey& hotkey, std::function<void()> onKeyDown) = 0;
  // Releases every chord this process registered.
  virtual void unregisterAll() = 0;
  // The identifiers now registered, in order of registration.
  virtual QStringList registeredIdentifiers() const = 0;
};

// Human text of a chord ("Super+Shift+V"), for messages.
QString describeHotkey(const Hotkey& hotkey);

}  // namespace korvel
