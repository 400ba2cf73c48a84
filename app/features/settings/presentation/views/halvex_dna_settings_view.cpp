#include "features/settings/presentation/views/halvex_dna_settings_view.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/state/app_state.h"
#include "core/widgets/close_view_button.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/widgets/halvex_dna_settings_controls.h"

namespace korvel {

void paintFrostedVeil(QPainter& p, const QRectF& area, bool dark) {
  p.fillRect(area, dark ? QColor(0, 0, 0, 102) : QColor(255, 255, 255, 153));
}

HalvexDnaSettingsView::HalvexDnaSettingsView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("HalvexDnaSettingsView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(40, 56, 40, 56);
  column->setSpacing(0);
  column->addWidget(new PageHeading(QStringLiteral("MAP SETTINGS"), page));
  column->addSpacing(24);
  controls_ = new HalvexDnaSettingsControls(container, page);
  controls_->setMaximumWidth(720);
  column->addWidget(controls_);
  column->addStretch(1);
  scroll->setWidget(page);
  outer->addWidget(scroll);

  close_ = new CloseViewButton(QStringLiteral("Close Map Settings"), this);
  close_->setObjectName(QStringLiteral("closeMapSettings"));
  connect(close_, &QAbstractButton::clicked, this, [this] { close(); });
  close_->raise();
}

void HalvexDnaSettingsView::close() {
  DnaSettingsReturnViewNotifier& returnTo = dnaSettingsReturnViewProvider(container_);
  const std::optional<ViewType> target = returnTo.state();
  returnTo.setState(std::nullopt);
  if (!target) {
    selectedViewProvider(container_).goBack(ViewType::settings);
  } else {
    selectedViewProvider(container_).setState(*target);
  }
}

void HalvexDnaSettingsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFrostedVeil(p, QRectF(rect()), shellIsDark(this));
}

void HalvexDnaSettingsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  close_->move(width() - 20 - 26, 8);
  close_->raise();
}

}  // namespace korvel
