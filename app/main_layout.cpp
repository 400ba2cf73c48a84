/*
 * Arranges the main window by hand: a rail, a list pane, a drag handle and a content column with a
 * toolbar above it, plus overlays for drops, help and messages. State lives in the providers of
 * the container; their listeners call `rebuildContent` for a new view and `relayout` for new
 * widths. `relayout` turns provider state into target widths, the two animations move the shown
 * widths towards them, and `applyGeometry` places the widgets from both. Keys arrive through an
 * application-wide event filter and mostly change providers, so they take the same path back to
 * the screen. Dropped files become import jobs for the shell services, and a wrapper swaps the
 * whole layout with the onboarding screen.
 */
#include "main_layout.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/preference_store.h"
#include "core/state/navigator_key.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/backdrop_blur.h"
#include "core/widgets/notice_banner.h"
#include "core/widgets/permission_recovery_banner.h"
#include "core/widgets/recovery_screen.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/pane_focus_order.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/unavailable_view.h"
#include "core/widgets/window_controls.h"
#include "core/widgets/window_runner.h"

namespace korvel {
namespace {


// Names the view in the notice `buildSlot` shows when no factory is registered for it. The return
// after the switch covers a value outside the listed enumerators, such as one cast from an
// integer.
QString viewTitle(ViewType view) {
  switch (view) {
    case ViewType::clipboard: return QStringLiteral("The history view");
    case ViewType::settings: return QStringLiteral("The settings view");
    case ViewType::discovery: return QStringLiteral("The discovery view");
    case ViewType::folders: return QStringLiteral("The folders view");
    case ViewType::briefStudio: return QStringLiteral("The brief studio");
    case ViewType::triage: return QStringLiteral("The review view");
    case ViewType::dnaSettings: return QStringLiteral("The map settings view");
    case ViewType::taxonomy: return QStringLiteral("The taxonomy view");
  }
  return QStringLiteral("This view");
}

// Gives the caller a widget to place even when the shell has registered no factory: `missing` is
// then the name shown in its stead. Callers that pass an empty `missing` have already checked that
// the factory exists. The factory is called inside `buildViewOrRecover`, not before it, so that a
// failure while building happens where it can be handled.
QWidget* buildSlot(const ViewFactory& factory, ProviderContainer& container, QWidget* parent,
                   const QString& missing) {
  if (!factory) return new UnavailableView(missing, parent);
  return buildViewOrRecover([&] { return factory(container, parent); }, &container, parent);
}

// The toolbar band while the global toolbar is not built: a plain band that
// moves the window, with its hairline.
class PlainToolbarBand : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), korvelColors(this).hairline.color);
  }
};

// The object name goes on the inner band, not on the runner that is returned. The constructor of
// `MainLayout` therefore still finds the runner unnamed and calls it "toolbarBand".
QWidget* plainToolbarBand(QWidget* parent) {
  auto* band = new PlainToolbarBand;
  band->setObjectName("plainToolbar");
  return new WindowRunner(band, parent);
}

// Turns a drag into steps of movement and leaves the limits to `MainLayout::resizeBy`. It keeps no
// width of its own, so the layout's target width stays the one source of truth.
class ResizeHandle : public QWidget {
 public:
  explicit ResizeHandle(MainLayout* layout) : QWidget(layout), layout_(layout) {
    setObjectName("listResizeHandle");
    setCursor(Qt::SizeHorCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // Global coordinates are needed because the handle moves along with the list edge: a position
    // local to the handle would shift under a pointer that has not moved.
    lastX_ = e->globalPosition().x();
    layout_->beginResize();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A press with another button than the left never calls `beginResize`, so its moves end here.
    if (!layout_->isResizing()) return;
    const double x = e->globalPosition().x();
    // Movement since the last event, not since the press: going from x = 500 to 512 and then to
    // 509 sends +12 and then -3.
    layout_->resizeBy(x - lastX_);
    lastX_ = x;
  }
  void mouseReleaseEvent(QMouseEvent*) override { layout_->endResize(); }
  // The strip is transparent; only the band's hairline runs on across it, so
  // the list pane's header and the toolbar read as one line.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, kToolbarBandHeight - 1, width(), 1), korvelColors(this).hairline.color);
  }

 private:
  MainLayout* layout_;
  double lastX_ = 0;
};

// Covers the window during a file drag with a blurred still picture of it, taken once in
// `capture`. Changes below the overlay do not show until it is hidden. Mouse events pass through
// it to the widgets underneath.
class DropOverlay : public QWidget {
 public:
  explicit DropOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName("dropOverlay");
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void capture(QWidget* content) {
    // The overlay is a child of the widget being grabbed, so it has to be hidden first or it would
    // appear in its own backdrop.
    hide();
    // A Gaussian blur of sigma 10 is about a radius of 25.
    backdrop_ = blurredPicture(content->grab(), 25);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The backdrop first; everything else is drawn over it.
    p.fillRect(rect(), palette().color(QPalette::Window));
    // Before the first `capture` there is no picture, and the plain window colour painted above
    // stays as the ground.
    if (!backdrop_.isNull()) p.drawImage(rect(), backdrop_);
    QColor accent = shellAccent(this);
    QColor tint = accent;
    tint.setAlphaF(0.1);
    p.fillRect(rect(), tint);
    // All parts hang from this point, 40 pixels above the middle. In a window 800 high the middle
    // is y = 399 and c.y is 359: the circle spans 303 to 415, the title box 435 to 463 and the
    // line below it 467 to 487. Moving the point moves the whole group.
    const QPointF c = QPointF(rect().center()) - QPointF(0, 40);
    QColor fill = accent;
    fill.setAlphaF(0.2);
    p.setBrush(fill);
    p.setPen(QPen(accent, 2));
    p.drawEllipse(c, 56, 56);
    p.drawImage(QRectF(c.x() - 32, c.y() - 32, 64, 64),
                KorvelIcons::render(QStringLiteral("add_circled"), 64, accent, devicePixelRatioF()));
    ensureBundledFamily(QStringLiteral("JetBrains Mono"));
    QFont title(QStringLiteral("JetBrains Mono"));
    // If the family cannot be found, the hint makes Qt look for another monospaced face.
    title.setStyleHint(QFont::Monospace);
    title.setPixelSize(18);
    title.setWeight(QFont::Black);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(title);
    p.setPen(accent);
    p.drawText(QRectF(0, c.y() + 76, width(), 28), Qt::AlignCenter, QStringLiteral("DROP TO INGEST ASSETS"));
    QFont line = font();
    line.setPixelSize(12);
    p.setFont(line);
    QColor soft = accent;
    soft.setAlphaF(0.6);
    p.setPen(soft);
    p.drawText(QRectF(0, c.y() + 108, width(), 20), Qt::AlignCenter,
               QStringLiteral("Korvel will process these items securely."));
  }

 private:
  QImage backdrop_;
};

// A spin box is listed besides the editors because it can be the focus widget itself, with its
// line edit inside. `eventFilter` uses this test for the Z key alone; the other shortcuts work
// while typing too.
bool isTextInput(QObject* o) {
  return qobject_cast<QLineEdit*>(o) || qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) ||
         qobject_cast<QAbstractSpinBox*>(o);
}

}  // namespace

// Settings and taxonomy take the full width. The user's flag is read but not changed, so the list
// comes back on leaving those views.
bool listPaneWanted(bool listFlag, ViewType view) {
  return listFlag && view != ViewType::settings && view != ViewType::taxonomy;
}

// The rail is settled first, since the list may take only what the rail and the content minimum
// leave. With a stored width of 600 and a `maxList` of 500 the list gets 500; the stored value is
// untouched, so a wider window brings back the 600.
LayoutWidths computeLayoutWidths(double w, bool railFlag, bool listWanted, double stored) {
  LayoutWidths out;
  out.rail = railFlag && w >= kRailMinWindowWidth ? kRailWidth : 0;
  // The lower bound matters in narrow windows: `std::clamp` is undefined when its upper limit is
  // below its lower one. `maxList` is worked out even for a hidden list.
  out.maxList = std::max(kListMinWidth, w - out.rail - kContentMinWidth);
  out.list = listWanted && w >= kListMinWindowWidth ? std::clamp(stored, kListMinWidth, out.maxList) : 0;
  return out;
}

// Three imported, none failed and two left gives "Imported 3 items, cancelled with 2 left"; one
// imported and two failed gives "Imported 1, failed 2". The plural ending belongs to the form
// without failures, and zero takes it too: "Imported 0 items".
QString importResultMessage(const ImportBatchResult& r) {
  QString message = r.failed > 0 ? QStringLiteral("Imported %1, failed %2").arg(r.imported).arg(r.failed)
                                 : QStringLiteral("Imported %1 item%2").arg(r.imported).arg(r.imported == 1 ? "" : "s");
  if (r.left > 0) message += QStringLiteral(", cancelled with %1 left").arg(r.left);
  return message;
}

// Control must be held, but further modifiers do not prevent a match: Ctrl+Shift+H acts like
// Ctrl+H. Shift makes a difference for Z alone, where it turns undo into redo.
ShortcutMatch matchLayoutShortcut(int key, Qt::KeyboardModifiers mods) {
  if (!(mods & Qt::ControlModifier)) return {};
  switch (key) {
    case Qt::Key_Z: return {mods & Qt::ShiftModifier ? LayoutShortcut::redo : LayoutShortcut::undo};
    case Qt::Key_K: return {LayoutShortcut::commandPalette};
    case Qt::Key_H: return {LayoutShortcut::history};
    case Qt::Key_D: return {LayoutShortcut::discovery};
    case Qt::Key_F: return {LayoutShortcut::folders};
    case Qt::Key_S: return {LayoutShortcut::toggleList};
    case Qt::Key_Comma: return {LayoutShortcut::settings};
    default: break;
  }
  // Qt's digit keys have consecutive codes, so the difference is a zero-based folder position:
  // Ctrl+5 gives 0, Ctrl+7 gives 2 and Ctrl+9 gives 4.
  if (key >= Qt::Key_5 && key <= Qt::Key_9) return {LayoutShortcut::folder, key - Qt::Key_5};
  return {};
}

// ---- MainLayout ----

MainLayout::MainLayout(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName("MainLayout");
  setAcceptDrops(true);
  ShellServices& s = shellServices();

  column_ = new QWidget(this);
  column_->setObjectName("contentColumn");
  auto* v = new QVBoxLayout(column_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // Keeps the top of the column free for the toolbar, which is a sibling laid over it by
  // `applyGeometry` and not an item of this layout.
  v->addSpacing(kToolbarBandHeight);
  banner_ = new PermissionRecoveryBanner(container_, column_);
  v->addWidget(banner_);
  v->addWidget(new NoticeBanner(container_, column_));

  handle_ = new ResizeHandle(this);

  railBox_ = new QWidget(this);
  railBox_->setObjectName("railBox");
  rail_ = buildSlot(s.navigationSidebar, container_, railBox_, QStringLiteral("The navigation rail"));
  // The factory was handed the box as its parent but need not have used it. Setting it here makes
  // sure that the rail is clipped, shown and deleted together with its box; the other slots below
  // do the same.
  rail_->setParent(railBox_);

  listBox_ = new QWidget(this);
  listBox_->setObjectName("listBox");
  listBox_->setAttribute(Qt::WA_StyledBackground, true);
  listBox_->setStyleSheet("#listBox { background: rgba(128,128,128,14); border-right: 1px solid rgba(128,128,128,60); }");
  list_ = buildSlot(s.listPane, container_, listBox_, QStringLiteral("The history list"));
  list_->setParent(listBox_);

  // Without a toolbar factory a plain band is used in place of the usual notice, so the window can
  // still be moved by its top edge.
  toolbar_ = s.globalToolbar ? buildSlot(s.globalToolbar, container_, this, {}) : plainToolbarBand(this);
  toolbar_->setParent(this);
  // A name chosen by the factory is kept; the default is for widgets that come without one.
  toolbar_->setObjectName(toolbar_->objectName().isEmpty() ? "toolbarBand" : toolbar_->objectName());

  windowControls_ = new WindowControls(this);

  dropOverlay_ = new DropOverlay(this);
  dropOverlay_->hide();
  if (s.helpSpotlightOverlay) {
    helpOverlay_ = buildSlot(s.helpSpotlightOverlay, container_, this, {});
    helpOverlay_->setParent(this);
  }
  snacks_ = new SnackBarHost(this);
  focusRing_ = new FocusRing(this);

  for (QVariantAnimation* anim : {&railAnim_, &listAnim_}) {
    anim->setDuration(kPaneAnimationMs);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
  }
  // An animation step changes the shown width and nothing else; `applyGeometry` then places all
  // the widgets, so they cannot drift apart while a pane slides.
  connect(&railAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownRail_ = v.toDouble();
    applyGeometry();
  });
  connect(&listAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownList_ = v.toDouble();
    applyGeometry();
  });

  // The listeners ignore the value they receive: `relayout` reads all the providers again, so the
  // widths always come from one consistent set.
  isNavigationSidebarVisibleProvider(container_).listen(this, [this](bool) { relayout(true); });
  isSidebarVisibleProvider(container_).listen(this, [this](bool) { relayout(true); });
  sidebarWidthProvider(container_).listen(this, [this](double) { relayout(true); });
  // The order counts: the content is replaced first, then the widths follow, because the new view
  // also decides whether the list pane is wanted. Focus waits for the event loop, when the new
  // widgets have been laid out.
  selectedViewProvider(container_).listen(this, [this](ViewType) {
    rebuildContent();
    relayout(true);
    // Once the new view is in place, its first control takes the keyboard.
    focusPending_ = true;
    QTimer::singleShot(0, this, &MainLayout::placeViewFocus);
  });
  // If a pane was still sliding when the timer fired, `placeViewFocus` left its flag set and is
  // tried again here. When both panes slide, the first to finish changes nothing, as the other is
  // still running.
  for (QVariantAnimation* anim : {&railAnim_, &listAnim_})
    connect(anim, &QAbstractAnimation::finished, this, [this] {
      if (focusPending_) placeViewFocus();
    });
  undoProvider(container_).listen(this, [this](const UndoState&) { showUndoStatus(); });

  // Filtering on the application, not on this widget, lets shortcuts work wherever the focus is in
  // the window, even in a child that consumes the key itself.
  qApp->installEventFilter(this);
  rebuildContent();
  relayout(false);
}

// Taken off before the members and child widgets go, so that events raised during the teardown no
// longer reach this filter.
MainLayout::~MainLayout() { qApp->removeEventFilter(this); }

// Tab order follows the listed panes and not the order in which the widgets were created. When no
// target is found in them, Qt's own focus chain decides.
bool MainLayout::focusNextPrevChild(bool next) {
  // A snack bar's action and close button follow the content above it.
  QWidget* target =
      nextPaneFocus({listBox_, column_, snacks_, toolbar_, railBox_}, QApplication::focusWidget(), next);
  if (!target) return QWidget::focusNextPrevChild(next);
  focusAsTab(target, next);
  return true;
}

// Runs from the zero timer and again when an animation ends; the flag makes one view change move
// the focus once at most.
void MainLayout::placeViewFocus() {
  if (!focusPending_) return;
  // A pane still opening or closing has not found its place: wait for it.
  if (railAnim_.state() == QAbstractAnimation::Running || listAnim_.state() == QAbstractAnimation::Running) return;
  // Cleared before the visibility test, so a request made while the layout is hidden is dropped
  // and cannot pull the focus away later.
  focusPending_ = false;
  if (!isVisible()) return;
  // The guided tour's card keeps the keyboard while the tour shows a view.
  QWidget* current = QApplication::focusWidget();
  if (current && helpOverlay_ && helpOverlay_->isAncestorOf(current)) return;
  if (QWidget* first = viewFirstFocus({listBox_, column_}, content_)) {
    first->setFocus(Qt::OtherFocusReason);
    scrollIntoSight(first);
    // A key switched the view: the ring shows where the keyboard now is.
    if (byKeyboard_) static_cast<FocusRing*>(focusRing_)->showForKeyboard();
  }
}

// Selecting the view already shown keeps its widget and with it the state inside. The null test on
// `content_` lets the first call through even if `contentView_` already equals the view.
void MainLayout::rebuildContent() {
  const ViewType view = selectedViewProvider(container_).state();
  if (contentView_ == view && content_) return;
  contentView_ = view;
  if (content_) {
    content_->hide();
    // Deletion is deferred because the change of view may have been started by a control inside
    // the old pane, whose handler is still on the stack. Hidden, the old pane takes no room in the
    // column until then.
    content_->deleteLater();
  }
  // For a view without an entry `value` returns an empty factory, which `buildSlot` turns into the
  // notice with the view's title.
  const ViewFactory factory = shellServices().contentPanes.value(static_cast<int>(view));
  content_ = buildSlot(factory, container_, column_, viewTitle(view));
  content_->setObjectName(content_->objectName().isEmpty() ? "contentPane" : content_->objectName());
  // The cast relies on the vertical layout installed in the constructor. Stretch 1 gives the pane
  // all the height the banners leave.
  static_cast<QVBoxLayout*>(column_->layout())->addWidget(content_, 1);
}

// The single way from provider state to widths. `animate` is a wish: a hidden layout, an unchanged
// width or, for the list, a running drag still makes the pane jump.
void MainLayout::relayout(bool animate) {
  const ViewType view = selectedViewProvider(container_).state();
  const bool wanted = listPaneWanted(isSidebarVisibleProvider(container_).state(), view);
  target_ = computeLayoutWidths(width(), isNavigationSidebarVisibleProvider(container_).state(), wanted,
                                sidebarWidthProvider(container_).state());
  // The animation is stopped before anything else, so an old run cannot overwrite the new width. A
  // new run starts at the width now shown: a pane caught at 100 on its way to 200 and then closed
  // goes from 100 to 0 without a leap.
  auto move = [animate](QVariantAnimation& anim, double& shown, double target, bool instant) {
    anim.stop();
    if (!animate || instant || !anim.parent() || shown == target) {
      shown = target;
      return;
    }
    anim.setStartValue(shown);
    anim.setEndValue(target);
    anim.start();
  };
  // Before the first show the panes simply take their places.
  const bool instant = !isVisible();
  move(railAnim_, shownRail_, target_.rail, instant);
  // During a drag the list has to follow the pointer at once; easing would leave its edge behind
  // the handle.
  move(listAnim_, shownList_, target_.list, instant || resizing_);
  applyGeometry();
}

// Uses two sets of widths: the shown ones place the panes, while the targets decide whether there
// is a handle and how wide the list is drawn. It is called for every animation step, so it must
// not start a `relayout`.
void MainLayout::applyGeometry() {
  const int w = width();
  const int h = height();
  const int r = qRound(shownRail_);
  const int l = qRound(shownList_);
  const bool withHandle = target_.list > 0;

  railBox_->setGeometry(0, 0, r, h);
  railBox_->setVisible(r > 0);
  // The rail keeps its full width inside a box that may be narrower. The box cuts it off while
  // sliding, and its contents are not squeezed.
  rail_->setGeometry(0, 0, int(kRailWidth), h);

  listBox_->setGeometry(r, 0, l, h);
  listBox_->setVisible(l > 0);
  // An opening list is drawn at its final width from the start, with its right edge on that of the
  // box: at 100 of 300 pixels it sits at x = -200, and no text wraps anew at each step. A closing
  // list has a target of 0, so it shrinks with the box down to the minimum width and from there
  // slides out.
  const int drawn = target_.list > 0 ? qRound(target_.list) : std::max(l, int(kListMinWidth));
  list_->setGeometry(l - drawn, 0, drawn, h);

  // The handle follows the target, so it disappears as soon as closing begins, and the column
  // takes over its strip.
  handle_->setVisible(withHandle);
  handle_->setGeometry(r + l, 0, kResizeHandleWidth, h);

  const int columnX = r + l + (withHandle ? kResizeHandleWidth : 0);
  // In a window narrower than the panes beside it the remainder would be negative; the column is
  // then given no width.
  column_->setGeometry(columnX, 0, std::max(0, w - columnX), h);
  // The toolbar sits beside the list pane's header, above the content column,
  // so neither covers the other's controls.
  toolbar_->setGeometry(columnX, 0, std::max(0, w - columnX), kToolbarBandHeight);
  windowControls_->setGeometry(0, 0, kWindowControlsWidth, kToolbarBandHeight);

  // Bottom to top: the row, the rail, the list pane, the toolbar, the window
  // buttons, the drop overlay, the help overlay, the messages.
  column_->lower();
  railBox_->raise();
  listBox_->raise();
  handle_->raise();
  toolbar_->raise();
  windowControls_->raise();
  dropOverlay_->setGeometry(rect());
  dropOverlay_->raise();
  if (helpOverlay_) {
    helpOverlay_->setGeometry(rect());
    helpOverlay_->raise();
  }
  snacks_->raise();
  // Last, so that the ring can be drawn around controls of every layer, the messages included.
  focusRing_->raise();
}

// No animation here, so the panes keep up with the window edge. The width limits are tested again:
// narrowing can hide a pane without touching its flag, and widening brings it back.
void MainLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout(false);
}

void MainLayout::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!academyChecked_) {
    // Set before the check runs, since a window can be shown many times. The timer lets this first
    // show finish before a message appears.
    academyChecked_ = true;
    QTimer::singleShot(0, this, &MainLayout::showAcademyBridge);
  }
}

// Settles a list that is still sliding, so the drag starts from its target width and not from one
// in between.
void MainLayout::beginResize() {
  resizing_ = true;
  relayout(false);
}

// Starts from the width in effect, not the stored one. With 600 stored and 500 shown, a step of
// -10 gives 490 at once, with no dead stretch from 600 down.
void MainLayout::resizeBy(double dx) {
  const double next = std::clamp(target_.list + dx, kListMinWidth, target_.maxList);
  // The list is not resized here: the provider's listener calls `relayout`, which sees the drag
  // and skips the animation.
  sidebarWidthProvider(container_).setWidth(next);
}

void MainLayout::endResize() {
  resizing_ = false;
  relayout(false);
}

void MainLayout::showUndoStatus() {
  UndoNotifier& undo = undoProvider(container_);
  const std::optional<QString> message = undo.state().statusMessage;
  // Also ends the round that `clearStatus` below may start: a call made by that change finds no
  // message and returns.
  if (!message || message->isEmpty()) return;
  snacks_->hideCurrent();
  // A command just done offers its undo: the button, and the key that does the same.
  const UndoState& state = undo.state();
  // The message is recognised by its text: a last entry labelled "Move item" matches "Move item
  // can be undone", and other messages get no button. `canUndo()` comes first because `last()`
  // needs a list that is not empty. Changing the wording where the status is set would lose the
  // button.
  if (state.canUndo() && *message == state.undoStack.last().label + QStringLiteral(" can be undone")) {
    // The button may be pressed long after this call; the guarded pointer is null once the layout
    // is gone.
    QPointer<MainLayout> self(this);
    snacks_->showMessage(*message + QStringLiteral(" (Ctrl+Z)"), kSnackBarDefaultMs, QStringLiteral("Undo"), [self] {
      if (self) fireAndForget(undoProvider(self->container_).undo(), "Undo");
    });
  } else {
    snacks_->showMessage(*message);
  }
  // Shown once: a later rebuild finds no status.
  undo.clearStatus();
}

void MainLayout::showAcademyBridge() {
  const auto start = shellServices().startAcademy;
  // The offer leads into the academy; without the help system there is nothing to offer.
  if (!start) return;
  PreferenceStore& prefs = PreferenceStore::shared();
  // A preference that was never written counts as no offer, so something else has to switch it on
  // first.
  if (!prefs.getBool(kShowAcademyBridgeKey).value_or(false)) return;
  QPointer<MainLayout> self(this);
  // The flag is switched off first and the message waits for that write, so the offer does not
  // return at the next start. `start` is copied into both callbacks, which run after this method
  // has returned.
  prefs.setBool(kShowAcademyBridgeKey, false).then(this, [self, start] {
    if (!self) return;
    self->snacks_->hideCurrent();
    self->snacks_->showMessage(QStringLiteral("Welcome to Korvel. Start Academy for a guided tour."), 12000,
                               QStringLiteral("Start Academy"),
                               [self, start] {
                                 if (self) start(self->container_);
                               },
                               true);
  });
}

// The view and list shortcuts just set a provider and leave the rest to the listeners from the
// constructor. An unmatched key arrives as `none` and does nothing.
void MainLayout::handleGlobalKeyEvent(int key, Qt::KeyboardModifiers modifiers) {
  const ShortcutMatch match = matchLayoutShortcut(key, modifiers);
  ShellServices& s = shellServices();
  SelectedViewNotifier& views = selectedViewProvider(container_);
  switch (match.action) {
    case LayoutShortcut::none: return;
    case LayoutShortcut::redo: fireAndForget(undoProvider(container_).redo(), "Redo"); return;
    case LayoutShortcut::undo: fireAndForget(undoProvider(container_).undo(), "Undo"); return;
    case LayoutShortcut::commandPalette: {
      const auto context = navigatorKey().currentContext();
      if (context && s.showCommandPalette) s.showCommandPalette(context.window);
      return;
    }
    case LayoutShortcut::history: views.select(ViewType::clipboard); return;
    case LayoutShortcut::discovery: views.select(ViewType::discovery); return;
    case LayoutShortcut::folders: views.select(ViewType::folders); return;
    case LayoutShortcut::toggleList: isSidebarVisibleProvider(container_).toggle(); return;
    case LayoutShortcut::settings: views.select(ViewType::settings); return;
    case LayoutShortcut::folder: {
      // Both services are needed: without the second, the view would change but no folder would be
      // picked.
      if (!s.collectionsWithCount || !s.setSelectedCollectionId) return;
      const std::optional<QList<CollectionEntry>> folders = s.collectionsWithCount(container_);
      // With three folders Ctrl+8 asks for position 3, which is past the end, and nothing happens,
      // not even a change of view. The same holds when there is no folder list to read.
      if (!folders || folders->size() <= match.folderPosition) return;
      views.select(ViewType::folders);
      s.setSelectedCollectionId(container_, folders->at(match.folderPosition).id);
      return;
    }
  }
}

void MainLayout::keyPressEvent(QKeyEvent* event) {
  // Return on a button of the window presses it, as Space does (outside a
  // dialog Qt's buttons leave Return to their parents, which end here).
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  // The keypad flag is masked out because the Enter key of the number pad carries it. Repeats are
  // left out so that a held key clicks once, and the ancestor test keeps to buttons inside this
  // layout.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button && isAncestorOf(button) &&
      button->isEnabled() && button->isVisible() && !event->isAutoRepeat()) {
    event->accept();
    button->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Watches and never consumes: all paths return false, so a key that triggers a shortcut here still
// reaches the focused widget.
bool MainLayout::eventFilter(QObject* watched, QEvent* event) {
  // Whether the user is at the keyboard (a view switched by a key shows its ring).
  if (event->type() == QEvent::MouseButtonPress) byKeyboard_ = false;
  // Qt sends this event ahead of the key press, and a key taken by a shortcut object may bring no
  // key press at all. Noting it here counts those keys as well.
  if (event->type() == QEvent::ShortcutOverride) byKeyboard_ = true;
  if (event->type() != QEvent::KeyPress) return false;
  byKeyboard_ = true;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The application also delivers keys to objects that are not widgets and to other windows such
  // as dialogs; neither may trigger the layout's shortcuts.
  if (!widget || widget->window() != window() || !isVisible()) return false;
  // Qt delivers one key press to the focus widget and then to its parents;
  // react only at the first stop.
  if (widget != QApplication::focusWidget() && QApplication::focusWidget()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Text fields keep their own undo.
  if (key->key() == Qt::Key_Z && isTextInput(watched)) return false;
  handleGlobalKeyEvent(key->key(), key->modifiers());
  return false;
}

void MainLayout::setDragging(bool dragging) {
  if (dragging_ == dragging) return;
  dragging_ = dragging;
  // The picture has to be taken before the overlay is shown. The early return above keeps it to
  // one picture per drag, as grabbing and blurring the window costs time.
  if (dragging) static_cast<DropOverlay*>(dropOverlay_)->capture(this);
  dropOverlay_->setVisible(dragging);
  applyGeometry();
}

void MainLayout::dragEnterEvent(QDragEnterEvent* event) {
  // Leaving the event unaccepted refuses the drag, so no drop follows. Whether the addresses are
  // local files is not tested until the drop.
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  setDragging(true);
}

void MainLayout::dragLeaveEvent(QDragLeaveEvent*) { setDragging(false); }

void MainLayout::dropEvent(QDropEvent* event) {
  // The overlay goes first, since handling the files may open a dialog over the window.
  setDragging(false);
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  event->acceptProposedAction();
  handleDroppedPaths(paths);
}

// Turns paths into jobs by the user's drop setting and passes them to the shell's import. An empty
// list, as from a drop of web addresses alone, ends here without a message.
void MainLayout::handleDroppedPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  ShellServices& s = shellServices();
  const ExternalDropBehavior behavior = externalDropBehaviorProvider(container_).state();
  QPointer<SnackBarHost> snacks = snacks_;
  QPointer<MainLayout> self(this);
  const auto progress = s.showImportProgress;
  if (!progress) {
    snacks->showMessage(QStringLiteral("Importing files is not available yet."));
    return;
  }
  // Shared by all the settings below. It may run after a dialog has closed and its result comes
  // later still, so the guarded pointers are tested again at both points.
  auto runJobs = [self, snacks, progress](const QList<ImportJob>& jobs) {
    if (!self || jobs.isEmpty()) return;
    progress(self, jobs).then(self, [self, snacks](const ImportBatchResult& result) {
      if (!self || !snacks) return;
      snacks->hideCurrent();
      snacks->showMessage(importResultMessage(result));
    });
  };
  switch (behavior) {
    case ExternalDropBehavior::ask: {
      if (s.showMultiFileDropDialog) {
        s.showMultiFileDropDialog(this, paths).then(this, [runJobs](const std::optional<QList<ImportJob>>& jobs) {
          // No value means that no choice was made, and nothing is imported.
          if (jobs) runJobs(*jobs);
        });
        return;
      }
      // Without the dialog that asks for each file's target, the files go to
      // the Inbox: the import itself is there.
      QList<ImportJob> jobs;
      for (const QString& path : paths) jobs << ImportJob{path, std::nullopt};
      runJobs(jobs);
      return;
    }
    case ExternalDropBehavior::clipboard:
    case ExternalDropBehavior::folder: {
      std::optional<qint64> folder;
      // For the clipboard setting, or without a selection service, `folder` stays empty, and the
      // jobs carry no target, just like those in the fallback above.
      if (behavior == ExternalDropBehavior::folder && s.selectedCollectionId) folder = s.selectedCollectionId(container_);
      QList<ImportJob> jobs;
      for (const QString& path : paths) jobs << ImportJob{path, folder};
      runJobs(jobs);
      return;
    }
  }
}

// ---- MainLayoutWrapper ----

QString scrollBehaviorStyleSheet(const QColor& primary) {
  // Gives vertical bars a thin handle in the given colour, without arrow buttons, and hides
  // horizontal bars by a height of zero. The three numbers fill %1 to %3 in order, so the alpha of
  // 80 is fixed.
  return QStringLiteral(
             "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; border: none; }\n"
             "QScrollBar::handle:vertical { background: rgba(%1,%2,%3,80); border-radius: 3px; min-height: 24px; }\n"
             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }\n"
             "QScrollBar:horizontal { height: 0; }\n")
      .arg(primary.red())
      .arg(primary.green())
      .arg(primary.blue());
}

void MainLayoutWrapper::applyScrollBehavior() {
  const QColor primary = palette().color(QPalette::Highlight);
  // Setting a style sheet can itself cause change events. The colour is stored before the sheet is
  // set, so a nested call finds it equal and stops here.
  if (primary == scrollColor_) return;
  scrollColor_ = primary;
  setStyleSheet(scrollBehaviorStyleSheet(primary));
}

void MainLayoutWrapper::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyScrollBehavior();
}

MainLayoutWrapper::MainLayoutWrapper(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("MainLayoutWrapper");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  isOnboardingProvider(container_).listen(this, [this](bool) { rebuild(); });
  rebuild();
  applyScrollBehavior();
}

// Null while the onboarding screen is shown and before the first `rebuild`, so callers have to
// test it.
MainLayout* MainLayoutWrapper::mainLayout() const { return qobject_cast<MainLayout*>(current_); }

// Shows the onboarding screen when it is both wanted and available, and the main layout otherwise.
// When onboarding ends, the current widget is not a `MainLayout`, so the early return does not
// apply and a new one is built.
void MainLayoutWrapper::rebuild() {
  const bool onboarding = isOnboardingProvider(container_).state();
  const auto& screen = shellServices().onboardingScreen;
  // Without the onboarding flow the main layout stays as it is.
  if (!(onboarding && screen) && mainLayout()) return;
  if (current_) {
    layout()->removeWidget(current_);
    current_->hide();
    // Deferred because the onboarding screen may itself have set the flag that led here, and its
    // handler still has to return.
    current_->deleteLater();
  }
  // Without the onboarding flow there is nothing to walk through: the main
  // layout is shown instead of an empty page.
  if (onboarding && screen)
    current_ = buildSlot(screen, container_, this, {});
  else
    current_ = new MainLayout(container_, this);
  layout()->addWidget(current_);
}

}  // namespace korvel
