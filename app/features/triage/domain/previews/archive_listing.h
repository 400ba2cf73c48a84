#pragma once

// The listing of an archive file for its preview: the first 200 entries with
// their sizes, how many entries there are in all, how many of them are named
// to lead outside the archive, the size of the whole content once unpacked
// and the archive's own length. ZIP archives are listed from their directory,
// read from the file; TAR archives, compressed (GZIP, BZIP2, XZ, Zstandard)
// or not, single compressed files, 7-Zip and RAR archives go through
// libarchive, which reads the headers and steps over the entries' data, so an
// archive of any size lists in a few pieces of memory. Nothing is extracted or
// written anywhere, and entry names are text to show, never joined to a path.
// Blocking: call from a worker.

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
  // Whether the name, joined to a folder, would lead outside it: an absolute
  // path ("/etc/x", "\\x", "C:x") or one with a ".." segment ("a/../../x",
  // backslashes counted as separators).
  bool leavesArchive() const;
};

struct ArchiveResult {
  QList<ArchiveFileEntry> entries;  // in the archive's order, at most kMaxListedEntries
  qint64 totalEntries = 0;          // every entry of the archive, listed or not
  qint64 leavingEntries = 0;        // entries whose names lead outside the archive, listed or not
  qint64 originalSize = 0;          // every entry's size, summed (listed or not)
  qint64 compressedSize = 0;        // the archive's length
  std::optional<QString> errorMessage;
  // A format of the archive kind that is not read, by its extension ("ARJ";
  // empty without one): nothing is listed, and the compressed size is the
  // file's length.
  std::optional<QString> unreadFormat;

  static ArchiveResult error(QString message);
  bool isEmpty() const { return entries.isEmpty(); }
  bool isCut() const { return totalEntries > entries.size(); }
  // Counts `entry` and lists it while fewer than kMaxListedEntries are.
  void add(ArchiveFileEntry entry);
  // The ratio of the sizes as text: "75.0%", "-150.0%", or "0%" when either size is 0.
  QString compression() const;
};

// A byte count with one decimal in B, KB, MB or GB ("0.0 B", "1.5 KB", "2048.0 GB").
QString formatSize(qint64 bytes);

// The name of the one entry of a single compressed file: the path's last
// segment without its final `suffix` (".gz", ".bz2", ".xz", ".zst"; in any case).
QString singleEntryName(const QString& path, const QString& suffix);

// The formats the pane reads, and how each is read: ZIP from its directory,
// the others streamed through libarchive.
enum class ArchiveFormat { zip, tar, tarGz, tarBz2, tarXz, tarZst, gz, bz2, xz, zst, sevenZip, rar };

// The format a path names by its end, in any case (".TAR.GZ" is a
// compressed TAR); none for a format that is not read.
std::optional<ArchiveFormat> archiveFormatForPath(const QString& path);

// "Failed to parse TAR.GZ: ", the start of a reader's failure message.
QString archiveFailurePrefix(ArchiveFormat format);

// The reader of one format. Each turns its own failure into an error result
// whose message starts with the format's prefix ("Failed to parse TAR.XZ: ");
// a raised `cancel` stops it between entries or pieces (the result is then
// an error nobody shows).
ArchiveResult parseArchive(const QString& path, ArchiveFormat format, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseZip(const QString& path, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseGz(const QString& path, const PreviewParseCancel* cancel = nullptr);
ArchiveResult parseBz2(const QString& path, const PreviewParseCancel* cancel = nullptr);

// The whole load of the pane for the file at `path`: the existence test, the
// choice of reader by the path's end, or, for a format of the archive kind
// that is not read, a result that says so with the file's length.
ArchiveResult loadArchive(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace archive_preview
}  // namespace korvel
