#pragma once

// The archive readers behind the previews' listings and document parsers:
// libzip for ZIP containers, libarchive for TAR, the compressed streams
// (GZIP, BZIP2, XZ, Zstandard), 7-Zip and RAR. They live in
// the companion library KorvelArchiveReaders (with libcrypto, libxml2 and the
// other libraries those two pull in), which fills these slots when it loads,
// so the window starts without them. `zipArchiveOpeners()` and
// `streamArchiveReaders()` load it on first use; either gives null when it
// cannot be loaded, and the callers turn that into their own failure.

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace korvel {

class PreviewParseCancel;
struct ZipEntryInfo;

namespace archive_preview {
struct ArchiveResult;
enum class ArchiveFormat;
}
namespace package_preview {
struct DebianPackageRead;
}

// An open ZIP archive: its directory, read once, and its entries on demand.
class ZipArchive {
 public:
  virtual ~ZipArchive() = default;
  // Every entry, in the archive's order.
  virtual QList<ZipEntryInfo> entries() const = 0;
  // The decompressed content of entry `index` in pieces of up to 64 KiB;
  // `sink` returns false when it wants no more. Throws ZipReadError when the
  // entry cannot be read, or when more than `maxBytes` come out of it.
  virtual void readInPieces(int index, const QString& name, qint64 maxBytes,
                            const std::function<bool(QByteArrayView)>& sink) const = 0;
};

struct ZipArchiveOpeners {
  // The archive in `bytes`, which the caller keeps alive as long as the archive.
  std::unique_ptr<ZipArchive> (*openBuffer)(QByteArrayView bytes);
  // The archive in the open regular file `descriptor`, which the archive takes
  // over (closed also when opening fails).
  std::unique_ptr<ZipArchive> (*openDescriptor)(int descriptor);
};

// Streamed listings of every format but ZIP; each turns its own failure into an error result.
struct StreamArchiveReaders {
  archive_preview::ArchiveResult (*list)(const QString& path, archive_preview::ArchiveFormat format,
                                         const PreviewParseCancel* cancel);
  // A Debian package's control fields and the listing of its data archive.
  package_preview::DebianPackageRead (*readDebian)(const QString& path, const PreviewParseCancel* cancel);
};

// The slots the companion fills when it loads (its own initialisers).
void registerZipArchiveOpeners(const ZipArchiveOpeners* openers);
void registerStreamArchiveReaders(const StreamArchiveReaders* readers);

// The readers, loading the companion on first use; null when it cannot be loaded.
const ZipArchiveOpeners* zipArchiveOpeners();
const StreamArchiveReaders* streamArchiveReaders();

// The failure text when the readers cannot be loaded.
inline constexpr const char* kArchiveReadersMissing = "The archive reader could not be loaded.";

}  // namespace korvel
