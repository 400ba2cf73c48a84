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
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return (slash < 0 ? path : path.mid(slash + 1)).toString();
}

ArchiveResult ArchiveResult::error(QString message) {
  ArchiveResult result;
  result.errorMessage = std::move(message);
  return result;
}

QString ArchiveResult::compression() const {
  if (compressedSize == 0 || originalSize == 0) return QStringLiteral("0%");
  const double ratio = 100.0 - double(compressedSize) / double(originalSize) * 100.0;
  return QString::number(ratio, 'f', 1) + QLatin1Char('%');
}

QString formatSize(qint64 bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  double value = double(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString singleEntryName(const QString& path, const QString& suffix) {
  QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.endsWith(suffix)) name.chop(suffix.size());
  return name;
}

ArchiveResult parseZip(const QString& path, const PreviewParseCancel* cancel) {
  try {
    const std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::openFile(path);
    ArchiveResult result;
    result.compressedSize = previewFileSize(path);
    SaturatingSum sum;
    for (const ZipEntryInfo& entry : reader->entries()) {
      if (cancel && cancel->isCancelled()) return ArchiveResult::error(QStringLiteral("Cancelled."));
      if (result.entries.size() < kMaxListedEntries)
        result.entries << ArchiveFileEntry{entry.name, entry.size, entry.isDirectory};
      sum.add(entry.size);
    }
    if (reader->entries().isEmpty()) return ArchiveResult::error(QStringLiteral("Archive appears to be empty."));
    result.originalSize = sum.value();
    return result;
  } catch (const std::exception& error) {
    return ArchiveResult::error(QStringLiteral("Failed to parse ZIP: ") + QString::fromUtf8(error.what()));
  }
}

namespace {

// A streamed listing through the archive readers' companion, which loads on first use.
ArchiveResult streamedListing(StreamArchiveReaders::Reader StreamArchiveReaders::*reader, const QString& path,
                              const PreviewParseCancel* cancel, const char* failurePrefix) {
  const StreamArchiveReaders* readers = streamArchiveReaders();
  if (!readers) return ArchiveResult::error(QLatin1String(failurePrefix) + QLatin1String(kArchiveReadersMissing));
  return (readers->*reader)(path, cancel);
}

}  // namespace

ArchiveResult parseTar(const QString& path, const PreviewParseCancel* cancel) {
  return streamedListing(&StreamArchiveReaders::tar, path, cancel, "Failed to parse TAR: ");
}

ArchiveResult parseTarGz(const QString& path, const PreviewParseCancel* cancel) {
  return streamedListing(&StreamArchiveReaders::tarGz, path, cancel, "Failed to parse TAR.GZ: ");
}

ArchiveResult parseTarBz2(const QString& path, const PreviewParseCancel* cancel) {
  return streamedListing(&StreamArchiveReaders::tarBz2, path, cancel, "Failed to parse TAR.BZ2: ");
}

ArchiveResult parseGz(const QString& path, const PreviewParseCancel* cancel) {
  return streamedListing(&StreamArchiveReaders::gz, path, cancel, "Failed to parse GZIP: ");
}

ArchiveResult parseBz2(const QString& path, const PreviewParseCancel* cancel) {
  return streamedListing(&StreamArchiveReaders::bz2, path, cancel, "Failed to parse BZIP2: ");
}

ArchiveResult loadArchive(const QString& path, const PreviewParseCancel* cancel) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return ArchiveResult::error(QStringLiteral("File not found."));
  qint64 length = 0;
  try {
    length = previewFileSize(path);
  } catch (const std::exception& error) {
    return ArchiveResult::error(QStringLiteral("Failed to read archive: ") + QString::fromUtf8(error.what()));
  }
  const QString extension = previewFileExtension(path);
  if (path.endsWith(QLatin1String(".tar.gz")) || path.endsWith(QLatin1String(".tgz"))) return parseTarGz(path, cancel);
  if (path.endsWith(QLatin1String(".tar.bz2")) || path.endsWith(QLatin1String(".tbz2")))
    return parseTarBz2(path, cancel);
  if (extension == QLatin1String("zip")) return parseZip(path, cancel);
  if (extension == QLatin1String("tar")) return parseTar(path, cancel);
  if (extension == QLatin1String("gz")) return parseGz(path, cancel);
  if (extension == QLatin1String("bz2")) return parseBz2(path, cancel);
  ArchiveResult placeholder;
  placeholder.entries << ArchiveFileEntry{QString::fromLatin1(kPlaceholderEntryName), 0, false};
  placeholder.originalSize = length;
  placeholder.compressedSize = length;
  return placeholder;
}

}  // namespace korvel::archive_preview
