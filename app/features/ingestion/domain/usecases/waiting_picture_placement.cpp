/*
 * Moves a waiting picture into the image folder by copying it to a temporary file, flushing that
 * and renaming it. The final name therefore appears only on a complete file, which lets a repeated
 * call take an existing one as done. Failures of the folder are thrown as StorageFailureError,
 * built from errno.
 */
#include "features/ingestion/domain/usecases/waiting_picture_placement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/database/storage_failure.h"
#include "core/platform/app_paths.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/file_write_faults.h"

namespace korvel {
namespace {

[[noreturn]] void failFor(int error, const QString& folder) {
  throw StorageFailureError(storageFailureOfErrno(error),
                            QStringLiteral("A copied picture cannot be written to %1: %2")
                                .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error)))
                                .toStdString());
}

// Copies `from` to `to` through a temporary file beside `to`, flushed to the disk before it takes the name.
void copyDurably(const QString& from, const QString& to, const QString& folder) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray temp = QFile::encodeName(to + QStringLiteral(".placing"));
  const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::runtime_error("The copied picture that waited cannot be read: " + std::string(std::strerror(errno)));
  const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    failFor(error, folder);
  }
  // For failures while both files are open. The error arrives by value, so the cleanup calls
  // cannot overwrite it through errno.
  const auto fail = [&](int error) {
    ::close(in);
    ::close(out);
    ::unlink(temp.constData());
    failFor(error, folder);
  };
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (got == 0) break;
    // write() may take fewer bytes than offered: if 40000 of 65536 go in, the next round offers
    // the remaining 25536.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, size_t(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      done += put;
    }
  }
  if (::fsync(out) != 0) fail(errno);
  ::close(in);
  // Closing can still report a write error. `fail` is not used from here on, as both descriptors
  // have been given up.
  if (::close(out) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    failFor(error, folder);
  }
  if (::rename(temp.constData(), QFile::encodeName(to).constData()) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    failFor(error, folder);
  }
}

}  // namespace

QString placeWaitingPicture(const QString& waitingPath) {
  const QString folder = clipboardImageFolder();
  const QString placed = QDir(folder).filePath(QFileInfo(waitingPath).fileName());
  const bool waiting = QFileInfo::exists(waitingPath);
  // Left by an earlier try whose clip was not stored; the waiting file, if still there, is then
  // surplus.
  if (QFileInfo::exists(placed)) {
    if (waiting) QFile::remove(waitingPath);
    return placed;
  }
  if (!waiting) throw std::runtime_error("The copied picture that waited for room is no longer there.");
  if (const int fault = fileWriteFault(folder)) failFor(fault, folder);
  // EACCES stands in when errno is 0, so the exception still carries a reason.
  if (!AppPaths::ensurePrivateDir(folder)) failFor(errno ? errno : EACCES, folder);
  // The waiting folder is on another disk as a rule: the bytes are copied.
  copyDurably(waitingPath, placed, folder);
  // Removed only after the rename, so a failed copy leaves the picture for the next try.
  QFile::remove(waitingPath);
  return placed;
}

}  // namespace korvel
