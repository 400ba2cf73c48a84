/*
 * Keeps the notices that last in a list and announces each change by signal. Posting and resolving
 * first move to the object's own thread, so the list is changed there without a lock; a call from
 * another thread returns before its change is made.
 */
#include "core/platform/user_notices.h"

#include <QGuiApplication>
#include <QThread>

#include "core/platform/desktop_notifications.h"

namespace korvel {

UserNotices::UserNotices(ProviderContainer& container) : container_(container) {}

void UserNotices::post(UserNotice notice) {
  if (QThread::currentThread() == thread()) {
    postHere(std::move(notice));
    return;
  }
  QMetaObject::invokeMethod(this, [this, n = std::move(notice)]() mutable { postHere(std::move(n)); },
                            Qt::QueuedConnection);
}

// An entry with the same key goes first, whatever the new notice is: a one-off ends the lasting
// notice without a `resolved` signal, and a lasting one moves to the end. With [A, B] held, a new
// ongoing A gives [B, A].
void UserNotices::postHere(UserNotice notice) {
  for (qsizetype i = 0; i < ongoing_.size(); ++i) {
    if (ongoing_[i].key == notice.key) {
      ongoing_.removeAt(i);
      break;
    }
  }
  if (notice.ongoing) ongoing_.append(notice);
  if (outOfSight()) desktopNotifier(container_)->notify(notice.key, QStringLiteral("Korvel"), notice.text);
  emit posted(notice);
}

void UserNotices::resolve(const QString& key) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, key] { resolve(key); }, Qt::QueuedConnection);
    return;
  }
  for (qsizetype i = 0; i < ongoing_.size(); ++i) {
    if (ongoing_[i].key == key) {
      ongoing_.removeAt(i);
      emit resolved(key);
      return;
    }
  }
}

std::optional<UserNotice> UserNotices::ongoingNotice(const QString& key) const {
  for (const UserNotice& n : ongoing_) {
    if (n.key == key) return n;
  }
  return std::nullopt;
}

bool UserNotices::outOfSight() {
  return QGuiApplication::applicationState() != Qt::ApplicationActive;
}

const Provider<UserNotices> userNoticesProvider{
    "userNoticesProvider", [](ProviderContainer& c) { return std::make_unique<UserNotices>(c); }};

}  // namespace korvel
