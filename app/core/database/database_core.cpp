#include "core/database/database_core.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QUrl>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/database/library_check.h"
#include "core/database/library_recovery.h"
#include "core/database/library_writability.h"
#include "core/database/search_index_rebuild.h"
#include "core/database/search_tokenizers.h"
#include "core/database/storage_failure.h"
#include "core/database/wal_checkpointer.h"
#include "core/platform/app_paths.h"
#include "core/utils/logger.h"

namespace korvel::detail {
namespace {

// SQLite's temporary directory is one setting for the whole process.
void setSqliteTempDirectory(const QString& dir) {
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  const QByteArray wanted = QFile::encodeName(dir);
  if (sqlite3_temp_directory && wanted == sqlite3_temp_directory) return;
  char* copy = sqlite3_mprintf("%s", wanted.constData());
  char* old = sqlite3_temp_directory;
  sqlite3_temp_directory = copy;
  sqlite3_free(old);
}

// Creates the database file owner-only before SQLite sees it; SQLite gives the
// -wal and -shm files the same permissions.
void createPrivateFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw SqliteException(SQLITE_CANTOPEN, storageFailureWords(StorageFailure::unwritable).toStdString());
  ::fchmod(fd, 0600);
  ::close(fd);
}

// The words for a library file that is a symbolic link to nothing; none for
// any other file.
std::optional<QString> brokenLibraryLink(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymLink() || info.exists()) return std::nullopt;
  return QStringLiteral("The library file %1 is a link to %2, which is not there.")
      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(info.symLinkTarget()));
}

// Closes a connection to a damaged library without copying its log back into
// the file: what lies on disk is set aside as it is.
void closeLeavingTheFileAsItIs(std::unique_ptr<DatabaseConnection>& connection) {
  if (!connection) return;
  sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  connection.reset();
}

}  // namespace

DatabaseCore::DatabaseCore(DatabaseOptions options)
    : options_(std::move(options)),
      executor_(std::make_unique<SerialExecutor>(QStringLiteral("korvel-database"))),
      thread_(executor_.get()) {
  // The search indexes name their tokenizers: every connection of the
  // process, the checkpointer's and the salvage's too, gets them.
  registerSearchTokenizersWithEveryConnection();
}

DatabaseCore::~DatabaseCore() { close(); }

void DatabaseCore::close() {
  if (closed_) return;
  closed_ = true;
  // The connection is closed on its own thread, after every queued statement.
  executor_->run([this] {
    watches_.clear();
    connection_.reset();
  });
  executor_.reset();
  checkpointer_.reset();
}

DatabaseConnection& DatabaseCore::connection() {
  if (openError_) std::rethrow_exception(openError_);
  if (!connection_) {
    try {
      open();
    } catch (...) {
      connection_.reset();
      openFailed_ = true;
      // A full disk or a file that cannot be written now may be writable in a
      // moment: the next statement tries to open again. Any other failure
      // (an upgrade step that fails) stays for the life of this object.
      const StorageFailure failure = storageFailureOf(std::current_exception());
      if (failure != StorageFailure::full && failure != StorageFailure::unwritable)
        openError_ = std::current_exception();
      throw;
    }
    reportWriteState();
    // The watches an earlier open failed show the library now.
    if (openFailed_) {
      openFailed_ = false;
      thread_->run([this] { rerunWatches(); });
    }
  }
  return *connection_;
}

void DatabaseCore::reportWriteState() {
  if (readOnlyBecause_ == reportedObstacle_) return;
  reportedObstacle_ = readOnlyBecause_;
  if (readOnlyBecause_) {
    logger().error("The library can be read but not written: " + *readOnlyBecause_);
  } else {
    logger().info("The library can be written again.");
  }
  if (options_.onWriteState) options_.onWriteState(readOnlyBecause_);
}

void DatabaseCore::rerunWatches() {
  for (const auto& entry : watches_)
    if (!entry->cancelled) schedule(entry);
}

void DatabaseCore::checkWritable() {
  if (closed_) return;
  executor_->run([this] {
    if (!connection_ || !readOnlyBecause_) return;
    releaseLogFilesOfReadOnlyOpen(filePath());
    if (const std::optional<QString> obstacle = libraryWriteObstacle(filePath())) {
      readOnlyBecause_ = obstacle;
      reportWriteState();
      return;
    }
    // Nothing stands in the way: the file is opened again, for writing.
    connection_.reset();
    readOnlyBecause_.reset();
    try {
      connection();
    } catch (const std::exception& e) {
      logger().warning("The library could not be opened again for writing: " + QString::fromUtf8(e.what()));
      return;
    }
    rerunWatches();
  });
}

QString DatabaseCore::filePath() const {
  if (!options_.path.isEmpty()) return options_.path;
  return AppPaths::appDataDir() + '/' + QStringLiteral("korvel_event_log.sqlite");
}

void DatabaseCore::open() {
  QString path = options_.path;
  if (path.isEmpty()) {
    const QString dir = AppPaths::appDataDir();
    if (dir.isEmpty() || !AppPaths::ensurePrivateDir(dir))
      throw std::runtime_error("the application data folder is not available");
    path = dir + '/' + QStringLiteral("korvel_event_log.sqlite");
  } else {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir(dir).exists() && !AppPaths::ensurePrivateDir(dir))
      throw std::runtime_error("the database folder is not available");
  }
  const QString temp = AppPaths::tempDir();
  if (temp.isEmpty() || !QDir(temp).exists()) throw std::runtime_error("the temporary folder is not available");
  setSqliteTempDirectory(temp);

  // A library file that is a link leading nowhere (a disk not mounted, a
  // target moved) is neither empty nor damaged: a fresh library made behind
  // it would hide the user's clips, and setting the link aside would lose
  // where they are. It is left as it is and told; every statement looks again.
  if (const std::optional<QString> broken = brokenLibraryLink(path)) {
    logger().error(*broken);
    throw SqliteException(SQLITE_CANTOPEN, broken->toStdString());
  }

  // The bytes first (header, size, log), then the pages, before anything is
  // written into the file.
  LibraryFileCheck check = checkLibraryFiles(path);
  std::unique_ptr<DatabaseConnection> connection;
  if (!check.damaged()) {
    std::optional<QString> pageFinding;
    try {
      connection = openConnection(path, true, &pageFinding);
    } catch (const SqliteException& e) {
      const StorageFailure failure = storageFailureOf(e.code());
      if (failure == StorageFailure::damaged) {
        pageFinding = QString::fromUtf8(e.what());
      } else {
        // SQLite cannot even read a library whose folder or disk cannot be
        // written (it makes its log files there): it is read as it lies.
        connection = failure == StorageFailure::unwritable ? openForReadingAsItLies(path) : nullptr;
        if (!connection) throw;
      }
    }
    if (pageFinding) {
      logger().error("The library check found damage: " + *pageFinding);
      closeLeavingTheFileAsItIs(connection);
      check.findings << QStringLiteral("some of its pages cannot be read");
    }
  }
  if (check.damaged()) {
    try {
      connection = recover(path, check);
    } catch (const SqliteException&) {
      throw;
    } catch (const std::exception& e) {
      // The damaged file could not be moved aside (a read-only folder): the
      // library cannot be written until it can; the next statement tries again.
      logger().error("The damaged library could not be set aside: " + QString::fromUtf8(e.what()));
      throw SqliteException(SQLITE_CANTOPEN, storageFailureWords(StorageFailure::unwritable).toStdString());
    }
  }
  useConnection(std::move(connection), path);
}

std::unique_ptr<DatabaseConnection> DatabaseCore::openConnection(const QString& path, bool checkPages,
                                                                 std::optional<QString>* pageFinding) {
  if (!QFileInfo::exists(path)) createPrivateFile(path);
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const int code = handle ? sqlite3_extended_errcode(handle) : rc;
    const std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    // A file that cannot be read is not one that cannot be written: the words say which.
    if (const std::optional<QString> unreadable = libraryReadObstacle(path))
      throw SqliteException(code, unreadable->toStdString());
    const StorageFailure failure = storageFailureOf(code);
    throw SqliteException(code, failure != StorageFailure::none ? storageFailureWords(failure).toStdString()
                                                                : "cannot open the database: " + message);
  }
  // Another program holding the file briefly (a backup, a database browser) makes us wait, not fail.
  sqlite3_busy_timeout(handle, 5000);
  // Every connection got the search tokenizers as it opened; this one must have them.
  if (!registerSearchTokenizers(handle)) logger().warning(QStringLiteral("The search tokenizers could not be registered"));
  auto connection = std::make_unique<DatabaseConnection>(handle, options_.onStatement);
  if (checkPages) {
    *pageFinding = checkOpenLibrary(*connection);
    if (*pageFinding) return connection;
  }
  readOnlyBecause_.reset();
  try {
    runOpeningSequence(*connection, options_);
  } catch (const SqliteException& e) {
    if (connection->damageSeen()) {
      closeLeavingTheFileAsItIs(connection);
      throw;
    }
    // A library that cannot be written (a read-only file or folder, a full
    // disk) but holds the current schema is shown as it is: its reads need
    // nothing the opening sequence would have written. Writes fail, and wait.
    const StorageFailure failure = storageFailureOf(e.code());
    if ((failure != StorageFailure::unwritable && failure != StorageFailure::full) || !servesReadingAsItIs(*connection))
      throw;
    readOnlyBecause_ = describeUnwritableLibrary(path, failure, sqlite3_db_readonly(connection->handle(), "main") == 1);
    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    connection->clearStatementCache();
  }
  return connection;
}

std::unique_ptr<DatabaseConnection> DatabaseCore::openForReadingAsItLies(const QString& path) {
  const std::optional<QString> obstacle = libraryWriteObstacle(path);
  if (!obstacle || !QFileInfo::exists(path)) return nullptr;
  const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return nullptr;
  }
  if (!registerSearchTokenizers(handle)) logger().warning(QStringLiteral("The search tokenizers could not be registered"));
  auto connection = std::make_unique<DatabaseConnection>(handle, options_.onStatement);
  if (!servesReadingAsItIs(*connection)) return nullptr;
  connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  readOnlyBecause_ = obstacle;
  return connection;
}

std::unique_ptr<DatabaseConnection> DatabaseCore::recover(const QString& path, const LibraryFileCheck& check) {
  LibraryRecovery report;
  std::unique_ptr<DatabaseConnection> fresh =
      recoverLibrary(path, check, [this, &path] { return openConnection(path, false, nullptr); }, report);
  if (options_.onRecovered) options_.onRecovered(report);
  return fresh;
}

void DatabaseCore::useConnection(std::unique_ptr<DatabaseConnection> connection, const QString& path) {
  const SqlValue journal = connection->selectValue(QStringLiteral("PRAGMA journal_mode"));
  // A library open only for reading has no commits to copy back and no index to rebuild.
  if (readOnlyBecause_) {
    checkpointer_.reset();
    connection->setUpdateListener([this](const QSet<QString>& tables) { tablesUpdated(tables); });
    connection_ = std::move(connection);
    return;
  }
  if (!isNull(journal) && readText(journal).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
    checkpointer_ = std::make_unique<WalCheckpointer>(path);
    checkpointer_->attach(connection->handle());
  }
  connection->setUpdateListener([this](const QSet<QString>& tables) { tablesUpdated(tables); });
  connection_ = std::move(connection);
  if (!options_.holdSearchIndexRebuild) continueSearchIndexRebuild();
}

void DatabaseCore::continueSearchIndexRebuild() {
  // One short batch per task, queued behind the work waiting now: searches
  // and copies wait for one batch at most.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  thread_->run([this] {
    rebuildQueued_ = false;
    if (!connection_) return;  // closed
    bool more = false;
    try {
      more = korvel::continueSearchIndexRebuild(*connection_, std::chrono::milliseconds(25));
    } catch (const std::exception& e) {
      // Tried again at the next start; the earlier indexes serve meanwhile.
      logger().warning("The search indexes could not be rebuilt: " + QString::fromUtf8(e.what()));
    }
    recoverIfDamaged();
    if (more && connection_) continueSearchIndexRebuild();
  });
}

void DatabaseCore::recoverIfDamaged() {
  if (!connection_ || !connection_->damageSeen()) return;
  const QString path = filePath();
  try {
    // The file is let go of before it is moved: the checkpoint connection
    // first (so that the writer, closing last, is the one told to leave the
    // log where it is), then the writer.
    sqlite3_wal_hook(connection_->handle(), nullptr, nullptr);
    checkpointer_.reset();
    closeLeavingTheFileAsItIs(connection_);
    LibraryFileCheck check = checkLibraryFiles(path);
    if (!check.findings.contains(QStringLiteral("some of its pages cannot be read")))
      check.findings << QStringLiteral("some of its pages cannot be read");
    useConnection(recover(path, check), path);
  } catch (const std::exception& e) {
    logger().error("The damaged library could not be replaced: " + QString::fromUtf8(e.what()));
    connection_.reset();
    return;
  }
  // Every watched query shows the fresh library.
  for (const auto& entry : watches_)
    if (!entry->cancelled) schedule(entry);
}

void DatabaseCore::addWatch(std::shared_ptr<WatchEntry> entry) {
  if (closed_) {
    entry->fail(QStringLiteral("the database is closed"));
    return;
  }
  executor_->run([this, entry] {
    if (entry->cancelled) return;
    // Kept also when the library cannot be opened now: it shows the library
    // once an open succeeds.
    watches_.push_back(entry);
    try {
      DatabaseConnection& c = connection();
      {
        CancelScope scope(c, entry->cancelled);
        entry->run(c);
      }
      recoverIfDamaged();
    } catch (const std::exception& e) {
      entry->fail(QString::fromUtf8(e.what()));
    }
  });
}

void DatabaseCore::removeWatch(const std::shared_ptr<WatchEntry>& entry) {
  if (closed_) return;
  executor_->run([this, entry] { watches_.erase(std::remove(watches_.begin(), watches_.end(), entry), watches_.end()); });
}

void DatabaseCore::tablesUpdated(const QSet<QString>& tables) {
  for (const auto& entry : watches_) {
    if (!entry->cancelled && entry->tables.intersects(tables)) schedule(entry);
  }
}

void DatabaseCore::schedule(const std::shared_ptr<WatchEntry>& entry) {
  // A watch already waiting for its re-run will see this change as well.
  if (entry->scheduled) return;
  entry->scheduled = true;
  thread_->run([this, entry] {
    entry->scheduled = false;
    if (entry->cancelled || !connection_) return;
    {
      CancelScope scope(*connection_, entry->cancelled);
      entry->run(*connection_);
    }
    recoverIfDamaged();
  });
}

}  // namespace korvel::detail
