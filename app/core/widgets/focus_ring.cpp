#include "core/widgets/focus_ring.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/theme/korvel_theme_host.h"

namespace korvel {

namespace {

bool isNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
  }
}

// The part of `widget` its parents leave on screen, in its own coordinates.
// (Its own children may cover all of it, as a scroll area's viewport covers
// the scroll area: it still shows, and the ring goes round it.)
QRect shownPart(const QWidget* widget) {
  QRect shown = widget->rect();
  QPoint offset;
  for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    offset += w->pos();
    shown &= QRect(-offset, w->parentWidget()->size());
  }
  return shown;
}

// Gives each dialog a ring of its own the first time it shows. A dialog
// that a key opened (Return or Space on a button, a shortcut) shows its ring
// at once: the user is at the keyboard, and must see which button Return
// presses before pressing it.
class DialogFocusRings : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: keyboard_ = true; break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: keyboard_ = false; break;
      case QEvent::Show: {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && !dialog->property(kNoFocusRingProperty).toBool() &&
            !dialog->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)) {
          auto* ring = new FocusRing(dialog);
          if (keyboard_) ring->showForKeyboard();
        }
        break;
      }
      default: break;
    }
    return false;
  }

 private:
  bool keyboard_ = false;
};

}  // namespace

void installFocusRingsInDialogs() {
  static DialogFocusRings* rings = nullptr;
  if (rings) return;
  rings = new DialogFocusRings;
  rings->setParent(qApp);
  qApp->installEventFilter(rings);
}

FocusRing::FocusRing(QWidget* page) : QWidget(page) {
  setObjectName(QStringLiteral("focusRing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
  qApp->installEventFilter(this);
}

FocusRing::~FocusRing() {
  qApp->removeEventFilter(this);
  watchChain(false);
}

void FocusRing::showForKeyboard() {
  if (keyboard_) return;
  keyboard_ = true;
  // The dialog gives its first control the focus as it shows.
  if (!target_) follow(QApplication::focusWidget());
  schedulePlace();
}

void FocusRing::follow(QWidget* focus) {
  watchChain(false);
  QWidget* page = parentWidget();
  target_ = (focus && page && page->isAncestorOf(focus) && focus != this) ? focus : nullptr;
  watchChain(true);
  schedulePlace();
}

void FocusRing::watchChain(bool watch) {
  if (!watch) {
    for (const QPointer<QWidget>& w : watched_)
      if (w) w->removeEventFilter(this);
    watched_.clear();
    return;
  }
  // The control and every parent up to the page: any of them moving (a
  // scroll area scrolling its content) moves the control on screen.
  for (QWidget* w = target_; w && w != parentWidget(); w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.append(w);
  }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (!keyboard_ && isNavigationKey(static_cast<QKeyEvent*>(event)->key())) {
        keyboard_ = true;
        schedulePlace();
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (keyboard_) {
        keyboard_ = false;
        schedulePlace();
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      if (watched != this && watched_.contains(qobject_cast<QWidget*>(watched))) schedulePlace();
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void FocusRing::schedulePlace() {
  if (placePending_) return;
  placePending_ = true;
  // Layouts settle within the turn; the ring follows their outcome once.
  QTimer::singleShot(0, this, [this] {
    placePending_ = false;
    place();
  });
}

void FocusRing::place() {
  QWidget* page = parentWidget();
  QWidget* target = target_.data();
  if (!keyboard_ || !page || !target || !target->isVisible() || target->window() != page->window()) {
    hide();
    return;
  }
  // Only the part of the control that shows (a row half scrolled out of its
  // list gets a ring round its visible half).
  const QRect shown = shownPart(target);
  if (shown.isEmpty()) {
    hide();
    return;
  }
  const int out = kWidth + kGap;
  const QRect ring = QRect(target->mapTo(page, shown.topLeft()), shown.size()).adjusted(-out, -out, out, out);
  setGeometry(ring.intersected(page->rect()));
  raise();
  show();
  update();
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = accentInk(this);
  const double half = kWidth / 2.0;
  const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
  // A thin halo of the window's colour keeps the ring apart from controls
  // that are themselves the accent's colour.
  QColor halo = korvelColors(this).background;
  halo.setAlphaF(0.9);
  p.setPen(QPen(halo, kWidth + 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, 7, 7);
  p.setPen(QPen(ink, kWidth));
  p.drawRoundedRect(box, 7, 7);
}

}  // namespace korvel
