/*
 * Shows a card over a blurred, dimmed picture of its window. The constructor prepares the layout
 * and the animation, setCard() installs the card, and the first showEvent() captures the backdrop
 * and starts the animation. Its ticks go through setProgress(), which hands one value from 0 to 1
 * to both the card's effect and paintEvent(). An event filter on the window keeps the dialog's
 * geometry equal to the window's, and a resize refits the card.
 */
#include "core/widgets/overlay_dialog.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "core/widgets/backdrop_blur.h"
#include "core/widgets/focus_ring.h"

namespace korvel {

namespace {
// The picture is blurred at a quarter of its size: the same look for a
// sixteenth of the work.
constexpr double kBackdropScale = 0.25;
// The radius shrinks with the picture: 24 * 0.25 gives 6.
constexpr double kBlurRadius = 24 * kBackdropScale;
constexpr int kWindowMargin = 24;
}  // namespace

// Paints the card faded and scaled about its centre while the entrance runs.
class OverlayEntranceEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  void setProgress(double t) {
    progress_ = t;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    if (progress_ >= 1) {
      drawSource(painter);
      return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) return;
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_);
    // The pixmap counts device pixels and the painter logical ones: 800 pixels at ratio 2 are 400
    // wide, so the centre lies 200 right of the offset.
    const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
    // Only the scale is eased, the opacity follows the raw progress: at 0.5 OutCubic gives 0.875,
    // so the card is drawn at 0.95 + 0.05 * 0.875 = 0.99375 of its size and at half opacity.
    const double scale = OverlayDialog::kStartScale + (1 - OverlayDialog::kStartScale) * eased;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * progress_);
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
  }

 private:
  double progress_ = 0;
};

OverlayDialog::OverlayDialog(QWidget* context, const QString& barrierLabel)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      window_(context ? context->window() : nullptr) {
  // Closing deletes the dialog, so it must live on the heap, and a pointer kept past the close
  // needs to be a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  // Its card moves a selection of its own with the keys: no ring round the field.
  setProperty(kNoFocusRingProperty, true);
  setModal(true);
  setWindowTitle(barrierLabel);
  setAccessibleName(barrierLabel);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
  if (window_) {
    window_->installEventFilter(this);
    followWindow();
  } else {
    resize(800, 700);
  }
  entrance_ = new QVariantAnimation(this);
  entrance_->setStartValue(0.0);
  entrance_->setEndValue(1.0);
  entrance_->setDuration(kTransitionMs);
  connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toDouble()); });
  connect(entrance_, &QVariantAnimation::finished, this, [this] { setProgress(1); });
}

OverlayDialog::~OverlayDialog() {
  if (window_) window_->removeEventFilter(this);
}

// Call this before the dialog is shown: the new effect starts at progress 0, which paints nothing
// visible, and only setProgress() moves it on.
void OverlayDialog::setCard(QWidget* card, QSize size, CardHeight height) {
  card_ = card;
  cardSize_ = size;
  cardHeight_ = height;
  card->setParent(this);
  fitCard();
  column_->addWidget(card, 0, Qt::AlignCenter);
  effect_ = new OverlayEntranceEffect(card);
  card->setGraphicsEffect(effect_);
}

void OverlayDialog::followWindow() {
  if (!window_) return;
  setGeometry(window_->geometry());
}

void OverlayDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  fitCard();
}

void OverlayDialog::fitCard() {
  if (!card_) return;
  // In a window 600 wide, a card asking for 640 gets 600 - 2 * 24 = 552. The lower bound of 1
  // keeps the size positive in a window smaller than its margins.
  const int w = std::max(1, std::min(cardSize_.width(), width() - 2 * kWindowMargin));
  const int h = std::max(1, std::min(cardSize_.height(), height() - 2 * kWindowMargin));
  card_->setFixedWidth(w);
  if (cardHeight_ == CardHeight::fixed) {
    card_->setFixedHeight(h);
  } else {
    card_->setMinimumHeight(0);
    card_->setMaximumHeight(h);
  }
}

void OverlayDialog::setProgress(double progress) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  // Removing the effect deletes it and clears the QPointer, so the second call with 1, from the
  // finished signal, finds nothing left to do.
  if (effect_) effect_->setProgress(progress_);
  // Once settled the card draws itself, with nothing between it and the screen.
  if (progress_ >= 1 && card_ && effect_) card_->setGraphicsEffect(nullptr);
  update();
}

void OverlayDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog shown again keeps its backdrop and progress. The running check covers the time before
  // the first tick, when progress is still 0.
  if (progress_ > 0 || entrance_->state() == QAbstractAnimation::Running) return;
  if (window_ && window_->isVisible()) {
    WindowBackdrop captured = captureWindowBackdrop(window_, kBackdropScale, kBlurRadius);
    sharp_ = std::move(captured.sharp);
    blurred_ = std::move(captured.blurred);
  }
  entrance_->start();
}

void OverlayDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(rect(), palette().color(QPalette::Window));
  if (!sharp_.isNull()) {
    p.drawImage(rect(), sharp_);
    // The blurred picture fades in over the sharp one, so at progress 0 the dialog looks like the
    // window it covers.
    p.setOpacity(progress_);
    p.drawImage(rect(), blurred_);
    p.setOpacity(1);
  }
  // The barrier darkens in step: alpha is 57 at half way and 115 (255 * 0.45, rounded) at the end.
  p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * kBarrierOpacity * progress_)));
}

void OverlayDialog::mousePressEvent(QMouseEvent* event) {
  // The barrier closes the dialog; presses on the card stay with the card.
  if (!card_ || !card_->geometry().contains(event->position().toPoint())) {
    reject();
    return;
  }
  QDialog::mousePressEvent(event);
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) followWindow();
  return QDialog::eventFilter(watched, event);
}

}  // namespace korvel
