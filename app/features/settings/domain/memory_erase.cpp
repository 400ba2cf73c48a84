#include "features/settings/domain/memory_erase.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/engine_client/engine_data_files.h"
#include "core/platform/app_paths.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/preference_store.h"
#include "core/services/favicon_service.h"
#include "core/services/stitch_logo_service.h"
#include "core/state/learning_memory_erase.h"
#include "core/state/undo_state.h"
#include "core/utils/exception_message.h"
#include "core/utils/ui_task.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/services/import_journal.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/ingestion/domain/usecases/waiting_clip_writes.h"
#include "features/settings/domain/memory_wipe.h"

namespace korvel {

namespace {

// The files the clipboard history left in the data folder beside the
// library: icons and logos of its links, records of unfinished imports, and
// damaged copies of the library set aside (`<library>.damaged-<time>.sqlite`
// with their logs); and in the private temporary folder, the copies that
// waited for the library and their pictures. Each part is tried; the
// failures come back, one a line.
QStringList deleteClipHistoryFiles(const QString& libraryPath) {
  EachStepTried steps;
  for (const QString& folder :
       {faviconCacheDir(), brandLogoDir(), ImportJournal::defaultFolder(), waitingPictureFolder()}) {
    const QFileInfo info(folder);
    steps.attempt([&] { deleteFolderInside(info.absolutePath(), info.fileName()); });
  }
  const QFileInfo library(libraryPath);
  const QString setAside = library.completeBaseName() + QStringLiteral(".damaged-");
  steps.attempt([&] {
    deleteFilesInside(library.absolutePath(), [&setAside](const QString& name) { return name.startsWith(setAside); });
  });
  const QFileInfo waiting(defaultWaitingCopiesPath());
  steps.attempt([&] {
    deleteFilesInside(waiting.absolutePath(), [&waiting](const QString& name) { return name == waiting.fileName(); });
  });
  return steps.failures();
}

// A damaged preference file set aside at a start holds the learning memories
// of its day (topics explored, nudges acted on), which name what was copied.
void deleteSetAsidePreferences() {
  const QFileInfo aside(PreferenceStore::shared().filePath() + QStringLiteral(".corrupt"));
  deleteFilesInside(aside.absolutePath(), [&aside](const QString& name) { return name == aside.fileName(); });
}

UiTask<void> runErase(ProviderContainer* container, WipeChoices choices) {
  KorvelDatabase& database = dbProvider(*container);
  // Lives as long as the container: a quit in the middle ends the erase here.
  QObject* context = &undoProvider(*container);
  QStringList failures;
  const auto failed = [&failures] { failures << describeException(std::current_exception()); };

  if (choices.clips) {
    // First, so that no waiting copy goes into the library while it is erased.
    QFuture<void> dropped = ingestClipUseCaseProvider(*container).waitingWrites().forgetAll();
    try {
      co_await awaitFuture(dropped, context);
    } catch (...) {
      failed();
    }
  }
  QFuture<void> wiped = memoryWipe()(choices, &database);
  try {
    co_await awaitFuture(wiped, context);
  } catch (...) {
    failed();
  }
  if (choices.clips) {
    undoProvider(*container).forgetAll();
    QFuture<QStringList> deleted = QtConcurrent::run(&deleteClipHistoryFiles, database.path());
    try {
      failures << co_await awaitFuture(deleted, context);
    } catch (...) {
      failed();
    }
  }
  if (choices.telemetry) {
    QFuture<void> forgotten = eraseLearningMemory(*container);
    try {
      co_await awaitFuture(forgotten, context);
    } catch (...) {
      failed();
    }
    QFuture<void> setAside = QtConcurrent::run(&deleteSetAsidePreferences);
    try {
      co_await awaitFuture(setAside, context);
    } catch (...) {
      failed();
    }
  }
  if (choices.clips || choices.telemetry) {
    QFuture<void> cleared = ContentHashRegistry::instance().clear();
    try {
      co_await awaitFuture(cleared, context);
    } catch (...) {
      failed();
    }
  }
  // The preference file is written whole each time: once it holds every
  // removal so far, no older copy of it is left.
  QFuture<void> flushed = PreferenceStore::shared().flush();
  try {
    co_await awaitFuture(flushed, context);
  } catch (...) {
    failed();
  }
  if (!failures.isEmpty()) throw std::runtime_error(failures.join(QStringLiteral("; ")).toStdString());
}

}  // namespace

QString erasePanelKeptText() {
  return QStringLiteral(
      "Always kept: your briefs, with the text of every clip placed in them, your folders and notebooks, and your "
      "settings.");
}

QFuture<void> eraseSelectedMemory(ProviderContainer& container, WipeChoices choices) {
  return runErase(&container, choices).future();
}

}  // namespace korvel
