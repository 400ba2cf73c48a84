/*
 * Draws close, minimise and maximise buttons and applies them to the window that holds them.
 * WindowButton only paints its glyph and tracks hovering; WindowControls creates the three and
 * connects their clicks. The target is looked up with window() at each click, so the row needs no
 * pointer to it.
 */
#include "core/widgets/window_controls.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/theme/korvel_theme_host.h"
#include "core/widgets/enhanced_window_manager.h"

namespace korvel {

namespace {

// The top byte is the alpha, which QColor::fromRgba keeps; FF makes the fill opaque.
constexpr QRgb kCloseHover = 0xFFE5484D;

QString tipFor(WindowButton::Kind kind) {
  switch (kind) {
    case WindowButton::Kind::close: return QStringLiteral("Close");
    case WindowButton::Kind::minimise: return QStringLiteral("Minimise");
    case WindowButton::Kind::maximise: return QStringLiteral("Maximise");
  }
  return {};
}

}  // namespace

WindowButton::WindowButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  setFixedSize(20, 20);
  // Without a focus policy a click leaves the keyboard focus where it was, and Tab passes the
  // button by.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setToolTip(tipFor(kind));
  // The button has no text, only a painted glyph, so assistive tools need the name from here.
  setAccessibleName(tipFor(kind));
}

void WindowButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QColor ink = withOpacity(palette().color(QPalette::WindowText), 0.7);
  if (hovered_ || isDown()) {
    const bool close = kind_ == Kind::close;
    p.setPen(Qt::NoPen);
    p.setBrush(close ? QColor::fromRgba(kCloseHover) : colors.hoverFill);
    p.drawEllipse(box);
    // White replaces the theme's ink because the close fill is a fixed colour that does not follow
    // the theme.
    if (close) ink = Qt::white;
  }
  p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // In the 20 by 20 button the centre is (10, 10), so the close cross runs from 6 to 14 both ways.
  const QPointF c = box.center();
  switch (kind_) {
    case Kind::close:
      p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
      p.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
      break;
    case Kind::minimise:
      p.drawLine(c + QPointF(-4.5, 0), c + QPointF(4.5, 0));
      break;
    case Kind::maximise:
      // The state is read on each paint instead of being stored here.
      if (window() && window()->isMaximized()) {
        // Restore: two overlapping squares.
        p.drawRect(QRectF(c.x() - 4.5, c.y() - 2.5, 7, 7));
        // The back square sits 2 pixels right of and above the front one; only the part that the
        // front one leaves uncovered is traced, so no line crosses it.
        p.drawPolyline(QPolygonF{c + QPointF(-2.5, -2.5), c + QPointF(-2.5, -4.5), c + QPointF(4.5, -4.5),
                                 c + QPointF(4.5, 2.5), c + QPointF(2.5, 2.5)});
      } else {
        p.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
      }
      break;
  }
}

WindowControls::WindowControls(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("windowControls"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 0, 0);
  row->setSpacing(2);
  close_ = new WindowButton(WindowButton::Kind::close, this);
  close_->setObjectName(QStringLiteral("windowClose"));
  minimise_ = new WindowButton(WindowButton::Kind::minimise, this);
  minimise_->setObjectName(QStringLiteral("windowMinimise"));
  maximise_ = new WindowButton(WindowButton::Kind::maximise, this);
  maximise_->setObjectName(QStringLiteral("windowZoom"));
  for (QWidget* b : {static_cast<QWidget*>(close_), static_cast<QWidget*>(minimise_), static_cast<QWidget*>(maximise_)})
    row->addWidget(b, 0, Qt::AlignVCenter);
  // The stretch takes up spare width, keeping the buttons together at the start of the row.
  row->addStretch();
  // close() goes through the window's close event, so the window can still refuse.
  connect(close_, &QAbstractButton::clicked, this, [this] { window()->close(); });
  connect(minimise_, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
  connect(maximise_, &QAbstractButton::clicked, this, [this] { EnhancedWindowManager::toggleMaximize(window()); });
}

}  // namespace korvel
