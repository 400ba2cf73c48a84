// TAR archives, plain or compressed, and single GZIP or BZIP2 files, read as
// streams through libarchive: decompression and TAR reading are two readers,
// the second pulling the first's output piece by piece, so a failure is told
// apart (a damaged GZIP stream or a damaged TAR inside a sound one) and no
// piece is kept after it is read. Entry data is skipped, never written.
// Built into the companion library KorvelArchiveReaders, which registers
// these readers when it loads (archive_readers.h).

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include <unistd.h>

#include "features/triage/domain/previews/archive_listing.h"
#include "features/triage/domain/previews/archive_readers.h"
#include "features/triage/domain/previews/archive_size_sum.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel::archive_preview {
namespace {

constexpr size_t kPiece = 64 * 1024;

// A failure of the decompression (or of reading the compressed file).
class DecoderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the TAR reader, or a cancel.
class TarError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Cancelled : public std::exception {};

QString libarchiveMessage(archive* handle, const char* fallback) {
  const char* text = archive_error_string(handle);
  return QString::fromUtf8(text && *text ? text : fallback);
}

// An open regular file whose descriptor the readers read from.
class Descriptor {
 public:
  explicit Descriptor(const QString& path) {
    PreviewFile file(path);
    size_ = file.size();
    fd_ = file.releaseDescriptor();
  }
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }
  qint64 size() const { return size_; }

 private:
  int fd_ = -1;
  qint64 size_ = 0;
};

struct ReadHandle {
  archive* handle = archive_read_new();
  ~ReadHandle() { archive_read_free(handle); }
  ReadHandle() = default;
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
};

enum class Compression { gzip, bzip2 };

// The decompressed bytes of a GZIP or BZIP2 file, handed out in pieces.
// libarchive's decoders are linked in; a build that would run an external
// program instead is refused.
class DecompressedStream {
 public:
  DecompressedStream(const QString& path, Compression compression) : file_(path) {
    const bool gzip = compression == Compression::gzip;
    const char* formatName = gzip ? "The data is not in the GZIP format." : "The data is not in the BZIP2 format.";
    const int support = gzip ? archive_read_support_filter_gzip(reader_.handle)
                             : archive_read_support_filter_bzip2(reader_.handle);
    if (support != ARCHIVE_OK) throw DecoderError("The decoder is not available in this build.");
    archive_read_support_format_raw(reader_.handle);
    if (archive_read_open_fd(reader_.handle, file_.fd(), kPiece) != ARCHIVE_OK)
      throw DecoderError(libarchiveMessage(reader_.handle, formatName).toStdString());
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader_.handle, &entry);
    const int expected = gzip ? ARCHIVE_FILTER_GZIP : ARCHIVE_FILTER_BZIP2;
    if (archive_filter_count(reader_.handle) < 2 || archive_filter_code(reader_.handle, 0) != expected)
      throw DecoderError(formatName);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
      throw DecoderError(libarchiveMessage(reader_.handle, formatName).toStdString());
  }

  qint64 compressedSize() const { return file_.size(); }

  // Up to `capacity` further bytes into `buffer`; 0 at the end.
  qint64 read(char* buffer, size_t capacity) {
    const la_ssize_t count = archive_read_data(reader_.handle, buffer, capacity);
    if (count < 0) throw DecoderError(libarchiveMessage(reader_.handle, "The data is damaged.").toStdString());
    return qint64(count);
  }

 private:
  Descriptor file_;
  ReadHandle reader_;
};

// What the TAR reader pulls from: the decompressed stream, checked for a cancel at every piece.
struct Pipe {
  DecompressedStream* stream = nullptr;
  const PreviewParseCancel* cancel = nullptr;
  std::optional<QString> decoderError;
  bool cancelled = false;
  std::array<char, kPiece> buffer{};
};

la_ssize_t pullFromPipe(archive* reader, void* data, const void** out) {
  auto* pipe = static_cast<Pipe*>(data);
  if (pipe->cancel && pipe->cancel->isCancelled()) {
    pipe->cancelled = true;
    archive_set_error(reader, ECANCELED, "Cancelled.");
    return ARCHIVE_FATAL;
  }
  try {
    const qint64 count = pipe->stream->read(pipe->buffer.data(), pipe->buffer.size());
    *out = pipe->buffer.data();
    return la_ssize_t(count);
  } catch (const DecoderError& error) {
    pipe->decoderError = QString::fromUtf8(error.what());
    archive_set_error(reader, EIO, "%s", error.what());
    return ARCHIVE_FATAL;
  }
}

// Lists the TAR archive `reader` was opened on. Throws TarError or Cancelled.
ArchiveResult listOpenTar(archive* reader, const PreviewParseCancel* cancel, const Pipe* pipe) {
  const auto failed = [&] {
    if (pipe && pipe->decoderError) throw DecoderError(pipe->decoderError->toStdString());
    if ((pipe && pipe->cancelled) || (cancel && cancel->isCancelled())) throw Cancelled();
    throw TarError(libarchiveMessage(reader, "The archive is damaged.").toStdString());
  };
  ArchiveResult result;
  SaturatingSum sum;
  qint64 count = 0;
  for (;;) {
    if (cancel && cancel->isCancelled()) throw Cancelled();
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) failed();
    ++count;
    const qint64 size = archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : 0;
    sum.add(size);
    if (result.entries.size() < kMaxListedEntries) {
      const char* utf8 = archive_entry_pathname_utf8(entry);
      const char* raw = archive_entry_pathname(entry);
      const QString name = utf8 ? QString::fromUtf8(utf8) : raw ? QString::fromLocal8Bit(raw) : QString();
      result.entries << ArchiveFileEntry{name, qMax<qint64>(size, 0), archive_entry_filetype(entry) == AE_IFDIR};
    }
    // The entry's data is skipped by the next header read: nothing is kept.
  }
  if (count == 0) throw TarError("Archive appears to be empty.");
  result.originalSize = sum.value();
  return result;
}

void supportTar(archive* reader) {
  archive_read_support_format_tar(reader);
  // A file of no bytes is an archive with no entries.
  archive_read_support_format_empty(reader);
}

ArchiveResult tarOutcome(const std::function<ArchiveResult()>& list, const QString& decoderPrefix) {
  try {
    return list();
  } catch (const Cancelled&) {
    return ArchiveResult::error(QStringLiteral("Cancelled."));
  } catch (const TarError& error) {
    const QString message = QString::fromUtf8(error.what());
    if (message == QLatin1String("Archive appears to be empty.")) return ArchiveResult::error(message);
    return ArchiveResult::error(QStringLiteral("Failed to parse TAR: ") + message);
  } catch (const std::exception& error) {
    return ArchiveResult::error(decoderPrefix + QString::fromUtf8(error.what()));
  }
}

ArchiveResult compressedTar(const QString& path, Compression compression, const PreviewParseCancel* cancel) {
  const QString prefix = compression == Compression::gzip ? QStringLiteral("Failed to parse TAR.GZ: ")
                                                          : QStringLiteral("Failed to parse TAR.BZ2: ");
  return tarOutcome(
      [&] {
        DecompressedStream stream(path, compression);
        Pipe pipe;
        pipe.stream = &stream;
        pipe.cancel = cancel;
        ReadHandle tar;
        supportTar(tar.handle);
        if (archive_read_open(tar.handle, &pipe, nullptr, pullFromPipe, nullptr) != ARCHIVE_OK) {
          if (pipe.decoderError) throw DecoderError(pipe.decoderError->toStdString());
          if (pipe.cancelled) throw Cancelled();
          throw TarError(libarchiveMessage(tar.handle, "The archive is damaged.").toStdString());
        }
        ArchiveResult result = listOpenTar(tar.handle, cancel, &pipe);
        result.compressedSize = stream.compressedSize();
        return result;
      },
      prefix);
}

ArchiveResult singleFile(const QString& path, Compression compression, const PreviewParseCancel* cancel) {
  const bool gzip = compression == Compression::gzip;
  try {
    DecompressedStream stream(path, compression);
    std::array<char, kPiece> buffer{};
    SaturatingSum total;
    for (;;) {
      if (cancel && cancel->isCancelled()) return ArchiveResult::error(QStringLiteral("Cancelled."));
      const qint64 count = stream.read(buffer.data(), buffer.size());
      if (count == 0) break;
      total.add(count);  // counted, never kept
    }
    ArchiveResult result;
    result.entries << ArchiveFileEntry{singleEntryName(path, gzip ? QStringLiteral(".gz") : QStringLiteral(".bz2")),
                                       total.value(), false};
    result.originalSize = total.value();
    result.compressedSize = stream.compressedSize();
    return result;
  } catch (const std::exception& error) {
    return ArchiveResult::error((gzip ? QStringLiteral("Failed to parse GZIP: ") : QStringLiteral("Failed to parse BZIP2: ")) +
                                QString::fromUtf8(error.what()));
  }
}

ArchiveResult streamedTar(const QString& path, const PreviewParseCancel* cancel) {
  return tarOutcome(
      [&] {
        Descriptor file(path);
        ReadHandle tar;
        supportTar(tar.handle);
        // Reading from the descriptor lets libarchive seek past entry data.
        if (archive_read_open_fd(tar.handle, file.fd(), kPiece) != ARCHIVE_OK)
          throw TarError(libarchiveMessage(tar.handle, "The archive is damaged.").toStdString());
        ArchiveResult result = listOpenTar(tar.handle, cancel, nullptr);
        result.compressedSize = file.size();
        return result;
      },
      QStringLiteral("Failed to parse TAR: "));
}

ArchiveResult streamedTarGz(const QString& path, const PreviewParseCancel* cancel) {
  return compressedTar(path, Compression::gzip, cancel);
}

ArchiveResult streamedTarBz2(const QString& path, const PreviewParseCancel* cancel) {
  return compressedTar(path, Compression::bzip2, cancel);
}

ArchiveResult streamedGz(const QString& path, const PreviewParseCancel* cancel) {
  return singleFile(path, Compression::gzip, cancel);
}

ArchiveResult streamedBz2(const QString& path, const PreviewParseCancel* cancel) {
  return singleFile(path, Compression::bzip2, cancel);
}

const StreamArchiveReaders kLibarchiveReaders{&streamedTar, &streamedTarGz, &streamedTarBz2, &streamedGz,
                                              &streamedBz2};
const bool kLibarchiveReadersRegistered = (registerStreamArchiveReaders(&kLibarchiveReaders), true);

}  // namespace
}  // namespace korvel::archive_preview
