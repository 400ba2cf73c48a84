/*
 * Grabs key chords on the X11 root window and runs a callback when one is pressed, whichever
 * program has the focus. The first registration reads the modifier layout and installs the object
 * as a native event filter; each registration then asks the server for the chord under every lock
 * state and records it only if all were granted. Incoming key events are compared with the
 * recorded grabs with the lock bits removed. A match queues the callback on the application's
 * event loop and stops the event there.
 */
#include "core/platform/global_hotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QList>
#include <QStringList>

#include <stdexcept>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace korvel {
namespace {

// X11 key codes of the keys at the US positions of K (<AC08>) and V (<AB04>);
// the evdev and the older xfree86 key code sets agree on both.
constexpr xcb_keycode_t kKeycodeK = 45;
constexpr xcb_keycode_t kKeycodeV = 55;

// Works with physical key positions, so a chord stays on the same key when the keyboard layout
// changes.
xcb_keycode_t keycodeOf(HotkeyKey key) { return key == HotkeyKey::k ? kKeycodeK : kKeycodeV; }

// The modifier bit that a key symbol (Super_L, Num_Lock) is bound to, or `fallback`.
uint16_t modifierBitOf(xcb_connection_t* c, xcb_key_symbols_t* symbols, xcb_keysym_t keysym, uint16_t fallback) {
  // A symbol can sit on several keys; the list ends with a zero code and is freed below.
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
  if (!codes) return fallback;
  uint16_t bit = 0;
  xcb_get_modifier_mapping_reply_t* map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (map) {
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(map);
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && !bit; ++modifier) {
      for (int i = 0; i < perModifier && !bit; ++i) {
        // The table has 8 rows, one per modifier, of perModifier codes each. With 4 per row, a
        // match at index 25 is in row 6, which gives the bit 1 << 6 = 64, the Mod4 mask.
        const xcb_keycode_t code = keys[modifier * perModifier + i];
        // A zero code marks an unused slot in the row and must not match.
        for (const xcb_keycode_t* k = codes; code && *k; ++k) {
          if (*k == code) bit = uint16_t(1u << modifier);
        }
      }
    }
    free(map);
  }
  free(codes);
  // A key that exists but is bound to no modifier gets the fallback too, so the result is never 0
  // with the fallbacks passed here.
  return bit ? bit : fallback;
}

class X11GlobalHotkeys : public GlobalHotkeys, public QAbstractNativeEventFilter {
 public:
  // Throws when there is no X11 display or the server refuses the chord. In both cases nothing is
  // recorded and earlier registrations stay in force.
  void registerHotkey(const Hotkey& hotkey, std::function<void()> onKeyDown) override {
    xcb_connection_t* c = connection();
    if (!c) throw std::runtime_error("system-wide shortcuts need an X11 display");
    prepare(c);
    Grab grab{keycodeOf(hotkey.key), maskOf(hotkey.modifiers), hotkey.identifier, std::move(onKeyDown)};
    // One grab per lock state, so CapsLock or NumLock do not hide the chord.
    QList<uint16_t> done;
    for (uint16_t locks : lockVariants()) {
      const uint16_t mask = grab.mask | locks;
      // The checked request waits for the server's verdict. An unchecked one would report the
      // refusal later as a stray event, too late to undo or to tell the caller.
      xcb_generic_error_t* error = xcb_request_check(
          c, xcb_grab_key_checked(c, 1, root_, mask, grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
      if (error) {
        // An access error means another client already holds this key and modifier combination.
        const bool taken = error->error_code == XCB_ACCESS;
        const int code = error->error_code;
        free(error);
        // Gives back the variants already granted; otherwise the chord would stay taken from other
        // programs under some lock states with no action behind it.
        for (uint16_t undo : done) xcb_ungrab_key(c, grab.keycode, root_, undo);
        xcb_flush(c);
        throw std::runtime_error(taken ? (describeHotkey(hotkey) + " is already taken by another program").toStdString()
                                       : "the X server refused " + describeHotkey(hotkey).toStdString() +
                                             " (X error " + std::to_string(code) + ")");
      }
      done << mask;
    }
    xcb_flush(c);
    grabs_ << grab;
  }

  void unregisterAll() override {
    // Before the first registration the root window is unknown and there is nothing to release.
    // The same lock variants are released as were grabbed.
    if (xcb_connection_t* c = connection(); c && prepared_) {
      for (const Grab& grab : grabs_) {
        for (uint16_t locks : lockVariants()) xcb_ungrab_key(c, grab.keycode, root_, grab.mask | locks);
      }
      xcb_flush(c);
    }
    grabs_.clear();
  }

  QStringList registeredIdentifiers() const override {
    QStringList ids;
    for (const Grab& grab : grabs_) ids << grab.identifier;
    return ids;
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || grabs_.isEmpty()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is cleared before the type is
    // compared.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // Press and release events share one layout, so the same cast serves both.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // With Super on Mod4 (64) and NumLock on Mod2 (16), Super+V arrives with state 80; masking
    // leaves 64, which equals the stored mask.
    const uint16_t chord = key->state & relevantMask();
    for (const Grab& grab : grabs_) {
      if (grab.keycode != key->detail || grab.mask != chord) continue;
      // Key-down runs the action; key-up is swallowed with it.
      if (type == XCB_KEY_PRESS && grab.onKeyDown) {
        // A copy is queued, so the action runs after the filter has returned and may itself call
        // unregisterAll, which clears the list this loop walks.
        auto action = grab.onKeyDown;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [action] { action(); }, Qt::QueuedConnection);
      }
      return true;
    }
    return false;
  }

 private:
  struct Grab {
    xcb_keycode_t keycode;
    uint16_t mask;
    QString identifier;
    std::function<void()> onKeyDown;
  };

  static xcb_connection_t* connection() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
  }

  // Runs its work once: the bits read here must stay the same between grabbing and ungrabbing, and
  // the filter is installed a single time.
  void prepare(xcb_connection_t* c) {
    if (prepared_) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    superBit_ = modifierBitOf(c, symbols, XK_Super_L, XCB_MOD_MASK_4);
    numLockBit_ = modifierBitOf(c, symbols, XK_Num_Lock, XCB_MOD_MASK_2);
    xcb_key_symbols_free(symbols);
    QCoreApplication::instance()->installNativeEventFilter(this);
    prepared_ = true;
  }

  uint16_t maskOf(unsigned modifiers) const {
    uint16_t mask = 0;
    if (modifiers & hotkeyShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hotkeyControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hotkeyAlt) mask |= XCB_MOD_MASK_1;
    // Super uses the bit found in the server's mapping, while Alt is taken to be Mod1.
    if (modifiers & hotkeySuper) mask |= superBit_;
    return mask;
  }

  // Leaves out CapsLock and NumLock but keeps the other chord modifiers, so Super+Shift+V does not
  // trigger Super+V.
  uint16_t relevantMask() const {
    return XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | superBit_;
  }

  QList<uint16_t> lockVariants() const {
    // With NumLock on Mod2 these are 0, 2, 16 and 18. The server matches modifiers exactly, so
    // each needs a grab of its own.
    return {0, XCB_MOD_MASK_LOCK, numLockBit_, uint16_t(XCB_MOD_MASK_LOCK | numLockBit_)};
  }

  bool prepared_ = false;
  xcb_window_t root_ = 0;
  uint16_t superBit_ = XCB_MOD_MASK_4;
  uint16_t numLockBit_ = XCB_MOD_MASK_2;
  QList<Grab> grabs_;
};

}  // namespace

GlobalHotkeys& GlobalHotkeys::instance() {
  static X11GlobalHotkeys* hotkeys = new X11GlobalHotkeys;  // lives as long as the process
  return *hotkeys;
}

// The modifier order is fixed, so the same chord reads the same everywhere, for example
// Super+Shift+V.
QString describeHotkey(const Hotkey& hotkey) {
  QStringList parts;
  if (hotkey.modifiers & hotkeySuper) parts << QStringLiteral("Super");
  if (hotkey.modifiers & hotkeyControl) parts << QStringLiteral("Ctrl");
  if (hotkey.modifiers & hotkeyAlt) parts << QStringLiteral("Alt");
  if (hotkey.modifiers & hotkeyShift) parts << QStringLiteral("Shift");
  parts << (hotkey.key == HotkeyKey::k ? QStringLiteral("K") : QStringLiteral("V"));
  return parts.join(QLatin1Char('+'));
}

}  // namespace korvel
