#include "features/settings/presentation/views/halvex_dna_settings_view.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/state/app_state.h"
#include "core/widgets/close_view_button.h"
#include "features/triage/presentation/widgets/halvex_dna_settings_controls.h"

namespace korvel {

HalvexDnaSettingsView::HalvexDnaSettingsView(ProviderContainer& container, QWidget* parent)
    : FrostedPaneView(parent), container_(container) {
  setObjectName(QStringLiteral("HalvexDnaSettingsView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const FrostedPage frosted = makeFrostedPage(this, QMargins(40, 56, 40, 56));
  QWidget* page = frosted.page;
  QVBoxLayout* column = frosted.column;
  column->addWidget(new PageHeading(QStringLiteral("MAP SETTINGS"), page));
  column->addSpacing(24);
  controls_ = new HalvexDnaSettingsControls(container, page);
  controls_->setMaximumWidth(720);
  // In a row, not straight in the column: a column measures the height of a
  // capped child at its own full width, so on a wide page the pills' lines
  // got less room than they take at the capped width.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(controls_, 1);
  row->addStretch(0);
  column->addLayout(row);
  column->addStretch(1);
  outer->addWidget(frosted.scroll);

  close_ = new CloseViewButton(QStringLiteral("Close Map Settings"), this);
  close_->setObjectName(QStringLiteral("closeMapSettings"));
  connect(close_, &QAbstractButton::clicked, this, [this] { close(); });
  setCloseMark(close_);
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

}  // namespace korvel
