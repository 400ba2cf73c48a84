/*
 * Finds the focused X11 window of another program and can hand the focus back to it later by its
 * id. Both directions first test for a running window manager and go through its properties and
 * messages when there is one, and otherwise talk to the X server directly. They use the connection
 * Qt already holds, and without one the lookup gives nothing and the activation gives false. The
 * helpers that read properties wait for the server's reply.
 */
#include "core/platform/foreign_focus.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace korvel {
namespace {

constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;
constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;
// The input focus that follows the pointer: no window.
constexpr xcb_window_t kPointerRoot = XCB_INPUT_FOCUS_POINTER_ROOT;

// Null before the application object exists and on platforms other than X11; both public functions
// test for this first.
xcb_connection_t* connection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  return screens.rem > 0 ? screens.data->root : kNoWindow;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  // The reply is null when the request fails; free accepts null, so one path serves both cases.
  const xcb_atom_t out = reply ? reply->atom : kNoAtom;
  std::free(reply);
  return out;
}

// The first window of the window property `name` of `window`.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
  const xcb_atom_t property = atom(c, name);
  if (property == kNoAtom) return kNoWindow;
  // Asks for one 32-bit unit, which is a single window id.
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t out = kNoWindow;
  // A property that is not set still gets a reply, with type None and no data, so the type and the
  // 4-byte length are checked before the value is read.
  if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
    out = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return out;
}

// Whether a window manager that follows the desktop's conventions runs.
bool hasWindowManager(xcb_connection_t* c, xcb_window_t root) {
  const xcb_window_t check = windowProperty(c, root, "_NET_SUPPORTING_WM_CHECK");
  // The check window must carry the same property pointing to itself. A property left on the root
  // by a window manager that has ended fails this test, as its window is gone.
  return check != kNoWindow && windowProperty(c, check, "_NET_SUPPORTING_WM_CHECK") == check;
}

bool isOwnWindow(xcb_window_t window) {
  // The handle is tested first because winId() would create a native window for one that has none
  // yet.
  for (const QWindow* own : QGuiApplication::allWindows())
    if (own->handle() && own->winId() == window) return true;
  return false;
}

}  // namespace

std::optional<quint32> foreignFocusedWindow() {
  xcb_connection_t* c = connection();
  if (!c) return std::nullopt;
  const xcb_window_t root = rootWindow(c);
  xcb_window_t focused = hasWindowManager(c, root) ? windowProperty(c, root, "_NET_ACTIVE_WINDOW") : kNoWindow;
  // Reached without a window manager, and also when the manager names no active window; the
  // server's own focus decides then.
  if (focused == kNoWindow) {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (reply) focused = reply->focus;
    std::free(reply);
  }
  // None and PointerRoot are no window.
  if (focused == kNoWindow || focused == kPointerRoot || focused == root || isOwnWindow(focused))
    return std::nullopt;
  return quint32(focused);
}

bool activateForeignWindow(quint32 window) {
  xcb_connection_t* c = connection();
  if (!c || window == kNoWindow) return false;
  const xcb_window_t root = rootWindow(c);
  if (hasWindowManager(c, root)) {
    // As a pager asks (source 2): the window manager honours it whatever its focus-stealing rules.
    xcb_client_message_event_t message;
    // Clears the data words that are not set below, since the whole event is sent.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(c, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with these two masks, because that is where a window manager
    // receives client requests.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  } else {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // Raised before it gets the focus; no manager is there to do either.
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  }
  // Requests wait in a local buffer until flushed. No reply is awaited, so true means the request
  // was sent, not that the window got the focus.
  xcb_flush(c);
  return true;
}

}  // namespace korvel
