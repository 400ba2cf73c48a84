/*
 * Asks for a folder name and hands it, with the theme's accent colour, to a creation function
 * supplied by the caller. showCreateFolderDialog supplies one that writes to the database; the
 * dialog itself knows only the function. Each way of submitting ends in submit, which starts the
 * creation and accepts the dialog only once its future finishes without an error.
 */
#include "core/widgets/create_folder_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/future_watch.h"
#include "core/widgets/shell_look.h"

namespace korvel {

QString folderNameFromInput(const QString& typed) { return typed.trimmed(); }

// Goes through an unsigned 32-bit value so that an opaque colour stays positive: #FF0000FF becomes
// 4278190335.
qint64 folderColorValue(const QColor& accent) { return static_cast<qint64>(static_cast<quint32>(accent.rgba())); }

CreateFolderDialog* showCreateFolderDialog(ProviderContainer& container, QWidget* context) {
  // The dialog outlives this call and uses the container through this pointer on submit, so the
  // container must outlive the dialog.
  ProviderContainer* c = &container;
  auto* dialog = new CreateFolderDialog(
      [c](const QString& name, qint64 color) { return dbProvider(*c).createCollection(name, color); },
      context->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Closing with its view gone would act on a view that is no longer there.
  QObject::connect(context, &QObject::destroyed, dialog, &QWidget::close);
  dialog->open();
  return dialog;
}

CreateFolderDialog::CreateFolderDialog(Create create, QWidget* parent)
    : QDialog(parent), createFolder_(std::move(create)) {
  setObjectName(QStringLiteral("createFolderDialog"));
  QVBoxLayout* box = dialogColumn(this, QStringLiteral("New Folder"));
  auto* label = new QLabel(QStringLiteral("Folder Name"), this);
  label->setForegroundRole(QPalette::PlaceholderText);
  box->addWidget(label);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("folderName"));
  label->setBuddy(name_);
  box->addWidget(name_);
  box->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  create_ = new QPushButton(QStringLiteral("Create"), this);
  create_->setProperty("korvelButton", QStringLiteral("filled"));
  buttons->addWidget(cancel);
  buttons->addWidget(create_);
  box->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(create_, &QPushButton::clicked, this, &CreateFolderDialog::submit);
  connect(name_, &QLineEdit::returnPressed, this, &CreateFolderDialog::submit);
  // Return belongs to the field; no button takes it as the dialog's default.
  cancel->setAutoDefault(false);
  create_->setAutoDefault(false);
  name_->setFocus(Qt::OtherFocusReason);
}

void CreateFolderDialog::submit() {
  const QString name = folderNameFromInput(name_->text());
  // While a creation runs, a second Return or click is ignored; otherwise it would start another
  // folder of the same name.
  if (name.isEmpty() || submitting_ || !createFolder_) return;
  submitting_ = true;
  QFuture<qint64> created = createFolder_(name, folderColorValue(korvelColors(this).accent));
  // A failure reaches the error handlers; the dialog stays open for another try.
  fireAndForget(created, QStringLiteral("New Folder"));
  whenFinished(created, this, [this](QFuture<qint64> done) {
    // Reset before the error check, so that after a failure the same dialog can submit again.
    submitting_ = false;
    if (!futureError(done)) accept();
  });
}

}  // namespace korvel
