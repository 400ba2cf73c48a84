/*
 * Reads the X11 clipboard over its own xcb connection, handing the data to a sink as it arrives. A
 * read asks the selection owner to convert one target into a property on a short-lived window,
 * waits for the answer, then takes the property whole or, for an INCR transfer, piece by piece.
 * Every wait goes through one event loop that a deadline, a broken connection or the caller's
 * interruption can end. Atom names are cached in both directions for the life of the reader. The
 * flag that records an interruption is cleared only when the target list is asked for, so it
 * covers the reads that follow.
 */
#include "x11_clipboard_reader.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korvel::host {
namespace {

using Clock = std::chrono::steady_clock;

// Property pieces are fetched 1 MB at a time (in 32-bit units).
constexpr quint32 kPieceLongs = 256 * 1024;
const QByteArray kSelectionProperty = "KORVEL_CLIPBOARD_DATA";

// xcb hands out replies and events allocated with malloc, so they must go back through free, not
// delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;
using XcbEvent = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

// What may end a wait early: a second descriptor and the question to ask when it stirs.
struct WaitInterruption {
  int fd = -1;
  const std::function<bool()>* interrupted = nullptr;
  // Both the pointer and the function behind it may be empty; either case counts as no
  // interruption.
  bool asked() const { return interrupted && *interrupted && (*interrupted)(); }
};

// Waits for the first event that `wanted` accepts, dropping the others, until
// `deadline`; none on time-out, a broken connection or an interruption.
XcbEvent waitForEvent(xcb_connection_t* c, Clock::time_point deadline,
                      const std::function<bool(const xcb_generic_event_t*)>& wanted,
                      const WaitInterruption& interruption = {}) {
  // Queued events are drained before the deadline is looked at, so an answer that has already
  // arrived still counts when time has just run out.
  for (;;) {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
      XcbEvent event(raw);
      if (wanted(event.get())) return event;
    }
    if (xcb_connection_has_error(c) || interruption.asked()) return nullptr;
    // The cast drops fractions: with 0.4 ms left this is 0 and the wait ends as a time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    // The result of poll is not needed: whatever woke it, the next round looks at the queue, the
    // connection, the interruption and the clock again.
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {interruption.fd, POLLIN, 0}};
    ::poll(fds, interruption.fd >= 0 ? 2 : 1, int(left));
  }
}

// The top bit marks an event sent by another client, as a selection owner does with its
// notification: 159 & 0x7f gives 31, XCB_SELECTION_NOTIFY. Without the mask that answer would
// never match.
int eventType(const xcb_generic_event_t* e) { return e->response_type & 0x7f; }

// An unmapped window of ours that receives the data; destroying it abandons
// any transfer still running.
class RequestorWindow {
 public:
  RequestorWindow(xcb_connection_t* c, xcb_window_t root) : c_(c), id_(xcb_generate_id(c)) {
    // Property changes must be selected here, or the new pieces of an incremental transfer would
    // raise no event and the read would time out.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  }
  ~RequestorWindow() {
    xcb_destroy_window(c_, id_);
    xcb_flush(c_);
  }
  xcb_window_t id() const { return id_; }

 private:
  xcb_connection_t* c_;
  xcb_window_t id_;
};

}  // namespace

// Gives null for an empty display name, a failed connection or a missing screen. On success the
// reader owns the connection and closes it in its destructor.
std::unique_ptr<X11ClipboardReader> X11ClipboardReader::open(const QByteArray& display,
                                                             std::chrono::milliseconds timeout) {
  if (display.isEmpty()) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(display.constData(), &screenNumber);
  // xcb_connect returns an object even when connecting failed, and that object must still be
  // disconnected.
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::unique_ptr<X11ClipboardReader>(new X11ClipboardReader(c, screens.data->root, timeout));
}

X11ClipboardReader::X11ClipboardReader(xcb_connection_t* connection, quint32 root, std::chrono::milliseconds timeout)
    : connection_(connection), root_(root), timeout_(timeout) {}

X11ClipboardReader::~X11ClipboardReader() { xcb_disconnect(connection_); }

// The 0 lets the server create an unknown atom, so XCB_ATOM_NONE means that the request failed.
// That result is not cached, and the next call tries again.
quint32 X11ClipboardReader::atom(const QByteArray& name) {
  if (auto it = atoms_.constFind(name); it != atoms_.constEnd()) return *it;
  xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.constData());
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
  const quint32 value = reply ? reply->atom : quint32(XCB_ATOM_NONE);
  if (value != XCB_ATOM_NONE) {
    atoms_.insert(name, value);
    names_.insert(value, name);
  }
  return value;
}

// The result has one entry per atom, in the same order. An atom whose name could not be fetched
// gives an empty name, which is cached too and not asked for again.
QList<QByteArray> X11ClipboardReader::atomNames(const QList<quint32>& atoms) {
  // All the requests first, then the replies: one round trip for the lot.
  QList<std::optional<xcb_get_atom_name_cookie_t>> cookies;
  for (quint32 a : atoms)
    cookies << (names_.contains(a) ? std::nullopt : std::optional(xcb_get_atom_name(connection_, a)));
  QList<QByteArray> result;
  for (qsizetype i = 0; i < atoms.size(); ++i) {
    if (cookies[i]) {
      XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, *cookies[i], nullptr));
      QByteArray name;
      if (reply) name = QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
      names_.insert(atoms[i], name);
      if (!name.isEmpty()) atoms_.insert(name, atoms[i]);
    }
    result << names_.value(atoms[i]);
  }
  return result;
}

// Feeds the property's value to `sink` in pieces, then deletes it, also when the sink stopped
// early. During an incremental transfer that deletion is what asks the owner for the next piece.
// False means only that a reply was missing.
bool X11ClipboardReader::takeProperty(quint32 window, quint32 property,
                                      const std::function<bool(const char*, qsizetype)>& sink, bool* stopped,
                                      quint32* type) {
  quint32 offset = 0;
  for (;;) {
    xcb_get_property_cookie_t cookie =
        xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kPieceLongs);
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
    if (!reply) return false;
    *type = reply->type;
    const int bytes = xcb_get_property_value_length(reply.get());
    if (bytes > 0 && !sink(static_cast<const char*>(xcb_get_property_value(reply.get())), bytes)) {
      *stopped = true;
      break;
    }
    if (reply->bytes_after == 0) break;
    // Offsets count 32-bit units: a 2.5 MB value is read at 0, 262144 and 524288. A piece with
    // more behind it is full, so the division leaves no remainder.
    offset += quint32(bytes) / 4;
  }
  xcb_delete_property(connection_, window, property);
  xcb_flush(connection_);
  return true;
}

// `complete` means the sink took everything, `stopped` that it declined more. On `failed` it may
// already have received some pieces.
X11ClipboardReader::Outcome X11ClipboardReader::read(const QByteArray& target,
                                                     const std::function<bool(const char*, qsizetype)>& sink,
                                                     QByteArray* type) {
  if (type) type->clear();
  const xcb_atom_t selection = atom("CLIPBOARD");
  const xcb_atom_t targetAtom = atom(target);
  const xcb_atom_t property = atom(kSelectionProperty);
  const xcb_atom_t incr = atom("INCR");
  if (selection == XCB_ATOM_NONE || targetAtom == XCB_ATOM_NONE || property == XCB_ATOM_NONE) return Outcome::failed;

  RequestorWindow window(connection_, root_);
  xcb_convert_selection(connection_, window.id(), selection, targetAtom, property, XCB_CURRENT_TIME);
  xcb_flush(connection_);

  const WaitInterruption interruption{interruptFd_, &interruption_};
  XcbEvent notified = waitForEvent(
      connection_, Clock::now() + timeout_,
      [&](const xcb_generic_event_t* e) {
        return eventType(e) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor == window.id();
      },
      interruption);
  if (!notified) {
    // An empty event does not tell a time-out from an interruption, so the question is put again;
    // its answer has to hold when repeated.
    if (interruption.asked()) interrupted_ = true;
    return Outcome::failed;
  }
  if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE)
    return Outcome::failed;  // the owner refused this target

  // The property is either the data or the announcement of an incremental transfer.
  bool stopped = false;
  bool isIncremental = false;
  {
    // Look at the type before taking anything: an INCR property must be
    // deleted to start the transfer, ordinary data goes to the sink.
    xcb_get_property_cookie_t cookie =
        xcb_get_property(connection_, 0, window.id(), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
    if (!reply) return Outcome::failed;
    // If the INCR atom is unknown, a property that does not exist (type none) would otherwise
    // compare equal to it.
    isIncremental = incr != XCB_ATOM_NONE && reply->type == incr;
  }
  // The type of the data, as the owner gave it (the first piece's, for an incremental transfer).
  quint32 dataType = XCB_ATOM_NONE;
  const auto noteType = [&] {
    if (type && dataType != XCB_ATOM_NONE && type->isEmpty()) *type = atomNames({dataType}).value(0);
  };
  if (!isIncremental) {
    if (!takeProperty(window.id(), property, sink, &stopped, &dataType)) return Outcome::failed;
    noteType();
    return stopped ? Outcome::stopped : Outcome::complete;
  }

  // Incremental: deleting the announcement asks for the first piece; each
  // piece arrives as a new value of the property; an empty piece ends it.
  xcb_delete_property(connection_, window.id(), property);
  xcb_flush(connection_);
  for (;;) {
    // The deadline starts anew for each piece, so a long transfer may take far more than
    // `timeout_` in total as long as the owner keeps sending.
    XcbEvent event = waitForEvent(
        connection_, Clock::now() + timeout_,
        [&](const xcb_generic_event_t* e) {
          if (eventType(e) != XCB_PROPERTY_NOTIFY) return false;
          const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
          // Our own deletions raise property events as well; only a new value announces a piece.
          return p->window == window.id() && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
        },
        interruption);
    if (!event) {
      if (interruption.asked()) interrupted_ = true;
      return Outcome::failed;
    }
    qsizetype pieceBytes = 0;
    const auto forward = [&](const char* data, qsizetype size) {
      pieceBytes += size;
      return sink(data, size);
    };
    quint32 pieceType = XCB_ATOM_NONE;
    if (!takeProperty(window.id(), property, forward, &stopped, &pieceType)) return Outcome::failed;
    // The closing empty piece must not set the type, so it is taken from the first piece that
    // holds data.
    if (dataType == XCB_ATOM_NONE && pieceBytes > 0) {
      dataType = pieceType;
      noteType();
    }
    if (stopped) return Outcome::stopped;
    if (pieceBytes == 0) return Outcome::complete;
  }
}

// Reaching the limit is no failure: the first `maxBytes` bytes are returned and `truncated` is
// set. Nothing is returned only when the read itself failed.
std::optional<QByteArray> X11ClipboardReader::readAll(const QByteArray& target, qint64 maxBytes, bool* truncated,
                                                      QByteArray* type) {
  QByteArray data;
  bool over = false;
  const Outcome outcome = read(target, [&](const char* bytes, qsizetype size) {
    // With a limit of 100 and 90 bytes held, a piece of 30 adds 10 and stops the read; a piece of
    // exactly 10 fits and is not counted as truncated.
    const qint64 room = maxBytes - data.size();
    data.append(bytes, qsizetype(std::min<qint64>(room, size)));
    if (size > room) {
      over = true;
      return false;
    }
    return true;
  }, type);
  if (outcome == Outcome::failed) return std::nullopt;
  if (truncated) *truncated = over;
  return data;
}

// `read` points at the stored function while it waits, so it must not be replaced during a read.
// The descriptor is only polled here, never closed.
void X11ClipboardReader::setInterruption(int fd, std::function<bool()> interrupted) {
  interruptFd_ = fd;
  interruption_ = std::move(interrupted);
}

QList<QByteArray> X11ClipboardReader::targets() {
  interrupted_ = false;
  const std::optional<QByteArray> data = readAll("TARGETS", 64 * 1024);
  if (!data) return {};
  QList<quint32> atoms;
  // The list is an array of 32-bit atoms; a tail shorter than four bytes is ignored. 64 KB leaves
  // room for 16384 of them.
  for (qsizetype i = 0; i + 4 <= data->size(); i += 4) {
    quint32 value = 0;
    std::memcpy(&value, data->constData() + i, 4);
    if (value != XCB_ATOM_NONE) atoms << value;
  }
  QList<QByteArray> names = atomNames(atoms);
  names.removeAll(QByteArray());
  return names;
}

}  // namespace korvel::host
