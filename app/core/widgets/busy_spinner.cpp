#include "core/widgets/busy_spinner.h"

#include <QEvent>
#include <QPainter>

#include "core/theme/korvel_theme_host.h"

namespace korvel {

BusySpinner::BusySpinner(QWidget* parent, int diameter) : QWidget(parent), diameter_(diameter) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 30) % 360;
    update();
  });
  hide();
}

void BusySpinner::setRunning(bool running) {
  if (running == timer_.isActive()) return;
  if (running) {
    timer_.start();
  } else {
    timer_.stop();
  }
  // A spinner made without a parent (to be placed in a layout) would show as
  // a window of its own for a moment and take the focus from the main
  // window; it shows once it has its parent.
  if (!isWindow()) setVisible(running);
}

void BusySpinner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // After the move into the parent has finished (the layout that placed it
  // shows it on its own terms first).
  if (event->type() == QEvent::ParentChange)
    QMetaObject::invokeMethod(
        this, [this] { if (!isWindow()) setVisible(timer_.isActive()); }, Qt::QueuedConnection);
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal pen = std::max(1.5, diameter_ / 7.0);
  const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  const QColor accent = korvelColors(this).accent;
  QColor track = accent;
  track.setAlphaF(0.2);
  painter.setPen(QPen(track, pen));
  painter.drawEllipse(box);
  painter.setPen(QPen(accent, pen, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, counter-clockwise.
  painter.drawArc(box, -angle_ * 16, 100 * 16);
}

}  // namespace korvel
