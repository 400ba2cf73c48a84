/*
 * Sorts SQLite codes, exceptions and errno values into one small set of failures, each with a
 * sentence for the user. Exceptions are rethrown here to learn their type and never leave; an
 * unrecognised one counts as no storage failure.
 */
#include "core/database/storage_failure.h"

#include <sqlite3.h>

#include <cerrno>

#include "core/database/database_connection.h"

namespace korvel {

StorageFailure storageFailureOf(int sqliteCode) {
  // Extended codes keep the primary code in the low byte: 778 (SQLITE_IOERR_WRITE) & 0xff is 10,
  // SQLITE_IOERR.
  switch (sqliteCode & 0xff) {
    case SQLITE_FULL: return StorageFailure::full;
    case SQLITE_IOERR:
      // A short write at the end of the disk is a full disk in other words.
      return StorageFailure::unwritable;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return StorageFailure::unwritable;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StorageFailure::damaged;
    default: return StorageFailure::none;
  }
}

StorageFailure storageFailureOf(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined.
  if (!error) return StorageFailure::none;
  try {
    std::rethrow_exception(error);
  } catch (const SqliteException& e) {
    return storageFailureOf(e.code());
  } catch (const StorageFailureError& e) {
    return e.failure();
  } catch (...) {
    return StorageFailure::none;
  }
}

// Call only after a failed write: every other value, even 0, becomes unwritable.
StorageFailure storageFailureOfErrno(int error) {
  return error == ENOSPC || error == EDQUOT ? StorageFailure::full : StorageFailure::unwritable;
}

QString storageFailureWords(StorageFailure failure) {
  switch (failure) {
    case StorageFailure::full: return QStringLiteral("The disk that holds the library is full.");
    case StorageFailure::unwritable: return QStringLiteral("The library file cannot be written.");
    case StorageFailure::damaged: return QStringLiteral("The library file is damaged.");
    case StorageFailure::none: break;
  }
  return {};
}

}  // namespace korvel
