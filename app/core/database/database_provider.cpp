// The application's database object and how its recovery reaches the user.
#include "core/database/korvel_database.h"
#include "core/database/library_recovery.h"
#include "core/platform/user_notices.h"

namespace korvel {

std::unique_ptr<KorvelDatabase> makeApplicationDatabase(ProviderContainer& container) {
  // Read here, on the UI thread: the recovery reports from the database thread.
  UserNotices* notices = &userNoticesProvider(container);
  DatabaseOptions options;
  options.onRecovered = [notices](const LibraryRecovery& recovery) {
    // Stays until the user has read it: this is news about their data.
    UserNotice notice;
    notice.key = QStringLiteral("library-recovered");
    notice.text = describeRecovery(recovery);
    notice.level = recovery.salvage.anythingLost() || recovery.nothingReadable ? NoticeLevel::error
                                                                               : NoticeLevel::warning;
    notice.ongoing = true;
    notice.actionLabel = QStringLiteral("Dismiss");
    notice.action = [notices] { notices->resolve(QStringLiteral("library-recovered")); };
    notices->post(std::move(notice));
  };
  auto db = std::make_unique<KorvelDatabase>(std::move(options));
  // A library that can be read but not written is shown, and the user hears why, until it can be written again.
  LibraryWriteState* state = &db->writeState();
  QObject::connect(state, &LibraryWriteState::changed, state, [notices, state] {
    const QString key = QStringLiteral("library-read-only");
    if (state->writable()) {
      notices->resolve(key);
      UserNotice writable;
      writable.key = key + QStringLiteral("-ended");
      writable.level = NoticeLevel::info;
      writable.text = QStringLiteral("Korvel can save to your library again.");
      notices->post(std::move(writable));
      return;
    }
    UserNotice notice;
    notice.key = key;
    notice.level = NoticeLevel::error;
    notice.ongoing = true;
    notice.text = QStringLiteral("Korvel shows your library but cannot save to it. %1 What you copy meanwhile waits "
                                 "and is saved, in the order you copied it, once the library can be written again.")
                      .arg(*state->obstacle());
    notices->post(std::move(notice));
  });
  return db;
}

}  // namespace korvel
