/*
 * Looks for sync bytes at fixed distances, in packets of 188 bytes or of 192 with a 4-byte lead.
 * The file check reads just enough for two packets and leaves the verdict to the byte check.
 */
#include "core/utils/mpeg_transport_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace korvel {
namespace {

constexpr char kSyncByte = 0x47;

bool syncedEvery(QByteArrayView start, qsizetype offset, qsizetype stride, int packets) {
  // The bytes need to reach only the last sync byte: two packets take 189 bytes at stride 188, and
  // 4 + 192 + 1 = 197 at stride 192.
  if (start.size() < offset + stride * (packets - 1) + 1) return false;
  for (int packet = 0; packet < packets; ++packet)
    if (start[offset + stride * packet] != kSyncByte) return false;
  return true;
}

}  // namespace

bool startsMpegTransportStream(QByteArrayView start, int packets) {
  if (packets < 1) return false;
  return syncedEvery(start, 0, 188, packets) || syncedEvery(start, 4, 192, packets);
}

bool fileIsMpegTransportStream(const QString& path) {
  // Without blocking: a pipe or device given this name is no stream to wait on.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  char start[2 * 192];
  qsizetype got = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // A read may return less than asked, so it repeats until the buffer is full, the file ends or
    // an error comes.
    while (got < qsizetype(sizeof start)) {
      const ssize_t n = ::read(fd, start + got, sizeof start - size_t(got));
      if (n <= 0) break;
      got += n;
    }
  }
  ::close(fd);
  return startsMpegTransportStream(QByteArrayView(start, got), 2);
}

bool isTransportStreamOrSourceExtension(const QString& extension) {
  return extension == QLatin1String("ts") || extension == QLatin1String("mts");
}

}  // namespace korvel
