#include "features/triage/domain/previews/preview_file_reading.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {
namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
  throw PreviewFileError((what + QStringLiteral(", path = '") + path + QStringLiteral("' (OS Error: ") +
                          QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(", errno = ") +
                          QString::number(error) + QStringLiteral(")"))
                             .toStdString());
}

}  // namespace

PreviewFile::PreviewFile(const QString& path) : path_(path) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) fail(QStringLiteral("Cannot open file"), path, ENOENT);
  fd_ = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) fail(QStringLiteral("Cannot open file"), path, errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    fail(QStringLiteral("Cannot open file"), path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    fail(QStringLiteral("Cannot open file"), path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  size_ = info.st_size;
}

PreviewFile::~PreviewFile() {
  if (fd_ >= 0) ::close(fd_);
}

QByteArray PreviewFile::read(qint64 maxBytes) {
  QByteArray buffer(qsizetype(maxBytes), Qt::Uninitialized);
  qint64 filled = 0;
  while (filled < maxBytes) {
    const ssize_t count = ::read(fd_, buffer.data() + filled, size_t(maxBytes - filled));
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      fail(QStringLiteral("Cannot read file"), path_, errno);
    }
    filled += count;
  }
  buffer.truncate(qsizetype(filled));
  return buffer;
}

qint64 PreviewFile::skipHole() {
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  if (here < 0) return 0;
  off_t data = ::lseek(fd_, here, SEEK_DATA);
  if (data < 0) {
    if (errno != ENXIO) {  // no word on holes here: read on as before
      ::lseek(fd_, here, SEEK_SET);
      return 0;
    }
    data = ::lseek(fd_, 0, SEEK_END);  // nothing but a hole up to the end
    if (data < 0) return 0;
  }
  return qint64(data - here);
}

int PreviewFile::releaseDescriptor() { return std::exchange(fd_, -1); }

QByteArray readPreviewFileBytes(const QString& path, qint64 maxBytes) {
  PreviewFile file(path);
  if (maxBytes > 0 && file.size() > maxBytes) fail(QStringLiteral("File too large"), path, EFBIG);
  QByteArray all;
  all.reserve(qsizetype(file.size()));
  constexpr qint64 kChunk = 1 << 20;
  for (;;) {
    const QByteArray piece = file.read(kChunk);
    if (piece.isEmpty()) break;
    all += piece;
    // A file that grows while it is read stops at the limit too.
    if (maxBytes > 0 && all.size() > maxBytes) fail(QStringLiteral("File too large"), path, EFBIG);
  }
  return all;
}

qint64 previewFileSize(const QString& path) { return PreviewFile(path).size(); }

}  // namespace korvel
