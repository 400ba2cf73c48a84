/*
 * Requests an inhibition from the session bus's screen saver service and gives it back, without
 * waiting for replies. The wish, the open request and the cookie from the service live in a state
 * that the reply handler shares. Giving back needs the cookie, so switching off before the reply
 * arrives leaves the release to that handler.
 */
#include "core/platform/screen_saver_inhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace korvel {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage screenSaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(ScreenSaverInhibitor::serviceName(), kPath, kInterface, method);
}

}  // namespace

// Shared with the bus's pending answer, which may come after the inhibitor is gone.
struct ScreenSaverInhibitor::State {
  bool wanted = false;
  bool pending = false;
  std::optional<uint> cookie;

  // Clearing the cookie after sending keeps the same inhibition from being given back twice.
  void release() {
    if (!cookie) return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << *cookie;
    QDBusConnection::sessionBus().send(call);
    cookie.reset();
  }
};

QString& ScreenSaverInhibitor::serviceName() {
  static QString name = QString::fromLatin1(kDefaultService);
  return name;
}

ScreenSaverInhibitor::ScreenSaverInhibitor(QString reason, QObject* parent)
    : QObject(parent), reason_(std::move(reason)), state_(std::make_shared<State>()) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() { setInhibited(false); }

bool ScreenSaverInhibitor::isInhibited() const { return state_->wanted; }

void ScreenSaverInhibitor::setInhibited(bool inhibited) {
  State& state = *state_;
  if (state.wanted == inhibited) return;
  state.wanted = inhibited;
  if (!inhibited) return state.release();
  // Going on, off and on again during one open request sends no second one: the reply finds
  // `wanted` true and its cookie is kept.
  if (state.pending || state.cookie) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
  call << QCoreApplication::applicationName() << reason_;
  state.pending = true;
  // The application owns the watcher, not this object, so a reply that comes after destruction is
  // still handled and its cookie released.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [state = state_](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    state->pending = false;
    const QDBusPendingReply<uint> reply = *w;
    if (reply.isError()) return;
    state->cookie = reply.value();
    // Switched off while the bus was answering.
    if (!state->wanted) state->release();
  });
}

}  // namespace korvel
