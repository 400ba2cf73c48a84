#include "core/database/wal_checkpointer.h"

#include <QFile>

#include <sqlite3.h>

#include "core/async/serial_executor.h"
#include "core/utils/logger.h"

namespace korvel {

WalCheckpointer::WalCheckpointer(QString path)
    : path_(std::move(path)), thread_(std::make_unique<SerialExecutor>(QStringLiteral("korvel-checkpoint"))) {}

WalCheckpointer::~WalCheckpointer() {
  thread_->run([this] {
    // The last connection to close copies the rest of the log and removes it.
    if (connection_) sqlite3_close_v2(connection_);
    connection_ = nullptr;
  });
  thread_.reset();
}

void WalCheckpointer::attach(sqlite3* writer) { sqlite3_wal_hook(writer, &WalCheckpointer::afterCommit, this); }

int WalCheckpointer::afterCommit(void* self, sqlite3* writer, const char* schema, int pages) {
  auto* checkpointer = static_cast<WalCheckpointer*>(self);
  if (checkpointer->unavailable_.load()) {
    // No second connection: SQLite's own automatic checkpoint.
    if (pages >= kBackgroundPages) sqlite3_wal_checkpoint_v2(writer, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } else if (pages >= kInlinePages) {
    // The checkpoint thread cannot keep up with a burst of commits: let its
    // pass end (a checkpoint beside it would give up at once, and the log
    // would go on growing), then copy the rest here, so that the next write
    // starts the log over.
    checkpointer->thread_->run([] {}).waitForFinished();
    sqlite3_wal_checkpoint_v2(writer, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } else if (pages >= kBackgroundPages && !checkpointer->pending_.exchange(true)) {
    checkpointer->thread_->run([checkpointer] {
      checkpointer->checkpoint();
      checkpointer->pending_ = false;
    });
  }
  // The commit has happened whatever this returns; an error would only make it look failed.
  return SQLITE_OK;
}

void WalCheckpointer::checkpoint() {
  if (!connection_) {
    const int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &connection_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      logger().warning(QStringLiteral("The log of the database is copied back by its writer: ") +
                       QString::fromUtf8(connection_ ? sqlite3_errmsg(connection_) : "out of memory"));
      sqlite3_close_v2(connection_);
      connection_ = nullptr;
      unavailable_ = true;
      return;
    }
    // A connection learns that the file is in WAL mode from its first read;
    // until then a checkpoint through it does nothing at all.
    sqlite3_exec(connection_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
  }
  // Busy (another checkpoint is running): the next commit past the threshold asks again.
  sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace korvel
