/*
 * Carries paths between QString, the bytes the file system uses and "file:" addresses.
 * nativePathBytes is the common way out to bytes: the stat checks, the descriptor open and
 * fileUriOfPath use it. localPathOfFileUri goes the other way, collecting raw bytes first and
 * turning them into text once at the end.
 */
#include "core/utils/native_paths.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utils/byte_exact_text.h"

namespace korvel {
namespace {

bool statPath(const QString& path, struct stat& info) {
  const QByteArray bytes = nativePathBytes(path);
  // An empty path counts as nothing there, without asking the file system.
  return !bytes.isEmpty() && ::stat(bytes.constData(), &info) == 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

QByteArray nativePathBytes(const QString& path) { return bytesOfText(path); }

bool nativePathExists(const QString& path) {
  struct stat info {};
  return statPath(path, info);
}

bool nativePathIsFile(const QString& path) {
  struct stat info {};
  return statPath(path, info) && S_ISREG(info.st_mode);
}

bool openNativeFile(QFile& file, const QString& path) {
  if (!holdsByteStandIns(path)) {
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
  }
  const int fd = ::open(nativePathBytes(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return file.open(QIODevice::ReadOnly);  // sets the error of a file with no name
  // With AutoCloseHandle the QFile owns the descriptor once open succeeds; until then it must be
  // closed here.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

QByteArray fileUriOfPath(const QString& path) {
  return "file://" + nativePathBytes(path).toPercentEncoding("/");
}

std::optional<QString> localPathOfFileUri(QByteArrayView uri) {
  if (uri.size() < 5 || QByteArrayView(uri.first(5)).compare("file:", Qt::CaseInsensitive) != 0) return std::nullopt;
  QByteArrayView rest = uri.sliced(5);
  if (rest.startsWith("//")) {
    rest = rest.sliced(2);
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArrayView host = rest.first(slash);
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0) return std::nullopt;
    rest = rest.sliced(slash);
  }
  if (!rest.startsWith('/')) return std::nullopt;
  // A query or a fragment is no part of a file's name ("#" and "?" in a name are escaped).
  const qsizetype end = std::min(rest.indexOf('?') < 0 ? rest.size() : rest.indexOf('?'),
                                 rest.indexOf('#') < 0 ? rest.size() : rest.indexOf('#'));
  // Cut before decoding, so an escaped "%23" or "%3F" stays part of the name.
  rest = rest.first(end);
  QByteArray bytes;
  bytes.reserve(rest.size());
  for (qsizetype i = 0; i < rest.size(); ++i) {
    // "%41" becomes 4 * 16 + 1 = 65, the letter A. A "%" without two hex digits after it is kept
    // as written.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
      bytes.append(char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
      i += 2;
    } else {
      bytes.append(rest[i]);
    }
  }
  return textOfBytes(bytes);
}

}  // namespace korvel
