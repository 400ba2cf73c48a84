/*
 * Starts every delayed write first, then awaits them one by one, and only afterwards flushes the
 * preference store and drains the database queue, since the earlier writes may have added to both.
 */
#include "core/services/pending_writes.h"

#include <QCoreApplication>
#include <QList>

#include <exception>

#include "core/database/korvel_database.h"
#include "core/platform/preference_store.h"
#include "core/state/halvex_dna_settings.h"
#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

namespace {

// A function-local static exists at first use, so registration during static initialization works
// in any order.
QList<PendingWriteFlush>& flushes() {
  static QList<PendingWriteFlush> list;
  return list;
}

UiTask<void> flushTask(ProviderContainer* container) {
  QObject* context = QCoreApplication::instance();
  QList<QFuture<void>> writes;
  // Asking first avoids creating the settings just to flush them.
  if (container->contains(halvexDnaSettingsProvider)) writes << halvexDnaSettingsProvider(*container).flushPendingSave();
  for (const PendingWriteFlush& flush : flushes()) writes << flush(*container);
  std::exception_ptr failure;
  for (QFuture<void>& write : writes) {
    try {
      co_await awaitFuture(write, context);
    } catch (...) {
      // A failed write does not stop the others; the first error is kept and rethrown once
      // everything has been waited for.
      if (!failure) failure = std::current_exception();
    }
  }
  QFuture<void> stored = PreferenceStore::shared().flush();
  co_await awaitFuture(stored, context);
  if (container->contains(dbProvider)) {
    // The database thread runs its work in order: this runs after every write queued above.
    QFuture<void> settled = dbProvider(*container).run([](DatabaseConnection&) {});
    co_await awaitFuture(settled, context);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void registerPendingWriteFlush(PendingWriteFlush flush) { flushes() << std::move(flush); }

QFuture<void> flushPendingWrites(ProviderContainer& container) { return flushTask(&container).future(); }

}  // namespace korvel
