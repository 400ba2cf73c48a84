/*
 * Turns a path into a text token and back. Creating a token resolves the path to its canonical
 * form, reads its device, inode and kind from the disk, and packs them as compact JSON in base64.
 * Resolving unpacks the token, reads the disk again and throws unless the identity still matches.
 * Starting and stopping access only moves a counter.
 */
#include "core/services/security_bookmarks.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

#include <sys/stat.h>

namespace korvel {
namespace {

struct Identity {
  qint64 device = 0;
  qint64 inode = 0;
  bool isDirectory = false;
};

Identity identityOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    throw std::runtime_error("no such file or folder: " + path.toStdString());
  return Identity{qint64(st.st_dev), qint64(st.st_ino), S_ISDIR(st.st_mode)};
}

}  // namespace

QString LocalBookmarkService::createBookmark(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty()) throw std::runtime_error("no such file or folder: " + path.toStdString());
  const Identity id = identityOf(canonical);
  // Device and inode are stored as decimal text, so that a large value cannot be rounded by a
  // reader that holds JSON numbers as doubles.
  const QJsonObject object{{"path", canonical},
                           {"device", QString::number(id.device)},
                           {"inode", QString::number(id.inode)},
                           {"directory", id.isDirectory}};
  return QString::fromLatin1(QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64());
}

BookmarkedEntity LocalBookmarkService::resolve(const QString& bookmark, bool expectDirectory) {
  // Damaged base64 gives an empty array, which parses to an empty object, so the check for an
  // empty path also covers bad base64 and bad JSON.
  const QByteArray raw = QByteArray::fromBase64(bookmark.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const QJsonObject object = QJsonDocument::fromJson(raw).object();
  const QString path = object.value("path").toString();
  if (path.isEmpty()) throw std::runtime_error("the bookmark is not readable");
  const Identity id = identityOf(path);
  if (QString::number(id.device) != object.value("device").toString() ||
      QString::number(id.inode) != object.value("inode").toString())
    throw std::runtime_error("the bookmark is stale: " + path.toStdString());
  if (id.isDirectory != expectDirectory)
    throw std::runtime_error((expectDirectory ? "not a folder: " : "not a file: ") + path.toStdString());
  return BookmarkedEntity{path, id.isDirectory};
}

void LocalBookmarkService::startAccessing(const BookmarkedEntity&) { ++open_; }

void LocalBookmarkService::stopAccessing(const BookmarkedEntity&) {
  // A surplus stop leaves the count at zero.
  if (open_ > 0) --open_;
}

}  // namespace korvel
