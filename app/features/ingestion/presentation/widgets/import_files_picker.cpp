/*
 * Opens a file dialog that deletes itself on closing, and answers through a promise shared by its
 * two signal handlers. Whichever handler runs first settles the future.
 */
#include "features/ingestion/presentation/widgets/import_files_picker.h"

#include <QFileDialog>
#include <QPromise>

#include <memory>

namespace korvel {

QFuture<QStringList> pickImportFiles(QWidget* parent) {
  auto promise = std::make_shared<QPromise<QStringList>>();
  promise->start();
  auto* dialog = new QFileDialog(parent);
  dialog->setObjectName(QStringLiteral("importFilesPicker"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setWindowTitle(QStringLiteral("Import Files"));
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
    // The selection is read here, while the dialog still exists.
    promise->addResult(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    promise->finish();
  });
  // A dialog closed with its parent never reports: the future still ends.
  QObject::connect(dialog, &QObject::destroyed, [promise] {
    // A normal close also ends in destruction, so an answer already given is left alone.
    if (promise->future().isFinished()) return;
    promise->addResult(QStringList());
    promise->finish();
  });
  dialog->open();
  return promise->future();
}

}  // namespace korvel
