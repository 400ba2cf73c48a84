/*
 * Words and shows the warning that precedes an export with secrets, and delivers the user's choice
 * through a future. secretExportText builds the message and askSecretExport puts it in a message
 * box that does not block. The promise is shared by two handlers, one for the box finishing and
 * one for its destruction; whichever comes first answers, and the other finds the future finished
 * and leaves it alone.
 */
#include "features/brief_studio/presentation/widgets/secret_export_question.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>

#include <memory>

#include "core/widgets/window_look.h"

namespace korvel {

namespace {

// "a password", "an ID number", "sensitive text": the kind inside a sentence.
QString withArticle(const QString& kind) {
  // "ID" keeps its capitals and takes "an"; other kinds lose only their first capital, so
  // "Password" becomes "a password".
  if (kind.startsWith(QLatin1String("ID"))) return QStringLiteral("an ") + kind;
  const QString lower = kind.isEmpty() ? kind : kind.front().toLower() + kind.mid(1);
  if (lower == QLatin1String("sensitive text")) return lower;
  return QStringLiteral("a ") + lower;
}

QString quoted(const QString& title) { return QStringLiteral("\u201C") + title + QStringLiteral("\u201D"); }

}  // namespace

QString secretExportText(const QList<BriefSecret>& secrets) {
  QStringList named;
  for (qsizetype i = 0; i < secrets.size() && i < 2; ++i)
    named << withArticle(secrets.at(i).kind) + QStringLiteral(" in ") + quoted(secrets.at(i).sectionTitle);
  QString list = named.join(QStringLiteral(" and "));
  // What is left after the two named entries is only counted. Four secrets leave a rest of 2: the
  // two names are joined by a comma and followed by " and 2 more sections".
  const qsizetype rest = secrets.size() - named.size();
  if (rest > 0) {
    list = named.join(QStringLiteral(", ")) +
           (rest == 1 ? QStringLiteral(" and 1 more section") : QStringLiteral(" and %1 more sections").arg(rest));
  }
  return QStringLiteral("This brief holds ") + list +
         QStringLiteral(". An exported file can be read by anyone who gets hold of it. Masked, each secret is "
                        "written as \u201C[withheld]\u201D.");
}

QFuture<SecretExportChoice> askSecretExport(QWidget* window, const QList<BriefSecret>& secrets) {
  auto answer = std::make_shared<QPromise<SecretExportChoice>>();
  answer->start();
  // Without a window there is nothing to open the box over, so the caller gets a finished future
  // holding cancel.
  if (!window) {
    answer->addResult(SecretExportChoice::cancel);
    answer->finish();
    return answer->future();
  }
  auto* dialog = new QMessageBox(window);
  dialog->setObjectName(QStringLiteral("secretExportQuestion"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setIcon(QMessageBox::Warning);
  const QString title = QStringLiteral("Export with secrets masked?");
  dialog->setWindowTitle(title);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setText(title);
  dialog->setInformativeText(secretExportText(secrets));
  QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* asIs = dialog->addButton(QStringLiteral("Export As Is"), QMessageBox::DestructiveRole);
  QPushButton* masked = dialog->addButton(QStringLiteral("Export Masked"), QMessageBox::AcceptRole);
  cancel->setObjectName(QStringLiteral("secretExportCancel"));
  asIs->setObjectName(QStringLiteral("secretExportAsIs"));
  masked->setObjectName(QStringLiteral("secretExportMasked"));
  // Enter picks the masked export, while Escape counts as Cancel, so neither key exports the
  // secrets as they are.
  dialog->setDefaultButton(masked);
  dialog->setEscapeButton(cancel);
  applyWindowLook(dialog, window);
  QFont titleFont = dialog->font();
  titleFont.setBold(true);
  // These are the object names Qt gives the labels inside its message box. The null checks let the
  // box open with its plain look if a label is not found.
  if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) label->setFont(titleFont);
  if (auto* text = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) text->setMinimumWidth(380);

  QObject::connect(dialog, &QMessageBox::finished, dialog, [dialog, asIs, masked, answer] {
    if (answer->future().isFinished()) return;
    const QAbstractButton* clicked = dialog->clickedButton();
    // Any outcome other than the two export buttons counts as cancel, including a box that
    // finishes with no button clicked.
    answer->addResult(clicked == masked ? SecretExportChoice::masked
                      : clicked == asIs ? SecretExportChoice::asIs
                                        : SecretExportChoice::cancel);
    answer->finish();
  });
  // Answers for a box that is deleted without finishing, for instance along with its parent
  // window; otherwise the future would never get its choice. The handler captures only the
  // promise, as the box is already being torn down.
  QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(), [answer] {
    if (answer->future().isFinished()) return;
    answer->addResult(SecretExportChoice::cancel);
    answer->finish();
  });
  dialog->open();
  return answer->future();
}

}  // namespace korvel
