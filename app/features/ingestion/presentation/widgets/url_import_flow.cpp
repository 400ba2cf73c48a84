/*
 * Runs the import of one URL as a coroutine that moves through exchangeable prompts: ask for the
 * address, settle the mode, perhaps fetch and confirm a preview, then ingest. Each prompt can end
 * the flow by returning nothing or false, and the ingest is reached only past all of them. Dialogs
 * and awaited futures let other events run, so the flow holds its window in a QPointer and tests
 * it again before going on. The three dialog functions are the default prompts and know nothing of
 * each other.
 */
#include "features/ingestion/presentation/widgets/url_import_flow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/ui_task.h"

namespace korvel {
namespace {

// Limits the height to a number of text lines: with a line spacing of 16, two lines give 2 * 16 +
// 4 = 36 pixels. Longer text is cut off without an ellipsis.
QLabel* clampedLabel(const QString& text, int lines, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 4);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Returns the text as typed, blank or not; runFlow() trims it and drops a blank one.
std::optional<QString> askUrlDialog(QWidget* context) {
  QDialog dialog(context);
  dialog.setWindowTitle(QStringLiteral("Import URL"));
  auto* v = new QVBoxLayout(&dialog);
  v->addWidget(new QLabel(QStringLiteral("URL"), &dialog));
  auto* field = new QLineEdit(&dialog);
  field->setObjectName("urlField");
  field->setPlaceholderText(QStringLiteral("https://example.com/article"));
  v->addWidget(field);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
  import->setDefault(true);
  v->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
  field->setFocus();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return field->text();
}

// Returns a choice only when one of the two import buttons was clicked; Cancel or Escape gives
// none, and a ticked "Remember this choice" is then dropped with it.
std::optional<UrlImportPrompts::ModeChoice> askModeDialog(QWidget* context, const QString& url) {
  QDialog dialog(context);
  dialog.setWindowTitle(QStringLiteral("Preview before import?"));
  auto* v = new QVBoxLayout(&dialog);
  v->addWidget(clampedLabel(url, 2, &dialog));
  v->addSpacing(12);
  auto* remember = new QCheckBox(QStringLiteral("Remember this choice"), &dialog);
  v->addWidget(remember);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  // A button with ActionRole does not make the box emit accepted(), so this one needs its own
  // click handler. Preview gets one too, because accepted() could not tell the two apart.
  QPushButton* now = buttons->addButton(QStringLiteral("Import Now"), QDialogButtonBox::ActionRole);
  QPushButton* preview = buttons->addButton(QStringLiteral("Preview"), QDialogButtonBox::AcceptRole);
  preview->setDefault(true);
  v->addWidget(buttons);
  std::optional<UrlImportMode> chosen;
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(now, &QPushButton::clicked, &dialog, [&] {
    chosen = UrlImportMode::direct;
    dialog.accept();
  });
  QObject::connect(preview, &QPushButton::clicked, &dialog, [&] {
    chosen = UrlImportMode::preview;
    dialog.accept();
  });
  // exec() returns while `chosen` and the checkbox are still alive, so the handlers can write to
  // the local by reference.
  if (dialog.exec() != QDialog::Accepted || !chosen) return std::nullopt;
  return UrlImportPrompts::ModeChoice{*chosen, remember->isChecked()};
}

// Works without metadata as well: after a failed fetch the title is "Import URL", the address is
// the entered one, and the user can still import.
bool confirmPreviewDialog(QWidget* context, const QString& url, const std::optional<ExtractedMetadata>& page) {
  QDialog dialog(context);
  const QString title = page && page->title && !page->title->isEmpty() ? *page->title : QStringLiteral("Import URL");
  dialog.setWindowTitle(title);
  auto* v = new QVBoxLayout(&dialog);
  auto* heading = new QLabel(title, &dialog);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  v->addWidget(heading);
  // Prefers the page's canonical address, then the resolved one, then the entered one. This is for
  // display only; runFlow() ingests the entered URL.
  QString shown = url;
  if (page && page->canonicalUrl) shown = *page->canonicalUrl;
  else if (page && page->resolvedUrl) shown = *page->resolvedUrl;
  auto* address = clampedLabel(shown, 2, &dialog);
  address->setFixedWidth(440);
  v->addWidget(address);
  if (page && page->description && !page->description->isEmpty()) {
    v->addSpacing(8);
    auto* description = clampedLabel(*page->description, 4, &dialog);
    description->setFixedWidth(440);
    v->addWidget(description);
  }
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
  import->setDefault(true);
  v->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return dialog.exec() == QDialog::Accepted;
}

// Takes its arguments by value or pointer because the coroutine outlives the call that starts it;
// a reference to a caller's local could dangle after the first co_await. The service is a plain
// pointer and must live until the flow has ended.
UiTask<void> runFlow(ImportService* service, std::optional<qint64> folderId, QPointer<QWidget> context,
                     UrlImportPrompts prompts) {
  if (!context) co_return;
  const std::optional<QString> entered = prompts.askUrl(context);
  if (!entered || entered->trimmed().isEmpty()) co_return;
  const QString url = entered->trimmed();
  if (!context) co_return;

  // A stored preview or direct mode skips the question; only `ask` opens the dialog.
  UrlImportMode mode = storedUrlImportMode();
  if (mode == UrlImportMode::ask) {
    const auto choice = prompts.askMode(context, url);
    if (!choice) co_return;
    mode = choice->mode;
    if (choice->remember) {
      // Storing is awaited before the import goes on, so the remembered mode is written first.
      QFuture<void> storing = storeUrlImportMode(mode);
      co_await awaitFuture(storing, service);
    }
  }
  if (mode == UrlImportMode::preview) {
    if (!context) co_return;
    QFuture<std::optional<ExtractedMetadata>> fetching = prompts.fetchPreview(url);
    const std::optional<ExtractedMetadata> page = co_await awaitFuture(fetching, service);
    // The window may have been closed during the fetch, and the dialog needs it as parent.
    if (!context) co_return;
    if (!prompts.confirmPreview(context, url, page)) co_return;
  }
  // Also covers the direct path, where the window can go away while the mode is being stored. From
  // here on the ingest no longer depends on it.
  if (!context) co_return;
  QFuture<void> ingesting = service->ingestUrl(url, folderId);
  co_await awaitFuture(ingesting, service);
}

}  // namespace

// A caller can take these and replace single steps. A step must not be left empty if the flow
// reaches it, since calling an empty std::function throws.
UrlImportPrompts defaultUrlImportPrompts() {
  UrlImportPrompts prompts;
  prompts.askUrl = askUrlDialog;
  prompts.askMode = askModeDialog;
  prompts.fetchPreview = [](const QString& url) { return UrlEnricherService().fetchAndExtract(url); };
  prompts.confirmPreview = confirmPreviewDialog;
  return prompts;
}

// A null context ends the flow at once, before a question is asked.
QFuture<void> importUrl(ImportService& service, std::optional<qint64> folderId, QWidget* context,
                        UrlImportPrompts prompts) {
  return runFlow(&service, folderId, QPointer<QWidget>(context), std::move(prompts)).future();
}

}  // namespace korvel
