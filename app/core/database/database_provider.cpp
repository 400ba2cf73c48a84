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
  return std::make_unique<KorvelDatabase>(std::move(options));
}

}  // namespace korvel
