/*
 * Asks a yes-or-no question in a window-modal box and delivers the answer through a future. The
 * promise is shared by two handlers, one for the box finishing and one for its destruction;
 * whichever comes first answers, and the other finds the future finished and does nothing. The
 * caller is not blocked while the box is open.
 */
#include "core/widgets/destructive_confirmation.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>

#include <memory>

#include "core/widgets/window_look.h"

namespace korvel {

namespace {

// Runs during static initialisation, which puts the function into the shell's services without a
// call from elsewhere.
[[maybe_unused]] const bool registeredDestructiveConfirmation = [] {
  shellServices().askDestructiveConfirmation = &askDestructiveConfirmation;
  return true;
}();

}  // namespace

QFuture<bool> askDestructiveConfirmation(QWidget* window, const DestructiveConfirmation& question) {
  auto answer = std::make_shared<QPromise<bool>>();
  answer->start();
  // With no window to ask over, the answer is no, so nothing is deleted unasked.
  if (!window) {
    answer->addResult(false);
    answer->finish();
    return answer->future();
  }
  auto* dialog = new QMessageBox(window);
  dialog->setObjectName(question.objectName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setIcon(QMessageBox::Warning);
  dialog->setWindowTitle(question.title);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setText(question.title);
  dialog->setInformativeText(question.text);
  QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* confirm = dialog->addButton(question.confirmLabel, QMessageBox::DestructiveRole);
  confirm->setObjectName(question.confirmObjectName);
  confirm->setStyleSheet(QStringLiteral("color: #FF3B30; font-weight: bold;"));
  dialog->setDefaultButton(cancel);
  dialog->setEscapeButton(cancel);
  applyWindowLook(dialog, window);
  QFont titleFont = dialog->font();
  titleFont.setBold(true);
  // These label names are internal to QMessageBox; if one is not found, only the styling is
  // skipped.
  if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) label->setFont(titleFont);
  // Room for the sentence on two lines rather than four.
  if (auto* text = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) text->setMinimumWidth(340);

  QObject::connect(dialog, &QMessageBox::finished, dialog, [dialog, confirm, answer] {
    if (answer->future().isFinished()) return;
    // Compares with the one confirming button, so each other way of closing counts as no.
    answer->addResult(dialog->clickedButton() == confirm);
    answer->finish();
  });
  // A box that goes with its window answers no.
  QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(), [answer] {
    if (answer->future().isFinished()) return;
    answer->addResult(false);
    answer->finish();
  });
  dialog->open();
  return answer->future();
}

}  // namespace korvel
