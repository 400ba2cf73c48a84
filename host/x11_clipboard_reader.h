#pragma once

// Reads the X11 CLIPBOARD selection over a connection of its own, so the
// clipboard's bytes travel on the calling (worker) thread and never hold up
// the UI thread, however large the copy. Data arrives in pieces (the
// incremental transfer of large selections included), so a reader can stop
// early or stream it to a file. Every wait has a time-out: an owner that
// never answers costs one time-out, not a hang. Not thread-safe: one thread
// uses one reader.

#include <QByteArray>
#include <QHash>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace korvel::host {

class X11ClipboardReader {
 public:
  // Connects to `display` (a DISPLAY value); none when no X server answers.
  static std::unique_ptr<X11ClipboardReader> open(const QByteArray& display,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(3));
  ~X11ClipboardReader();
  X11ClipboardReader(const X11ClipboardReader&) = delete;
  X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

  // The names of the targets (formats) the clipboard's owner offers; empty
  // when nobody owns the clipboard or the owner does not answer. Starts a
  // new reading: `interrupted()` is false again.
  QList<QByteArray> targets();

  // Whether a read since the last `targets()` gave up because the
  // interruption asked it to (the owner changed): what failed then says
  // nothing about the copy.
  bool interrupted() const { return interrupted_; }

  enum class Outcome { complete, stopped, failed };
  // Streams the owner's data for `target` into `sink`, piece by piece; a sink
  // that returns false stops the transfer (the rest is never fetched).
  // `type`, when given, receives the name of the type the owner gave the
  // data (for TEXT the owner picks STRING, UTF8_STRING or COMPOUND_TEXT).
  Outcome read(const QByteArray& target, const std::function<bool(const char* data, qsizetype size)>& sink,
               QByteArray* type = nullptr);

  // The data for `target`, at most `maxBytes` of it; `truncated` tells
  // whether there was more, `type` the data's type as above. None when the
  // owner refused or did not answer.
  std::optional<QByteArray> readAll(const QByteArray& target, qint64 maxBytes, bool* truncated = nullptr,
                                    QByteArray* type = nullptr);

  // Ends every wait early once `interrupted` answers true: it is asked
  // whenever `fd` becomes readable (and between waits). A reader following
  // the clipboard's owner gives up a read as soon as the owner changed,
  // instead of waiting out the time-out of an owner that went away.
  void setInterruption(int fd, std::function<bool()> interrupted);

 private:
  X11ClipboardReader(xcb_connection_t* connection, quint32 root, std::chrono::milliseconds timeout);
  quint32 atom(const QByteArray& name);
  QList<QByteArray> atomNames(const QList<quint32>& atoms);
  // Reads the property `property` of `window` whole into `sink`, then
  // deletes it; `type` receives the property's type.
  bool takeProperty(quint32 window, quint32 property, const std::function<bool(const char*, qsizetype)>& sink,
                    bool* stopped, quint32* type);

  xcb_connection_t* connection_;
  quint32 root_;
  std::chrono::milliseconds timeout_;
  QHash<QByteArray, quint32> atoms_;
  QHash<quint32, QByteArray> names_;
  int interruptFd_ = -1;
  std::function<bool()> interruption_;
  bool interrupted_ = false;
};

}  // namespace korvel::host
