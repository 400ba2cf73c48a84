/*
 * Opens a directory dialog without blocking and turns its answer into a future, behind a global
 * function that can be replaced. Accepting gives the first selected path; cancelling or destroying
 * the dialog gives an empty optional.
 */
#include "core/platform/folder_picker.h"

#include <QFileDialog>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace korvel {

namespace {

QFuture<std::optional<QString>> showFolderDialog(QWidget* parent, const QString& acceptLabel) {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  auto* dialog = new QFileDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  if (!acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, acceptLabel);
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
    const QStringList chosen = dialog->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
      promise->addResult(std::optional<QString>(chosen.first()));
    else
      promise->addResult(std::optional<QString>());
    promise->finish();
  });
  // A dialog closed with its parent never reports: the future still ends.
  QObject::connect(dialog, &QObject::destroyed, [promise] {
    // Deletion on close brings a normally answered dialog here as well, and its promise must not
    // be finished a second time.
    if (promise->future().isFinished()) return;
    promise->addResult(std::optional<QString>());
    promise->finish();
  });
  dialog->open();
  return promise->future();
}

}  // namespace

// Returned by reference so that an assignment replaces the picker for all later calls; dialogs
// already open are unaffected.
FolderPicker& folderPicker() {
  static FolderPicker picker = showFolderDialog;
  return picker;
}

void resetFolderPicker() { folderPicker() = showFolderDialog; }

}  // namespace korvel
