/*
 * Plays the owner side of an X11 selection over a raw XCB connection. The constructor connects,
 * makes an unseen window, turns the offers into atoms and claims CLIPBOARD, then hands the
 * connection to a thread that answers requests in `serve()`. The setup is done before that thread
 * starts and the connection closes only after it is joined, so the two share it without a lock;
 * `stop_` alone crosses between them while it runs.
 */
#include "clipboard_owner_helpers.h"

#include <QHash>
#include <QPair>

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace korvel::test {

struct ClipboardOwner::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t window = 0;
  xcb_atom_t clipboard = 0;
  xcb_atom_t targets = 0;
  // By target atom, in the order offered: the bytes and the type they go as.
  QList<xcb_atom_t> order;
  QHash<xcb_atom_t, QPair<QByteArray, xcb_atom_t>> data;
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
  xcb_atom_t atom(const QByteArray& name) const {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  }
};

ClipboardOwner::ClipboardOwner(QList<Offer> offers) : offers_(std::move(offers)), connection_(new Connection) {
  Connection& k = *connection_;
  int screenNumber = 0;
  k.c = xcb_connect(nullptr, &screenNumber);
  // Leaves `owns_` false and no thread started; the destructor copes with that through
  // `joinable()`.
  if (xcb_connection_has_error(k.c)) return;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(k.c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  k.window = xcb_generate_id(k.c);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(k.c, XCB_COPY_FROM_PARENT, k.window, screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screens.data->root_visual, XCB_CW_EVENT_MASK, &events);
  k.clipboard = k.atom("CLIPBOARD");
  k.targets = k.atom("TARGETS");
  for (const Offer& offer : offers_) {
    const xcb_atom_t target = k.atom(offer.target);
    k.order << target;
    // Without a type the data goes as its own target: UTF8_STRING as UTF8_STRING, but TEXT with
    // type STRING as STRING. If a target is offered twice, the later bytes win.
    k.data.insert(target, {offer.bytes, offer.type.isEmpty() ? target : k.atom(offer.type)});
  }
  xcb_set_selection_owner(k.c, k.window, k.clipboard, XCB_CURRENT_TIME);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(k.c, xcb_get_selection_owner(k.c, k.clipboard), nullptr);
  // Claiming a selection has no reply of its own, so the owner is read back from the server.
  owns_ = owner && owner->owner == k.window;
  std::free(owner);
  if (owns_) thread_ = std::thread([this] { serve(); });
}

ClipboardOwner::~ClipboardOwner() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void ClipboardOwner::serve() {
  Connection& k = *connection_;
  pollfd watched{xcb_get_file_descriptor(k.c), POLLIN, 0};
  while (!stop_) {
    xcb_generic_event_t* event = xcb_poll_for_event(k.c);
    if (!event) {
      if (xcb_connection_has_error(k.c)) return;
      ::poll(&watched, 1, 50);
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
      const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
      // Older requestors may name no property; by ICCCM convention the target atom then serves as
      // one.
      xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
      if (request->target == k.targets) {
        const QList<xcb_atom_t> atoms = QList<xcb_atom_t>{k.targets} + k.order;
        xcb_change_property(k.c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.constData());
      } else if (k.data.contains(request->target)) {
        const auto& [bytes, type] = k.data[request->target];
        xcb_change_property(k.c, XCB_PROP_MODE_REPLACE, request->requestor, property, type, 8,
                            uint32_t(bytes.size()), bytes.constData());
      } else {
        // A notify with no property tells the requestor that the conversion was refused, so it
        // need not wait for a timeout.
        property = XCB_ATOM_NONE;
      }
      xcb_selection_notify_event_t notify{};
      notify.response_type = XCB_SELECTION_NOTIFY;
      notify.time = request->time;
      notify.requestor = request->requestor;
      notify.selection = request->selection;
      notify.target = request->target;
      notify.property = property;
      xcb_send_event(k.c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
      // XCB buffers requests, so without this the answer could stay unsent while the loop sleeps.
      xcb_flush(k.c);
    }
    std::free(event);
  }
}

}  // namespace korvel::test
