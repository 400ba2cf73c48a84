/*
 * Lets the user choose a path in a non-blocking save dialog, then writes the bytes on a background
 * thread and reports through a future. The dialog deletes itself on closing, often before the
 * write ends, so the later steps rely only on captured copies and a shared promise. The future
 * ends with a path, with an empty optional for a cancelled dialog, or with the write's exception.
 */
#include "core/platform/file_share.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>

#include "core/utils/background_run.h"
#include "core/utils/future_watch.h"

namespace korvel {

const ValueProvider<FileShare> fileShareProvider{"fileShareProvider", {}};

FileShare fileShare(ProviderContainer& container) {
  const FileShare& share = fileShareProvider(container);
  return share ? share : FileShare(saveDialogFileShare);
}

QString downloadsFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The configured location may name a folder that does not exist, so it is checked before use.
  if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads;
  return QDir::homePath();
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
  // A short write counts as a failure too. The reason is copied before cancelWriting so that the
  // cancelling cannot change it.
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    throw std::runtime_error(reason.toStdString());
  }
  // The target is replaced only here; leaving the function earlier discards the temporary file and
  // keeps any old content.
  if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}

QFuture<std::optional<QString>> saveDialogFileShare(QWidget* context, const SharedFile& file) {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  auto* dialog = new QFileDialog(context ? context->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setWindowTitle(file.text.isEmpty() ? QStringLiteral("Save") : file.text);
  if (!file.mimeType.isEmpty()) {
    // The second filter lets the user see files of every type.
    dialog->setMimeTypeFilters({file.mimeType, QStringLiteral("application/octet-stream")});
    const QString suffix = QMimeDatabase().mimeTypeForName(file.mimeType).preferredSuffix();
    // The suffix is added only when the user types a name without one.
    if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
  }
  dialog->setDirectory(downloadsFolder());
  dialog->selectFile(file.fileName);
  // The handler runs after this function has returned, when the caller's file may be gone, so it
  // keeps its own copy.
  const QByteArray bytes = file.bytes;
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise, bytes, answered](int result) {
    *answered = true;
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) {
      promise->addResult(std::optional<QString>());
      promise->finish();
      return;
    }
    const QString path = chosen.first();
    // The write leaves the UI thread; its failure fails the share.
    QFuture<void> written = runInBackground([path, bytes] { writeFileAtomically(path, bytes); });
    // The application is the context because the dialog may already be deleted when the write
    // ends; tied to the dialog, the promise would never finish.
    whenFinished(written, QCoreApplication::instance(), [promise, path](QFuture<void> done) {
      if (const std::exception_ptr error = futureError(done)) {
        promise->setException(error);
      } else {
        promise->addResult(std::optional<QString>(path));
      }
      promise->finish();
    });
  });
  // A dialog closed with its window never reports: the share ends as cancelled.
  QObject::connect(dialog, &QObject::destroyed, [promise, answered] {
    // The dialog is also destroyed after a normal answer, possibly while the write is still
    // running. The flag, unlike the promise's finished state, is already set then, so no false
    // cancellation is reported.
    if (*answered) return;
    promise->addResult(std::optional<QString>());
    promise->finish();
  });
  dialog->open();
  return promise->future();
}

}  // namespace korvel
