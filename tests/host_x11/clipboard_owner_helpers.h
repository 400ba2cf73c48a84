#pragma once

// Another application on the X11 clipboard that offers exactly the targets
// it is given, in the order given, with their bytes as given, and nothing
// else (no conversions a toolkit would add). It answers on a connection and
// a thread of its own until it is destroyed or another owner takes the
// clipboard. Data goes in one piece, so each offer stays under the server's
// request size (about 256 KB on Xvfb).

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <thread>

namespace korvel::test {

class ClipboardOwner {
 public:
  struct Offer {
    QByteArray target;
    QByteArray bytes;
    // The type the data is given as; the target's own name when empty (an
    // owner answers TEXT as STRING, UTF8_STRING or COMPOUND_TEXT).
    QByteArray type{};
  };

  // Takes the clipboard; `owns()` tells whether that worked.
  explicit ClipboardOwner(QList<Offer> offers);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  bool owns() const { return owns_; }

 private:
  struct Connection;
  void serve();

  QList<Offer> offers_;
  std::unique_ptr<Connection> connection_;
  std::atomic<bool> stop_{false};
  bool owns_ = false;
  std::thread thread_;
};

}  // namespace korvel::test
