#pragma once

// How the previews read a user's file: only regular files, opened without
// blocking (a FIFO or device never holds a worker), read whole or in pieces;
// a device, pipe, socket or live system file is refused in words that say
// what it is.
// Failures throw PreviewFileError whose text carries the system's own words
// ("No such file or directory", "Permission denied", ...), which the
// file-access recovery notice reads. Blocking: call from a worker thread.

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvel {

class PreviewFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open regular file.
class PreviewFile {
 public:
  // Opens `path` for reading; throws when it cannot be opened or is not a regular file.
  explicit PreviewFile(const QString& path);
  ~PreviewFile();
  PreviewFile(const PreviewFile&) = delete;
  PreviewFile& operator=(const PreviewFile&) = delete;

  qint64 size() const { return size_; }
  // Up to `maxBytes` further bytes; empty at the end of the file.
  QByteArray read(qint64 maxBytes);
  // Moves past a hole of a sparse file (a run of blocks never written, read
  // as zero bytes) to the next data, or to the end when only a hole is left.
  // Returns the bytes skipped; 0 when the file is not at a hole or the file
  // system does not tell holes apart.
  qint64 skipHole();
  // Hands the open descriptor to the caller, who closes it; this object then holds none.
  int releaseDescriptor();

 private:
  QString path_;
  int fd_ = -1;
  qint64 size_ = 0;
};

// What stands at `path` when it is no stored file a preview may read, in
// words the preview shows: a device (/dev/zero, /dev/urandom, a disk), a
// named pipe, a socket, or a file of the system's live views of itself
// (/proc, /sys), whose bytes are made as they are read. A link names where
// it leads. None for a regular file, a folder and a path that is not there.
// Looks without opening: a pipe never holds the caller.
std::optional<QString> previewSpecialFileWords(const QString& path);

// The whole file; `maxBytes` (when positive) refuses a larger one.
QByteArray readPreviewFileBytes(const QString& path, qint64 maxBytes = 0);

// The file's size; throws like opening it.
qint64 previewFileSize(const QString& path);

}  // namespace korvel
