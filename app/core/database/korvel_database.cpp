/*
 * Connects the write state and the database core to each other, closes the core on destruction,
 * and builds the SELECT text for row reads and watches.
 */
#include "core/database/korvel_database.h"

namespace korvel {

// `core_` is still null here, so the check may run only once the body has set it.
KorvelDatabase::KorvelDatabase(DatabaseOptions options)
    : writeState_(std::make_unique<LibraryWriteState>([this] { core_->checkWritable(); })) {
  // The database thread's findings reach the state on its own thread.
  options.onWriteState = [state = writeState_.get(), told = std::move(options.onWriteState)](
                             std::optional<QString> obstacle) {
    // Runs first because the report below moves `obstacle` away.
    if (told) told(obstacle);
    state->report(std::move(obstacle));
  };
  core_ = std::make_shared<detail::DatabaseCore>(std::move(options));
}

KorvelDatabase::~KorvelDatabase() { close(); }

void KorvelDatabase::close() { core_->close(); }

QString KorvelDatabase::selectSql(const TableInfo& table, const QString& where, const QString& tail) {
  QString sql = "SELECT * FROM \"" + table.aliasedName() + '"';
  if (!where.isEmpty()) sql += " WHERE " + where;
  if (!tail.isEmpty()) sql += ' ' + tail;
  return sql;
}

}  // namespace korvel
