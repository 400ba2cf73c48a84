/*
 * Shows which tables a database file or SQL dump holds and how many rows they have, without
 * showing the rows. The constructor builds the frame and starts a cancellable read on a worker.
 * Its outcome reaches apply, which adds the badges and has the frame rebuild its body; makeBody
 * then shows a spinner, an error or the table cards. Which cards are open is recorded in the
 * pane's expanded_ and not in the body, so it can outlast a rebuild.
 */
#include "features/triage/presentation/widgets/previews/database_preview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/triage/presentation/widgets/previews/database_table_cards.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using database_preview::DatabaseResult;

namespace {

// Registers the pane as a side effect of static initialisation; nothing else in the code uses this
// constant.
[[maybe_unused]] const bool registeredDatabasePreview =
    registerPreviewPane(PreviewPaneId::database, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new DatabaseArtifactPreview(r.clip, parent);
    });

// The same two blues as contactAccent, so both need changing if the panes are to keep matching.
QColor blueAccent(const PreviewLook& look) { return look.dark ? QColor(0x60A5FA) : QColor(0x2563EB); }

}  // namespace

DatabaseArtifactPreview::DatabaseArtifactPreview(const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("databaseArtifactPreview"));
  badges_ = new QWidget(this);
  badges_->setObjectName(QStringLiteral("databaseBadges"));
  badgeRow_ = new QHBoxLayout(badges_);
  badgeRow_->setContentsMargins(0, 0, 0, 0);
  badgeRow_->setSpacing(6);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  shell_ = new ArtifactShell(QStringLiteral("DATABASE PREVIEW"), std::nullopt, badges_, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = resolveAccessiblePath(clip_.payload);
  if (!path) {
    // Takes the same way as a failed read, so the frame shows the error in its body. The frame
    // must be complete by now, as apply rebuilds it at once.
    apply(DatabaseResult::failure(QStringLiteral("Unable to access database file.")));
    return;
  }
  // The worker holds copies of the path and the cancel handle and so needs no member of the pane
  // while it runs. The destructor's cancel reaches it only if copies of the handle share their
  // state.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return database_preview::loadDatabase(path, &cancel); },
      [this](DatabaseResult result) { apply(std::move(result)); },
      [this](const QString& error) {
        apply(DatabaseResult::failure(QStringLiteral("Failed to analyze database: ") + error));
      });
}

// A count still running on the worker's connection is interrupted.
DatabaseArtifactPreview::~DatabaseArtifactPreview() { cancel_.cancel(); }

// Sets loading_ and result_ first, because rebuildBody leads back to makeBody, which reads both.
// Badges and subtitle are added on success only; a second call would append a second pair of
// badges.
void DatabaseArtifactPreview::apply(DatabaseResult result) {
  loading_ = false;
  result_ = std::move(result);
  if (!result_->error) {
    qint64 rows = 0;
    // Summed in 64 bits, as large tables can exceed a 32-bit count. Three tables with 10, 0 and 5
    // rows give the badges "3 tables" and "15 rows".
    for (const database_preview::DatabaseTable& table : result_->tables) rows += table.rowCount;
    badgeRow_->addWidget(
        new PreviewTextChip(QStringLiteral("%1 tables").arg(result_->tables.size()), previewBadgeFont(), blueAccent));
    badgeRow_->addWidget(new PreviewTextChip(QStringLiteral("%1 rows").arg(rows), previewBadgeFont(), blueAccent));
    shell_->setSubtitle(QStringLiteral("Database file preview with schema information."));
  }
  shell_->rebuildBody();
}

// Finds the chips as children of badges_, which they became when apply added them to its layout.
QStringList DatabaseArtifactPreview::badgeTexts() const {
  QStringList texts;
  for (const PreviewTextChip* chip : badges_->findChildren<PreviewTextChip*>()) texts << chip->text();
  return texts;
}

// Null when the frame has no body or the body shows a spinner or an error. A rebuild replaces the
// cards, so the pointer should not be kept.
DatabaseTableCards* DatabaseArtifactPreview::cards() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<DatabaseTableCards*>() : nullptr;
}

QWidget* DatabaseArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (result_->error) return new ArtifactNotice(QStringLiteral("error"), *result_->error, parent);
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Unreadable tables are not an error: the notice goes above the cards and the tables that could
  // be read still follow.
  if (!result_->unreadable.isEmpty()) {
    // A damaged file may still show most of its tables; the ones it could not give are named.
    auto* notice = new ArtifactNotice(QStringLiteral("warning"),
                                      database_preview::unreadableTablesText(result_->unreadable), body);
    notice->setObjectName(QStringLiteral("databaseUnreadableTables"));
    column->addWidget(notice);
  }
  // The cards get a pointer to the pane's own map. The pane's members are destroyed before its
  // child widgets are, so the cards must not use the map in their destructor.
  column->addWidget(new DatabaseTableCards(result_->tables, &expanded_, body));
  // A dump is a text file: its encoding is named as for the other text panes.
  return result_->encoding ? withEncodingCaption(body, *result_->encoding, parent) : body;
}

}  // namespace korvel
