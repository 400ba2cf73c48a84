/*
 * Paints an icon and a label on one line; measuring and painting share the same icon size and gap,
 * so the label fits the width asked for.
 */
#include "core/widgets/section_eyebrow.h"

#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

namespace {
constexpr int kIcon = 16;
constexpr int kGap = 8;
}  // namespace

SectionEyebrow::SectionEyebrow(QString iconKey, QString label, QWidget* parent)
    : QWidget(parent), iconKey_(std::move(iconKey)), label_(std::move(label)) {
  setObjectName(QStringLiteral("sectionEyebrow"));
  setAccessibleName(label_);
  QFont f = scaledFont(font(), 0.82);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  setFont(f);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SectionEyebrow::sizeHint() const {
  const QFontMetrics m(font());
  return {kIcon + kGap + m.horizontalAdvance(label_) + 2, std::max(kIcon, m.height())};
}

void SectionEyebrow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Read at each paint, so a new accent shows with the next repaint.
  const QColor ink = accentInk(this);
  // A height of 20 puts the 16-pixel icon 2 pixels down, in line with the centred label.
  const double top = (height() - kIcon) / 2.0;
  p.drawImage(QRectF(0, top, kIcon, kIcon), KorvelIcons::render(iconKey_, kIcon, ink, devicePixelRatioF()));
  p.setPen(ink);
  p.drawText(QRect(kIcon + kGap, 0, width() - kIcon - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

}  // namespace korvel
