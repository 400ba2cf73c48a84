#pragma once

// Bookmarks of granted files and folders. A bookmark is a small base64 text
// naming the canonical path with its device and inode; it resolves only while
// that same file or folder is still there ("stale" once it was removed,
// replaced or turned into the other kind). Start and stop of access are
// counted (Linux grants no per-path access rights to open).

#include <QString>

#include <memory>

namespace korvel {

// One resolved file or folder.
struct BookmarkedEntity {
  QString path;
  bool isDirectory = false;
};

class BookmarkService {
 public:
  virtual ~BookmarkService() = default;
  // The bookmark text of an existing file or folder; throws when it cannot be read.
  virtual QString createBookmark(const QString& path) = 0;
  // Throws when the bookmark is unreadable, stale, or of the other kind.
  virtual BookmarkedEntity resolve(const QString& bookmark, bool expectDirectory) = 0;
  virtual void startAccessing(const BookmarkedEntity& entity) = 0;
  virtual void stopAccessing(const BookmarkedEntity& entity) = 0;
};

class LocalBookmarkService : public BookmarkService {
 public:
  QString createBookmark(const QString& path) override;
  BookmarkedEntity resolve(const QString& bookmark, bool expectDirectory) override;
  void startAccessing(const BookmarkedEntity& entity) override;
  void stopAccessing(const BookmarkedEntity& entity) override;

  int openCount() const { return open_; }

 private:
  int open_ = 0;
};

}  // namespace korvel
