/*
 * Tells whether animations should be cut, without waiting for the desktop's replies. The first
 * call made while an application object exists sends two read requests to the settings portal over
 * the session bus. Replies can only turn the shared answer from false to true, so callers that ask
 * early get false and should ask again later. A value forced for tests comes before all of this.
 */
#include "core/platform/reduced_motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QCoreApplication>

namespace korvel {

namespace {

struct MotionState {
  std::optional<bool> forced;
  bool asked = false;
  bool reduced = false;
};

MotionState& motion() {
  static MotionState state;
  return state;
}

// The portal wraps the value in one or two variants.
QVariant unwrap(QVariant value) {
  while (value.userType() == qMetaTypeId<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
  return value;
}

// An error reply, or none within 2000 ms, leaves the answer unchanged.
void ask(const QString& group, const QString& key, bool (*reducedFrom)(const QVariant&)) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << group << key;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000),
                                              QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, reducedFrom] {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) return;
    const QVariant value = unwrap(QVariant::fromValue(reply.value()));
    // Either setting is enough, and the order of the two replies does not matter.
    if (value.isValid() && reducedFrom(value)) motion().reduced = true;
  });
}

}  // namespace

bool prefersReducedMotion() {
  MotionState& state = motion();
  if (state.forced) return *state.forced;
  // Without an application object `asked` stays false, so a later call can still send the
  // requests.
  if (!state.asked && QCoreApplication::instance()) {
    state.asked = true;
    if (QDBusConnection::sessionBus().isConnected()) {
      ask(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
          [](const QVariant& v) { return v.typeId() == QMetaType::Bool && !v.toBool(); });
      // Only a factor of exactly 0 counts: 0.5 shortens animations but does not ask for none.
      ask(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"),
          [](const QVariant& v) { return v.canConvert<double>() && v.toDouble() == 0.0; });
    }
  }
  return state.reduced;
}

void setReducedMotionForTesting(std::optional<bool> reduced) {
  motion().forced = reduced;
  if (!reduced) motion().asked = false;
}

}  // namespace korvel
