/*
 * Runs the delivery of an event inside a try block and turns whatever escapes it into an error
 * report naming the receiver's class and the event type, with false as the result.
 */
#include "core/services/korvel_application.h"

#include <QMetaEnum>

#include "core/errors/error_hooks.h"
#include "core/services/error_handlers.h"

namespace korvel {
namespace {

QString eventContext(QObject* receiver, QEvent* event) {
  // valueToKey gives null for a value without an enumerator, such as an application's own event
  // type, and the number is printed instead: type 1500 reads "handled 1500".
  const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
  return QStringLiteral("while %1 handled %2")
      .arg(receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("(no receiver)"),
           type ? QString::fromLatin1(type) : QString::number(event->type()));
}

}  // namespace

KorvelApplication::KorvelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KorvelApplication::notify(QObject* receiver, QEvent* event) {
  return deliverGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

bool deliverGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    reportUnhandledError(labelForEventException(event->type()), QString::fromUtf8(e.what()),
                         eventContext(receiver, event));
  } catch (...) {
    reportUnhandledError(labelForEventException(event->type()), QStringLiteral("unknown error"),
                         eventContext(receiver, event));
  }
  return false;
}

}  // namespace korvel
