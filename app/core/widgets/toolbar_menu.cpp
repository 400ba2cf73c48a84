/*
 * Builds a popup from a list of entries and closes it when a row is clicked. Each item becomes a
 * ToolbarMenuRow that measures and paints itself; captions and dividers are plain widgets left out
 * of rows_, so keyboard movement passes them by. The highlight follows the focus, which both the
 * pointer and the arrow keys move. popupUnder() sizes, places and shows the menu, then focuses the
 * first enabled row.
 */
#include "core/widgets/toolbar_menu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

namespace {

QFont badgeFont(const QFont& base) {
  QFont f = smallerFont(base, 3);
  ensureBundledFamily(QStringLiteral("JetBrains Mono"));
  f.setFamily(QStringLiteral("JetBrains Mono"));
  f.setStyleHint(QFont::Monospace);
  f.setWeight(QFont::DemiBold);
  return f;
}

}  // namespace

ToolbarMenuRow::ToolbarMenuRow(const ToolbarMenuEntry& entry, QWidget* parent)
    : QAbstractButton(parent),
      icon_(entry.icon),
      badge_(entry.badge),
      checked_(entry.checked),
      iconSize_(entry.iconSize),
      minHeight_(entry.minHeight) {
  setObjectName(entry.label);
  setText(entry.label);
  // An entry without an action gives a disabled row, which cannot be clicked and is skipped by the
  // arrow keys.
  setEnabled(static_cast<bool>(entry.action));
  setFocusPolicy(Qt::StrongFocus);
  // This connection is made before the menu connects its own close(), and slots run in that order,
  // so the action runs while the menu is still open.
  if (entry.action) connect(this, &QAbstractButton::clicked, this, entry.action);
}

// These widths must match the steps in paintEvent, or labels get cut. Icon 16, label 80, badge
// text 20 and a check mark give 12 + 26 + 80 + 12 = 130, then 54 for the badge and 32 for the
// mark: 216.
QSize ToolbarMenuRow::sizeHint() const {
  const QFontMetrics m(font());
  int width = 12 + (icon_.isEmpty() ? 0 : iconSize_ + 10) + m.horizontalAdvance(text()) + 12;
  if (!badge_.isEmpty()) width += 24 + QFontMetrics(badgeFont(font())).horizontalAdvance(badge_) + 10;
  if (checked_) width += 16 + 16;
  return QSize(width, std::max(minHeight_, m.height() + 14));
}

void ToolbarMenuRow::enterEvent(QEnterEvent* event) {
  // Taking the focus on hover keeps a single highlight, and the arrow keys go on from the row
  // under the pointer.
  if (isEnabled()) setFocus(Qt::MouseFocusReason);
  update();
  QAbstractButton::enterEvent(event);
}

void ToolbarMenuRow::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

void ToolbarMenuRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QRectF box = QRectF(rect()).adjusted(4, 1, -4, -1);
  if (isEnabled() && (hasFocus() || underMouse())) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.hoverFill);
    p.drawRoundedRect(box, 6, 6);
  }
  QColor ink = palette().color(QPalette::WindowText);
  if (!isEnabled()) ink = withOpacity(ink, 0.38);
  int x = 12;
  if (!icon_.isEmpty()) {
    const QColor iconColor = isEnabled() ? colors.accent : withOpacity(colors.accent, 0.38);
    p.drawImage(QRectF(x, (height() - iconSize_) / 2.0, iconSize_, iconSize_),
                KorvelIcons::render(icon_, iconSize_, iconColor, devicePixelRatioF()));
    x += iconSize_ + 10;
  }
  // The right side is filled from the edge inwards, and the label gets what is left. In a row 216
  // wide with check mark and a 20 wide badge text, right goes 204, 172, 130; a label starting at
  // 38 has 92 pixels.
  int right = width() - 12;
  if (checked_) {
    p.drawImage(QRectF(right - 16, (height() - 16) / 2.0, 16, 16),
                KorvelIcons::render(QStringLiteral("check"), 16, colors.accent, devicePixelRatioF()));
    right -= 16 + 16;
  }
  if (!badge_.isEmpty()) {
    const QFont f = badgeFont(font());
    const QFontMetrics m(f);
    const int w = m.horizontalAdvance(badge_) + 10;
    const QRectF badge(right - w, (height() - m.height() - 4) / 2.0, w, m.height() + 4);
    p.setPen(QPen(colors.hairline.color, 1));
    p.setBrush(withOpacity(ink, 0.06));
    p.drawRoundedRect(badge, 4, 4);
    p.setFont(f);
    p.setPen(colors.textSecondary);
    p.drawText(badge, Qt::AlignCenter, badge_);
    right = static_cast<int>(badge.left()) - 12;
  }
  p.setFont(font());
  p.setPen(ink);
  const QRect label(x, 0, right - x, height());
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

ToolbarMenu::ToolbarMenu(const std::vector<ToolbarMenuEntry>& entries, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
  // The menu deletes itself once closed, so it must be created with new and not used after
  // closing.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 6, 4, 6);
  box->setSpacing(0);
  for (const ToolbarMenuEntry& entry : entries) {
    switch (entry.kind) {
      case ToolbarMenuEntry::Kind::caption: {
        auto* caption = new QLabel(entry.label.toUpper(), this);
        caption->setObjectName(QStringLiteral("menuCaption"));
        QFont f = caption->font();
        f.setBold(true);
        f = smallerFont(f, 4);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        caption->setFont(f);
        caption->setForegroundRole(QPalette::PlaceholderText);
        caption->setContentsMargins(12, 8, 12, 4);
        box->addWidget(caption);
        break;
      }
      case ToolbarMenuEntry::Kind::divider: {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setContentsMargins(8, 4, 8, 4);
        box->addWidget(line);
        break;
      }
      case ToolbarMenuEntry::Kind::item: {
        auto* row = new ToolbarMenuRow(entry, this);
        connect(row, &QAbstractButton::clicked, this, &QWidget::close);
        rows_ << row;
        box->addWidget(row);
        break;
      }
    }
  }
}

QStringList ToolbarMenu::captions() const {
  QStringList out;
  // The object name tells captions from other labels; the texts come back in capitals, as they
  // were stored.
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("menuCaption"))) out << label->text();
  return out;
}

void ToolbarMenu::popupUnder(QWidget* anchor, bool alignLeft) {
  // The size must be settled first, since the position depends on width() and height().
  adjustSize();
  // For an anchor 32 wide and a menu 216 wide the offset is -184, which lines up the right edges.
  QPoint at = anchor->mapToGlobal(QPoint(alignLeft ? 0 : anchor->width() - width(), anchor->height() + 4));
  if (const QScreen* screen = anchor->screen()) {
    const QRect area = screen->availableGeometry();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a menu too big for the screen starts at its left or top edge.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
  }
  move(at);
  show();
  for (ToolbarMenuRow* row : rows_)
    if (row->isEnabled()) {
      row->setFocus(Qt::PopupFocusReason);
      break;
    }
}

void ToolbarMenu::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    QList<ToolbarMenuRow*> enabled;
    for (ToolbarMenuRow* row : rows_)
      if (row->isEnabled()) enabled << row;
    if (enabled.isEmpty()) return;
    int at = static_cast<int>(enabled.indexOf(qobject_cast<ToolbarMenuRow*>(focusWidget())));
    // Adding the size before the modulo wraps both ways: with three rows, Up from 0 gives (0 - 1 +
    // 3) % 3 = 2 and Down from 2 gives 0. When no enabled row has the focus, the first takes it.
    at = at < 0 ? 0 : (at + (key == Qt::Key_Down ? 1 : -1) + enabled.size()) % enabled.size();
    enabled.at(at)->setFocus(Qt::TabFocusReason);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    if (auto* row = qobject_cast<ToolbarMenuRow*>(focusWidget()); row && row->isEnabled()) row->click();
    return;
  }
  QFrame::keyPressEvent(event);  // Escape closes a popup
}

void ToolbarMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const KorvelColors colors = korvelColors(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(colors.hairline.color);
  // A 1 pixel outline reaches one pixel past its rectangle, so the right and bottom edges are
  // pulled in.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace korvel
