/*
 * Draws the lexicon's small rounded buttons: a word with a removal mark, a plain label, and a
 * round icon. QAbstractButton supplies clicks and key handling, so the code here only sets sizes,
 * tracks hover and paints. Colours are looked up at each paint, tinted from the theme's accent,
 * and each paintEvent ends with the shared focus ring so that it lies on top.
 */
#include "features/triage/presentation/widgets/exclusion_pills.h"

#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "features/triage/presentation/widgets/detail_look.h"

namespace korvel {

namespace {
constexpr int kExclusionPillHeight = 28;
constexpr int kMark = 12;

void paintFocus(QPainter& p, const QWidget* w, const QRectF& shape) {
  if (!w->hasFocus()) return;
  // The ring is inset by half its 1.5 pen width, which keeps the whole stroke inside the pill.
  p.setPen(QPen(withOpacity(korvelColors(w).accent, 0.6), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(shape.adjusted(0.75, 0.75, -0.75, -0.75), shape.height() / 2, shape.height() / 2);
}
}  // namespace

ExclusionPill::ExclusionPill(const QString& word, QWidget* parent) : QAbstractButton(parent) {
  setText(word);
  setAccessibleName(word);
  setToolTip(QStringLiteral("Remove \"%1\"").arg(word));
  setCursor(Qt::PointingHandCursor);
  // The Tab key reaches the pill, but a mouse click doesn't pull the focus away from, say, a
  // search field.
  setFocusPolicy(Qt::TabFocus);
}

QSize ExclusionPill::sizeHint() const {
  // From left to right: 12 margin, text, 6 gap, 12 mark, 10 margin. A word 50 wide gives 90.
  // paintEvent lays out the same figures, so change both together.
  return {fontMetrics().horizontalAdvance(text()) + 12 + 6 + kMark + 10, kExclusionPillHeight};
}

void ExclusionPill::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  // The tint, border and mark depend on hovered_, so a change needs a repaint.
  update();
  QAbstractButton::enterEvent(event);
}

void ExclusionPill::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ExclusionPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor ink = palette().color(QPalette::WindowText);
  // A pen 1 wide is centred on its path; the half-pixel inset keeps the border whole at the
  // widget's edge and sharp.
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withOpacity(colors.accent, hovered_ ? 0.55 : 0.3), 1));
  p.setBrush(withOpacity(colors.accent, hovered_ ? 0.16 : 0.08));
  p.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
  p.setPen(ink);
  // The 16 is the gap of 6 plus the right margin of 10, so at the hinted width of 90 the text gets
  // exactly its 50.
  p.drawText(QRectF(12, 0, width() - 12 - kMark - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  const QRectF mark(width() - 10 - kMark, (height() - kMark) / 2.0, kMark, kMark);
  // Rendered for the screen's pixel ratio and drawn into a logical rectangle, so the mark stays
  // sharp on dense displays.
  p.drawImage(mark, KorvelIcons::render(QStringLiteral("close"), kMark, withOpacity(ink, hovered_ ? 0.9 : 0.55),
                                        devicePixelRatioF()));
  paintFocus(p, this, shape);
}

MorePill::MorePill(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

QSize MorePill::sizeHint() const {
  QFont bold = font();
  // Measured in the weight that paintEvent uses; the normal weight would come out too narrow and
  // cut the label. The 24 leaves 12 on each side.
  bold.setWeight(QFont::DemiBold);
  return {QFontMetrics(bold).horizontalAdvance(text()) + 24, kExclusionPillHeight};
}

void MorePill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor accent = colors.accent;
  // The tint is translucent, so the label's colour is chosen below against this same fill laid
  // over both possible page colours.
  const QColor fill = withOpacity(accent, underMouse() ? 0.2 : 0.12);
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withOpacity(accent, 0.7), 1));
  p.setBrush(fill);
  p.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
  QFont bold = font();
  bold.setWeight(QFont::DemiBold);
  p.setFont(bold);
  // The label reads on the pill's tint over the page.
  p.setPen(readableOnAll(accent, {composite(fill, colors.background), composite(fill, colors.panel)}));
  p.drawText(rect(), Qt::AlignCenter, text());
  paintFocus(p, this, shape);
}

IconPillButton::IconPillButton(const QString& iconKey, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), iconKey_(iconKey) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // With a fixed square, the corner radius of half the height makes a circle, and no size hint is
  // needed.
  setFixedSize(36, 36);
}

void IconPillButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void IconPillButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void IconPillButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withOpacity(colors.accent, 0.35), 1));
  // isDown() gives the stronger tint to a press from the keyboard too, when the pointer is
  // elsewhere.
  p.setBrush(withOpacity(colors.accent, hovered_ || isDown() ? 0.18 : 0.08));
  p.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
  // Dividing by 2.0 keeps the fraction: (36 − 15) / 2.0 leaves 10.5 on each side, where whole
  // numbers would shift the icon.
  const QRectF icon((width() - 15) / 2.0, (height() - 15) / 2.0, 15, 15);
  p.drawImage(icon, KorvelIcons::render(iconKey_, 15, accentInk(this), devicePixelRatioF()));
  paintFocus(p, this, shape);
}

}  // namespace korvel
