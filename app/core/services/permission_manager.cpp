/*
 * Keeps the folders the user has granted open for the life of the manager and answers whether a
 * path lies inside one of them. Stored grants are read from the database at init and new ones are
 * saved and then opened, both through the same resolve step, which fills the shared list of active
 * folders. Single files are opened on request from a clip's own bookmark and belong to the caller,
 * who must close them. After dispose, calls do nothing and report no access.
 */
#include "core/services/permission_manager.h"

#include <QDebug>
#include <QDir>
#include <QtConcurrent>

#include "core/database/korvel_database.h"

namespace korvel {
namespace {

// Console lines of the manager: not the application log.
void consolePrint(const QString& line) { qDebug().noquote() << line; }

QString describeFailure(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Cleaning also folds "." and ".." and doubled slashes, so that differently written paths compare
// equal. The root keeps its single slash.
QString normalized(const QString& path) {
  QString clean = QDir::cleanPath(path);
  while (clean.size() > 1 && clean.endsWith(QLatin1Char('/'))) clean.chop(1);
  return clean;
}

}  // namespace

const Provider<PermissionsErrorNotifier> permissionsErrorProvider{
    "permissionsErrorProvider", [](ProviderContainer&) { return std::make_unique<PermissionsErrorNotifier>(); }};

const Provider<PermissionManager> permissionManagerProvider{
    "permissionManagerProvider", [](ProviderContainer& c) {
      return std::make_unique<PermissionManager>(c, std::make_unique<LocalBookmarkService>());
    }};

PermissionManager::PermissionManager(ProviderContainer& container, std::unique_ptr<BookmarkService> bookmarks)
    : container_(container), bookmarks_(std::move(bookmarks)) {}

PermissionManager::~PermissionManager() { dispose(); }

QString PermissionManager::lostFolderMessage(const QString& path) {
  return QStringLiteral("Permission lost for folder: ") + path + QStringLiteral(". Please re-grant access.");
}

QStringList PermissionManager::activeFolders() const {
  QStringList paths;
  for (const auto& [path, entity] : activeFolders_) paths << path;
  return paths;
}

QFuture<void> PermissionManager::init(KorvelDatabase& db) { return initInternal(&db).future(); }

// The database is held by pointer across the await, so it must outlive the returned future.
UiTask<void> PermissionManager::initInternal(KorvelDatabase* db) {
  if (disposed_) co_return;
  QFuture<std::vector<FolderPermission>> reading = db->getAllFolderPermissions();
  const std::vector<FolderPermission> rows = co_await awaitFuture(reading, this);
  for (const FolderPermission& row : rows) resolveAndCacheFolder(row.path, row.bookmark);
}

void PermissionManager::resolveAndCacheFolder(const QString& path, const QString& bookmark) {
  // Checked again here because dispose can run while the callers await the database; a folder
  // opened after that would never be closed.
  if (disposed_) return;
  // A folder granted twice is opened once, which keeps each start matched by a single stop in
  // dispose.
  for (const auto& [open, entity] : activeFolders_)
    if (open == path) return;
  try {
    const BookmarkedEntity entity = bookmarks_->resolve(bookmark, true);
    bookmarks_->startAccessing(entity);
    // Added only after access has started, so dispose stops just what was really opened. When
    // resolving or starting throws, the list is unchanged.
    activeFolders_.emplace_back(path, entity);
    consolePrint("[PermissionManager] Activated persistent access: " + path);
  } catch (const std::exception& e) {
    consolePrint("[PermissionManager] Failed to resolve bookmark for " + path + ": " + describeFailure(e));
    // The stored row stays: the user may restore the folder and grant again.
    permissionsErrorProvider(container_).setState(lostFolderMessage(path));
  }
}

QFuture<bool> PermissionManager::grantFolderAccess(const QString& folderPath, KorvelDatabase& db) {
  return grantFolderInternal(folderPath, &db).future();
}

UiTask<bool> PermissionManager::grantFolderInternal(QString folderPath, KorvelDatabase* db) {
  if (disposed_) co_return false;
  try {
    const QString bookmark = bookmarks_->createBookmark(folderPath);
    QFuture<qint64> saving = db->saveFolderPermission(folderPath, bookmark);
    // The row is saved before the folder is opened, so a failed save leaves nothing active.
    // Failure to open is handled inside the next call and reported through the error provider;
    // true therefore means that the grant was stored.
    co_await awaitFuture(saving, this);
    resolveAndCacheFolder(folderPath, bookmark);
    co_return true;
  } catch (const std::exception& e) {
    consolePrint("[PermissionManager] Error granting folder access: " + describeFailure(e));
    co_return false;
  }
}

QFuture<bool> PermissionManager::grantFileAccess(const QString& clipId, const QString& filePath, KorvelDatabase& db) {
  return grantFileInternal(clipId, filePath, &db).future();
}

UiTask<bool> PermissionManager::grantFileInternal(QString clipId, QString filePath, KorvelDatabase* db) {
  if (disposed_) co_return false;
  try {
    // The bookmark is only stored with the clip here; access begins when startAccessing is called
    // with it.
    const QString bookmark = bookmarks_->createBookmark(filePath);
    QFuture<int> saving = db->updateClipBookmark(clipId, bookmark);
    co_await awaitFuture(saving, this);
    co_return true;
  } catch (const std::exception& e) {
    consolePrint("[PermissionManager] Error granting file access: " + describeFailure(e));
    co_return false;
  }
}

QFuture<std::optional<BookmarkedEntity>> PermissionManager::startAccessing(const QString& path,
                                                                          std::optional<QString> bookmark) {
  std::optional<BookmarkedEntity> opened;
  // An empty result does not mean refusal: a path inside a granted folder is already open and
  // needs no entity of its own. Callers can pass the result to stopAccessing either way.
  if (!disposed_ && !isPathPermitted(path) && bookmark) {
    try {
      BookmarkedEntity entity = bookmarks_->resolve(*bookmark, false);
      bookmarks_->startAccessing(entity);
      // Set last, so a failed start returns nothing to close. The entity is not recorded here, so
      // dispose will not stop it.
      opened = std::move(entity);
    } catch (const std::exception& e) {
      consolePrint("[PermissionManager] Error resolving clip bookmark: " + describeFailure(e));
    }
  }
  return QtFuture::makeReadyFuture(opened);
}

void PermissionManager::stopAccessing(const std::optional<BookmarkedEntity>& entity) {
  if (!entity || disposed_) return;
  try {
    bookmarks_->stopAccessing(*entity);
  } catch (const std::exception& e) {
    consolePrint("[PermissionManager] Error stopping access: " + describeFailure(e));
  }
}

bool PermissionManager::isPathPermitted(const QString& path) const {
  if (disposed_ || path.isEmpty()) return false;
  const QString target = normalized(path);
  for (const auto& [folder, entity] : activeFolders_) {
    const QString granted = normalized(folder);
    if (target == granted) return true;
    // The slash keeps siblings apart: a grant for "/home/a" gives the prefix "/home/a/", which
    // matches "/home/a/x" but not "/home/ab/x". The root already ends in one, and a second would
    // match nothing.
    const QString prefix = granted.endsWith(QLatin1Char('/')) ? granted : granted + QLatin1Char('/');
    if (target.startsWith(prefix)) return true;
  }
  return false;
}

void PermissionManager::dispose() {
  if (disposed_) return;
  // Set before the loop so that a repeated call, such as the destructor's, stops nothing twice.
  disposed_ = true;
  for (const auto& [path, entity] : activeFolders_) {
    // Caught per folder, so one failing stop does not leave the rest open or let an exception
    // escape the destructor.
    try {
      bookmarks_->stopAccessing(entity);
    } catch (const std::exception& e) {
      consolePrint("[PermissionManager] Error disposing entity: " + describeFailure(e));
    }
  }
  activeFolders_.clear();
}

}  // namespace korvel
