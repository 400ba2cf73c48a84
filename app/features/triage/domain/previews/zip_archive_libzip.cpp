// ZIP archives through libzip, for ZipEntryReader. Built into the companion
// library KorvelArchiveReaders, which registers these openers when it loads.

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "features/triage/domain/previews/archive_readers.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel {
namespace {

// The text returned by zip_error_strerror belongs to `error`, so this copy has to be made before
// zip_error_fini or before the file or archive holding the error is closed.
QString libzipMessage(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

[[noreturn]] void failZipRead(const QString& message) { throw ZipReadError(message.toStdString()); }

// Owns one read-only libzip handle from construction to destruction. The constructor either leaves
// handle_ set or throws, so the other methods use it without a check.
class LibzipArchive : public ZipArchive {
 public:
  // Takes `source` over, also when opening fails.
  explicit LibzipArchive(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    handle_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!handle_) {
      // zip_open_from_source takes the source over only when it succeeds, so a failed open has to
      // free it here. After success the archive frees it.
      zip_source_free(source);
      const QString message = libzipMessage(&error);
      zip_error_fini(&error);
      failZipRead(QStringLiteral("Could not read the archive: ") + message);
    }
    zip_error_fini(&error);
  }
  // zip_discard closes without writing anything back and frees the source, which also closes the
  // stream of an archive opened from a descriptor.
  ~LibzipArchive() override { zip_discard(handle_); }
  LibzipArchive(const LibzipArchive&) = delete;
  LibzipArchive& operator=(const LibzipArchive&) = delete;

  QList<ZipEntryInfo> entries() const override {
    QList<ZipEntryInfo> entries;
    const zip_int64_t count = zip_get_num_entries(handle_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      zip_stat_init(&stat);
      // An entry that cannot be described is left out, so a position in the list may differ from
      // entry.index. Reads go by the index: if entry 1 of three fails, the list holds indexes 0
      // and 2.
      if (zip_stat_index(handle_, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0) continue;
      ZipEntryInfo entry;
      entry.index = int(i);
      entry.name = (stat.valid & ZIP_STAT_NAME) ? QString::fromUtf8(stat.name) : QString();
      // The stated size is an unsigned 64-bit number. Without the clamp a huge one would turn
      // negative and slip under a caller's `size > maxBytes` check; an unstated size becomes 0.
      entry.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : 0;
      entry.compressedSize =
          (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX)) : 0;
      entry.isDirectory = entry.name.endsWith(QLatin1Char('/'));
      entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
      entries << entry;
    }
    return entries;
  }

  void readInPieces(int index, const QString& name, qint64 maxBytes,
                    const std::function<bool(QByteArrayView)>& sink) const override {
    // From here on `file` is a raw handle, so each way out of the loop below, including the
    // throws, has to close it.
    zip_file_t* file = zip_fopen_index(handle_, zip_uint64_t(index), 0);
    if (!file)
      failZipRead(QStringLiteral("Could not open ") + name + QStringLiteral(": ") + libzipMessage(zip_get_error(handle_)));
    // Counts the bytes that came out. With maxBytes 100000 and full pieces of 65536, the first is
    // handed on and the second would make 131072, so it throws before the sink sees that piece.
    qint64 total = 0;
    char buffer[65536];
    for (;;) {
      const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
      if (n < 0) {
        // The error belongs to `file`, so its message is copied before the close.
        const QString message = libzipMessage(zip_file_get_error(file));
        zip_fclose(file);
        failZipRead(QStringLiteral("Could not read ") + name + QStringLiteral(": ") + message);
      }
      if (n == 0) break;
      // The stated size may lie; the limit holds for what really comes out.
      if (total + n > maxBytes) {
        zip_fclose(file);
        failZipRead(QStringLiteral("The entry ") + name + QStringLiteral(" is too large."));
      }
      total += n;
      bool more = false;
      // The sink is the caller's code and may throw, as the one in streamPackageXml does when a
      // cap is passed. The exception goes on unchanged once the file is closed.
      try {
        more = sink(QByteArrayView(buffer, qsizetype(n)));
      } catch (...) {
        zip_fclose(file);
        throw;
      }
      if (!more) break;
    }
    zip_fclose(file);
  }

 private:
  zip_t* handle_ = nullptr;
};

// The 0 passed for the buffer's ownership tells libzip neither to copy nor to free `bytes`, so the
// caller must keep them alive and unchanged as long as the archive.
std::unique_ptr<ZipArchive> openZipBuffer(QByteArrayView bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
  if (!source) {
    const QString message = libzipMessage(&error);
    zip_error_fini(&error);
    failZipRead(QStringLiteral("Could not read the archive: ") + message);
  }
  zip_error_fini(&error);
  return std::make_unique<LibzipArchive>(source);
}

// Takes `descriptor` over, also on failure: it is closed here, by fclose, or by the source that
// holds the stream.
std::unique_ptr<ZipArchive> openZipDescriptor(int descriptor) {
  FILE* stream = ::fdopen(descriptor, "rb");
  if (!stream) {
    // Kept before close(), which may overwrite errno.
    const int code = errno;
    ::close(descriptor);
    failZipRead(QStringLiteral("Could not read the archive: ") + QString::fromLocal8Bit(std::strerror(code)));
  }
  zip_error_t error;
  zip_error_init(&error);
  // The source closes the stream when it is freed.
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  if (!source) {
    // Without a source nothing else owns the stream yet; fclose closes the descriptor with it.
    std::fclose(stream);
    const QString message = libzipMessage(&error);
    zip_error_fini(&error);
    failZipRead(QStringLiteral("Could not read the archive: ") + message);
  }
  zip_error_fini(&error);
  return std::make_unique<LibzipArchive>(source);
}

// Registered by address, so it needs static storage. It stands before the registration below
// because objects in one source file are initialized in order.
const ZipArchiveOpeners kLibzipOpeners{&openZipBuffer, &openZipDescriptor};
// The comma expression gives the call a value to initialize a constant with, which makes the
// registration run during the library's static initialization.
const bool kLibzipOpenersRegistered = (registerZipArchiveOpeners(&kLibzipOpeners), true);

}  // namespace
}  // namespace korvel
