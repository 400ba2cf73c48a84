/*
 * Draws a single line of text and slides it left and back when it is too wide. A looping animation
 * supplies a fraction from 0 to 1, shift() turns that into pixels, and paintEvent draws the text
 * at that offset. Showing, hiding, resizing, a font change and new text lead to syncAnimation,
 * which decides whether the clock runs.
 */
#include "features/brief_studio/presentation/widgets/looping_ticker_text.h"

#include <QPainter>

#include <cmath>

namespace korvel {

LoopingTickerText::LoopingTickerText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  animation_.setStartValue(0.0);
  animation_.setKeyValueAt(0.5, 1.0);
  animation_.setEndValue(0.0);
  animation_.setDuration(2 * kSweepMs);
  animation_.setLoopCount(-1);
  // The clock ticks more often than the picture changes, so the shift is rounded to half pixels:
  // 3.2 gives 6 and 3.3 gives 7, and a repaint follows only when that number differs from the last
  // one.
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this] {
    const int halfPixels = int(std::lround(2 * shift()));
    if (halfPixels == shownHalfPixels_) return;
    shownHalfPixels_ = halfPixels;
    update();
  });
}

void LoopingTickerText::syncAnimation() {
  const bool glide = isVisible() && isScrolling();
  // A paused glide resumes where it stood; only one that has never run is started from the
  // beginning.
  if (glide && animation_.state() == QAbstractAnimation::Paused)
    animation_.resume();
  else if (glide && animation_.state() == QAbstractAnimation::Stopped)
    animation_.start();
  else if (!glide && animation_.state() == QAbstractAnimation::Running)
    animation_.pause();
}

void LoopingTickerText::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  syncAnimation();
}

void LoopingTickerText::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  syncAnimation();
}

void LoopingTickerText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  syncAnimation();
}

void LoopingTickerText::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) syncAnimation();
}

void LoopingTickerText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
  syncAnimation();
}

bool LoopingTickerText::isScrolling() const { return fontMetrics().horizontalAdvance(text_) > width(); }

double LoopingTickerText::shift() const {
  if (!isScrolling() || animation_.state() == QAbstractAnimation::Stopped) return 0;
  // Text 300 wide in a widget of 200 overflows by 120 with the gap of 20, so an animation value of
  // 0.5 shifts it by 60.
  const double overflow = fontMetrics().horizontalAdvance(text_) - width() + kTrailingGap;
  return overflow * animation_.currentValue().toDouble();
}

QSize LoopingTickerText::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

QSize LoopingTickerText::minimumSizeHint() const { return {20, fontMetrics().height()}; }

void LoopingTickerText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(foregroundRole()));
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text_);
  if (textWidth <= width()) {
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text_, Qt::ElideRight, width()));
    return;
  }
  p.setClipRect(rect());
  p.drawText(QRectF(-shift(), 0, textWidth + kTrailingGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace korvel
