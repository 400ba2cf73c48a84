/*
 * Draws playback progress and turns mouse and key input into seek requests. The input handlers
 * never change position_ themselves: they emit seekRequested, and the bar moves only when
 * setPosition is called. A duration of 0 stands for no known length, in which case input goes to
 * QWidget and only the empty track is filled.
 */
#include "features/triage/presentation/widgets/previews/video_scrub_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

VideoScrubBar::VideoScrubBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("videoScrubBar"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // a click seeks without taking focus
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VideoScrubBar::setDuration(qint64 ms) {
  duration_ = std::max<qint64>(0, ms);
  update();
}

void VideoScrubBar::setPosition(qint64 ms) {
  position_ = std::max<qint64>(0, ms);
  update();
}

void VideoScrubBar::setBuffered(QList<QPair<qint64, qint64>> intervals) {
  buffered_ = std::move(intervals);
  update();
}

qint64 VideoScrubBar::timeAt(int x) const {
  if (duration_ <= 0 || width() <= 0) return 0;
  // Clamped because a drag can leave the bar. With a width of 200 and 60000 ms, x = 50 gives
  // 15000, and x = -10 gives 0.
  const double fraction = std::clamp(double(x) / width(), 0.0, 1.0);
  return qint64(fraction * duration_);
}

void VideoScrubBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || duration_ <= 0) return QWidget::mousePressEvent(event);
  Q_EMIT seekRequested(timeAt(qRound(event->position().x())));
}

void VideoScrubBar::mouseMoveEvent(QMouseEvent* event) {
  // Move events name no single button, so the held ones are tested.
  if (!(event->buttons() & Qt::LeftButton) || duration_ <= 0) return QWidget::mouseMoveEvent(event);
  Q_EMIT seekRequested(timeAt(qRound(event->position().x())));
}

void VideoScrubBar::keyPressEvent(QKeyEvent* event) {
  if (duration_ <= 0) return QWidget::keyPressEvent(event);
  // A twentieth of the clip, but at least a second: 60000 ms steps by 3000, 10000 ms by 1000
  // instead of 500.
  const qint64 step = std::max<qint64>(1000, duration_ / 20);
  switch (event->key()) {
    case Qt::Key_Left: Q_EMIT seekRequested(std::max<qint64>(0, position_ - step)); return;
    case Qt::Key_Right: Q_EMIT seekRequested(std::min(duration_, position_ + step)); return;
    case Qt::Key_Home: Q_EMIT seekRequested(0); return;
    case Qt::Key_End: Q_EMIT seekRequested(duration_); return;
    default: QWidget::keyPressEvent(event);
  }
}

void VideoScrubBar::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(0, (height() - kTrackHeight) / 2.0, width(), kTrackHeight);
  const auto span = [&](qint64 from, qint64 to) {
    // Guards the divisions below; an empty rectangle fills nothing.
    if (duration_ <= 0) return QRectF();
    const double a = std::clamp(double(from) / duration_, 0.0, 1.0);
    const double b = std::clamp(double(to) / duration_, 0.0, 1.0);
    return QRectF(track.left() + a * track.width(), track.top(), (b - a) * track.width(), track.height());
  };
  p.fillRect(track, look.scheme.surfaceContainerHigh);
  QColor buffered = look.primary();
  buffered.setAlpha(63);
  // Buffered spans go first so that the played part covers them.
  for (const auto& [from, to] : buffered_) p.fillRect(span(from, to), buffered);
  p.fillRect(span(0, position_), look.primary());
  if (hasFocus()) {
    p.setPen(QPen(look.ink, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

}  // namespace korvel
