#pragma once

// SHA-256 of a file's content, read in pieces so memory stays small.

#include <QString>

#include <stdexcept>

namespace korvel::analysis {

// The failure of a checksum: no regular file at the path, or a read error.
class FileChecksumError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 64 lower-case hexadecimal digits. Only regular files are read: a missing
// path, a directory, a FIFO or a device fails with "File not found" naming the
// path, so the caller's worker never blocks on a pipe or a device.
QString computeSha256ForPath(const QString& path);

}  // namespace korvel::analysis
