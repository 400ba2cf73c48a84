#pragma once

// What an SQLite failure means for the library file, apart from a mistake in
// a statement: the disk is full, the file cannot be written (read-only,
// gone, an input/output error), or the file is damaged. A write that fails
// for one of these reasons is worth keeping and trying again; the words are
// what the user reads instead of SQLite's own text.

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace korvel {

enum class StorageFailure { none, full, unwritable, damaged };

// The failure an SQLite result code (primary or extended) stands for.
StorageFailure storageFailureOf(int sqliteCode);
// The failure behind an exception of the database layer; `none` for
// anything else (a constraint, a bad query, a closed database).
StorageFailure storageFailureOf(const std::exception_ptr& error);

// One sentence for the user, e.g. "The disk that holds the library is full."
QString storageFailureWords(StorageFailure failure);

// The failure behind an error of a file write (an errno value): a full disk
// or quota, or a file or folder that cannot be written.
StorageFailure storageFailureOfErrno(int error);

// A write of the library's own files beside the database (a clipboard
// picture put in its folder) that failed for one of these reasons: it is
// kept and tried again as a failed statement would be.
class StorageFailureError : public std::runtime_error {
 public:
  StorageFailureError(StorageFailure failure, const std::string& what)
      : std::runtime_error(what), failure_(failure) {}
  StorageFailure failure() const { return failure_; }

 private:
  StorageFailure failure_;
};

}  // namespace korvel
