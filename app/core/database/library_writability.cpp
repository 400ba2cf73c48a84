/*
 * Finds out why the library cannot be written by probing the file system in a fixed order: the
 * folder, the library file and its two log files, then the free room. The first obstacle met is
 * the answer, so a read-only mount is named before a full disk. describeUnwritableLibrary()
 * prefers that finding and falls back on what the failed write itself reported.
 */
#include "core/database/library_writability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel {
namespace {

// The error of checking `mode` on `path` with this thread's effective rights, or 0.
int accessError(const QString& path, int mode) {
  // AT_EACCESS asks for the effective user and group, where faccessat would otherwise take the
  // real ones. errno has a meaning only after a failure, so success returns a plain 0.
  return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// Less room than this on the disk is a full disk for the library: a commit
// writes a few pages to the log.
constexpr qint64 kLeastRoomBytes = 256 * 1024;

bool diskIsFull(const QString& folder) {
  struct statvfs info {};
  // When the room cannot be read, the disk does not count as full.
  if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) return false;
  // f_bavail leaves out blocks reserved for the superuser. With 4096-byte fragments, 63 of them
  // (258048 bytes) fall short of the 262144 wanted, and 64 are just enough.
  return qint64(info.f_bavail) * qint64(info.f_frsize) < kLeastRoomBytes;
}

}  // namespace

std::optional<QString> libraryWriteObstacle(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  const int folderError = accessError(folder, W_OK | X_OK);
  if (folderError == EROFS) return QStringLiteral("The disk that holds the library is mounted read-only.");
  if (folderError != 0 && folderError != ENOENT)
    return QStringLiteral("The folder that holds the library, %1, is read-only.").arg(nativePath(folder));
  // The file and the log files SQLite keeps beside it while it is open.
  for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
    if (!QFileInfo::exists(file)) continue;
    const int error = accessError(file, W_OK);
    if (error == EROFS) return QStringLiteral("The disk that holds the library is mounted read-only.");
    if (error != 0) return QStringLiteral("The library file %1 is read-only.").arg(nativePath(file));
  }
  if (diskIsFull(folder)) return storageFailureWords(StorageFailure::full);
  return std::nullopt;
}

QString describeUnwritableLibrary(const QString& path, StorageFailure failure, bool openedReadOnly) {
  if (const std::optional<QString> obstacle = libraryWriteObstacle(path)) return *obstacle;
  if (failure == StorageFailure::full) return storageFailureWords(StorageFailure::full);
  if (openedReadOnly) return QStringLiteral("The library file %1 is read-only.").arg(nativePath(path));
  return storageFailureWords(StorageFailure::unwritable);
}

void releaseLogFilesOfReadOnlyOpen(const QString& path) {
  if (accessError(path, W_OK) != 0) return;
  for (const QString& file : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
    const QByteArray native = QFile::encodeName(file);
    struct stat info {};
    // lstat looks at a link itself, so a symbolic link fails the regular-file test and chmod,
    // which would follow it, is not reached.
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    // Mode 0444 becomes 0600, while a file its owner can already write, such as 0644, keeps its
    // mode.
    if ((info.st_mode & S_IWUSR) == 0) ::chmod(native.constData(), S_IRUSR | S_IWUSR);
  }
}

std::optional<QString> libraryReadObstacle(const QString& path) {
  if (!QFileInfo::exists(path)) return std::nullopt;
  const int error = accessError(path, R_OK);
  if (error == 0) return std::nullopt;
  return QStringLiteral("The library file %1 cannot be read: %2")
      .arg(nativePath(path), QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace korvel
