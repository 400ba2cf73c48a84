/*
 * Answers Inhibit and UnInhibit calls on the session bus and keeps a list of the cookies still
 * held. While an instance lives, ScreenSaverInhibitor::serviceName() points at it, and the
 * destructor puts the earlier name back. Tests should check isRegistered() first, because without
 * a session bus no call arrives and the counters stay at zero.
 */
#pragma once

// A stand-in for the desktop's screen-saver service on the session bus,
// under a name of its own so test processes never meet. It hands out
// cookies and records what was asked of it.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>

#include "core/platform/screen_saver_inhibitor.h"

namespace korvel::test {

class FakeScreenSaver : public QDBusVirtualObject {
 public:
  FakeScreenSaver() : name_(QStringLiteral("org.korvel.test.ScreenSaver.p%1").arg(QCoreApplication::applicationPid())) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The chain stops at the first failure, so the object is registered only once the bus is
    // connected and the name is held.
    registered_ = bus.isConnected() && bus.registerService(name_) &&
                  bus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this);
    previous_ = ScreenSaverInhibitor::serviceName();
    // Replaced even when registration failed, which keeps test calls away from the desktop's real
    // service.
    ScreenSaverInhibitor::serviceName() = name_;
  }
  ~FakeScreenSaver() override {
    ScreenSaverInhibitor::serviceName() = previous_;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    bus.unregisterService(name_);
  }

  bool isRegistered() const { return registered_; }
  // Cookies handed out and not yet returned.
  const QList<uint>& active() const { return active_; }
  // Counts all Inhibit calls so far; returning a cookie does not lower it.
  int inhibitCalls() const { return inhibits_; }
  const QString& lastReason() const { return reason_; }

  // Describes the interface to callers that introspect it. The signatures must match what
  // handleMessage reads and replies: two strings in and an unsigned cookie out, then that cookie
  // in.
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.ScreenSaver\">"
        "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>");
  }

  // Virtual objects get raw messages, so replies are sent by hand. Returning false marks the call
  // as not handled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == QLatin1String("Inhibit")) {
      ++inhibits_;
      reason_ = message.arguments().value(1).toString();
      active_ << next_;
      // Sends the cookie just added to the list, then advances: the first call gets 41, the next
      // 42.
      connection.send(message.createReply(QVariant::fromValue(next_++)));
      return true;
    }
    if (message.member() == QLatin1String("UnInhibit")) {
      // An unknown cookie removes nothing and still gets a reply. A missing argument reads as 0,
      // which matches no cookie since they start at 41.
      active_.removeAll(message.arguments().value(0).toUInt());
      connection.send(message.createReply());
      return true;
    }
    return false;
  }

 private:
  QString name_;
  QString previous_;
  bool registered_ = false;
  QList<uint> active_;
  int inhibits_ = 0;
  uint next_ = 41;
  QString reason_;
};

}  // namespace korvel::test
