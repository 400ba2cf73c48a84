/*
 * Turns the records of imports cut short into notices and, on request, a dialog that settles each
 * one. reportInterruptedImports reads the records, has the library drop the files it already
 * holds, and passes the rest to postInterruptedImports, which posts one notice per batch. The
 * notice's action opens the dialog and supplies its two callbacks, so the dialog itself knows
 * nothing of journals or notices. Both callbacks delete the record and resolve the notice under
 * the same key. Closing the dialog any other way runs neither, so record and notice stay for
 * another time.
 */
#include "features/ingestion/presentation/widgets/interrupted_import_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/platform/user_notices.h"
#include "core/state/navigator_key.h"
#include "core/utils/future_watch.h"
#include "features/ingestion/domain/services/import_service.h"
#include "features/ingestion/domain/services/interrupted_import_check.h"
#include "features/ingestion/presentation/widgets/import_progress_dialog.h"

namespace korvel {

InterruptedImportDialog::InterruptedImportDialog(InterruptedImport import,
                                                 std::function<void(const QList<ImportJob>&)> bringIn,
                                                 std::function<void()> forget, QWidget* parent)
    : QDialog(parent), import_(std::move(import)) {
  setObjectName(QStringLiteral("interruptedImportDialog"));
  setWindowTitle(QStringLiteral("Interrupted Import"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 16);
  column->setSpacing(12);
  auto* text = new QLabel(summary(import_), this);
  text->setObjectName(QStringLiteral("interruptedImportSummary"));
  text->setWordWrap(true);
  column->addWidget(text);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("interruptedImportFiles"));
  // The view measures one row and reuses its height, which keeps a batch of hundreds of files
  // quick to lay out.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // Cutting the middle keeps both the start of the path and the file name in view; the tooltip
  // holds the full path.
  list_->setTextElideMode(Qt::ElideMiddle);
  for (const ImportJob& job : import_.remaining) {
    // Giving the list as parent also appends the item to it and hands over ownership.
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(job.path), list_);
    item->setToolTip(QDir::toNativeSeparators(job.path));
  }
  column->addWidget(list_, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* forgetButton = buttons->addButton(QStringLiteral("Forget"), QDialogButtonBox::DestructiveRole);
  forgetButton->setObjectName(QStringLiteral("interruptedImportForget"));
  forgetButton->setToolTip(QStringLiteral("Leave these files out; they stay where they are on disk"));
  QPushButton* bringInButton = buttons->addButton(QStringLiteral("Bring Them In"), QDialogButtonBox::AcceptRole);
  bringInButton->setObjectName(QStringLiteral("interruptedImportBringIn"));
  bringInButton->setDefault(true);
  QPushButton* later = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
  later->setObjectName(QStringLiteral("interruptedImportLater"));
  // The jobs are copied before accept(), since closing may schedule this dialog for deletion and
  // the callback should not lean on its members.
  connect(bringInButton, &QPushButton::clicked, this, [this, bringIn = std::move(bringIn)] {
    const QList<ImportJob> jobs = import_.remaining;
    accept();
    bringIn(jobs);
  });
  connect(forgetButton, &QPushButton::clicked, this, [this, forget = std::move(forget)] {
    accept();
    forget();
  });
  connect(later, &QPushButton::clicked, this, &QDialog::reject);
  column->addWidget(buttons);
  resize(620, 420);
}

QString InterruptedImportDialog::summary(const InterruptedImport& import) {
  const int left = int(import.remaining.size());
  const QString files = left == 1 ? QStringLiteral("1 of %1 files was").arg(import.total)
                                  : QStringLiteral("%1 of %2 files were").arg(left).arg(import.total);
  QString when;
  // Without a valid start time `when` stays empty and its place in the sentence vanishes: with 1
  // file left of 12 the text reads "Korvel stopped during an import: 1 of 12 files was not brought
  // in."
  if (import.startedAt.isValid())
    when = QStringLiteral(" on ") + QLocale().toString(import.startedAt.toLocalTime(), QLocale::ShortFormat);
  // Both texts go in through one arg() call, so a percent sign inside either is not taken for a
  // place marker.
  return QStringLiteral("Korvel stopped during an import%1: %2 not brought in.").arg(when, files);
}

void reportInterruptedImports(ProviderContainer& container, const QString& journalFolder) {
  std::vector<InterruptedImport> imports = ImportJournal::interrupted(journalFolder);
  if (imports.empty()) return;
  // The callback runs after this function has returned, so it holds a pointer to the container,
  // which has to outlive the check and the notices.
  ProviderContainer* c = &container;
  // The file a batch was bringing in as the application ended may be stored
  // already: the library says so, not the record.
  whenFinished(withoutFilesBroughtIn(dbProvider(container), std::move(imports)), &userNoticesProvider(container),
               [c](QFuture<std::vector<InterruptedImport>> checked) {
                 // If the library check fails, no notice is posted and the records are not
                 // forgotten here.
                 if (!futureError(checked)) postInterruptedImports(*c, checked.result());
               });
}

void postInterruptedImports(ProviderContainer& container, const std::vector<InterruptedImport>& imports) {
  ProviderContainer* c = &container;
  for (const InterruptedImport& import : imports) {
    // The journal path tells the batches apart, so resolving one notice leaves those of other
    // batches standing.
    const QString key = QStringLiteral("interrupted-import:") + import.journalPath;
    UserNotice notice;
    notice.key = key;
    notice.text = InterruptedImportDialog::summary(import) +
                  QStringLiteral(" Review the files to bring them in now or to leave them out.");
    notice.level = NoticeLevel::warning;
    notice.ongoing = true;
    notice.actionLabel = QStringLiteral("Review Files");
    // Captures the import by value, because the vector it comes from may be gone by the time the
    // notice is clicked.
    notice.action = [c, import, key] {
      // The window is looked up at the click, not when the notice is posted.
      QWidget* window = navigatorKey().currentContext().window;
      auto* dialog = new InterruptedImportDialog(
          import,
          [c, import, key, window](const QList<ImportJob>& jobs) {
            // The new batch keeps its own record from here on.
            ImportJournal::forget(import);
            userNoticesProvider(*c).resolve(key);
            fireAndForget(ImportProgressDialog::show(window, importServiceProvider(*c), jobs)
                              .then([](const std::optional<ImportBatchResult>&) {}),
                          QStringLiteral("Bringing in the files of an interrupted import"));
          },
          [c, import, key] {
            // Drops the record alone; the files on disk are not touched.
            ImportJournal::forget(import);
            userNoticesProvider(*c).resolve(key);
          },
          window);
      dialog->setAttribute(Qt::WA_DeleteOnClose);
      // open() returns at once, so the dialog has to free itself through WA_DeleteOnClose.
      dialog->open();
    };
    userNoticesProvider(container).post(std::move(notice));
  }
}

}  // namespace korvel
