/*
 * Opens a user's file and reads it through one descriptor, refusing whatever is not a regular
 * stored file. The constructor opens first and then checks type and file system on the open
 * descriptor, so what was checked is what gets read; read and skipHole both move that descriptor's
 * offset. previewSpecialFileWords judges a path without opening it and words the refusals.
 * Failures leave as PreviewFileError, whose text comes from those words or from fail.
 */
#include "features/triage/domain/previews/preview_file_reading.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "core/utils/visible_file_name.h"

namespace korvel {
namespace {

// The error number is passed in because later calls may overwrite errno. ENOENT on /a gives
// "Cannot open file, path = '/a' (OS Error: No such file or directory, errno = 2)";
// checkPreviewFile searches this text for the system's words, so they must stay in it.
[[noreturn]] void fail(const QString& what, const QString& path, int error) {
  throw PreviewFileError((what + QStringLiteral(", path = '") + path + QStringLiteral("' (OS Error: ") +
                          QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(", errno = ") +
                          QString::number(error) + QStringLiteral(")"))
                             .toStdString());
}

// Whether a file system is one of the kernel's live views of itself.
bool isLiveSystemFileSystem(const struct statfs& system) {
  constexpr long kProc = 0x9fa0, kSys = 0x62656572, kDebug = 0x64626720, kTrace = 0x74726163, kSecurity = 0x73636673,
                 kCgroup = 0x27e0eb, kCgroup2 = 0x63677270, kConfig = 0x62656570, kBpf = 0xcafe4a11;
  for (const long type : {kProc, kSys, kDebug, kTrace, kSecurity, kCgroup, kCgroup2, kConfig, kBpf})
    if (long(system.f_type) == type) return true;
  return false;
}

// A failed statfs counts as not live, so the caller goes on as with an ordinary file.
bool isLiveSystemFileSystem(const QByteArray& native) {
  struct statfs system {};
  return ::statfs(native.constData(), &system) == 0 && isLiveSystemFileSystem(system);
}

// What a non-regular file is, as a sentence names it; none for a regular file or a folder.
std::optional<QString> specialKindWords(const struct stat& info) {
  if (S_ISCHR(info.st_mode))
    return QStringLiteral("a device, not a stored file: the system makes its bytes as they are read, without end");
  if (S_ISBLK(info.st_mode)) return QStringLiteral("a disk device, not a stored file");
  if (S_ISFIFO(info.st_mode))
    return QStringLiteral("a named pipe, not a stored file: its bytes come from another program as it writes them");
  if (S_ISSOCK(info.st_mode))
    return QStringLiteral("a socket, not a stored file: programs talk through it, and it holds nothing to show");
  return std::nullopt;
}

}  // namespace

std::optional<QString> previewSpecialFileWords(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  // stat follows links, so a link is judged by its target and a dangling one gives none. Folders
  // leave here, before the file system test, so a folder under /proc gets no words either.
  if (native.isEmpty() || ::stat(native.constData(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  std::optional<QString> kind = specialKindWords(info);
  // Files under /proc and /sys mostly report themselves as regular, so only their file system
  // tells them apart.
  if (!kind && isLiveSystemFileSystem(native))
    kind = QStringLiteral("a file of the system's live view of itself, not a stored file: its bytes are made as they "
                          "are read");
  if (!kind) return std::nullopt;
  const QFileInfo link(path);
  // A path ending in a slash has an empty file name; the whole path then stands in.
  const QString name = visibleFileName(link.fileName().isEmpty() ? path : link.fileName());
  const QString subject = link.isSymLink()
                              ? name + QStringLiteral(" leads to ") + visibleFileName(link.symLinkTarget()) +
                                    QStringLiteral(", which is ")
                              : name + QStringLiteral(" is ");
  return subject + *kind + QStringLiteral(". Korvel does not read it, so there is no preview.");
}

PreviewFile::PreviewFile(const QString& path) : path_(path) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) fail(QStringLiteral("Cannot open file"), path, ENOENT);
  // Without O_NONBLOCK, opening a pipe that has no writer would wait for one. O_CLOEXEC keeps the
  // descriptor out of programs started later.
  fd_ = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    // A socket cannot even be opened: say what it is rather than the system's
    // error number. A refusal stays a refusal, in the system's words.
    if (error != EACCES && error != EPERM)
      if (const std::optional<QString> words = previewSpecialFileWords(path)) throw PreviewFileError(words->toStdString());
    fail(QStringLiteral("Cannot open file"), path, error);
  }
  struct stat info {};
  // A destructor does not run when its constructor throws, so each refusal from here on closes the
  // descriptor itself.
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    fail(QStringLiteral("Cannot open file"), path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    if (const std::optional<QString> words = previewSpecialFileWords(path)) throw PreviewFileError(words->toStdString());
    // Reached when the path yields no words, as for a folder, which opens read-only without error
    // and is refused only here.
    fail(QStringLiteral("Cannot open file"), path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  // The mode test lets live system files through as regular, hence this second test; if fstatfs
  // itself fails, the file is accepted.
  struct statfs system {};
  if (::fstatfs(fd_, &system) == 0 && isLiveSystemFileSystem(system)) {
    ::close(fd_);
    fd_ = -1;
    if (const std::optional<QString> words = previewSpecialFileWords(path)) throw PreviewFileError(words->toStdString());
    fail(QStringLiteral("Cannot open file"), path, EINVAL);
  }
  // The size at opening; it does not follow a file that grows afterwards.
  size_ = info.st_size;
}

PreviewFile::~PreviewFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because one system read may return less than asked, so a short result means the end was
// reached. Asking 512 bytes of a 200-byte file reads 200, then 0, and the buffer is cut to 200. On
// an error the bytes gathered so far are dropped.
QByteArray PreviewFile::read(qint64 maxBytes) {
  QByteArray buffer(qsizetype(maxBytes), Qt::Uninitialized);
  qint64 filled = 0;
  while (filled < maxBytes) {
    const ssize_t count = ::read(fd_, buffer.data() + filled, size_t(maxBytes - filled));
    if (count == 0) break;
    if (count < 0) {
      // A signal interrupted the call before it read anything; try again.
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
  // SEEK_DATA itself moves the offset. From 4096 with the next data at 1048576, reading resumes
  // there and 1044480 is returned.
  off_t data = ::lseek(fd_, here, SEEK_DATA);
  if (data < 0) {
    // ENXIO means no data follows; at the very end of the file the jump below then yields 0.
    if (errno != ENXIO) {  // no word on holes here: read on as before
      ::lseek(fd_, here, SEEK_SET);
      return 0;
    }
    data = ::lseek(fd_, 0, SEEK_END);  // nothing but a hole up to the end
    if (data < 0) return 0;
  }
  return qint64(data - here);
}

// The destructor sees -1 and closes nothing; read must not be called after this.
int PreviewFile::releaseDescriptor() { return std::exchange(fd_, -1); }

QByteArray readPreviewFileBytes(const QString& path, qint64 maxBytes) {
  PreviewFile file(path);
  // Refuses by the size at opening, before any memory is reserved.
  if (maxBytes > 0 && file.size() > maxBytes) fail(QStringLiteral("File too large"), path, EFBIG);
  QByteArray all;
  all.reserve(qsizetype(file.size()));
  constexpr qint64 kChunk = 1 << 20;
  // Reads until an empty piece rather than up to the known size, which may be out of date.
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
