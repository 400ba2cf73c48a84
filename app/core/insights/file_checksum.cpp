/*
 * Hashes a regular file through one POSIX descriptor, which is opened, checked and read piece by
 * piece into a single reused buffer, with every failure thrown as a FileChecksumError.
 */
#include "core/insights/file_checksum.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel::analysis {
namespace {

constexpr qsizetype kChecksumChunkBytes = 256 * 1024;

[[noreturn]] void failNotFound(const QString& path) {
  throw FileChecksumError(("File not found, path = '" + path + "'").toStdString());
}

}  // namespace

QString computeSha256ForPath(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) failNotFound(path);
  // Non-blocking, so opening a FIFO without a writer returns at once.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) failNotFound(path);
  struct stat info {};
  // Checked on the open descriptor and not on the path, so the file examined is the very one then
  // read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    failNotFound(path);
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray buffer(kChecksumChunkBytes, Qt::Uninitialized);
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), size_t(buffer.size()));
    if (count == 0) break;
    if (count < 0) {
      // A signal interrupted the read before any data came, so the same read is tried again.
      if (errno == EINTR) continue;
      // Saved first, since close() may change errno.
      const int error = errno;
      ::close(fd);
      throw FileChecksumError(
          ("Cannot read file, path = '" + path + "': " + QString::fromLocal8Bit(std::strerror(error))).toStdString());
    }
    hash.addData(QByteArrayView(buffer.constData(), qsizetype(count)));
  }
  ::close(fd);
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace korvel::analysis
