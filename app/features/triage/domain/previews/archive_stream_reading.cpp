// TAR archives, plain or compressed, single compressed files, 7-Zip and RAR
// archives, read as streams through libarchive. For a compressed TAR,
// decompression and TAR reading are two readers, the second pulling the
// first's output piece by piece, so a failure is told apart (a damaged GZIP
// stream or a damaged TAR inside a sound one) and no piece is kept after it
// is read. 7-Zip and RAR list from their headers. Entry data is skipped,
// never written.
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
#include "features/triage/domain/previews/debian_package.h"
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

// A failure of the archive's own reader (TAR, 7-Zip, RAR).
class ListingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr const char* kEmptyArchive = "Archive appears to be empty.";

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

enum class Compression { gzip, bzip2, xz, zstd };

struct CompressionInfo {
  int (*support)(archive*);
  int filterCode;
  const char* notThisFormat;
};

CompressionInfo infoOf(Compression compression) {
  switch (compression) {
    case Compression::gzip:
      return {&archive_read_support_filter_gzip, ARCHIVE_FILTER_GZIP, "The data is not in the GZIP format."};
    case Compression::bzip2:
      return {&archive_read_support_filter_bzip2, ARCHIVE_FILTER_BZIP2, "The data is not in the BZIP2 format."};
    case Compression::xz:
      return {&archive_read_support_filter_xz, ARCHIVE_FILTER_XZ, "The data is not in the XZ format."};
    case Compression::zstd:
      return {&archive_read_support_filter_zstd, ARCHIVE_FILTER_ZSTD, "The data is not in the Zstandard format."};
  }
  return {&archive_read_support_filter_gzip, ARCHIVE_FILTER_GZIP, "The data is not in the GZIP format."};
}

// The decompressed bytes of a compressed file, handed out in pieces.
// libarchive's decoders are linked in; a build that would run an external
// program instead is refused.
class DecompressedStream {
 public:
  DecompressedStream(const QString& path, Compression compression) : file_(path) {
    const CompressionInfo info = infoOf(compression);
    if (info.support(reader_.handle) != ARCHIVE_OK) throw DecoderError("The decoder is not available in this build.");
    archive_read_support_format_raw(reader_.handle);
    if (archive_read_open_fd(reader_.handle, file_.fd(), kPiece) != ARCHIVE_OK)
      throw DecoderError(libarchiveMessage(reader_.handle, info.notThisFormat).toStdString());
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader_.handle, &entry);
    if (archive_filter_count(reader_.handle) < 2 || archive_filter_code(reader_.handle, 0) != info.filterCode)
      throw DecoderError(info.notThisFormat);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
      throw DecoderError(libarchiveMessage(reader_.handle, info.notThisFormat).toStdString());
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

// Lists the archive `reader` was opened on. Throws ListingError, DecoderError or Cancelled.
ArchiveResult listOpenArchive(archive* reader, const PreviewParseCancel* cancel, const Pipe* pipe) {
  const auto failed = [&] {
    if (pipe && pipe->decoderError) throw DecoderError(pipe->decoderError->toStdString());
    if ((pipe && pipe->cancelled) || (cancel && cancel->isCancelled())) throw Cancelled();
    throw ListingError(libarchiveMessage(reader, "The archive is damaged.").toStdString());
  };
  ArchiveResult result;
  SaturatingSum sum;
  for (;;) {
    if (cancel && cancel->isCancelled()) throw Cancelled();
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) failed();
    const qint64 size = archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : 0;
    sum.add(size);
    // Past the listed entries only the name's verdict is needed, but it needs the name all the same.
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = utf8 ? nullptr : archive_entry_pathname(entry);
    const QString name = utf8 ? QString::fromUtf8(utf8) : raw ? QString::fromLocal8Bit(raw) : QString();
    result.add(ArchiveFileEntry{name, qMax<qint64>(size, 0), archive_entry_filetype(entry) == AE_IFDIR});
    // The entry's data is skipped by the next header read: nothing is kept.
  }
  if (result.totalEntries == 0) throw ListingError(kEmptyArchive);
  result.originalSize = sum.value();
  return result;
}

void supportTar(archive* reader) {
  archive_read_support_format_tar(reader);
  // A file of no bytes is an archive with no entries.
  archive_read_support_format_empty(reader);
}

// The outcome of a listing: its result, or its failure after the prefix of
// the part that failed (the listing's own, or the decompression's).
ArchiveResult outcome(const std::function<ArchiveResult()>& list, const QString& listingPrefix,
                      const QString& decoderPrefix) {
  try {
    return list();
  } catch (const Cancelled&) {
    return ArchiveResult::error(QStringLiteral("Cancelled."));
  } catch (const ListingError& error) {
    const QString message = QString::fromUtf8(error.what());
    if (message == QLatin1String(kEmptyArchive)) return ArchiveResult::error(message);
    return ArchiveResult::error(listingPrefix + message);
  } catch (const std::exception& error) {
    return ArchiveResult::error(decoderPrefix + QString::fromUtf8(error.what()));
  }
}

ArchiveResult compressedTar(const QString& path, Compression compression, const PreviewParseCancel* cancel,
                            const QString& decoderPrefix) {
  return outcome(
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
          throw ListingError(libarchiveMessage(tar.handle, "The archive is damaged.").toStdString());
        }
        ArchiveResult result = listOpenArchive(tar.handle, cancel, &pipe);
        result.compressedSize = stream.compressedSize();
        return result;
      },
      archiveFailurePrefix(ArchiveFormat::tar), decoderPrefix);
}

ArchiveResult singleFile(const QString& path, Compression compression, const QString& suffix,
                         const PreviewParseCancel* cancel, const QString& prefix) {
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
    result.add(ArchiveFileEntry{singleEntryName(path, suffix), total.value(), false});
    result.originalSize = total.value();
    result.compressedSize = stream.compressedSize();
    return result;
  } catch (const std::exception& error) {
    return ArchiveResult::error(prefix + QString::fromUtf8(error.what()));
  }
}

// An archive whose format reads its entries' headers straight from the file
// (TAR, 7-Zip, RAR): libarchive seeks past the entries' data, and 7-Zip
// finds its header at the end of the file.
ArchiveResult headersFromFile(const QString& path, void (*support)(archive*), const PreviewParseCancel* cancel,
                              const QString& prefix) {
  return outcome(
      [&] {
        Descriptor file(path);
        ReadHandle reader;
        support(reader.handle);
        if (archive_read_open_fd(reader.handle, file.fd(), kPiece) != ARCHIVE_OK)
          throw ListingError(libarchiveMessage(reader.handle, "The archive is damaged.").toStdString());
        ArchiveResult result = listOpenArchive(reader.handle, cancel, nullptr);
        result.compressedSize = file.size();
        return result;
      },
      prefix, prefix);
}

void supportSevenZip(archive* reader) { archive_read_support_format_7zip(reader); }

void supportRar(archive* reader) {
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
}

ArchiveResult listArchive(const QString& path, ArchiveFormat format, const PreviewParseCancel* cancel) {
  const QString prefix = archiveFailurePrefix(format);
  switch (format) {
    case ArchiveFormat::tar: return headersFromFile(path, &supportTar, cancel, prefix);
    case ArchiveFormat::tarGz: return compressedTar(path, Compression::gzip, cancel, prefix);
    case ArchiveFormat::tarBz2: return compressedTar(path, Compression::bzip2, cancel, prefix);
    case ArchiveFormat::tarXz: return compressedTar(path, Compression::xz, cancel, prefix);
    case ArchiveFormat::tarZst: return compressedTar(path, Compression::zstd, cancel, prefix);
    case ArchiveFormat::gz: return singleFile(path, Compression::gzip, QStringLiteral(".gz"), cancel, prefix);
    case ArchiveFormat::bz2: return singleFile(path, Compression::bzip2, QStringLiteral(".bz2"), cancel, prefix);
    case ArchiveFormat::xz: return singleFile(path, Compression::xz, QStringLiteral(".xz"), cancel, prefix);
    case ArchiveFormat::zst: return singleFile(path, Compression::zstd, QStringLiteral(".zst"), cancel, prefix);
    case ArchiveFormat::sevenZip: return headersFromFile(path, &supportSevenZip, cancel, prefix);
    case ArchiveFormat::rar: return headersFromFile(path, &supportRar, cancel, prefix);
    case ArchiveFormat::zip: break;
  }
  return ArchiveResult::error(prefix + QStringLiteral("This reader does not read the format."));
}

// What a member archive of a Debian package reads from: the outer "ar"
// archive's data of that member, piece by piece.
struct MemberPipe {
  archive* outer = nullptr;
  const PreviewParseCancel* cancel = nullptr;
  bool cancelled = false;
  std::array<char, kPiece> buffer{};
};

la_ssize_t pullFromMember(archive* reader, void* data, const void** out) {
  auto* pipe = static_cast<MemberPipe*>(data);
  if (pipe->cancel && pipe->cancel->isCancelled()) {
    pipe->cancelled = true;
    archive_set_error(reader, ECANCELED, "Cancelled.");
    return ARCHIVE_FATAL;
  }
  const la_ssize_t count = archive_read_data(pipe->outer, pipe->buffer.data(), pipe->buffer.size());
  if (count < 0) {
    archive_set_error(reader, EIO, "%s", archive_error_string(pipe->outer));
    return ARCHIVE_FATAL;
  }
  *out = pipe->buffer.data();
  return count;
}

// A member TAR archive, compressed in any of the formats dpkg writes, or not at all.
void supportMemberTar(archive* reader) {
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_zstd(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_format_tar(reader);
}

// Reads the open member's data up to `limit` bytes; throws past it.
QByteArray memberBytes(archive* reader, qint64 limit, const char* tooLarge) {
  QByteArray bytes;
  std::array<char, kPiece> buffer{};
  for (;;) {
    const la_ssize_t count = archive_read_data(reader, buffer.data(), buffer.size());
    if (count < 0) throw ListingError(libarchiveMessage(reader, "The package is damaged.").toStdString());
    if (count == 0) return bytes;
    if (bytes.size() + count > limit) throw ListingError(tooLarge);
    bytes.append(buffer.data(), count);
  }
}

// The control file's text out of the control archive's bytes.
QString controlText(const QByteArray& controlArchive) {
  ReadHandle reader;
  supportMemberTar(reader.handle);
  if (archive_read_open_memory(reader.handle, controlArchive.constData(), size_t(controlArchive.size())) != ARCHIVE_OK)
    throw ListingError(libarchiveMessage(reader.handle, "The control archive is damaged.").toStdString());
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.handle, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
      throw ListingError(libarchiveMessage(reader.handle, "The control archive is damaged.").toStdString());
    const char* name = archive_entry_pathname(entry);
    if (!name || (qstrcmp(name, "./control") != 0 && qstrcmp(name, "control") != 0)) continue;
    const QByteArray bytes =
        memberBytes(reader.handle, package_preview::kMaxDebianControlFile, "The control file is larger than 1 MiB.");
    return QString::fromUtf8(bytes);
  }
  throw ListingError("The package has no control file.");
}

package_preview::DebianPackageRead readDebian(const QString& path, const PreviewParseCancel* cancel) {
  package_preview::DebianPackageRead read;
  try {
    Descriptor file(path);
    ReadHandle outer;
    archive_read_support_format_ar(outer.handle);
    if (archive_read_open_fd(outer.handle, file.fd(), kPiece) != ARCHIVE_OK)
      throw ListingError(libarchiveMessage(outer.handle, "This is not a Debian package.").toStdString());
    bool control = false;
    for (;;) {
      if (cancel && cancel->isCancelled()) throw Cancelled();
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(outer.handle, &entry);
      if (status == ARCHIVE_EOF) break;
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        throw ListingError(libarchiveMessage(outer.handle, "The package is damaged.").toStdString());
      const QString name = QString::fromUtf8(archive_entry_pathname(entry));
      if (name.startsWith(QLatin1String("control.tar")) && !control) {
        control = true;
        try {
          const QByteArray bytes = memberBytes(outer.handle, package_preview::kMaxDebianControlArchive,
                                               "The control archive is larger than 16 MiB.");
          read.control = package_preview::parseDebianControl(controlText(bytes));
        } catch (const ListingError& error) {
          read.errorMessage = QString::fromUtf8(error.what());
        }
      } else if (name.startsWith(QLatin1String("data.tar")) && !read.contents) {
        read.contents = outcome(
            [&] {
              MemberPipe pipe;
              pipe.outer = outer.handle;
              pipe.cancel = cancel;
              ReadHandle tar;
              supportMemberTar(tar.handle);
              archive_read_support_format_empty(tar.handle);
              if (archive_read_open(tar.handle, &pipe, nullptr, pullFromMember, nullptr) != ARCHIVE_OK) {
                if (pipe.cancelled) throw Cancelled();
                throw ListingError(libarchiveMessage(tar.handle, "The data archive is damaged.").toStdString());
              }
              ArchiveResult result = listOpenArchive(tar.handle, cancel, nullptr);
              if (pipe.cancelled) throw Cancelled();
              result.compressedSize = qint64(archive_entry_size(entry));
              return result;
            },
            QString(), QString());
      }
    }
    if (!control && !read.errorMessage) read.errorMessage = QStringLiteral("The package has no control archive.");
  } catch (const Cancelled&) {
    read.errorMessage = QStringLiteral("Cancelled.");
  } catch (const std::exception& error) {
    read.errorMessage = QString::fromUtf8(error.what());
  }
  return read;
}

const StreamArchiveReaders kLibarchiveReaders{&listArchive, &readDebian};
const bool kLibarchiveReadersRegistered = (registerStreamArchiveReaders(&kLibarchiveReaders), true);

}  // namespace
}  // namespace korvel::archive_preview
