/*
 * Sends a notification over the session bus and remembers the id the service returns, so the next
 * one with the same key can replace it. When the bus is not connected or the call fails, the text
 * goes to the tray balloon, and if that is unset or answers false, to the log. The balloon is one
 * process-wide function, read at the moment of the fallback.
 */
#include "core/platform/desktop_notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QPointer>
#include <QVariantMap>

#include "core/utils/logger.h"

namespace korvel {
namespace {

// A function-local static, so the slot is constructed on first use, whatever order other globals
// are initialized in.
std::function<bool(const QString&, const QString&)>& trayBalloon() {
  static std::function<bool(const QString&, const QString&)> balloon;
  return balloon;
}

void showInTrayBalloonOrLog(const QString& title, const QString& body) {
  if (trayBalloon() && trayBalloon()(title, body)) return;
  // The text may quote a setting or a path but never clip content.
  logger().warning(QStringLiteral("No desktop notification service or tray to tell the user: ") + body);
}

class SystemDesktopNotifier : public DesktopNotifier {
 public:
  void notify(const QString& key, const QString& title, const QString& body) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      showInTrayBalloonOrLog(title, body);
      return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Zero asks the service for a new notification. If the first reply for a key is 7, the next
    // call with that key sends 7 and takes its place.
    const uint replaces = shownIds_.value(key, 0);
    // The order and integer types follow the Notify signature: the id must be unsigned and the
    // timeout signed. A timeout of -1 leaves the duration to the service.
    call << QStringLiteral("Korvel") << replaces << QStringLiteral("korvel") << title << body << QStringList{}
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("korvel")}} << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    // The handler uses this after notify has returned, so the notifier must outlive the reply; the
    // shared static in systemDesktopNotifier() does.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, key, title, body](QDBusPendingCallWatcher* w) {
                       QDBusPendingReply<uint> reply = *w;
                       if (reply.isError()) {
                         showInTrayBalloonOrLog(title, body);
                       } else {
                         // Stored even when the id was replaced, since the service may answer with
                         // a different one.
                         shownIds_.insert(key, reply.value());
                       }
                       w->deleteLater();
                     });
  }

 private:
  // The service's id of the last notification shown per key (UI thread only).
  QHash<QString, uint> shownIds_;
};

}  // namespace

std::shared_ptr<DesktopNotifier> systemDesktopNotifier() {
  static const std::shared_ptr<DesktopNotifier> notifier = std::make_shared<SystemDesktopNotifier>();
  return notifier;
}

void setTrayBalloon(std::function<bool(const QString& title, const QString& body)> balloon) {
  trayBalloon() = std::move(balloon);
}

const ValueProvider<std::shared_ptr<DesktopNotifier>> desktopNotifierProvider{"desktopNotifierProvider", nullptr};

std::shared_ptr<DesktopNotifier> desktopNotifier(ProviderContainer& container) {
  const auto& own = desktopNotifierProvider(container);
  return own ? own : systemDesktopNotifier();
}

}  // namespace korvel
