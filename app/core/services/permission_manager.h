#pragma once

// The user's folder and file grants. At start every stored folder bookmark is
// opened again and kept open for the whole run; new folder grants and per-clip
// file bookmarks are created and stored on request; a clip's own bookmark is
// opened on demand when no granted folder covers its file. A stored folder
// grant that no longer resolves publishes the banner text of
// `permissionsErrorProvider`. Nothing here ever fails its caller: grants answer
// false, opening answers none, and every problem prints one console line.

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/services/security_bookmarks.h"
#include "core/utils/ui_task.h"

namespace korvel {

class KorvelDatabase;

class PermissionsErrorNotifier : public Notifier<std::optional<QString>> {
 public:
  PermissionsErrorNotifier() : Notifier(std::nullopt) {}
};

extern const Provider<PermissionsErrorNotifier> permissionsErrorProvider;

class PermissionManager : public QObject {
 public:
  PermissionManager(ProviderContainer& container, std::unique_ptr<BookmarkService> bookmarks);
  ~PermissionManager() override;

  // Opens every stored folder grant.
  QFuture<void> init(KorvelDatabase& db);
  QFuture<bool> grantFolderAccess(const QString& folderPath, KorvelDatabase& db);
  QFuture<bool> grantFileAccess(const QString& clipId, const QString& filePath, KorvelDatabase& db);
  // Opens a clip's own bookmark when no granted folder covers `path`; the
  // caller hands the entity back to `stopAccessing` when done.
  QFuture<std::optional<BookmarkedEntity>> startAccessing(const QString& path, std::optional<QString> bookmark);
  void stopAccessing(const std::optional<BookmarkedEntity>& entity);
  // `path` is a granted folder or lies inside one.
  bool isPathPermitted(const QString& path) const;
  void dispose();

  bool isDisposed() const { return disposed_; }
  QStringList activeFolders() const;

  // The banner text for a folder whose grant was lost.
  static QString lostFolderMessage(const QString& path);

 private:
  UiTask<void> initInternal(KorvelDatabase* db);
  UiTask<bool> grantFolderInternal(QString folderPath, KorvelDatabase* db);
  UiTask<bool> grantFileInternal(QString clipId, QString filePath, KorvelDatabase* db);
  void resolveAndCacheFolder(const QString& path, const QString& bookmark);

  ProviderContainer& container_;
  std::unique_ptr<BookmarkService> bookmarks_;
  bool disposed_ = false;
  // Folder path as stored → its open grant, in the order opened.
  std::vector<std::pair<QString, BookmarkedEntity>> activeFolders_;
};

// The application's one manager; disposal closes every open folder grant.
extern const Provider<PermissionManager> permissionManagerProvider;

}  // namespace korvel
