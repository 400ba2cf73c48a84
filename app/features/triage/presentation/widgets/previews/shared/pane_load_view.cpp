/*
 * Keeps the body of a pane as one layout slot holding one page. The loading and failure methods
 * build a page and hand it to showPage(), the one place that sets page and state, so the two
 * change together. The constructor already shows the loading page.
 */
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/widgets/busy_spinner.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

QWidget* makePaneSpinner(QWidget* parent, const QString& caption) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("paneSpinner"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  auto* spinner = new BusySpinner(box, 24);
  spinner->setRunning(true);
  row->addStretch(1);
  row->addWidget(spinner);
  row->addStretch(1);
  column->addLayout(row);
  if (!caption.isEmpty()) {
    auto* words = new QLabel(caption, box);
    words->setObjectName(QStringLiteral("paneSpinnerCaption"));
    words->setAlignment(Qt::AlignCenter);
    words->setWordWrap(true);
    // Markup in a caption appears as typed instead of being rendered.
    words->setTextFormat(Qt::PlainText);
    setTextColor(words, previewLook(box).mutedText());
    column->addWidget(words);
  }
  return box;
}

PaneLoadView::PaneLoadView(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  showLoading();
}

void PaneLoadView::showLoading(const QString& caption) {
  showPage(makePaneSpinner(this, caption), PaneLoadState::loading);
}

ArtifactNotice* PaneLoadView::showFailure(const QString& iconKey, const QString& message) {
  auto* notice = new ArtifactNotice(iconKey, message, this);
  showPage(notice, PaneLoadState::failed);
  return notice;
}

void PaneLoadView::showPage(QWidget* page, PaneLoadState state) {
  if (page_) {
    // Deletion waits for the event loop, so the old page is hidden and leaves the layout now;
    // otherwise both would share the space until then. `page` must be non-null and not the current
    // page, which is about to be deleted.
    page_->hide();
    layout_->removeWidget(page_);
    page_->deleteLater();
  }
  page_ = page;
  state_ = state;
  page->setParent(this);
  layout_->addWidget(page);
  page->show();
}

}  // namespace korvel
