/*
 * Draws two fixed pieces of a full-pane view by hand, a round close button and a page heading.
 * Both take their colours from the palette and theme of their own widget inside paintEvent, so a
 * repaint after a theme change picks up the new look. Neither keeps state beyond its text.
 */
#include "core/widgets/close_view_button.h"

#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/shell_look.h"

namespace korvel {

CloseViewButton::CloseViewButton(const QString& tooltip, QWidget* parent) : QAbstractButton(parent) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  // Tab can focus the button but a click cannot, so the focus disc is not left behind by a mouse
  // press.
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(30, 30);
}

void CloseViewButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette().color(QPalette::WindowText);
  if (underMouse() || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(korvelColors(this).hoverFill);
    p.drawEllipse(QRectF(rect()));
  }
  // The 22 px icon sits 4 px in from each side: (30 − 22) / 2 = 4.
  p.drawImage(QRectF(4, 4, 22, 22), KorvelIcons::render(QStringLiteral("xmark_circle_fill"), 22,
                                                        withOpacity(ink, underMouse() ? 0.9 : 0.6),
                                                        devicePixelRatioF()));
}

PageHeading::PageHeading(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Title 44, space 12 and bar 4 make 60; paintEvent uses the same numbers.
QSize PageHeading::sizeHint() const { return {360, 44 + 12 + 4}; }

void PageHeading::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPixelSize(32);
  f.setWeight(QFont::Black);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  p.setFont(f);
  p.setPen(shellIsDark(this) ? Qt::white : Qt::black);
  p.drawText(QRect(0, 0, width(), 44), Qt::AlignLeft | Qt::AlignVCenter, title_);
  p.setPen(Qt::NoPen);
  p.setBrush(korvelColors(this).accent);
  p.drawRoundedRect(QRectF(0, 44 + 12, 80, 4), 2, 2);
}

}  // namespace korvel
