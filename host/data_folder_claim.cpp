/*
 * Takes the lock on the library folder and tells the user when another copy holds it. When the
 * lock is not acquired, its error text decides: with an error the start goes on unlocked after a
 * warning, without one another copy is taken to be the holder and the caller must stop. The
 * message box needs a running QApplication, so the claim comes after that object is made.
 */
#include "data_folder_claim.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

#include "core/platform/data_folder_lock.h"
#include "core/utils/logger.h"

namespace korvel::host {
namespace {

// A copy that is on its way out (the relaunch of the maintenance section)
// gives the folder up within moments.
constexpr int kHandOverWaitMs = 3000;

// On these platforms nobody could close the message box, and its exec() would block the start for
// good.
bool canShowWindows() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

bool claimDataFolder(DataFolderLock& lock) {
  if (lock.acquire(kHandOverWaitMs)) return true;
  const QString folder = QDir::toNativeSeparators(lock.folder());
  if (!lock.error().isEmpty()) {
    logger().warning("The library folder could not be locked: " + lock.error(), lock.error());
    return true;
  }
  // The holder's process number is not always known; the sentence reads well without it.
  const QString holder = lock.holderPid() ? QStringLiteral(" (process %1)").arg(*lock.holderPid()) : QString();
  const QString text = QStringLiteral("Another copy of Korvel%1 is already using the library in %2. "
                                      "Only one copy can use a library at a time, so this one will close.")
                           .arg(holder, folder);
  const QString advice = QStringLiteral("Switch to the copy that is running, or quit it first and then "
                                        "start Korvel again.");
  std::fprintf(stderr, "%s\n%s\n", text.toLocal8Bit().constData(), advice.toLocal8Bit().constData());
  if (canShowWindows()) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvel Is Already Open"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("libraryInUseNotice"));
    box.setInformativeText(advice);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
  }
  return false;
}

}  // namespace korvel::host
