/*
 * Asks for one line of text without blocking the caller. The static opener builds the dialog, ties
 * its lifetime to the asking widget and hands over the field's text once the dialog is accepted.
 * The accept button and Return both end in QDialog::accept, so the callback has a single route;
 * Cancel ends in reject and never reaches it. The text goes on as typed, blank included, so the
 * callback has to check it.
 */
#include "features/taxonomy/presentation/widgets/text_prompt_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/shell_look.h"

namespace korvel {

TextPromptDialog::TextPromptDialog(const QString& title, const QString& hint, const QString& acceptLabel,
                                   QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("textPromptDialog"));
  setAttribute(Qt::WA_WindowPropagation);
  QVBoxLayout* box = dialogColumn(this, title);
  field_ = new QLineEdit(this);
  field_->setPlaceholderText(hint);
  box->addWidget(field_);
  box->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  accept_ = new QPushButton(acceptLabel, this);
  accept_->setProperty("korvelButton", QStringLiteral("filled"));
  // Push buttons in a QDialog are auto-default, so Return in the field could also click one, even
  // Cancel; with this off, only the returnPressed connection answers it.
  cancel->setAutoDefault(false);
  accept_->setAutoDefault(false);
  buttons->addWidget(cancel);
  buttons->addWidget(accept_);
  box->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
  connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
  field_->setFocus(Qt::OtherFocusReason);
}

TextPromptDialog* TextPromptDialog::ask(QWidget* parent, const QString& title, const QString& hint,
                                        const QString& acceptLabel, std::function<void(const QString&)> onText) {
  auto* dialog = new TextPromptDialog(title, hint, acceptLabel, parent ? parent->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog belongs to the window, not to `parent`, so it must be closed when `parent` goes
  // first; that close rejects, and `onText` does not run.
  if (parent) QObject::connect(parent, &QObject::destroyed, dialog, &QWidget::close);
  // Delete-on-close is deferred to the event loop, so the field can still be read here.
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, onText = std::move(onText)] {
    if (onText) onText(dialog->field()->text());
  });
  dialog->open();
  return dialog;
}

}  // namespace korvel
