#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/widgets/busy_spinner.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"

namespace korvel {

QWidget* makePaneSpinner(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("paneSpinner"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(32, 32, 32, 32);
  auto* spinner = new BusySpinner(box, 24);
  spinner->setRunning(true);
  row->addStretch(1);
  row->addWidget(spinner);
  row->addStretch(1);
  return box;
}

PaneLoadView::PaneLoadView(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  showLoading();
}

void PaneLoadView::showLoading() { showPage(makePaneSpinner(this), PaneLoadState::loading); }

ArtifactNotice* PaneLoadView::showFailure(const QString& iconKey, const QString& message) {
  auto* notice = new ArtifactNotice(iconKey, message, this);
  showPage(notice, PaneLoadState::failed);
  return notice;
}

void PaneLoadView::showPage(QWidget* page, PaneLoadState state) {
  if (page_) {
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
