#pragma once

// The application object. An exception that escapes an event handler is not
// allowed to unwind through Qt: it is caught here, filed in the crash log and
// the event loop goes on.

#include <QApplication>

#include <functional>

namespace korvel {

// Runs `deliver` (the delivery of `event` to `receiver`); an exception it
// throws goes to the unhandled-error hook and the event counts as not handled.
bool deliverGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& deliver);

class KorvelApplication : public QApplication {
  Q_OBJECT
 public:
  KorvelApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace korvel
