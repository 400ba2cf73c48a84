/*
 * Draws one rail entry by hand and turns mouse and drag events into the callbacks it was given.
 * One geometry calculation serves both painting and the hit test of the drag handle, so what is
 * drawn and what reacts stay together. A press on the handle is kept from the button and can
 * become a drag signal, while other presses go on to be clicks. A clip held over the tile fades a
 * tint in and out, and a drop hands its id to the callback.
 */
#include "core/widgets/navigation_tile.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

namespace {

// Texts dragged inside Korvel are clip ids (the history list and the review
// cards drag those); texts from other programs are left to the window's
// file drop.
bool carriesClip(const QDropEvent* event) {
  // A folder drag has a source but carries no text, so the tile ignores it and Qt offers it to the
  // folder list behind.
  return event->source() != nullptr && event->mimeData()->hasText() && !event->mimeData()->text().isEmpty();
}

}  // namespace

NavigationTile::NavigationTile(NavigationTileData data, QWidget* parent)
    : QAbstractButton(parent), data_(std::move(data)) {
  setObjectName(data_.label);
  setText(data_.label);
  setToolTip(data_.label);
  setAccessibleName(data_.label);
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without a callback the tile takes no drops at all, and drags over it go to its parents.
  setAcceptDrops(static_cast<bool>(data_.onDrop));
  if (data_.onTap) connect(this, &QAbstractButton::clicked, this, data_.onTap);
  tintAnimation_.setDuration(200);
  connect(&tintAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    tint_ = v.toDouble();
    update();
  });
}

QSize NavigationTile::sizeHint() const { return QSize(200, kHeight); }

// Works from the right edge inwards: badge, room for the handle, then the label. At width 219 with
// a handle and a count 7 pixels wide, the badge is max(20, 19) = 20 wide and starts at 189, the
// limit moves to 183 and then 161, and the label gets 161 - 42 = 119 pixels.
NavigationTile::Geometry NavigationTile::tileGeometry() const {
  Geometry g;
  int right = width() - 10;
  if (data_.count && *data_.count > 0) {
    const QFontMetrics m(badgeFont());
    const int w = std::max(20, m.horizontalAdvance(QString::number(*data_.count)) + 12);
    g.badge = QRectF(right - w, (height() - 18) / 2.0, w, 18);
    right = static_cast<int>(g.badge.left()) - 6;
  }
  const int left = 12 + 18 + 12;
  // The 22 pixels hold the gap of 6, the 14-pixel handle and 2 to spare.
  const int labelRight = data_.hasDragHandle ? right - 22 : right;
  const QFontMetrics m(labelFont());
  g.label = m.elidedText(data_.label, Qt::ElideRight, std::max(0, labelRight - left));
  g.labelRect = QRect(left, 0, std::max(0, labelRight - left), height());
  if (data_.hasDragHandle)
    g.handle = QRect(left + m.horizontalAdvance(g.label) + 6, (height() - 14) / 2, 14, 14);
  return g;
}

// Used for measuring and for drawing; a different weight in either place would cut the label at
// the wrong width.
QFont NavigationTile::labelFont() const {
  QFont f = font();
  f.setWeight(data_.isSelected ? QFont::DemiBold : QFont::Normal);
  return f;
}

QFont NavigationTile::badgeFont() const {
  QFont f = font();
  f.setBold(true);
  f = smallerFont(f, 3);
  return f;
}

QRect NavigationTile::handleRect() const { return tileGeometry().handle; }

void NavigationTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void NavigationTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void NavigationTile::mousePressEvent(QMouseEvent* event) {
  // The area that reacts is larger than the icon, 22 by 30 pixels instead of 14 by 14. Such a
  // press never reaches QAbstractButton, so releasing it doesn't count as a click.
  if (data_.hasDragHandle && event->button() == Qt::LeftButton && handleRect().adjusted(-4, -8, 4, 8).contains(event->pos())) {
    handlePress_ = event->pos();
    event->accept();
    return;
  }
  handlePress_.reset();
  QAbstractButton::mousePressEvent(event);
}

void NavigationTile::mouseMoveEvent(QMouseEvent* event) {
  if (handlePress_ && (event->pos() - *handlePress_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before the signal, because the folder list runs the whole drag inside its handler
    // and further moves must not start another.
    handlePress_.reset();
    Q_EMIT handleDragStarted();
    return;
  }
  QAbstractButton::mouseMoveEvent(event);
}

// Fades from the tint reached so far, so leaving in the middle of a fade doesn't jump.
void NavigationTile::setDropHover(bool on) {
  if (dropHover_ == on) return;
  dropHover_ = on;
  tintAnimation_.stop();
  tintAnimation_.setStartValue(tint_);
  tintAnimation_.setEndValue(on ? 1.0 : 0.0);
  tintAnimation_.start();
}

void NavigationTile::dragEnterEvent(QDragEnterEvent* event) {
  if (!data_.onDrop || !carriesClip(event)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setDropHover(true);
}

void NavigationTile::dragLeaveEvent(QDragLeaveEvent*) { setDropHover(false); }

void NavigationTile::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the tint has to be ended here.
  setDropHover(false);
  if (!data_.onDrop || !carriesClip(event)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  acceptClip(event->mimeData()->text());
}

void NavigationTile::acceptClip(const QString& clipId) {
  if (data_.onDrop && !clipId.isEmpty()) data_.onDrop(clipId);
}

void NavigationTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor ink = palette().color(QPalette::WindowText);
  // Two pixels stay free above and below, which leaves a gap of 4 between tiles stacked without
  // spacing.
  const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
  QColor fill = Qt::transparent;
  if (data_.isSelected) fill = withOpacity(colors.accent, 0.14);
  else if (hovered_ || hasFocus()) fill = colors.hoverFill;
  // The tint blends over whichever fill was chosen, so a selected or hovered tile fades from its
  // own colour.
  if (tint_ > 0) fill = lerpColor(fill, withOpacity(colors.accent, 0.22), tint_);
  if (fill.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
  }
  const QColor iconColor = data_.isSelected ? accentInk(this) : withOpacity(ink, 0.7);
  p.drawImage(QRectF(12, (height() - 18) / 2.0, 18, 18), KorvelIcons::render(data_.iconKey, 18, iconColor, devicePixelRatioF()));
  const Geometry g = tileGeometry();
  // The badge is null when the count is missing or not above 0, so the count is read below only
  // when it has a value.
  if (!g.badge.isNull()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(data_.isSelected ? colors.accent : ink, data_.isSelected ? 0.22 : 0.08));
    p.drawRoundedRect(g.badge, 9, 9);
    p.setFont(badgeFont());
    p.setPen(data_.isSelected ? accentInk(this) : withOpacity(ink, 0.7));
    p.drawText(g.badge, Qt::AlignCenter, QString::number(*data_.count));
  }
  p.setFont(labelFont());
  p.setPen(data_.isSelected ? colors.textPrimary : withOpacity(ink, 0.85));
  p.drawText(g.labelRect, Qt::AlignVCenter | Qt::AlignLeft, g.label);
  if (!g.handle.isNull())
    p.drawImage(QRectF(g.handle), KorvelIcons::render(QStringLiteral("hamburger"), 14, withOpacity(ink, 0.35), devicePixelRatioF()));
}

}  // namespace korvel
