/*
 * Keeps one arrangement widget on screen, built by build() around the same brief pane and a
 * library pane fresh from the factory. setMode() swaps arrangements, and place() turns a progress
 * from 0 to 1 into the geometry and opacity of the arriving arrangement and of the picture of the
 * leaving one. The arrangement is in no layout of this widget, so resizeEvent() has to call
 * place() to keep it filling the body.
 */
#include "features/brief_studio/presentation/widgets/animated_layout_body.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>

#include <algorithm>

namespace korvel {

namespace {

QFrame* line(QFrame::Shape shape, QWidget* parent) {
  auto* divider = new QFrame(parent);
  divider->setObjectName(QStringLiteral("paneDivider"));
  divider->setFrameShape(shape);
  divider->setFrameShadow(QFrame::Plain);
  divider->setLineWidth(1);
  return divider;
}

}  // namespace

QString AnimatedLayoutBody::identity(BriefLayoutMode mode) {
  switch (mode) {
    case BriefLayoutMode::sideBySide: return QStringLiteral("sideBySide");
    case BriefLayoutMode::topBottom: return QStringLiteral("topBottom");
    case BriefLayoutMode::balanced: return QStringLiteral("balanced");
    case BriefLayoutMode::expanded: return QStringLiteral("expanded");
  }
  return {};
}

AnimatedLayoutBody::AnimatedLayoutBody(BriefLayoutMode mode, std::function<QWidget*(QWidget*)> makeLibrary,
                                       QWidget* briefPane, QWidget* parent)
    : QWidget(parent), mode_(mode), makeLibrary_(std::move(makeLibrary)), brief_(briefPane) {
  setObjectName(QStringLiteral("animatedLayoutBody"));
  transition_.setDuration(kTransitionMs);
  transition_.setStartValue(0.0);
  transition_.setEndValue(1.0);
  connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toDouble()); });
  // A stop() part way does not emit finished, so setMode() removes the picture and the effect
  // itself when it interrupts a transition. Clearing the effect here deletes it, and the
  // arrangement paints directly again.
  connect(&transition_, &QVariantAnimation::finished, this, [this] {
    if (outgoing_) outgoing_->deleteLater();
    if (arrangement_) arrangement_->setGraphicsEffect(nullptr);
    place(1.0);
  });
  arrangement_ = build(mode);
  arrangement_->show();
  place(1.0);
}

QWidget* AnimatedLayoutBody::build(BriefLayoutMode mode) {
  auto* arrangement = new QWidget(this);
  arrangement->setObjectName(identity(mode));
  QWidget* library = makeLibrary_(arrangement);
  // Reparenting takes the brief pane out of the previous arrangement, so deleting that one later
  // does not delete the pane. setParent() also hides it, hence the show() below.
  brief_->setParent(arrangement);
  const bool vertical = mode == BriefLayoutMode::topBottom;
  auto* box = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, arrangement);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  switch (mode) {
    case BriefLayoutMode::sideBySide:
    case BriefLayoutMode::expanded:
      library->setFixedWidth(libraryWidthFor(mode, width()));
      box->addWidget(library);
      box->addWidget(line(QFrame::VLine, arrangement));
      box->addWidget(brief_, 1);
      break;
    case BriefLayoutMode::topBottom:
      box->addWidget(library, 4);
      box->addWidget(line(QFrame::HLine, arrangement));
      box->addWidget(brief_, 6);
      break;
    case BriefLayoutMode::balanced:
      box->addWidget(library, 1);
      box->addWidget(line(QFrame::VLine, arrangement));
      box->addWidget(brief_, 1);
      // Halves, while the brief keeps the room its cards need.
      library->setMaximumWidth(std::max(kFocusLibraryWidth, width() - kBriefMinWidth));
      break;
  }
  brief_->show();
  library_ = library;
  return arrangement;
}

void AnimatedLayoutBody::setMode(BriefLayoutMode mode, bool animate) {
  if (mode == mode_) return;
  mode_ = mode;
  // A change in mid-transition starts over: the animation, its picture and the half-faded effect
  // go first, so the new picture is taken at full opacity.
  transition_.stop();
  if (outgoing_) outgoing_->deleteLater();
  QWidget* old = arrangement_;
  old->setGraphicsEffect(nullptr);
  // The old arrangement leaves as a picture, since its brief pane moves on.
  outgoing_ = nullptr;
  if (animate && isVisible() && old->width() > 0) {
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("outgoingArrangement"));
    picture->setPixmap(old->grab());
    picture->setGeometry(old->geometry());
    // The picture lies on top during the fade, so clicks must pass through it to the new
    // arrangement.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setGraphicsEffect(new QGraphicsOpacityEffect(picture));
    picture->show();
    outgoing_ = picture;
  }
  arrangement_ = build(mode);
  // deleteLater() waits for the event loop, so the old arrangement is hidden now to keep it from
  // showing beside the new one.
  old->hide();
  old->deleteLater();
  arrangement_->show();
  if (!outgoing_) {
    place(1.0);
    return;
  }
  auto* fade = new QGraphicsOpacityEffect(arrangement_);
  fade->setOpacity(0);
  arrangement_->setGraphicsEffect(fade);
  outgoing_->raise();
  place(0.0);
  transition_.start();
}

void AnimatedLayoutBody::place(double progress) {
  if (!arrangement_) return;
  const QEasingCurve in(QEasingCurve::OutCubic);
  const QEasingCurve out(QEasingCurve::InCubic);
  const double shown = in.valueForProgress(progress);
  const int lift = int(std::round(height() * 0.01 * (1.0 - shown)));
  arrangement_->setGeometry(0, lift, width(), height());
  if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(arrangement_->graphicsEffect())) fade->setOpacity(shown);
  if (outgoing_) {
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(outgoing_->graphicsEffect()))
      fade->setOpacity(1.0 - out.valueForProgress(progress));
  }
}

// Side by side, a body of 900 gives 340, one of 650 gives 270, and one of 500 would give 120 but
// stops at 200. Balanced, 1000 gives 500, while 700 gives 320 instead of half.
int AnimatedLayoutBody::libraryWidthFor(BriefLayoutMode mode, int bodyWidth) {
  // Beside the brief the library gives way down to the narrow library's width,
  // so a narrow window still shows the brief's cards at kBriefMinWidth.
  switch (mode) {
    case BriefLayoutMode::sideBySide:
      return std::clamp(bodyWidth - kBriefMinWidth, kFocusLibraryWidth, kSideBySideLibraryWidth);
    case BriefLayoutMode::expanded: return kFocusLibraryWidth;
    case BriefLayoutMode::balanced: return std::max(kFocusLibraryWidth, std::min(bodyWidth / 2, bodyWidth - kBriefMinWidth));
    case BriefLayoutMode::topBottom: return bodyWidth;
  }
  return bodyWidth;
}

void AnimatedLayoutBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (library_ && (mode_ == BriefLayoutMode::sideBySide || mode_ == BriefLayoutMode::expanded))
    library_->setFixedWidth(libraryWidthFor(mode_, width()));
  if (library_ && mode_ == BriefLayoutMode::balanced)
    library_->setMaximumWidth(std::max(kFocusLibraryWidth, width() - kBriefMinWidth));
  // A resize during the transition keeps its current progress instead of jumping to the end.
  place(isAnimating() ? transition_.currentValue().toDouble() : 1.0);
  if (outgoing_) outgoing_->resize(size());
}

}  // namespace korvel
