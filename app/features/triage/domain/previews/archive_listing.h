#pragma once

// The listing of an archive file for its preview: the first 200 entries with
// their sizes, the size of the whole content once unpacked and the archive's
// own length. ZIP archives are listed from their directory, read from the
// file; TAR archives, compressed or not, and single GZIP or BZIP2 files are
// streamed through libarchive, so an archive of any size lists in a few
// pieces of memory. Nothing is extracted or written anywhere, and entry names
// are text to show, never joined to a path. Blocking: call from a worker.

#include <QList>
#include <QString>

#include <optional>

namespace korvel {

class PreviewParseCancel;

namespace archive_preview {

// Entries listed at most; the sizes still count every entry.
inline constexpr int kMaxListedEntries = 200;

struct ArchiveFileEntry {
  QString name;  // the path as the archive stores it, folders included
  qint64 size = 0;
  bool isDirectory = false;

  // The part of the name after its last "/" (the whole name without one); a
  // folder's trailing "/" is passed over, so "docs/" shows as "docs".
  QString displayName() const;
};

struct ArchiveResult {
  QList<ArchiveFileEntry> entries;  // in the archive's order, at most kMaxListedEntries
  qint64 originalSize = 0;          // every entry's size, summed (listed or not)
  qint64 compressedSize = 0;        // the archive's length
  std::optional<QString> errorMessage;

  static ArchiveResult error(QString message);
  bool isEmpty() const { return entries.isEmpty(); }
  // The ratio of the sizes as text: "75.0%", "-150.0%", or "0%" when either size is 0.
  QString compression() const;
};

// A byte count with one decimal in B, KB, MB or GB ("0.0 B", "1.5 KB", "2048.0 GB").
QString formatSize(qint64 bytes);

// The name of the one entry of a single compressed file: the path's last
// segment without its final `suffix` (".gz", ".bz2"; compared case-sensitively).
QString singleEntryName(const QString& path, const QString& suffix);

// The readers. Each turns its own failure into an error result; a raised
// `cancel` stops them between entries or pieces (the result is then an error
// nobody shows).
ArchiveResult parseZip(const QString& path, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseTar(const QString& path, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseTarGz(const QString& path, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseTarBz2(const QString& path, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseGz(const QString& path, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseBz2(const QString& path, const PreviewParseCancel* cancel = nullptr);

// The whole load of the pane for the file at `path`: the existence test, the
// choice of reader by the path's end, or the one-row placeholder listing of
// formats that are not read.
ArchiveResult loadArchive(const QString& path, const PreviewParseCancel* cancel = nullptr);

inline constexpr const char* kPlaceholderEntryName = "(Archive format requires external library)";

}  // namespace archive_preview
}  // namespace korvel
