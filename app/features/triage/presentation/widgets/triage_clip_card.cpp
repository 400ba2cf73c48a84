/*
 * Shows one clip as a card that can be opened or dragged away. The constructor builds the icon,
 * time and clamped text, then follows the clip's reprocessing state to add or remove the pulsing
 * dot. A left press is remembered in pressAt_ and what follows gives it its meaning: a release
 * inside the card opens the clip, while enough movement clears the press and starts a drag, so one
 * press does not do both. Label colours are set again on a palette change; the frame reads its
 * colours at each paint.
 */
#include "features/triage/presentation/widgets/triage_clip_card.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/utils/file_type_utils.h"
#include "core/models/sensitive_clip_label.h"
#include "core/utils/visible_file_name.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/clip_icons.h"
#include "core/widgets/pulsing_dot.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/providers/reprocess_controller.h"
#include "features/triage/presentation/widgets/detail_look.h"

namespace korvel {

TriageClipCard::TriageClipCard(ProviderContainer& container, ClipEvent clip, QWidget* parent)
    : QWidget(parent), container_(container), clip_(std::move(clip)) {
  setObjectName(QStringLiteral("triageClipCard"));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(new ClipIcon(container_, clip_, 24, this));
  time_ = new QLabel(captureTimeText(clip_.timestamp), this);
  time_->setObjectName(QStringLiteral("captureTime"));
  time_->setFont(smallerFont(font(), 1));
  top->addWidget(time_, 1);
  column->addLayout(top);
  // When the clip has a masked label, that label replaces the payload on screen and also in the
  // accessible name, which is cut from text_ and not from the payload.
  const std::optional<QString> masked = maskedClipLabel(clip_);
  const QString payload = clip_.payload.trimmed();
  const QString shown = isFileBackedContentType(clip_.contentType) ? visibleFileName(payload) : payload;
  text_ = new ClampedText(masked ? *masked : shown, 3, this);
  text_->setObjectName(QStringLiteral("clipText"));
  column->addWidget(text_);
  setAccessibleName(text_->text().left(80));

  loading_ = reprocessLoadingProvider(container_, clip_.id);
  loading_->listen(this, [this](bool running) { showReprocessing(running); });
  // The current state is applied by hand, so a clip already being reprocessed when the card is
  // built has its dot from the start.
  showReprocessing(loading_->state());
  applyLook();
}

TriageClipCard::~TriageClipCard() = default;

QString TriageClipCard::captureTimeText(const QDateTime& time) {
  return QLocale().toString(time.toLocalTime(), QStringLiteral("MMM d, h:mm AP"));
}

QString TriageClipCard::shownText() const { return text_->text(); }

PulsingDot* TriageClipCard::extractingDot() const { return dot_; }

void TriageClipCard::showReprocessing(bool running) {
  // The dot's existence is the state, so a repeated notification ends here and does not add a
  // second dot.
  if (running == (dot_ != nullptr)) return;
  if (!running) {
    delete dot_;
    dot_ = nullptr;
    return;
  }
  dot_ = new PulsingDot(8, QStringLiteral("Extracting..."), this);
  dot_->setObjectName(QStringLiteral("extractingDot"));
  // The column's first item is the top row, as the constructor adds it before the text; the cast
  // relies on that order. The time label takes the stretch, so the dot lands at the right end.
  static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout())->addWidget(dot_);
}

void TriageClipCard::applyLook() {
  const DetailLook look = DetailLook::of(this);
  const QColor muted = legibleOn(look.muted, palette().color(QPalette::Window), 4.5);
  time_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(muted)));
  text_->setColor(look.text);
}

void TriageClipCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && text_) applyLook();
}

void TriageClipCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DetailLook look = DetailLook::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hovered_ ? withOpacity(look.colors.accent, 0.45)
                         : (look.dark ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 20)),
                1));
  p.setBrush(hovered_ ? lerpColor(look.colors.panel, look.colors.hoverFill, 0.5) : look.colors.panel);
  p.drawRoundedRect(box, 14, 14);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(look.colors.accent, 0.8), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 12, 12);
  }
}

void TriageClipCard::open() { selectedTriageClipProvider(container_).setState(clip_); }

void TriageClipCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
  QWidget::mousePressEvent(event);
}

void TriageClipCard::mouseMoveEvent(QMouseEvent* event) {
  // With a start distance of 10, moving 6 across and 4 down gives 6 + 4 = 10 and begins the drag;
  // less than that can still end as a tap.
  if (pressAt_ && (event->position().toPoint() - *pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
    startDrag();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void TriageClipCard::mouseReleaseEvent(QMouseEvent* event) {
  // Worked out before the reset because it reads pressAt_. A release outside the card cancels the
  // tap.
  const bool tapped = pressAt_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressAt_.reset();
  if (tapped) {
    open();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TriageClipCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    open();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TriageClipCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void TriageClipCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

// The caller owns the returned object; startDrag() passes it to the QDrag, which takes it over.
QMimeData* TriageClipCard::dragData() const {
  auto* mime = new QMimeData;
  mime->setText(clip_.id);
  return mime;
}

// Grabs the card as it looks now, so startDrag() calls this before it sets the fade, which would
// otherwise show in the copy too.
QPixmap TriageClipCard::dragPicture() const {
  const QPixmap face = const_cast<TriageClipCard*>(this)->grab();
  const qreal ratio = face.devicePixelRatio();
  // The grab is in physical pixels, the layout in logical ones. At ratio 2 a card of 400 by 100 is
  // grabbed as 800 by 200, scaled by 300 / 400 = 0.75 to 300 by 75, and the padded picture takes
  // 640 by 190 pixels.
  const QSize logical = face.size() / ratio;
  const double scale = logical.width() > kDragMaxWidth ? double(kDragMaxWidth) / logical.width() : 1.0;
  const QSizeF card(logical.width() * scale, logical.height() * scale);
  // Room below and around the card for its shadow.
  const int margin = 10;
  QPixmap raised((card.toSize() + QSize(2 * margin, 2 * margin)) * ratio);
  raised.setDevicePixelRatio(ratio);
  raised.fill(Qt::transparent);
  QPainter p(&raised);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Five faint layers overlap, so the shadow is darkest near the card. The widest starts 2.5 above
  // the margin but ends 7.5 below the card's height, so it falls mostly downwards.
  for (int i = margin; i >= 1; i -= 2) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 10));
    p.drawRoundedRect(QRectF(margin - i / 2.0, margin - i / 4.0, card.width() + i, card.height() + i), 14 + i / 2.0,
                      14 + i / 2.0);
  }
  p.drawPixmap(QRectF(QPointF(margin, margin - 2), card), face, QRectF(QPointF(0, 0), face.size()));
  return raised;
}

void TriageClipCard::startDrag() {
  const QPoint pressed = *pressAt_;
  pressAt_.reset();
  auto* drag = new QDrag(this);
  drag->setMimeData(dragData());
  const QPixmap picture = dragPicture();
  drag->setPixmap(picture);
  const double scale = width() > kDragMaxWidth ? double(kDragMaxWidth) / width() : 1.0;
  // Uses the same scale as dragPicture() plus the card's offset of 10 and 8 inside the picture,
  // which keeps the grabbed point under the pointer. On a card 400 wide, a press at (200, 40)
  // gives (160, 38).
  drag->setHotSpot(QPoint(int(pressed.x() * scale) + 10, int(pressed.y() * scale) + 8));
  // The card stays in place, faded, while its copy travels.
  auto* fade = new QGraphicsOpacityEffect(this);
  fade->setOpacity(kDragOpacity);
  setGraphicsEffect(fade);
  dragging_ = true;
  // exec() keeps handling events until the drop, and the card may be deleted meanwhile; the
  // guarded pointer tells whether its members can still be touched.
  QPointer<TriageClipCard> self(this);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  if (!self) return;
  dragging_ = false;
  // The card owns the effect, so setting null also deletes it.
  setGraphicsEffect(nullptr);
}

}  // namespace korvel
