/*
 * Serves look-ups and size-limited reads from a ZIP archive opened from bytes or from a file. The
 * entry list is taken once at opening, and find() and readNamed() work from that copy. Reads all
 * pass through readInPieces(), which refuses an entry by its stated figures before the archive
 * inflates it and counts the real bytes.
 */
#include "features/triage/domain/previews/zip_entry_reader.h"

#include <algorithm>

#include "features/triage/domain/previews/archive_readers.h"
#include "features/triage/domain/previews/preview_file_reading.h"

namespace korvel {
namespace {

const ZipArchiveOpeners& openers() {
  const ZipArchiveOpeners* loaded = zipArchiveOpeners();
  if (!loaded) throw ZipReadError(kArchiveReadersMissing);
  return *loaded;
}

}  // namespace

// entries_ is filled through archive_, not the parameter, which has been moved from by then. This
// relies on archive_ being declared before entries_.
ZipEntryReader::ZipEntryReader(std::unique_ptr<ZipArchive> archive)
    : archive_(std::move(archive)), entries_(archive_->entries()) {}

ZipEntryReader::ZipEntryReader(QByteArray bytes) : bytes_(std::move(bytes)) {
  // The archive reads from bytes_, which lives as long as it does (and is never written).
  archive_ = openers().openBuffer(QByteArrayView(bytes_));
  entries_ = archive_->entries();
}

std::unique_ptr<ZipEntryReader> ZipEntryReader::openFile(const QString& path) {
  // Fetched before the file is opened, so missing archive readers throw before there is a
  // descriptor to look after.
  const ZipArchiveOpeners& open = openers();
  PreviewFile file(path);
  return std::unique_ptr<ZipEntryReader>(new ZipEntryReader(open.openDescriptor(file.releaseDescriptor())));
}

ZipEntryReader::~ZipEntryReader() = default;

std::optional<ZipEntryInfo> ZipEntryReader::find(const QString& name) const {
  for (const ZipEntryInfo& entry : entries_)
    if (entry.name == name) return entry;
  return std::nullopt;
}

QByteArray ZipEntryReader::read(const ZipEntryInfo& entry, qint64 maxBytes) const {
  QByteArray content;
  // The stated size is only a hint, so the limit caps how much it can reserve.
  content.reserve(qsizetype(std::min<qint64>(entry.size, maxBytes)));
  readInPieces(entry, maxBytes, [&content](QByteArrayView piece) {
    content.append(piece);
    return true;
  });
  return content;
}

void ZipEntryReader::readInPieces(const ZipEntryInfo& entry, qint64 maxBytes,
                                  const std::function<bool(QByteArrayView)>& sink) const {
  if (entry.encrypted) throw ZipReadError(("The entry " + entry.name + " is encrypted.").toStdString());
  // An entry that understates its size passes here and is stopped by the archive's own count while
  // it inflates.
  if (entry.size > maxBytes) throw ZipReadError(("The entry " + entry.name + " is too large.").toStdString());
  archive_->readInPieces(entry.index, entry.name, maxBytes, sink);
}

std::optional<QByteArray> ZipEntryReader::readNamed(const QString& name, qint64 maxBytes) const {
  const std::optional<ZipEntryInfo> entry = find(name);
  if (!entry) return std::nullopt;
  return read(*entry, maxBytes);
}

}  // namespace korvel
