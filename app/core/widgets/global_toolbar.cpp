/*
 * Builds the window's top bar and keeps it in step with the state held by the providers. A click
 * usually changes a provider or starts an asynchronous task; the bar's look follows when a watched
 * notifier emits changed and refresh() reads the state again. refresh() ends with the breadcrumb
 * trail, which is replaced when its key differs. Both button classes draw icons from images
 * rendered in a fixed colour, so a colour change needs a new render. Deleting a clip and the help
 * menu answer later, through a dialog and a popup.
 */
#include "core/widgets/global_toolbar.h"

#include <cmath>

#include <QDateTime>
#include <QDialog>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/preference_store.h"
#include "core/services/pipeline_activity.h"
#include "core/services/platform_util.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/utils/future_watch.h"
#include "core/widgets/add_content_sheet.h"
#include "core/widgets/breadcrumbs.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/ticker_switch.h"
#include "core/widgets/toolbar_menu.h"
#include "core/widgets/window_runner.h"

namespace korvel {

namespace {

constexpr QRgb kDeleteRed = 0xFFEF4444;

// The list pane's toggle is offered where the list pane is the view's own.
bool viewHasListButton(ViewType view) {
  return view == ViewType::clipboard || view == ViewType::folders || view == ViewType::briefStudio;
}

// "Delete Clip?" with "Cancel" and "Delete" (in the error colour); answers
// through `done` once, true only for "Delete".
QDialog* deleteClipDialog(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("deleteClipDialog"));
  // The dialog deletes itself once closed, so the caller connects to finished and keeps no pointer
  // to it afterwards.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* box = dialogColumn(dialog, QStringLiteral("Delete Clip?"));
  auto* text = new QLabel(QStringLiteral("This will archive the clip and remove it from your history."), dialog);
  text->setWordWrap(true);
  box->addWidget(text);
  box->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancelDelete"));
  auto* remove = new QPushButton(QStringLiteral("Delete"), dialog);
  remove->setObjectName(QStringLiteral("confirmDelete"));
  // name() drops the alpha byte and yields "#ef4444", a form that style sheets accept.
  remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }")
                            .arg(QColor::fromRgba(kDeleteRed).name()));
  buttons->addWidget(cancel);
  buttons->addWidget(remove);
  box->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
  // Enter lands on Cancel, so a stray key press does not archive the clip.
  cancel->setDefault(true);
  return dialog;
}

}  // namespace

// ---- buttons ----

ToolbarIconButton::ToolbarIconButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : QToolButton(parent), icon_(icon) {
  // The tooltip doubles as the object name until the creator sets another one. Buttons whose
  // tooltip changes later, such as the rail's, need a stable name of their own for lookups.
  setObjectName(tooltip);
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setAutoRaise(true);
  setIconSize(QSize(18, 18));
  setFixedSize(32, 32);
  setFocusPolicy(Qt::TabFocus);
  tint();
}

void ToolbarIconButton::setIconKey(const QString& icon) {
  if (icon == icon_) return;
  icon_ = icon;
  tint();
}

void ToolbarIconButton::setTone(Tone tone) {
  if (tone == tone_) return;
  tone_ = tone;
  tint();
}

void ToolbarIconButton::tint() {
  const QColor ink = palette().color(QPalette::WindowText);
  QColor color = withOpacity(ink, 0.76);
  // Dimmed, not faint: the secondary text colour still reads as an icon.
  if (tone_ == Tone::dimmed) color = korvelColors(this).textSecondary;
  if (tone_ == Tone::accent) color = accentInk(this);
  setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(icon_, 18, color, 2.0))));
}

void ToolbarIconButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) tint();
}

MonitorButton::MonitorButton(QWidget* parent) : KeptLookToolButton(parent) {
  setObjectName(QStringLiteral("monitorButton"));
  setAutoRaise(true);
  setIconSize(QSize(18, 18));
  setFixedSize(32, 32);
  setFocusPolicy(Qt::TabFocus);
  // A scale and a fade, 1200 ms each way, for as long as monitoring is on.
  // The eye changes by well under a shade per animation frame: it is
  // repainted when its look has moved by one of kPulseSteps steps (a third of
  // a pixel of its size, a sixth of its fade), on a clock that ticks about
  // twice a step.
  const auto phaseAt = [](qint64 ms) {
    // Folds the running time into a triangle, then eases and rounds it. With the 1200 ms half
    // period, ms = 1800 is past the peak and folds to 2400 - 1800 = 600, so linear is 0.5, the
    // same as at 600 ms on the way up. At 2400 ms the modulo brings it back to 0.
    static const QEasingCurve ease(QEasingCurve::InOutSine);
    const qint64 inPeriod = ms % (2 * kPulseMs);
    const double linear = double(inPeriod <= kPulseMs ? inPeriod : 2 * kPulseMs - inPeriod) / kPulseMs;
    return std::round(ease.valueForProgress(linear) * kPulseSteps) / kPulseSteps;
  };
  pulse_ = new AmbientClock(
      kPulseMs / (2 * kPulseSteps),
      [this, phaseAt](qint64 ms) {
        const double phase = phaseAt(ms);
        // Exact comparison of doubles works here because both values come out of the same rounding
        // to steps. Ticks that stay within one step end here without a repaint.
        if (phase == phase_) return;
        phase_ = phase;
        update();
      },
      this);
  // Over a view that paints frames anyway (the map) the eye's steps go to the screen with them.
  pulse_->setLook(phaseAt);
}

// Sets the look only; the monitoring itself is changed by the click handler in the toolbar.
// refresh() calls this on every state change, often with an unchanged value, so a pulse that is
// already started is not started again. Switching off also clears the phase, and the next pulse
// then begins from the small, faint end. The tooltip names what a click will do, not the present
// state.
void MonitorButton::setMonitoring(bool on) {
  on_ = on;
  setToolTip(on ? QStringLiteral("Disable Clipboard Monitoring") : QStringLiteral("Enable Clipboard Monitoring"));
  setAccessibleName(toolTip());
  if (on && !pulse_->isStarted()) pulse_->start();
  if (!on) {
    pulse_->stop();
    phase_ = 0;
  }
  update();
}

namespace {

// The eye's thin strokes render a little lighter than their colour: its
// colours keep this much contrast so the drawn eye still reaches 3:1.
constexpr double kEyeContrast = kIconContrast + 0.4;

// The least opacity of `ink` over `background` that still reads at kEyeContrast, from `floor` up.
double readableOpacity(const QColor& ink, const QColor& background, double floor) {
  // Tries opacities upwards in steps of 0.01 and returns the first that passes. When none below
  // 1.0 does, the answer is full opacity, whatever contrast that gives.
  for (double opacity = floor; opacity < 1.0; opacity += 0.01)
    if (colorContrast(lerpColor(background, ink, opacity), background) >= kEyeContrast) return opacity;
  return 1.0;
}

}  // namespace

void MonitorButton::paintEvent(QPaintEvent* event) {
  ++paints_;
  KeptLookToolButton::paintEvent(event);  // the hover and press background
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // What lies behind the eye: the window's background (the bar draws none of its own).
  const KorvelColors colors = korvelColors(this);
  QColor background = colors.background;
  // Background and text are made opaque because the mixing and contrast steps below treat them as
  // solid colours.
  background.setAlpha(255);
  QColor text = palette().color(QPalette::WindowText);
  text.setAlpha(255);
  const qreal dpr = devicePixelRatioF();
  // The rendered eye is kept between paints, as the pulse repaints often and rendering the icon
  // each time would be wasted work. The comparison covers the on state, the colours and the pixel
  // ratio. The phase is left out on purpose, since it is applied while drawing. A new input to the
  // rendering has to be added both here and to the values stored below, or an outdated eye stays
  // on screen.
  const bool same = !eye_.eye.isNull() && eye_.on == on_ && eye_.background == colors.background.rgba64() &&
                    eye_.panel == colors.panel.rgba64() && eye_.accent == colors.accent.rgba64() &&
                    eye_.text == text.rgba64() && eye_.dpr == dpr;
  if (!same) {
    // Off: the text colour dimmed, as far as it still reads. On: the readable
    // accent, fading from its faintest readable shade to full and back.
    const QColor color = on_ ? accentInk(this)
                             : readableOnAll(lerpColor(background, text, 0.76 * 0.45), {background}, kEyeContrast);
    eye_.on = on_;
    eye_.background = colors.background.rgba64();
    eye_.panel = colors.panel.rgba64();
    eye_.accent = colors.accent.rgba64();
    eye_.text = text.rgba64();
    eye_.dpr = dpr;
    // The accent's search starts at 0.55, so on a background where it reads well the fade has its
    // full range. If it needs 0.8 to be readable, the pulse runs between 0.8 and 1.0 instead.
    eye_.faintest = on_ ? readableOpacity(color, background, 0.55) : 1.0;
    eye_.eye = KorvelIcons::render(on_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 18, color,
                                   dpr * 2);
  }
  // At phase 0 the eye is 18 * 0.88 = 15.84 pixels wide and at phase 1 it is 18. When monitoring
  // is off it stays at full size.
  const double scale = on_ ? 0.88 + 0.12 * phase_ : 1.0;
  const double size = 18 * scale;
  // Maps the phase onto the readable range: with faintest at 0.6, phase 0.5 gives 0.6 + 0.4 * 0.5
  // = 0.8. The opacity therefore does not fall below the readable limit during the pulse.
  if (on_) p.setOpacity(eye_.faintest + (1.0 - eye_.faintest) * phase_);
  const QRectF box(QPointF(width() / 2.0 - size / 2, height() / 2.0 - size / 2), QSizeF(size, size));
  p.drawImage(box, eye_.eye);
}

// ---- the bar ----

GlobalToolbar::GlobalToolbar(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("globalToolbar"));
  HelpAnchor::attach(this, container_, QStringLiteral("global-toolbar"), QStringLiteral("Global toolbar"));
  setFixedHeight(kHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget;
  row_ = new QHBoxLayout(bar);
  // The bottom margin of 1 keeps the buttons clear of the row of pixels where paintEvent() draws
  // the hairline.
  row_->setContentsMargins(8, 0, 12, 1);
  row_->setSpacing(2);
  // The bar's empty parts move the window; a double click maximises it.
  outer->addWidget(new WindowRunner(bar, this));

  // The spacer has to stay the first item in the row, because its width pushes everything after it
  // to the right. updateLeadingGap() sets that width; it starts at 0.
  gap_ = new QWidget(bar);
  gap_->setFixedWidth(0);
  row_->addWidget(gap_);

  rail_ = new ToolbarIconButton(QStringLiteral("sidebar_left"), QStringLiteral("Hide Sidebar"), bar);
  rail_->setObjectName(QStringLiteral("railButton"));
  // The handler changes the provider and leaves the button alone. The provider's changed signal
  // then runs refresh(), which updates the tooltip, so a change made elsewhere, such as by a
  // shortcut, shows up in the same way.
  connect(rail_, &QToolButton::clicked, this,
          [this] { fireAndForget(isNavigationSidebarVisibleProvider(container_).toggle(), "Toggle the rail"); });
  row_->addWidget(rail_);
  list_ = new ToolbarIconButton(QStringLiteral("list"), QStringLiteral("Toggle Item List"), bar);
  list_->setObjectName(QStringLiteral("listButton"));
  connect(list_, &QToolButton::clicked, this,
          [this] { fireAndForget(isSidebarVisibleProvider(container_).toggle(), "Toggle the list pane"); });
  row_->addWidget(list_);
  row_->addSpacing(6);

  crumbsBox_ = new QWidget(bar);
  crumbsBox_->setObjectName(QStringLiteral("breadcrumbBox"));
  HelpAnchor::attach(crumbsBox_, container_, QStringLiteral("global-toolbar-title"), QStringLiteral("Current view title"));
  auto* crumbsLayout = new QHBoxLayout(crumbsBox_);
  crumbsLayout->setContentsMargins(0, 0, 0, 0);
  crumbsBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The trail is the one item with a stretch factor, so it takes the spare width and holds the
  // buttons after it against the right edge.
  row_->addWidget(crumbsBox_, 1);

  newBrief_ = new ToolbarIconButton(QStringLiteral("add"), QStringLiteral("New Brief"), bar);
  newBrief_->setObjectName(QStringLiteral("newBriefButton"));
  newBrief_->setIconSize(QSize(20, 20));
  connect(newBrief_, &QToolButton::clicked, this, [this] {
    // The hook is looked up at the moment of the click, because it may have been set or cleared
    // since refresh() last enabled the button.
    if (const auto& create = historyPaneServices().createBrief) fireAndForget(create(container_), "New Brief");
  });
  row_->addWidget(newBrief_);

  activity_ = new PulsingDot(8, QStringLiteral("Processing Review..."), bar);
  activity_->setObjectName(QStringLiteral("activityDot"));
  row_->addWidget(activity_);
  row_->addSpacing(4);

  import_ = new ToolbarIconButton(QStringLiteral("add"), QStringLiteral("Import Content"), bar);
  import_->setObjectName(QStringLiteral("importButton"));
  HelpAnchor::attach(import_, container_, QStringLiteral("toolbar-import-button"), QStringLiteral("Import content"));
  connect(import_, &QToolButton::clicked, this, &GlobalToolbar::showImportMenu);
  row_->addWidget(import_);

  monitor_ = new MonitorButton(bar);
  connect(monitor_, &QToolButton::clicked, this, [this] { clipboardObserveProvider(container_).toggle(); });
  row_->addWidget(monitor_);

  share_ = new ToolbarIconButton(QStringLiteral("share"), QStringLiteral("Share Item"), bar);
  share_->setObjectName(QStringLiteral("shareButton"));
  connect(share_, &QToolButton::clicked, this, &GlobalToolbar::shareSelectedClip);
  row_->addWidget(share_);
  delete_ = new ToolbarIconButton(QStringLiteral("delete"), QStringLiteral("Delete Item"), bar);
  delete_->setObjectName(QStringLiteral("deleteButton"));
  connect(delete_, &QToolButton::clicked, this, &GlobalToolbar::deleteSelectedClip);
  row_->addWidget(delete_);

  help_ = new ToolbarIconButton(QStringLiteral("help"), QStringLiteral("Help & Resources"), bar);
  help_->setObjectName(QStringLiteral("helpButton"));
  connect(help_, &QToolButton::clicked, this, &GlobalToolbar::toggleHelpMenu);
  row_->addWidget(help_);
  settings_ = new ToolbarIconButton(QStringLiteral("settings"), QStringLiteral("Settings"), bar);
  settings_->setObjectName(QStringLiteral("settingsButton"));
  HelpAnchor::attach(settings_, container_, QStringLiteral("toolbar-settings-button"), QStringLiteral("Settings"));
  connect(settings_, &QToolButton::clicked, this, &GlobalToolbar::toggleSettings);
  row_->addWidget(settings_);

  // These are the notifiers whose state refresh() and rebuildBreadcrumbs() read. State added to
  // either method needs its notifier in this list, or the bar keeps showing the old value until
  // something else changes. The createBrief hook is not a notifier, so setting it later shows only
  // at the next refresh.
  const auto again = [this] { refresh(); };
  for (NotifierBase* n : std::initializer_list<NotifierBase*>{
           &selectedViewProvider(container_), &viewHistoryProvider(container_),
           &isNavigationSidebarVisibleProvider(container_), &activeClipProvider(container_),
           &pipelineActivityProvider(container_), &selectedCollectionIdProvider(container_),
           &collectionsProvider(container_), &clipboardObserveProvider(container_)})
    connect(n, &NotifierBase::changed, this, again);
  // The notifiers report changes, not their present values, so the first look has to be fetched
  // here, after all the buttons exist.
  refresh();
}

int GlobalToolbar::leadingGap() const { return gap_->width(); }

void GlobalToolbar::updateLeadingGap() {
  // The gap keeps the window buttons' corner free: it matters only where the
  // bar reaches the window's left edge (rail and list pane hidden), and it
  // follows the rail as it slides.
  const int x = parentWidget() ? mapTo(window(), QPoint()).x() - parentWidget()->mapTo(window(), QPoint()).x() : 0;
  // x is the bar's left edge within its parent. At x = 0 the gap is the full kToolbarLeadingGap,
  // at x = 30 it is 30 less, and once x reaches kToolbarLeadingGap it is 0. The lower bound
  // matters for a bar further right, where the difference would be negative. Without a parent x
  // counts as 0, which gives the full gap.
  const int gap = std::clamp(kToolbarLeadingGap - x, 0, kToolbarLeadingGap);
  if (gap_->width() != gap) gap_->setFixedWidth(gap);
}

// A sliding rail can move the bar without a change of size, so moves have to update the gap as
// well as resizes.
void GlobalToolbar::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  updateLeadingGap();
}

void GlobalToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateLeadingGap();
}

// Sets each part from the current state instead of tracking what changed, so it can be called at
// any time and as often as needed. The costlier parts protect themselves: setTone() returns when
// the tone is the same, and the breadcrumbs compare a key.
void GlobalToolbar::refresh() {
  const ViewType view = selectedViewProvider(container_).state();
  const bool railShown = isNavigationSidebarVisibleProvider(container_).state();
  rail_->setToolTip(railShown ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
  rail_->setAccessibleName(rail_->toolTip());
  list_->setVisible(viewHasListButton(view));
  newBrief_->setVisible(view == ViewType::briefStudio);
  newBrief_->setEnabled(static_cast<bool>(historyPaneServices().createBrief));
  activity_->setVisible(pipelineActivityProvider(container_).state());
  monitor_->setMonitoring(clipboardObserveProvider(container_).state());
  const bool clipSelected = activeClipProvider(container_).state().has_value();
  share_->setVisible(clipSelected);
  delete_->setVisible(clipSelected);
  settings_->setTone(view == ViewType::settings ? ToolbarIconButton::Tone::accent : ToolbarIconButton::Tone::dimmed);
  rebuildBreadcrumbs();
}

void GlobalToolbar::rebuildBreadcrumbs() {
  const ViewType view = selectedViewProvider(container_).state();
  const ViewHistory history = viewHistoryProvider(container_).state();
  const std::optional<qint64> folder = selectedCollectionIdProvider(container_).state();
  const QString title = toolbarTitleForView(view, collectionsProvider(container_).state().value(), folder);
  QStringList parts;
  for (ViewType v : history) parts << viewTypeName(v);
  // The key joins everything the trail is built from: the history names separated by commas, the
  // view, the folder id and the title. Folder 7 titled Work ends in "|7|Work", and with no folder
  // that field is empty. Without this check, selecting a clip or switching monitoring would
  // rebuild the trail and fade it in again.
  const QString key = parts.join(',') + '|' + viewTypeName(view) + '|' + (folder ? QString::number(*folder) : QString()) +
                      '|' + title;
  if (key == crumbsKey_ && breadcrumbs_) return;
  crumbsKey_ = key;
  const bool replacing = breadcrumbs_ != nullptr;
  if (breadcrumbs_) {
    // Gone at once from the screen; deleted when the event loop comes back.
    breadcrumbs_->hide();
    // The deletion has to wait because a click on a crumb can lead here through popTo() and the
    // changed signal, while the old trail is still running its own click callback.
    breadcrumbs_->deleteLater();
  }
  breadcrumbs_ = new ToolbarBreadcrumbs(history, view, title, showsFullTrail(view),
                                        [this](int index) { selectedViewProvider(container_).popTo(index); }, crumbsBox_);
  crumbsBox_->layout()->addWidget(breadcrumbs_);
  // The first trail appears at once; the fade is for replacements.
  if (!replacing) return;
  // Any change fades the new trail in over 200 ms.
  auto* fade = new QGraphicsOpacityEffect(breadcrumbs_);
  fade->setOpacity(0);
  breadcrumbs_->setGraphicsEffect(fade);
  // The animation belongs to the new trail. If another change replaces that trail before the 200
  // ms are over, the animation goes with it and does not touch its successor.
  auto* animation = new QPropertyAnimation(fade, "opacity", breadcrumbs_);
  animation->setDuration(200);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  QPointer<ToolbarBreadcrumbs> shown = breadcrumbs_;
  connect(animation, &QPropertyAnimation::finished, breadcrumbs_, [shown] {
    if (shown) shown->setGraphicsEffect(nullptr);  // crisp text once shown
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void GlobalToolbar::showImportMenu() {
  fireAndForget(showAddContentSheet(container_, selectedCollectionIdProvider(container_).state(), this),
                "Opening the add-content sheet");
}

void GlobalToolbar::shareSelectedClip() {
  const std::optional<ClipEvent> clip = activeClipProvider(container_).state();
  // The button is hidden while no clip is selected; the check covers a selection that went away in
  // the meantime.
  if (!clip) return;
  fireAndForget(PlatformUtil::shareText(clip->payload, this), "Share Item");
}

void GlobalToolbar::deleteSelectedClip() {
  const std::optional<ClipEvent> clip = activeClipProvider(container_).state();
  if (!clip) return;
  // The id is copied before the question is asked. The dialog does not block, so the selection may
  // change while it is open, and the answer must still apply to the clip the user was asked about.
  const QString id = clip->id;
  QDialog* dialog = deleteClipDialog(window());
  // With the toolbar as context object, the connection ends if the toolbar is destroyed first, and
  // the answer is then ignored.
  connect(dialog, &QDialog::finished, this, [this, id](int answer) {
    if (answer != QDialog::Accepted) return;
    // A failure reaches the error handlers; nothing is pushed and the selection stays.
    fireAndForget(deleteClipFromHistory(container_, id), "Delete Clip");
  });
  dialog->open();
}

// Opens the menu, or closes it when it is open. A menu gone at 1000 ms makes a click at 1100 ms do
// nothing, since only 100 of the 250 ms have passed, while a click at 1300 ms opens a new one.
void GlobalToolbar::toggleHelpMenu() {
  if (helpMenu_) {
    helpMenu_->close();
    return;
  }
  // The click that closed the menu by leaving it also reaches the button:
  // that click only closes.
  if (QDateTime::currentMSecsSinceEpoch() - helpMenuClosedAt_ < 250) return;
  ShellServices& s = shellServices();
  ProviderContainer* c = &container_;
  QPointer<GlobalToolbar> self(this);
  // Builds an action that selects one view. It captures the container's pointer by value, not this
  // function's locals, because the action runs long after the function has returned.
  const auto select = [c](ViewType view) { return [c, view] { selectedViewProvider(*c).select(view); }; };
  using Kind = ToolbarMenuEntry::Kind;
  // Each entry gives its kind, label, icon key, shortcut text and action, in that order. The
  // entries are made anew at every opening, so a shell hook that is not set at that time leaves
  // its item with an empty action.
  std::vector<ToolbarMenuEntry> entries{
      {Kind::caption, QStringLiteral("Help & Resources"), {}, {}, {}},
      {Kind::item, QStringLiteral("Detailed Help Center"), QStringLiteral("help"), {},
       s.showHelpCenter ? std::function<void()>([self, c] {
         // Both the toolbar and the hook are checked again at the click, since either may have
         // gone while the menu was open. The view is also read then, so help opens for the view in
         // use.
         if (self && shellServices().showHelpCenter)
           shellServices().showHelpCenter(*c, self->window(), selectedViewProvider(*c).state());
       })
                        : std::function<void()>()},
      {Kind::item, QStringLiteral("Relaunch Welcome"), QStringLiteral("dna"), {}, [self] {
         if (self) self->relaunchWelcome();
       }},
      {Kind::divider, {}, {}, {}, {}},
      {Kind::caption, QStringLiteral("Keyboard Shortcuts"), {}, {}, {}},
      {Kind::item, QStringLiteral("Global Search"), {}, QStringLiteral("Ctrl+K"),
       s.showCommandPalette ? std::function<void()>([self] {
         if (self && shellServices().showCommandPalette) shellServices().showCommandPalette(self->window());
       })
                            : std::function<void()>()},
      // The keys the Go menu binds: one set, shown the same everywhere.
      {Kind::item, QStringLiteral("View History"), {}, QStringLiteral("Ctrl+1"), select(ViewType::clipboard)},
      {Kind::item, QStringLiteral("Web Discovery"), {}, QStringLiteral("Ctrl+2"), select(ViewType::discovery)},
      {Kind::item, QStringLiteral("Folder Library"), {}, QStringLiteral("Ctrl+3"), select(ViewType::folders)},
      {Kind::item, QStringLiteral("Brief Studio"), {}, QStringLiteral("Ctrl+4"), select(ViewType::briefStudio)},
      {Kind::item, QStringLiteral("Review"), {}, QStringLiteral("Ctrl+R"), select(ViewType::triage)},
      {Kind::item, QStringLiteral("Toggle Sidebar"), {}, QStringLiteral("Ctrl+S"),
       [c] { fireAndForget(isSidebarVisibleProvider(*c).toggle(), "Toggle the list pane"); }},
      {Kind::item, QStringLiteral("Settings"), {}, QStringLiteral("Ctrl+,"), select(ViewType::settings)},
  };
  helpMenu_ = new ToolbarMenu(entries, this);
  helpMenu_->setObjectName(QStringLiteral("helpMenu"));
  // The time is taken when the menu object is destroyed, and toggleHelpMenu() measures its 250 ms
  // from there.
  connect(helpMenu_, &QObject::destroyed, this, [this] { helpMenuClosedAt_ = QDateTime::currentMSecsSinceEpoch(); });
  helpMenu_->popupUnder(help_);
}

void GlobalToolbar::relaunchWelcome() {
  // The stored flag is written in the background and the state below is set without waiting for
  // it, so onboarding starts now even if the write is slow or fails. The message is skipped when
  // no snack bar host is found.
  fireAndForget(PreferenceStore::shared().setBool(QString::fromLatin1(kOnboardingCompletedKey), false),
                "Relaunch Welcome");
  isOnboardingProvider(container_).setState(true);
  if (SnackBarHost* snacks = SnackBarHost::of(this)) {
    snacks->hideCurrent();
    snacks->showMessage(QStringLiteral("Onboarding reset. Relaunching..."), 4000);
  }
}

void GlobalToolbar::toggleSettings() {
  SelectedViewNotifier& views = selectedViewProvider(container_);
  // Pressing the button a second time leaves the settings, so the same button opens and closes
  // them.
  if (views.state() == ViewType::settings)
    views.goBack(ViewType::clipboard);
  else
    views.select(ViewType::settings);
}

void GlobalToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Fills the bottom row of pixels and nothing else, leaving the window's background visible
  // through the rest of the bar.
  p.fillRect(QRect(0, height() - 1, width(), 1), korvelColors(this).hairline.color);
}

}  // namespace korvel
