#include "core/widgets/busy_spinner.h"

#include <QEvent>
#include <QPainter>

#include "core/theme/korvel_theme_host.h"
#include "core/widgets/ambient_clock.h"

namespace korvel {

namespace {
constexpr int kSpinnerStepMs = 50;
}  // namespace

BusySpinner::BusySpinner(QWidget* parent, int diameter) : QWidget(parent), diameter_(diameter) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A twelfth of a turn every 50 ms.
  clock_ = new AmbientClock(
      kSpinnerStepMs,
      [this](qint64 ms) {
        const int angle = int((ms / kSpinnerStepMs) * 30 % 360);
        if (angle == angle_) return;
        angle_ = angle;
        update();
      },
      this);
  hide();
}

bool BusySpinner::isTurning() const { return clock_->isRunning(); }

void BusySpinner::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  if (running) {
    clock_->start();
    // Held until it shows (showEvent), which it may never do while its page is away.
    if (!isVisible()) clock_->hold();
  } else {
    clock_->stop();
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
        this, [this] { if (!isWindow()) setVisible(running_); }, Qt::QueuedConnection);
}

// Shown and hidden with its page, its window or itself.
void BusySpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  clock_->release();
}

void BusySpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  clock_->hold();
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
