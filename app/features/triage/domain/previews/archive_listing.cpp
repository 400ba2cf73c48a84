/*
 * Turns a path into an archive listing or a result that says why there is none. The load checks
 * the file and its length, picks a format from the end of the name, then sends ZIP to the reader
 * here and the other formats to the companion library's table. Entries are gathered through
 * ArchiveResult::add, which counts each one but keeps only the first ones; the size totals are set
 * by the reader. Standard exceptions from opening or measuring a file become error messages here.
 */
#include "features/triage/domain/previews/archive_listing.h"

#include <QFileInfo>

#include <exception>
#include <memory>

#include "features/triage/domain/previews/archive_readers.h"
#include "features/triage/domain/previews/archive_size_sum.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::archive_preview {

QString ArchiveFileEntry::displayName() const {
  // A folder's name ends with "/"; its last segment is the one before it.
  QStringView path(name);
  // "docs/img/" becomes "docs/img", whose last segment is "img"; without the chop the text after
  // the last slash would be empty.
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return (slash < 0 ? path : path.mid(slash + 1)).toString();
}

bool ArchiveFileEntry::leavesArchive() const {
  if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return true;
  // A drive ("C:", "C:\\x"): Windows joins it to no folder.
  if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter() && name[0].unicode() < 0x80) return true;
  // Splitting on both separators finds the ".." in "a\\..\\b", which is a single segment by "/"
  // alone. A part has to equal ".." in full, so "a..b" does not count, and no depth is tracked:
  // one such part is enough.
  for (const QStringView segment : QStringView(name).tokenize(u'/')) {
    for (const QStringView part : segment.tokenize(u'\\'))
      if (part == QLatin1String("..")) return true;
  }
  return false;
}

ArchiveResult ArchiveResult::error(QString message) {
  ArchiveResult result;
  result.errorMessage = std::move(message);
  return result;
}

// The name is tested before the entry is moved away. Entry 201 still raises the counts but is not
// stored, which is how isCut() becomes true. Sizes are not summed here; the caller sets
// `originalSize`.
void ArchiveResult::add(ArchiveFileEntry entry) {
  ++totalEntries;
  if (entry.leavesArchive()) ++leavingEntries;
  if (entries.size() < kMaxListedEntries) entries << std::move(entry);
}

QString ArchiveResult::compression() const {
  // The test also keeps the division below from a zero divisor. With 250 bytes packed from 1000
  // the ratio is 100 - 25, "75.0%"; an archive larger than its content gives a negative one.
  if (compressedSize == 0 || originalSize == 0) return QStringLiteral("0%");
  const double ratio = 100.0 - double(compressedSize) / double(originalSize) * 100.0;
  return QString::number(ratio, 'f', 1) + QLatin1Char('%');
}

QString formatSize(qint64 bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  double value = double(bytes);
  int unit = 0;
  // The unit stops at 3, the table's last index, so larger values stay in GB. 1572864 is divided
  // twice and gives "1.5 MB".
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString singleEntryName(const QString& path, const QString& suffix) {
  // Without a "/" lastIndexOf gives -1, so the cut starts at 0 and keeps the whole path.
  // "/tmp/notes.txt.GZ" with ".gz" gives "notes.txt".
  QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.endsWith(suffix, Qt::CaseInsensitive)) name.chop(suffix.size());
  return name;
}

QString archiveFailurePrefix(ArchiveFormat format) {
  const char* name = "";
  switch (format) {
    case ArchiveFormat::zip: name = "ZIP"; break;
    case ArchiveFormat::tar: name = "TAR"; break;
    case ArchiveFormat::tarGz: name = "TAR.GZ"; break;
    case ArchiveFormat::tarBz2: name = "TAR.BZ2"; break;
    case ArchiveFormat::tarXz: name = "TAR.XZ"; break;
    case ArchiveFormat::tarZst: name = "TAR.ZST"; break;
    case ArchiveFormat::gz: name = "GZIP"; break;
    case ArchiveFormat::bz2: name = "BZIP2"; break;
    case ArchiveFormat::xz: name = "XZ"; break;
    case ArchiveFormat::zst: name = "ZSTD"; break;
    case ArchiveFormat::sevenZip: name = "7Z"; break;
    case ArchiveFormat::rar: name = "RAR"; break;
  }
  return QStringLiteral("Failed to parse %1: ").arg(QLatin1String(name));
}

std::optional<ArchiveFormat> archiveFormatForPath(const QString& path) {
  const QString lower = path.toLower();
  const auto endsWith = [&lower](std::initializer_list<const char*> suffixes) {
    for (const char* suffix : suffixes)
      if (lower.endsWith(QLatin1String(suffix))) return true;
    return false;
  };
  // Compound endings are decided before the table, where "gz" stands for a single compressed file
  // and not for a TAR inside one.
  if (endsWith({".tar.gz", ".tgz"})) return ArchiveFormat::tarGz;
  if (endsWith({".tar.bz2", ".tbz2"})) return ArchiveFormat::tarBz2;
  if (endsWith({".tar.xz", ".txz"})) return ArchiveFormat::tarXz;
  if (endsWith({".tar.zst", ".tzst"})) return ArchiveFormat::tarZst;
  const QString extension = previewFileExtension(path);
  static const std::pair<const char*, ArchiveFormat> kByExtension[] = {
      {"zip", ArchiveFormat::zip}, {"tar", ArchiveFormat::tar}, {"gz", ArchiveFormat::gz},
      {"bz2", ArchiveFormat::bz2}, {"xz", ArchiveFormat::xz},   {"zst", ArchiveFormat::zst},
      {"7z", ArchiveFormat::sevenZip}, {"rar", ArchiveFormat::rar},
  };
  for (const auto& [name, format] : kByExtension)
    if (extension == QLatin1String(name)) return format;
  return std::nullopt;
}

ArchiveResult parseZip(const QString& path, const PreviewParseCancel* cancel) {
  try {
    const std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::openFile(path);
    ArchiveResult result;
    result.compressedSize = previewFileSize(path);
    SaturatingSum sum;
    for (const ZipEntryInfo& entry : reader->entries()) {
      // A cancel drops the entries gathered so far: the caller gets an error, not a partial
      // listing.
      if (cancel && cancel->isCancelled()) return ArchiveResult::error(QStringLiteral("Cancelled."));
      result.add(ArchiveFileEntry{entry.name, entry.size, entry.isDirectory});
      sum.add(entry.size);
    }
    // An archive that opens but holds no entries is reported as an error, without the "Failed to
    // parse" prefix, since nothing failed to read.
    if (reader->entries().isEmpty()) return ArchiveResult::error(QStringLiteral("Archive appears to be empty."));
    result.originalSize = sum.value();
    return result;
  } catch (const std::exception& error) {
    return ArchiveResult::error(archiveFailurePrefix(ArchiveFormat::zip) + QString::fromUtf8(error.what()));
  }
}

ArchiveResult parseArchive(const QString& path, ArchiveFormat format, const PreviewParseCancel* cancel) {
  if (format == ArchiveFormat::zip) return parseZip(path, cancel);
  // The other formats go through the archive readers' companion, which loads on first use.
  const StreamArchiveReaders* readers = streamArchiveReaders();
  // A null table becomes an ordinary error result, such as "Failed to parse RAR: The archive
  // reader could not be loaded.", so callers need no separate case for it.
  if (!readers) return ArchiveResult::error(archiveFailurePrefix(format) + QLatin1String(kArchiveReadersMissing));
  return readers->list(path, format, cancel);
}

ArchiveResult parseGz(const QString& path, const PreviewParseCancel* cancel) {
  return parseArchive(path, ArchiveFormat::gz, cancel);
}

ArchiveResult parseBz2(const QString& path, const PreviewParseCancel* cancel) {
  return parseArchive(path, ArchiveFormat::bz2, cancel);
}

ArchiveResult loadArchive(const QString& path, const PreviewParseCancel* cancel) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return ArchiveResult::error(QStringLiteral("File not found."));
  qint64 length = 0;
  try {
    // The length is read before the format is chosen, so a file that cannot be measured fails with
    // this general message whatever its name ends in.
    length = previewFileSize(path);
  } catch (const std::exception& error) {
    return ArchiveResult::error(QStringLiteral("Failed to read archive: ") + QString::fromUtf8(error.what()));
  }
  if (const std::optional<ArchiveFormat> format = archiveFormatForPath(path)) return parseArchive(path, *format, cancel);
  ArchiveResult unread;
  // The folders are cut off first, so that the dot in "/v1.2/data" is not taken for the file's
  // extension.
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  // The optional is set even when the name has no dot, so test has_value() and not the text to
  // recognise this state. `errorMessage` stays unset: the file is there, only its format is not
  // read.
  unread.unreadFormat = name.contains(QLatin1Char('.')) ? previewFileExtension(name).toUpper() : QString();
  unread.compressedSize = length;
  return unread;
}

}  // namespace korvel::archive_preview
