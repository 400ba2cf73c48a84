/*
 * Deletes databases, folders and matching files directly below a given folder, and counts what is
 * already gone as done. The functions that take a name check it before they build a path, so no
 * slash or dot name can lead out of the folder. Failures come out as exceptions, which
 * EachStepTried turns into text so that later steps still run.
 */
#include "core/engine_client/engine_data_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace korvel {
namespace {

bool isPlainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'));
}

void removeEntry(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links and is false for a dangling one, so without the second test such a link
  // would stay behind.
  if (!info.exists() && !info.isSymLink()) return;
  if (!QFile::remove(path)) throw std::runtime_error("Cannot delete " + path.toStdString());
}

}  // namespace

void deleteSqliteFamily(const QString& folder, const QString& fileName) {
  if (!isPlainName(fileName)) throw std::invalid_argument("not a file name: " + fileName.toStdString());
  const QString base = QDir(folder).filePath(fileName);
  // For "a.db" this goes through a.db, a.db-wal and a.db-shm in that order; a throw on one leaves
  // the rest untried.
  for (const char* suffix : {"", "-wal", "-shm"}) removeEntry(base + QString::fromLatin1(suffix));
}

void deleteFolderInside(const QString& folder, const QString& name) {
  if (!isPlainName(name)) throw std::invalid_argument("not a folder name: " + name.toStdString());
  const QString path = QDir(folder).filePath(name);
  const QFileInfo info(path);
  // isDir() is also true for a link to a folder, so the link test keeps links away from
  // removeRecursively().
  if (info.isSymLink() || (info.exists() && !info.isDir())) {
    removeEntry(path);
    return;
  }
  if (!info.exists()) return;
  // Links inside are removed as links; their targets stay untouched.
  if (!QDir(path).removeRecursively()) throw std::runtime_error("Cannot delete the folder " + path.toStdString());
}

void deleteFilesInside(const QString& folder, const std::function<bool(const QString&)>& nameMatches) {
  const QDir dir(folder);
  if (!dir.exists()) return;
  QStringList failures;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (!nameMatches(entry.fileName()) || (entry.isDir() && !entry.isSymLink())) continue;
    if (!QFile::remove(entry.filePath())) failures << entry.filePath();
  }
  if (!failures.isEmpty()) throw std::runtime_error("Cannot delete " + failures.join(QStringLiteral(", ")).toStdString());
}

void EachStepTried::attempt(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& error) {
    failures_ << QString::fromUtf8(error.what());
  }
}

}  // namespace korvel
