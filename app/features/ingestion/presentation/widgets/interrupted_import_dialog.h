#pragma once

// Tells, at the start after an import was cut short, which files it did not
// bring in: an ongoing notice per interrupted batch, whose "Review Files"
// opens a dialog listing those files with "Bring Them In" (an import of
// just those files, with the folders they were meant for) and "Forget".

#include <QDialog>
#include <QList>

#include <functional>
#include <vector>

#include "features/ingestion/domain/services/import_journal.h"

class QListWidget;

namespace korvel {

class ProviderContainer;

class InterruptedImportDialog : public QDialog {
  Q_OBJECT
 public:
  // `bringIn` imports the files; the dialog closes first.
  InterruptedImportDialog(InterruptedImport import, std::function<void(const QList<ImportJob>&)> bringIn,
                          std::function<void()> forget, QWidget* parent = nullptr);

  // "Korvel stopped during an import on …: 270 of 379 files were not brought in."
  static QString summary(const InterruptedImport& import);

  QListWidget* fileList() const { return list_; }

 private:
  InterruptedImport import_;
  QListWidget* list_ = nullptr;
};

// Posts a notice for every batch that an earlier run left unfinished in
// `journalFolder`, once the library has told which of its files it holds
// already; the notices act through `container`'s window and import service.
void reportInterruptedImports(ProviderContainer& container, const QString& journalFolder);
// The notices for `imports`, as they stand.
void postInterruptedImports(ProviderContainer& container, const std::vector<InterruptedImport>& imports);

}  // namespace korvel
