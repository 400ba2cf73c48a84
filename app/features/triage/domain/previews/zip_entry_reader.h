#pragma once

// Reads the entries of a ZIP archive held in memory (document containers,
// archives, packages) through libzip. Entry names are decoded as UTF-8, or
// from CP437 when the archive does not mark them as UTF-8. Every entry read
// is bounded: an entry that inflates past the caller's limit is refused, so
// a small archive cannot fill the memory. Failures throw ZipReadError; the
// preview parsers turn them into their own results. libzip itself is in the
// archive readers' companion library (archive_readers.h), loaded by the first
// reader opened.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace korvel {

class ZipArchive;

class ZipReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ZipEntryInfo {
  int index = 0;
  QString name;
  qint64 size = 0;            // as the archive states it
  qint64 compressedSize = 0;
  bool isDirectory = false;   // the name ends with "/"
  bool encrypted = false;
};

class ZipEntryReader {
 public:
  // Entries decompress to at most this many bytes unless a read says otherwise.
  static constexpr qint64 kDefaultEntryLimit = 256LL * 1024 * 1024;

  // Opens the archive in `bytes`; throws ZipReadError when it is not a ZIP
  // archive (or the archive readers cannot be loaded).
  explicit ZipEntryReader(QByteArray bytes);
  // Opens the archive in the regular file at `path` and reads only its
  // directory (entries are read from the file when asked for), so an archive
  // of any size opens in the memory of its directory. Throws PreviewFileError
  // when the file cannot be opened and ZipReadError when it is not a ZIP archive.
  static std::unique_ptr<ZipEntryReader> openFile(const QString& path);
  ~ZipEntryReader();
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;

  // Every entry, in the archive's order.
  const QList<ZipEntryInfo>& entries() const { return entries_; }
  // The first entry named exactly `name`, or none.
  std::optional<ZipEntryInfo> find(const QString& name) const;

  // The decompressed content of an entry; throws when it cannot be read
  // (encrypted, damaged, an unknown method) or exceeds `maxBytes`.
  QByteArray read(const ZipEntryInfo& entry, qint64 maxBytes = kDefaultEntryLimit) const;
  // The decompressed content of an entry in pieces of up to 64 KiB, handed to
  // `sink` as they come out (it returns false when it wants no more), so an
  // entry of any size is read in flat memory; throws like read().
  void readInPieces(const ZipEntryInfo& entry, qint64 maxBytes, const std::function<bool(QByteArrayView)>& sink) const;
  // The content of the first entry named exactly `name`, or none without such an entry.
  std::optional<QByteArray> readNamed(const QString& name, qint64 maxBytes = kDefaultEntryLimit) const;

 private:
  explicit ZipEntryReader(std::unique_ptr<ZipArchive> archive);

  QByteArray bytes_;
  std::unique_ptr<ZipArchive> archive_;
  QList<ZipEntryInfo> entries_;
};

}  // namespace korvel
