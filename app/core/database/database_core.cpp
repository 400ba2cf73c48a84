#include "core/database/database_core.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/database/wal_checkpointer.h"
#include "core/platform/app_paths.h"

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
  if (fd < 0) throw std::runtime_error("cannot create the database file " + path.toStdString());
  ::fchmod(fd, 0600);
  ::close(fd);
}

}  // namespace

DatabaseCore::DatabaseCore(DatabaseOptions options)
    : options_(std::move(options)),
      executor_(std::make_unique<SerialExecutor>(QStringLiteral("korvel-database"))),
      thread_(executor_.get()) {}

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
      openError_ = std::current_exception();
      throw;
    }
  }
  return *connection_;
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

  if (!QFileInfo::exists(path)) createPrivateFile(path);
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    throw SqliteException(rc, "cannot open the database: " + message);
  }
  // Another program holding the file briefly (a backup, a database browser) makes us wait, not fail.
  sqlite3_busy_timeout(handle, 5000);
  auto connection = std::make_unique<DatabaseConnection>(handle, options_.onStatement);
  runOpeningSequence(*connection, options_);
  const SqlValue journal = connection->selectValue(QStringLiteral("PRAGMA journal_mode"));
  if (!isNull(journal) && readText(journal).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
    checkpointer_ = std::make_unique<WalCheckpointer>(path);
    checkpointer_->attach(handle);
  }
  connection->setUpdateListener([this](const QSet<QString>& tables) { tablesUpdated(tables); });
  connection_ = std::move(connection);
}

void DatabaseCore::addWatch(std::shared_ptr<WatchEntry> entry) {
  if (closed_) {
    entry->fail(QStringLiteral("the database is closed"));
    return;
  }
  executor_->run([this, entry] {
    if (entry->cancelled) return;
    try {
      DatabaseConnection& c = connection();
      watches_.push_back(entry);
      CancelScope scope(c, entry->cancelled);
      entry->run(c);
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
    CancelScope scope(*connection_, entry->cancelled);
    entry->run(*connection_);
  });
}

}  // namespace korvel::detail
