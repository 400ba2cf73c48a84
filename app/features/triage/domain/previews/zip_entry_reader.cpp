#include "features/triage/domain/previews/zip_entry_reader.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "features/triage/domain/previews/preview_file_reading.h"

namespace korvel {
namespace {

QString libzipMessage(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

[[noreturn]] void fail(const QString& message) { throw ZipReadError(message.toStdString()); }

}  // namespace

struct ZipEntryReader::Archive {
  zip_t* handle = nullptr;
  ~Archive() {
    if (handle) zip_discard(handle);
  }
};

ZipEntryReader::ZipEntryReader() : archive_(std::make_unique<Archive>()) {}

ZipEntryReader::ZipEntryReader(QByteArray bytes) : bytes_(std::move(bytes)), archive_(std::make_unique<Archive>()) {
  zip_error_t error;
  zip_error_init(&error);
  // The buffer stays owned by this reader (bytes_ lives as long as the archive).
  zip_source_t* source = zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
  if (!source) {
    const QString message = libzipMessage(&error);
    zip_error_fini(&error);
    fail(QStringLiteral("Could not read the archive: ") + message);
  }
  zip_error_fini(&error);
  open(source);
}

std::unique_ptr<ZipEntryReader> ZipEntryReader::openFile(const QString& path) {
  PreviewFile file(path);
  const int descriptor = file.releaseDescriptor();
  FILE* stream = ::fdopen(descriptor, "rb");
  if (!stream) {
    ::close(descriptor);
    fail(QStringLiteral("Could not read the archive: ") + QString::fromLocal8Bit(std::strerror(errno)));
  }
  zip_error_t error;
  zip_error_init(&error);
  // The source closes the stream when it is freed.
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  if (!source) {
    std::fclose(stream);
    const QString message = libzipMessage(&error);
    zip_error_fini(&error);
    fail(QStringLiteral("Could not read the archive: ") + message);
  }
  zip_error_fini(&error);
  std::unique_ptr<ZipEntryReader> reader(new ZipEntryReader());
  reader->open(source);
  return reader;
}

void ZipEntryReader::open(zip_source_t* source) {
  zip_error_t error;
  zip_error_init(&error);
  archive_->handle = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive_->handle) {
    zip_source_free(source);
    const QString message = libzipMessage(&error);
    zip_error_fini(&error);
    fail(QStringLiteral("Could not read the archive: ") + message);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(archive_->handle, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_->handle, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0) continue;
    ZipEntryInfo entry;
    entry.index = int(i);
    entry.name = (stat.valid & ZIP_STAT_NAME) ? QString::fromUtf8(stat.name) : QString();
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : 0;
    entry.compressedSize =
        (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX)) : 0;
    entry.isDirectory = entry.name.endsWith(QLatin1Char('/'));
    entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    entries_ << entry;
  }
}

ZipEntryReader::~ZipEntryReader() = default;

std::optional<ZipEntryInfo> ZipEntryReader::find(const QString& name) const {
  for (const ZipEntryInfo& entry : entries_)
    if (entry.name == name) return entry;
  return std::nullopt;
}

QByteArray ZipEntryReader::read(const ZipEntryInfo& entry, qint64 maxBytes) const {
  QByteArray content;
  content.reserve(qsizetype(std::min<qint64>(entry.size, maxBytes)));
  readInPieces(entry, maxBytes, [&content](QByteArrayView piece) {
    content.append(piece);
    return true;
  });
  return content;
}

void ZipEntryReader::readInPieces(const ZipEntryInfo& entry, qint64 maxBytes,
                                  const std::function<bool(QByteArrayView)>& sink) const {
  if (entry.encrypted) fail(QStringLiteral("The entry ") + entry.name + QStringLiteral(" is encrypted."));
  if (entry.size > maxBytes) fail(QStringLiteral("The entry ") + entry.name + QStringLiteral(" is too large."));
  zip_file_t* file = zip_fopen_index(archive_->handle, zip_uint64_t(entry.index), 0);
  if (!file) fail(QStringLiteral("Could not open ") + entry.name + QStringLiteral(": ") +
                  libzipMessage(zip_get_error(archive_->handle)));
  qint64 total = 0;
  char buffer[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      const QString message = libzipMessage(zip_file_get_error(file));
      zip_fclose(file);
      fail(QStringLiteral("Could not read ") + entry.name + QStringLiteral(": ") + message);
    }
    if (n == 0) break;
    // The stated size may lie; the limit holds for what really comes out.
    if (total + n > maxBytes) {
      zip_fclose(file);
      fail(QStringLiteral("The entry ") + entry.name + QStringLiteral(" is too large."));
    }
    total += n;
    bool more = false;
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

std::optional<QByteArray> ZipEntryReader::readNamed(const QString& name, qint64 maxBytes) const {
  const std::optional<ZipEntryInfo> entry = find(name);
  if (!entry) return std::nullopt;
  return read(*entry, maxBytes);
}

}  // namespace korvel
