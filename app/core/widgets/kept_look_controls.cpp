/*
 * Paints a tool button and a slider by laying down one image, with the style called in just when
 * that image no longer fits. A paint fills a style option, lists its fields as numbers, turns the
 * list into a name and hands name, size and pixel ratio to the kept picture, which runs the
 * drawing callback on a mismatch. Change events reach the same list through a counter.
 */
#include "core/widgets/kept_look_controls.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>

namespace korvel {

namespace {

// The painter as a paint event's painter on `widget` starts: its pen, background, font and direction.
void startAsOn(QPainter& painter, const QWidget& widget) {
  const QPalette& palette = widget.palette();
  painter.setPen(QPen(palette.brush(widget.foregroundRole()), 1));
  painter.setBackground(palette.brush(widget.backgroundRole()));
  painter.setFont(widget.font());
  painter.setLayoutDirection(widget.layoutDirection());
}

// What every style option carries.
void addOption(KeptLookKey& key, const QStyleOption& option, int changes) {
  // Assigning drops the list of the previous paint, so this must run before a control appends its
  // own fields.
  key.values = {qint64(option.state), qint64(option.palette.cacheKey()), qint64(option.direction), changes};
}

}  // namespace

const QString& KeptLookKey::name() {
  // The first list is named "1" and a different one takes the next number. Just the latest list is
  // remembered, so going back to an earlier look also gets a new number.
  if (values != named_) {
    named_ = values;
    name_ = QString::number(++generation_);
  }
  return name_;
}

void KeptLookToolButton::paintEvent(QPaintEvent*) {
  QStyleOptionToolButton option;
  initStyleOption(&option);
  addOption(key_, option, changes_);
  key_.values.insert(key_.values.end(),
                     {qint64(option.subControls), qint64(option.activeSubControls), qint64(option.features),
                      qint64(option.toolButtonStyle), qint64(option.arrowType), qint64(option.icon.cacheKey()),
                      option.iconSize.width(), option.iconSize.height(), qint64(qHash(option.text)),
                      option.text.size()});
  QPainter p(this);
  p.drawImage(QPointF(0, 0), look_.picture(key_.name(), size(), devicePixelRatioF(), [&](QPainter& c) {
    // This painter stands on an image and starts with default pen and font, so it takes the
    // widget's first.
    startAsOn(c, *this);
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &c, this);
  }));
}

void KeptLookToolButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // A style change can leave the option's fields as they were; the counter still makes the list
  // differ.
  ++changes_;
}

void KeptLookSlider::paintEvent(QPaintEvent*) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  if (tickPosition() != NoTicks) option.subControls |= QStyle::SC_SliderTickmarks;
  addOption(key_, option, changes_);
  key_.values.insert(key_.values.end(),
                     {qint64(option.subControls), qint64(option.activeSubControls), qint64(option.orientation),
                      option.minimum, option.maximum, option.sliderPosition, option.sliderValue, option.singleStep,
                      option.pageStep, qint64(option.tickPosition), option.tickInterval, option.upsideDown});
  QPainter p(this);
  p.drawImage(QPointF(0, 0), look_.picture(key_.name(), size(), devicePixelRatioF(), [&](QPainter& c) {
    startAsOn(c, *this);
    style()->drawComplexControl(QStyle::CC_Slider, &option, &c, this);
  }));
}

void KeptLookSlider::changeEvent(QEvent* event) {
  QSlider::changeEvent(event);
  ++changes_;
}

}  // namespace korvel
