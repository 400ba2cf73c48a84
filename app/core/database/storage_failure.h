#pragma once

// What an SQLite failure means for the library file, apart from a mistake in
// a statement: the disk is full, the file cannot be written (read-only,
// gone, an input/output error), or the file is damaged. A write that fails
// for one of these reasons is worth keeping and trying again; the words are
// what the user reads instead of SQLite's own text.

#include <QString>

#include <exception>

namespace korvel {

enum class StorageFailure { none, full, unwritable, damaged };

// The failure an SQLite result code (primary or extended) stands for.
StorageFailure storageFailureOf(int sqliteCode);
// The failure behind an exception of the database layer; `none` for
// anything else (a constraint, a bad query, a closed database).
StorageFailure storageFailureOf(const std::exception_ptr& error);

// One sentence for the user, e.g. "The disk that holds the library is full."
QString storageFailureWords(StorageFailure failure);

}  // namespace korvel
