#pragma once

// What the user must hear about although no view asked: a copy that was
// refused, a library that cannot be written, files waiting for the engine.
// Services post a notice here; the main window shows it (a banner while the
// notice is ongoing, else a snack bar), and while none of Korvel's windows is
// in front of the user it also goes to the desktop as a notification.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"

namespace korvel {

enum class NoticeLevel { info, warning, error };

struct UserNotice {
  // One notice per key: a later one with the same key takes its place.
  QString key;
  // Whole sentences: what happened and what the user can do about it.
  QString text;
  NoticeLevel level = NoticeLevel::warning;
  // An ongoing notice stays (as a banner) until `resolve(key)`: a state that
  // lasts, such as a full disk. Otherwise it is shown once.
  bool ongoing = false;
  // An optional action the window offers beside the text.
  QString actionLabel{};
  std::function<void()> action{};
};

class UserNotices : public QObject {
  Q_OBJECT
 public:
  explicit UserNotices(ProviderContainer& container);

  // Shows `notice`; safe to call from any thread (it is posted to this
  // object's thread).
  void post(UserNotice notice);
  // Ends the ongoing notice `key`, if any.
  void resolve(const QString& key);

  // The ongoing notices, oldest first.
  const QList<UserNotice>& ongoing() const { return ongoing_; }
  std::optional<UserNotice> ongoingNotice(const QString& key) const;

  // True when none of the application's windows is in front of the user
  // (hidden, minimised, or another program has the focus).
  static bool outOfSight();

 signals:
  void posted(const korvel::UserNotice& notice);
  void resolved(const QString& key);

 private:
  void postHere(UserNotice notice);
  ProviderContainer& container_;
  QList<UserNotice> ongoing_;
};

extern const Provider<UserNotices> userNoticesProvider;

}  // namespace korvel
