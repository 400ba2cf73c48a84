/*
 * Runs a chip's asynchronous action and paints its normal and done looks. A left click or a key
 * press ends in trigger(), which waits for the action's future and, on success with a done label,
 * calls setDone(true) and starts a timer that takes it back. setDone() switches the label and icon
 * at once, while an animation moves doneBlend_ between 0 and 1; paintEvent() mixes its colours
 * from that value. The row builder puts chips in a strip that scrolls sideways.
 */
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>

#include "core/async/future_utils.h"
#include "core/errors/error_hooks.h"
#include "core/icons/korvel_icons.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_watch.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

constexpr int kActionChipIconSize = 14;
constexpr int kActionChipGap = 6;
constexpr int kActionChipPadX = 10;
constexpr int kActionChipPadY = 6;

QFont chipFont() { return previewFont(QStringLiteral("Inter"), 10, 700, 0.4); }

}  // namespace

QWidget* makeActionChipRow(const QList<ActionChipWidget*>& chips, QWidget* parent) {
  auto* scroller = new QScrollArea(parent);
  scroller->setObjectName(QStringLiteral("actionChipRow"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setWidgetResizable(true);
  scroller->viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget(scroller);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(8);
  for (ActionChipWidget* chip : chips) row->addWidget(chip);
  row->addStretch(1);
  scroller->setWidget(strip);
  strip->setAutoFillBackground(false);  // setWidget turned it on
  // The height is taken after the chips are added, because the strip's size hint comes from them.
  scroller->setFixedHeight(strip->sizeHint().height() + 2);
  return scroller;
}

ActionChipWidget::ActionChipWidget(QString iconKey, QString label, std::optional<QString> doneLabel, Action action,
                                   QWidget* parent)
    : QWidget(parent),
      iconKey_(std::move(iconKey)),
      label_(std::move(label)),
      doneLabel_(std::move(doneLabel)),
      action_(std::move(action)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // a click gives no focus ring; Tab does
  setAccessibleName(label_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ActionChipWidget::sizeHint() const {
  const QFontMetrics metrics(chipFont());
  int text = metrics.horizontalAdvance(label_);
  // Room is kept for the wider of the two labels, so the chip does not change size when it turns
  // done and back.
  if (doneLabel_) text = qMax(text, metrics.horizontalAdvance(*doneLabel_));
  // The fixed parts of the width add up to 42 pixels: 20 padding, 14 icon, 6 gap and 2 spare. The
  // height is at least 26.
  return {kActionChipPadX * 2 + kActionChipIconSize + kActionChipGap + text + 2,
          qMax(kActionChipIconSize, metrics.height()) + kActionChipPadY * 2};
}

void ActionChipWidget::trigger() {
  QFuture<void> running;
  try {
    // An empty action counts as one that succeeded at once, so a done label still shows.
    running = action_ ? action_() : QtFuture::makeReadyFuture();
  } catch (...) {
    // This handles an action that throws before it returns a future; a failure inside the future
    // is handled in the callback below.
    reportUnhandledError(kPlatformErrorLabel, label_ + QStringLiteral(": ") + describeException(std::current_exception()));
    Q_EMIT actionFinished();
    return;
  }
  whenFinished(running, this, [this](QFuture<void> done) {
    if (std::exception_ptr error = futureError(done)) {
      // The chip stays as it was; the failure is reported like any unawaited one.
      reportUnhandledError(kPlatformErrorLabel, label_ + QStringLiteral(": ") + describeException(error));
      Q_EMIT actionFinished();
      return;
    }
    if (doneLabel_) {
      setDone(true);
      // Each success makes earlier timers stale. If a second success comes 1000 ms after the
      // first, the first timer finds generation 1 against 2 and does nothing, and the done look
      // ends 1500 ms after the second.
      const quint64 generation = ++doneGeneration_;
      QTimer::singleShot(kDoneMs, this, [this, generation] {
        if (generation == doneGeneration_) setDone(false);
      });
    }
    Q_EMIT actionFinished();
  });
}

void ActionChipWidget::setDone(bool done) {
  // A repeated success while the chip is done starts no new animation.
  if (done == done_) return;
  done_ = done;
  setAccessibleName(shownLabel());
  // Stopping the old animation also deletes it, so two never write doneBlend_ together. The
  // QPointer turns null once an animation is gone, which makes this test valid after one has ended
  // by itself.
  if (blend_) blend_->stop();
  auto* blend = new QVariantAnimation(this);
  blend_ = blend;
  blend->setDuration(kLookChangeMs);
  // Starting from the current blend avoids a jump when the direction changes halfway.
  blend->setStartValue(doneBlend_);
  blend->setEndValue(done ? 1.0 : 0.0);
  connect(blend, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    doneBlend_ = v.toDouble();
    update();
  });
  blend->start(QAbstractAnimation::DeleteWhenStopped);
  update();
}

void ActionChipWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go of the button outside the chip cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) trigger();
}

void ActionChipWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    trigger();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ActionChipWidget::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  const QColor normal = look.primary();
  // Themes without a valid tertiary accent use the primary colour for the done look too.
  const QColor confirm = look.colors.accentTertiary.isValid() ? look.colors.accentTertiary : normal;
  const QColor ink = lerpColor(look.ink, readableOn(confirm, look.raisedSurface()), doneBlend_);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = lerpColor(withOpacity(normal, 0.08), withOpacity(confirm, 0.10), doneBlend_);
  p.setBrush(fill);
  QColor border = withOpacity(confirm, 0.30 * doneBlend_);
  // The outline fades in with the blend, up to 0.30 opacity; the normal look has none.
  p.setPen(doneBlend_ > 0 ? QPen(border, 1) : Qt::NoPen);
  p.drawRoundedRect(box, 4, 4);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(normal, 0.7), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
  }
  const QImage icon = KorvelIcons::render(shownIconKey(), kActionChipIconSize, ink, devicePixelRatioF());
  const int iconY = (height() - kActionChipIconSize) / 2;
  p.drawImage(QRectF(kActionChipPadX, iconY, kActionChipIconSize, kActionChipIconSize), icon);
  p.setFont(chipFont());
  p.setPen(ink);
  const int textLeft = kActionChipPadX + kActionChipIconSize + kActionChipGap;
  // The text starts at 30, so the rectangle is the chip's width less 38: at the hinted size, 4
  // pixels more than the wider label needs.
  p.drawText(QRect(textLeft, 0, width() - kActionChipPadX - textLeft + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
             shownLabel());
}

}  // namespace korvel
