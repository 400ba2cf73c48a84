/*
 * Shows a clip's short summary in a tinted card that hides itself when there is none. For url
 * clips the section listens to the metadata notifier and passes its row to refresh on each change;
 * other clips are refreshed once, without metadata. applyLook colours the two labels, while
 * paintEvent draws the tint and border from the current look.
 */
#include "features/triage/presentation/widgets/quick_summary_section.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/models/clip_utils.h"
#include "core/theme/readable_colors.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/detail_look.h"

namespace korvel {

QuickSummarySection::QuickSummarySection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("quickSummarySection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 18);
  column->setSpacing(8);
  heading_ = new QLabel(QStringLiteral("QUICK SUMMARY"), this);
  heading_->setObjectName(QStringLiteral("quickSummaryHeading"));
  QFont bold = heading_->font();
  bold.setPixelSize(11);
  bold.setWeight(QFont::Black);
  bold.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  heading_->setFont(bold);
  column->addWidget(heading_);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("quickSummaryText"));
  // Clip text is shown as it is; with automatic detection, text that looks like HTML would be
  // rendered as markup.
  text_->setTextFormat(Qt::PlainText);
  wrapFreely(text_);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont body = text_->font();
  body.setPixelSize(14);
  text_->setFont(body);
  column->addWidget(text_);
  if (clip.contentType == QLatin1String("url")) {
    UrlMetadataNotifier& metadata = urlMetadataProvider(container, clip.id);
    metadata.listen(this, [this, &metadata](const auto&) { refresh(metadata.row()); });
    // Shows a row that is already there without waiting for the next change.
    refresh(metadata.row());
  } else {
    refresh(std::nullopt);
  }
  applyLook();
}

// Works from the section's own copy of the clip, as it can run long after the constructor. No
// summary hides the whole card, heading included; a later row that yields one shows it again.
void QuickSummarySection::refresh(const std::optional<UrlMetadataData>& metadata) {
  summary_ = clip_utils::simpleSummaryForClip(clip_, metadata);
  text_->setText(summary_.value_or(QString()));
  setVisible(summary_.has_value());
}

void QuickSummarySection::applyLook() {
  const DetailLook look = DetailLook::of(this);
  // The heading lies on the section's tint (see paintEvent), over the pane or its panels.
  const QColor tint = withOpacity(look.primary, look.dark ? 0.12 : 0.08);
  const QColor heading = readableOnAll(composite(look.primary, look.colors.panel),
                                       {composite(tint, look.colors.panel), composite(tint, look.colors.background)},
                                       kTextContrast + 0.2);
  heading_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(heading)));
  text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.text)));
}

void QuickSummarySection::changeEvent(QEvent* event) {
  // The label colours are fixed strings in style sheets, so a new palette reaches them only
  // through applyLook.
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void QuickSummarySection::paintEvent(QPaintEvent*) {
  const DetailLook look = DetailLook::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.colors.radius, look.colors.radius);
  // Has to use the same opacities as the tint in applyLook, or the heading's contrast is worked
  // out for a colour that is not on screen.
  painter.fillPath(path, withOpacity(look.primary, look.dark ? 0.12 : 0.08));
  painter.setPen(QPen(withOpacity(look.primary, 0.3), 1));
  painter.drawPath(path);
}

}  // namespace korvel
