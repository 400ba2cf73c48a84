/*
 * Stacks the sections of one clip in a scrolling column below a close button that stays in place.
 * The constructor picks the sections once, from the clip's content type, and nothing rebuilds
 * them, so another clip needs another view. The view keeps no pointers to the sections; sections()
 * finds them again through the column's layout. Closing is left to the caller, as the button only
 * runs the callback.
 */
#include "features/triage/presentation/widgets/rich_item_detail_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/icons/korvel_icons.h"
#include "core/utils/file_type_utils.h"
#include "features/triage/presentation/widgets/analytical_details_section.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/clip_header_section.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/file_text_state_section.h"
#include "features/triage/presentation/widgets/quick_summary_section.h"
#include "features/triage/presentation/widgets/url_preview_section.h"

namespace korvel {

RichItemDetailView::RichItemDetailView(ProviderContainer& container, ClipEvent clip, std::function<void()> onClose,
                                       QWidget* parent)
    : QWidget(parent), clip_(std::move(clip)) {
  setObjectName(QStringLiteral("richItemDetailView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(20, 12, 20, 4);
  top->addStretch(1);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("closeDetail"));
  close_->setToolTip(QStringLiteral("Close"));
  close_->setAccessibleName(QStringLiteral("Close"));
  close_->setAutoRaise(true);
  close_->setIconSize(QSize(16, 16));
  close_->setFixedSize(30, 30);
  // The callback lives as long as the connection; an empty one makes a click do nothing.
  connect(close_, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  top->addWidget(close_);
  outer->addLayout(top);
  tintClose();

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("detailScroll"));
  // The column follows the viewport's width. With the horizontal bar off, a section that cannot
  // shrink to that width would be cut off.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  column_ = new QWidget(scroll_);
  column_->setAutoFillBackground(false);
  auto* sections = new QVBoxLayout(column_);
  sections->setContentsMargins(24, 4, 24, 32);
  sections->setSpacing(16);
  // The sections get clip_, as the parameter `clip` has been moved from.
  sections->addWidget(new ClipHeaderSection(container, clip_, column_));
  // The content type decides only this section and the link card; the other six are added for each
  // clip.
  if (isFileBackedContentType(clip_.contentType))
    sections->addWidget(new FileTextStateSection(GravelockEngineClient::instance().clipFileTextStates(), clip_, column_));
  if (clip_.contentType == QLatin1String("url")) sections->addWidget(new UrlPreviewSection(container, clip_.id, column_));
  sections->addWidget(new QuickSummarySection(container, clip_, column_));
  sections->addWidget(new ArtifactPreviewSection(container, clip_, column_));
  sections->addWidget(new AnalyticalDetailsSection(container, clip_, column_));
  sections->addWidget(new RelatedClipsSection(container, clip_, column_));
  sections->addWidget(new SourceMaterialSection(container, clip_, column_));
  // Takes up the spare height, so a short column keeps its sections at the top instead of
  // spreading them out.
  sections->addStretch(1);
  scroll_->setWidget(column_);
  outer->addWidget(scroll_, 1);
}

// The closing stretch has no widget and is skipped. A section that has hidden itself, such as a
// quick summary with nothing to show, is still listed.
QList<QWidget*> RichItemDetailView::sections() const {
  QList<QWidget*> out;
  const QLayout* box = column_->layout();
  for (int i = 0; i < box->count(); ++i)
    if (QWidget* w = box->itemAt(i)->widget()) out << w;
  return out;
}

void RichItemDetailView::tintClose() {
  const DetailLook look = DetailLook::of(this);
  // The colour is drawn into the pixmap, so the icon cannot follow the palette by itself and has
  // to be rendered again. It is rendered at a pixel ratio of 2 to stay sharp on dense screens.
  close_->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("close"), 16, look.text, 2.0))));
}

void RichItemDetailView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && close_) tintClose();
}

}  // namespace korvel
