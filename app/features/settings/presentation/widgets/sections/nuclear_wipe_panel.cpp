/*
 * Paints the erase panel and runs its one action. The tick boxes hold the choice, and a press on
 * the button calls confirmAndWipe, which starts a coroutine: it opens the dialog, waits for the
 * answer, locks the panel through setWiping, reads the ticks, awaits eraseSelectedMemory and
 * unlocks the panel. dialog_ is set while the question is open and wiping_ while the erasure runs,
 * and together they keep a second run from starting. The waits are on futures, so the event loop
 * goes on painting meanwhile.
 */
#include "features/settings/presentation/widgets/sections/nuclear_wipe_panel.h"

#include <QApplication>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"
#include "core/utils/ui_task.h"
#include "core/widgets/shell_look.h"
#include "features/settings/domain/memory_erase.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

// ---- WipeCheckbox ----

WipeCheckbox::WipeCheckbox(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setAccessibleName(label);
  setObjectName(label);
  setCheckable(true);
  setChecked(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
}

// The label is painted from x = 28, so adding 30 leaves 2 px after it: a label 100 px wide asks
// for 130 by 28.
QSize WipeCheckbox::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 30, 28}; }

void WipeCheckbox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The whole line is painted by hand, so the disabled look during a wipe has to come from here
  // too.
  p.setOpacity(isEnabled() ? 1.0 : 0.45);
  const QColor ink = palette().color(QPalette::WindowText);
  const QRectF box(1, (height() - 18) / 2.0, 18, 18);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(kSettingsDangerRed);
    p.drawRoundedRect(box, 4, 4);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{box.topLeft() + QPointF(4, 9.5), box.topLeft() + QPointF(7.5, 13),
                             box.topLeft() + QPointF(14, 5.5)});
  } else {
    p.setPen(QPen(withOpacity(ink, 0.55), 1.5));
    p.setBrush(Qt::NoBrush);
    // The inset is half the 1.5 px pen: a 16.5 px path plus the pen covers the same 18 px as the
    // filled box, so the box keeps its size when toggled.
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
  }
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(kSettingsDangerRed, 0.6), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 6, 6);
  }
  p.setPen(ink);
  p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- NuclearWipePanel ----

void NuclearWipePanel::colorHeading() {
  const KorvelColors colors = korvelColors(this);
  // The 0.06 blend repeats the tint that paintEvent lays over the surface behind the panel. The
  // red has to read on the tinted background and the tinted panel colour alike, so change both
  // places together.
  const QColor red = readableOnAll(kSettingsDangerRed, {lerpColor(colors.background, kSettingsDangerRed, 0.06),
                                                        lerpColor(colors.panel, kSettingsDangerRed, 0.06)});
  // headingIcon_ is stored as a plain QWidget and static_cast checks nothing at run time, so the
  // field must go on holding a KorvelIconView.
  static_cast<KorvelIconView*>(headingIcon_)->setColor(red);
  QPalette palette = headingTitle_->palette();
  // Setting a palette sends change events and repaints the label, so an unchanged red stops here.
  // The icon has been coloured by then in either case.
  if (palette.color(QPalette::WindowText) == red) return;
  palette.setColor(QPalette::WindowText, red);
  headingTitle_->setPalette(palette);
}

void NuclearWipePanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The constructor colours the heading before the panel is on screen; doing it again here picks
  // up the colours that hold in the window it is shown in.
  colorHeading();
}

void NuclearWipePanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A palette change can arrive before the constructor has made the heading. The title is assigned
  // after the icon, so a non-null title means that colorHeading can use both.
  if (event->type() == QEvent::PaletteChange && headingTitle_) colorHeading();
}

NuclearWipePanel::NuclearWipePanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("nuclearWipePanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 20);
  column->setSpacing(6);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  headingIcon_ = KorvelIcons::icon(QStringLiteral("trash"), 18, kSettingsDangerRed, this);
  heading->addWidget(headingIcon_);
  QLabel* title = settingsLabel(QStringLiteral("Erase All Context & Memory"), 15, QFont::Black,
                                QPalette::WindowText, this);
  headingTitle_ = title;
  colorHeading();
  heading->addWidget(title);
  heading->addStretch(1);
  column->addLayout(heading);
  column->addSpacing(6);
  // The order of these labels is a contract: the clear...() getters read boxes_ by position, 0 for
  // clipboard up to 3 for quarantine. A label moved here without its getter would erase the wrong
  // store.
  for (const char* label : {"Clear Clipboard History & Files", "Clear Vector Search Index (Halvex DNA)",
                            "Clear Telemetry & Learning Memory", "Clear Quarantined/Failed Files"}) {
    auto* box = new WipeCheckbox(QString::fromUtf8(label), this);
    boxes_ << box;
    column->addWidget(box);
  }
  column->addSpacing(6);
  kept_ = settingsLabel(erasePanelKeptText(), 12, QFont::Normal, QPalette::WindowText, this);
  kept_->setObjectName(QStringLiteral("eraseKeptText"));
  kept_->setWordWrap(true);
  column->addWidget(kept_);
  column->addSpacing(10);
  erase_ = new SettingsDangerButton(QStringLiteral("ERASE SELECTED MEMORY"), QStringLiteral("broom"), true, this);
  erase_->setObjectName(QStringLiteral("eraseButton"));
  // The click handler cannot wait for the future, so it hands it to fireAndForget with a name for
  // the task.
  connect(erase_, &QAbstractButton::clicked, this, [this] { fireAndForget(confirmAndWipe(), "Erase selected memory"); });
  column->addWidget(erase_);
}

QString NuclearWipePanel::keptText() const { return kept_->text(); }

bool NuclearWipePanel::clearClips() const { return boxes_[0]->isChecked(); }
bool NuclearWipePanel::clearVectorIndex() const { return boxes_[1]->isChecked(); }
bool NuclearWipePanel::clearTelemetry() const { return boxes_[2]->isChecked(); }
bool NuclearWipePanel::clearQuarantine() const { return boxes_[3]->isChecked(); }

void NuclearWipePanel::setWiping(bool wiping) {
  // Disabling the control that holds the focus hands it to the next one, and
  // the settings' scroll area scrolls to that one (the page's bottom): let go
  // of the focus first and take it back afterwards.
  if (wiping) {
    QWidget* focused = QApplication::focusWidget();
    // Only a focus inside this panel is remembered; one elsewhere in the window is left alone.
    // refocus_ is a QPointer, so it turns null if that widget is deleted during the wipe.
    refocus_ = focused && isAncestorOf(focused) ? focused : nullptr;
    if (refocus_) refocus_->clearFocus();
  }
  wiping_ = wiping;
  for (WipeCheckbox* box : boxes_) box->setEnabled(!wiping);
  erase_->setBusy(wiping, QStringLiteral("ERASING..."));
  if (!wiping && refocus_) {
    // This has to follow the enabling above, because Qt ignores setFocus on a disabled widget.
    refocus_->setFocus(Qt::OtherFocusReason);
    refocus_ = nullptr;
  }
}

void NuclearWipePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(kSettingsDangerRed, 0.55), 1));
  p.setBrush(withOpacity(kSettingsDangerRed, 0.06));
  // The half-pixel inset centres the 1 px pen inside the widget, so the border is neither blurred
  // nor cut at the edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

namespace {

// The confirmation: true only from "Erase"; "Cancel" or closing it otherwise is false.
QFuture<bool> askToErase(NuclearWipePanel* panel, QDialog*& shown) {
  auto* dialog = new QDialog(panel->window());
  dialog->setObjectName(QStringLiteral("eraseConfirmDialog"));
  // The dialog deletes itself once closed, so a pointer to it must not be used after the answer;
  // runConfirmAndWipe clears dialog_ for that reason.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("Erase selected memory?"));
  auto* text = new QLabel(
      QStringLiteral("This halts the local engine, removes the selected stores, and warm boots the engine with empty "
                     "schemas."),
      dialog);
  text->setWordWrap(true);
  text->setMinimumWidth(360);
  column->addWidget(text);
  column->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setProperty("korvelButton", QStringLiteral("text"));
  auto* erase = new QPushButton(QStringLiteral("Erase"), dialog);
  erase->setObjectName(QStringLiteral("confirmErase"));
  erase->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; }"
                                      " QPushButton:hover { background: %2; }")
                           .arg(settingsDangerFill().name(), settingsDangerFill().darker(110).name()));
  buttons->addWidget(cancel);
  buttons->addWidget(erase);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(erase, &QPushButton::clicked, dialog, &QDialog::accept);
  // Both handlers below share the promise, and whichever comes first completes it. Closing through
  // a button, Escape or the window frame emits finished, where only Accepted gives true.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
    promise->addResult(result == QDialog::Accepted);
    promise->finish();
  });
  // Covers a dialog destroyed without being closed, for instance along with its parent window: the
  // waiting side then gets false. After a normal close the future is already finished, and a
  // second result must not be added.
  QObject::connect(dialog, &QObject::destroyed, [promise] {
    if (promise->future().isFinished()) return;
    promise->addResult(false);
    promise->finish();
  });
  shown = dialog;
  // open() shows the dialog window-modal and returns at once, unlike exec(), so the future goes
  // back to the caller while the question is still on screen.
  dialog->open();
  return promise->future();
}

// A free function cannot call the private setWiping, so the panel passes it in as a callback. The
// parameters are pointers and values because a coroutine copies them into its frame; a reference
// to the caller's temporary function object would dangle after the first suspension.
UiTask<void> runConfirmAndWipe(NuclearWipePanel* panel, QDialog** dialog, ProviderContainer* container,
                               std::function<void(bool)> setWiping) {
  QDialog* shown = nullptr;
  QFuture<bool> asking = askToErase(panel, shown);
  *dialog = shown;
  const bool confirmed = co_await awaitFuture(asking, panel);
  *dialog = nullptr;
  // A refusal ends here, before setWiping, so the panel was never locked and needs no unlocking.
  if (!confirmed) co_return;
  // No suspension lies between clearing the dialog pointer and this call, so confirmAndWipe never
  // finds both guards down in the middle of a run.
  setWiping(true);
  try {
    // The ticks are read after the answer, with the boxes already disabled, and copied, so the
    // erasure works on a fixed choice. Four unticked boxes give four false flags, and the call is
    // still made.
    WipeChoices choices;
    choices.clips = panel->clearClips();
    choices.vectorIndex = panel->clearVectorIndex();
    choices.telemetry = panel->clearTelemetry();
    choices.quarantine = panel->clearQuarantine();
    QFuture<void> wiping = eraseSelectedMemory(*container, choices);
    co_await awaitFuture(wiping, panel);
    showJoyfulSnackBar(panel, QStringLiteral("Selected memory erased."));
  } catch (...) {
    // A failure is logged and shown but not thrown on, so the returned future ends normally after
    // a failed erase too.
    const std::exception_ptr error = std::current_exception();
    logger().error(QStringLiteral("Failed to erase selected memory"), describeException(error));
    showJoyfulSnackBar(panel, QStringLiteral("Could not erase memory: ") + describeException(error), true);
  }
  // Reached after success and after a caught failure alike; without it the boxes and the button
  // would stay disabled.
  setWiping(false);
}

}  // namespace

// The future handed back to a second caller is already finished; it says nothing about when the
// first run ends.
QFuture<void> NuclearWipePanel::confirmAndWipe() {
  // A wipe or a question already under way: the button takes no second one.
  if (wiping_ || dialog_) return QtFuture::makeReadyFuture();
  return runConfirmAndWipe(this, &dialog_, &container_, [this](bool on) { setWiping(on); }).future();
}

}  // namespace korvel
