/*
 * Lets the user pause learning, export diagnostics and reset what was learned, from one tinted
 * panel. The word and the switch follow the paused flag of telemetryLearningPausedProvider through
 * showPausedState, while the actions go to a controller. Each action is a coroutine that holds the
 * panel by QPointer, so it can finish after the panel is gone. Text and icon colours are computed
 * against background(), which the buttons look up through their parents.
 */
#include "features/triage/presentation/widgets/telemetry_controls_panel.h"

#include <QDialog>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/file_share.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/utils/clock.h"
#include "core/utils/iso_time.h"
#include "core/utils/ui_task.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvel_switch.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/providers/insight_telemetry_provider.h"
#include "features/triage/presentation/widgets/detail_look.h"

namespace korvel {

namespace {

const QColor kPausedOrange(0xFF, 0x98, 0x00);
const QColor kDestructiveRed(0xEF, 0x44, 0x44);
// Used by paintEvent for the pressed fill and by tone() for the contrast on it, so both have to
// share the value.
constexpr double kPressedFill = 0.18;  // a button's own tint when pressed

// The panel's own fill over the window: the accent, lightly.
QColor panelTint(const DetailLook& look) { return withOpacity(look.colors.accent, look.dark ? 0.08 : 0.06); }

// "Reset learning data?" with "Cancel" and a filled red "Reset"; true only from "Reset".
QFuture<bool> askToReset(QWidget* context, QPointer<QDialog>& shown) {
  // Opens the dialog without blocking and hands back the answer as a future. `finished` reports
  // the choice, with Escape counting as Cancel. A dialog destroyed without finishing answers
  // false, so a waiting runReset is not left hanging.
  auto* dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("resetLearningDialog"));
  // The dialog deletes itself once closed, so the caller holds it only through the QPointer in
  // `shown`.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("Reset learning data?"));
  auto* text = new QLabel(QStringLiteral("This removes local telemetry history, adaptive feedback weights, profile "
                                         "intent memory, and active suggestion learning state."),
                          dialog);
  text->setObjectName(QStringLiteral("resetLearningText"));
  text->setWordWrap(true);
  text->setMinimumWidth(380);
  column->addWidget(text);
  column->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancelReset"));
  cancel->setProperty("korvelButton", QStringLiteral("text"));
  auto* reset = new QPushButton(QStringLiteral("Reset"), dialog);
  reset->setObjectName(QStringLiteral("confirmReset"));
  reset->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 700; }"
                                      " QPushButton:hover { background: %3; }")
                           .arg(kDestructiveRed.name(), textColorOn(kDestructiveRed).name(),
                                kDestructiveRed.darker(110).name()));
  buttons->addWidget(cancel);
  buttons->addWidget(reset);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(reset, &QPushButton::clicked, dialog, &QDialog::accept);
  // Enter picks Cancel, so a reset takes a deliberate choice.
  cancel->setDefault(true);

  // Shared by both handlers below, as the promise has to live on after this function returns.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
    if (promise->future().isFinished()) return;
    promise->addResult(result == QDialog::Accepted);
    promise->finish();
  });
  // Closed with its window: no.
  QObject::connect(dialog, &QObject::destroyed, [promise] {
    // After a normal close the dialog is deleted as well, so this runs second and finds the answer
    // already given.
    if (promise->future().isFinished()) return;
    promise->addResult(false);
    promise->finish();
  });
  shown = dialog;
  dialog->open();
  return promise->future();
}

// The actions run on the controller (it lives as long as the container), so
// they finish when the panel is gone; "still shown" is the panel's pointer.
UiTask<void> runToggle(QPointer<TelemetryControlsPanel> panel, TelemetryControlsController* controller, bool paused) {
  // The parameters are taken by value because the coroutine keeps its own copies across co_await,
  // when the caller's locals are gone. The message follows the value asked for, not one read back.
  QFuture<void> stored = controller->setLearningPaused(paused);
  co_await awaitFuture(stored, controller);
  if (panel)
    showJoyfulSnackBar(panel, QString::fromLatin1(paused ? TelemetryControlsPanel::kPausedMessage
                                                         : TelemetryControlsPanel::kResumedMessage));
}

UiTask<void> runExport(QPointer<TelemetryControlsPanel> panel, TelemetryControlsController* controller,
                       FileShare share) {
  QFuture<OrderedJson> building = controller->exportDiagnosticsPayload();
  const OrderedJson payload = co_await awaitFuture(building, controller);
  const QByteArray bytes = QByteArray::fromStdString(payload.dump(2));
  // Read once, so the file name and the title carry the same moment. The cast drops anything below
  // a millisecond: 1500.9 gives 1500.
  const SystemTime now = clockNow();
  const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  SharedFile file{diagnosticsFileName(ms), QStringLiteral("application/json"), bytes,
                  QStringLiteral("Korvel Telemetry Diagnostics (") + formatIsoLocal(now) + QStringLiteral(")")};
  // The panel pointer is null if the panel went away while the payload was being built; the share
  // is started all the same. Its result is awaited but not shown.
  QFuture<std::optional<QString>> shared = share(panel.data(), file);
  co_await awaitFuture(shared, controller);
}

UiTask<void> runReset(QPointer<TelemetryControlsPanel> panel, TelemetryControlsController* controller,
                      QFuture<bool> asking) {
  // Resumes when the dialog is answered or destroyed. Anything but "Reset" returns before
  // resetLearning is called.
  const bool confirmed = co_await awaitFuture(asking, controller);
  if (!confirmed) co_return;
  QFuture<void> reset = controller->resetLearning();
  co_await awaitFuture(reset, controller);
  if (panel) showJoyfulSnackBar(panel, QString::fromLatin1(TelemetryControlsPanel::kResetMessage));
}

}  // namespace

// For example, 1500 gives korvel_telemetry_diagnostics_1500.json.
QString diagnosticsFileName(qint64 epochMs) {
  return QStringLiteral("korvel_telemetry_diagnostics_") + QString::number(epochMs) + QStringLiteral(".json");
}

// ---- button ----

TelemetryControlButton::TelemetryControlButton(QString label, QString iconKey, std::function<void()> action,
                                               bool destructive, QWidget* parent)
    : QAbstractButton(parent), iconKey_(std::move(iconKey)), destructive_(destructive) {
  setText(label);
  // The name follows the flag alone, so two buttons with the same flag in one window would share a
  // name.
  setObjectName(destructive ? QStringLiteral("resetLearningButton") : QStringLiteral("exportDiagnosticsButton"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setWeight(QFont::DemiBold);
  setFont(smallerFont(f, 1));
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

// Adjusts the button's base colour until it can be read on its backdrop. The loop climbs to the
// nearest TelemetryControlsPanel because the buttons sit in an inner widget, not directly in the
// panel. Outside a panel, the panel's tint over the window colour stands in.
QColor TelemetryControlButton::tone() const {
  const DetailLook look = DetailLook::of(this);
  const QColor base = destructive_ ? kDestructiveRed : look.colors.accent;
  QColor behind = composite(panelTint(look), palette().color(QPalette::Window));
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (const auto* panel = qobject_cast<const TelemetryControlsPanel*>(w)) {
      behind = panel->background();
      break;
    }
  }
  // Read on the button's own fill at its strongest (pressed).
  return legibleOn(base, composite(withOpacity(base, kPressedFill), behind), 4.5);
}

// The width is 14 left, 16 icon, 8 gap, the text and 16 right, so a text of 100 pixels gives 154.
// The height is the font's plus 16, but at least 34: a 15-pixel font gives 34, a 20-pixel one 36.
QSize TelemetryControlButton::sizeHint() const {
  const QFontMetrics m(font());
  return {14 + 16 + 8 + m.horizontalAdvance(text()) + 16, std::max(34, m.height() + 16)};
}

void TelemetryControlButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = tone();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withOpacity(ink, hasFocus() ? 0.8 : 0.35), 1));
  // Pressed is tested first, since a pressed button is usually hovered too.
  p.setBrush(withOpacity(ink, isDown() ? kPressedFill : hovered_ ? 0.12 : 0.05));
  p.drawRoundedRect(box, 10, 10);
  // The icon is rendered at the screen's pixel ratio and drawn into 16 logical pixels, which keeps
  // it sharp.
  const qreal ratio = devicePixelRatioF();
  p.drawImage(QRectF(14, (height() - 16) / 2.0, 16, 16), KorvelIcons::render(iconKey_, 16, ink, ratio));
  p.setPen(ink);
  p.setFont(font());
  // The text starts at 14 + 16 + 8 = 38, matching sizeHint. Only 12 pixels are kept on the right
  // against the hint's 16, so the text has 4 to spare.
  p.drawText(QRectF(38, 0, width() - 38 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void TelemetryControlButton::enterEvent(QEnterEvent* event) {
  // paintEvent reads this flag for the fill, so each change of it asks for a repaint.
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TelemetryControlButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- panel ----

TelemetryControlsPanel::TelemetryControlsPanel(ProviderContainer& container, QString title, bool showActions,
                                               QWidget* parent)
    : QWidget(parent), container_(container), title_(std::move(title)) {
  setObjectName(QStringLiteral("telemetryControlsPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(10);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  titleLabel_ = new QLabel(title_, this);
  titleLabel_->setObjectName(QStringLiteral("telemetryControlsTitle"));
  QFont bold = titleLabel_->font();
  bold.setBold(true);
  titleLabel_->setFont(bold);
  heading->addWidget(titleLabel_, 1);
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("learningState"));
  QFont stateFont = state_->font();
  stateFont.setWeight(QFont::DemiBold);
  state_->setFont(smallerFont(stateFont, 1));
  heading->addWidget(state_);
  switch_ = new KorvelSwitch(this);
  // The switch and the word beside it say the same: on is "Active".
  switch_->setObjectName(QStringLiteral("learningSwitch"));
  switch_->setToolTip(QStringLiteral("Learn from activity"));
  switch_->setAccessibleName(QStringLiteral("Learn from activity"));
  heading->addWidget(switch_);
  column->addLayout(heading);
  // Uses `clicked` rather than `toggled`: showPausedState calls setChecked, which emits `toggled`,
  // and each outside change would then be stored again. The value is inverted because on means
  // learning runs: switching on calls togglePaused(false).
  connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { fireAndForget(togglePaused(!on), title_); });

  // A panel without actions creates neither the description nor the buttons, so applyLook tests
  // each of them before use.
  if (showActions) {
    description_ = new QLabel(QStringLiteral("Reset clears local learning state (telemetry events, feedback weights, "
                                             "profile adaptation, session memory)."),
                              this);
    description_->setObjectName(QStringLiteral("telemetryControlsDescription"));
    wrapFreely(description_);
    description_->setFont(smallerFont(description_->font(), 1));
    column->addWidget(description_);

    auto* actions = new QWidget(this);
    auto* flow = new FlowLayout(10, actions);
    export_ = new TelemetryControlButton(QStringLiteral("Export diagnostics"), QStringLiteral("share"),
                                         [this] { fireAndForget(exportDiagnostics(), QStringLiteral("Export diagnostics")); },
                                         false, actions);
    reset_ = new TelemetryControlButton(QStringLiteral("Reset learning"), QStringLiteral("delete"),
                                        [this] { fireAndForget(confirmAndReset(), QStringLiteral("Reset learning")); },
                                        true, actions);
    flow->addWidget(export_);
    flow->addWidget(reset_);
    column->addWidget(actions);
  }

  telemetryLearningPausedProvider(container_).listen(this, [this](const AsyncValue<bool>&) { showPausedState(); });
  // Shows the flag as it stands now; the listener takes care of later changes.
  showPausedState();
  applyLook();
}

// Null while the paused flag is unknown. isHidden() tells whether the switch itself was hidden, so
// the answer is right even when the panel's window is not on screen yet; isVisible() would be
// false there.
KorvelSwitch* TelemetryControlsPanel::learningSwitch() const { return switch_->isHidden() ? nullptr : switch_; }

void TelemetryControlsPanel::showPausedState() {
  const std::optional<bool> paused = telemetryLearningPausedProvider(container_).state().value();
  // Nothing while the flag is loading or could not be read.
  state_->setVisible(paused.has_value());
  switch_->setVisible(paused.has_value());
  // The old word and switch position stay as they are, out of sight, until a value arrives.
  if (!paused) return;
  state_->setText(*paused ? QStringLiteral("Paused") : QStringLiteral("Active"));
  switch_->setChecked(!*paused);
  // The word's colour depends on the flag as well, so it is worked out again here.
  applyLook();
}

// Paints nothing by itself: the panel draws only its translucent tint, and this tells background()
// what lies beneath it. The function is kept and called at each use, so a surface that changes
// colour is read afresh.
void TelemetryControlsPanel::setSurface(std::function<QColor()> surface) {
  surface_ = std::move(surface);
  applyLook();
}

// The solid colour that results from the panel's tint over its surface, or over the window colour
// when no surface is set. Labels and buttons measure their contrast against it.
QColor TelemetryControlsPanel::background() const {
  const QColor behind = surface_ ? surface_() : palette().color(QPalette::Window);
  return composite(panelTint(DetailLook::of(this)), behind);
}

void TelemetryControlsPanel::applyLook() {
  const DetailLook look = DetailLook::of(this);
  const QColor background = this->background();
  const std::optional<bool> paused = telemetryLearningPausedProvider(container_).state().value();
  // An unknown flag takes the active colour, which does not show, as the word is hidden then.
  const QColor stateColor = paused.value_or(false) ? kPausedOrange : look.colors.accentTertiary;
  state_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(legibleOn(stateColor, background, 4.5))));
  if (description_)
    description_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(legibleOn(look.muted, background, 4.5))));
  update();
  // The buttons work out their tone while painting, so a repaint is enough to bring in a new
  // palette or surface.
  for (TelemetryControlButton* button : {export_, reset_})
    if (button) button->update();
}

void TelemetryControlsPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // applyLook writes to state_ without a check of its own, so the test has to be made here.
  if (event->type() == QEvent::PaletteChange && state_) applyLook();
}

void TelemetryControlsPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DetailLook look = DetailLook::of(this);
  p.setPen(QPen(withOpacity(look.colors.accent, look.dark ? 0.22 : 0.18), 1));
  // Only the tint is painted, and what lies behind shows through; background() has to use the same
  // tint to match.
  p.setBrush(panelTint(look));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// The controller comes from the container and is passed as a plain pointer, so the container has
// to outlive a running action even when the panel does not.
QFuture<void> TelemetryControlsPanel::togglePaused(bool paused) {
  return runToggle(this, &telemetryControlsControllerProvider(container_), paused).future();
}

QFuture<void> TelemetryControlsPanel::exportDiagnostics() {
  return runExport(this, &telemetryControlsControllerProvider(container_), fileShare(container_)).future();
}

QFuture<void> TelemetryControlsPanel::confirmAndReset() {
  // The dialog is opened here, before the coroutine is called, so resetDialog_ is set by the time
  // this method returns. runReset then only waits for the answer.
  QFuture<bool> asking = askToReset(this, resetDialog_);
  return runReset(this, &telemetryControlsControllerProvider(container_), asking).future();
}

}  // namespace korvel
