#pragma once

// A durable record of an import batch while it runs, so that a batch cut
// short by the application's end (killed, crashed, the machine went down)
// is known at the next start with the files it did not bring in. One file
// per batch in a private folder: the jobs are written when the batch
// begins, one line per finished job is appended as it ends, and the file
// goes when the batch is over. Every line is a JSON value; a line cut by a
// crash is ignored.

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "core/services/shell_services.h"

namespace korvel {

struct InterruptedImport {
  // The record; `forget` removes it.
  QString journalPath;
  QDateTime startedAt;
  int total = 0;
  // The jobs that were not brought in, in their order.
  QList<ImportJob> remaining;
};

class ImportJournal {
 public:
  // `folder`: where the records are kept (created private when missing).
  explicit ImportJournal(QString folder);
  ~ImportJournal();
  ImportJournal(const ImportJournal&) = delete;
  ImportJournal& operator=(const ImportJournal&) = delete;

  // The application's records, in its private data folder.
  static QString defaultFolder();

  // Records the jobs of a batch that begins. A failure to write is logged:
  // the import goes on without a record.
  void begin(const QList<ImportJob>& jobs);
  // The job at `index` (0-based, in the list given to `begin`) has ended,
  // brought in or failed.
  void markDone(int index);
  // The batch is over (all done, or cancelled by the user): the record goes.
  void finish();

  // The batches an earlier run of the application left unfinished, oldest
  // first; a record whose jobs all ended is removed instead.
  static std::vector<InterruptedImport> interrupted(const QString& folder);
  static void forget(const InterruptedImport& import);

 private:
  QString folder_;
  std::unique_ptr<QFile> file_;
};

}  // namespace korvel
