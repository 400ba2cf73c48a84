/*
 * Puts a fallback screen in the place of a view whose construction failed. buildViewOrRecover()
 * runs the builder, turns a null result or an exception into a text, prints and logs it, and
 * returns a RecoveryScreen showing it. The screen's buttons only ask the provider container for
 * another view; the screen does not close or replace itself.
 */
#include "core/widgets/recovery_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>

#include "core/errors/error_hooks.h"
#include "core/services/crash_log.h"
#include "core/state/app_state.h"
#include "core/theme/korvel_fonts.h"
#include "core/widgets/shell_look.h"

namespace korvel {
namespace {

// The style sheets below spell out the same colour as #FF4545 and rgba(255,69,69,...), so a change
// here has to be repeated there.
const QColor kRed(0xFF, 0x45, 0x45);

void printToConsole(const QString& text) {
  // The temporary byte array lives until the end of the full expression, so its pointer is valid
  // throughout the call.
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QLabel* selectable(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// A null container is accepted: the screen still appears, and its buttons then only print a
// message.
RecoveryScreen::RecoveryScreen(const QString& error, const std::optional<QString>& stackTrace,
                               ProviderContainer* container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("RecoveryScreen");
  // A plain child widget does not fill its background by itself; without this the dark Window
  // colour set below would not be painted.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x0E, 0x0F, 0x12));
  pal.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
  setPalette(pal);

  auto* scroll = new QScrollArea(this);
  // The column grows to the viewport's height, where its two stretches centre the content; content
  // taller than that scrolls.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  auto* column = new QWidget;
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(32, 32, 32, 32);
  v->setSpacing(16);
  v->addStretch(1);

  auto* icon = new QLabel(column);
  icon->setAlignment(Qt::AlignCenter);
  const QIcon warning = shellIcon("warning", kRed);
  if (!warning.isNull()) icon->setPixmap(warning.pixmap(40, 40));
  icon->setFixedHeight(40);
  v->addWidget(icon);

  ensureBundledFamily(QStringLiteral("JetBrains Mono"));
  QFont mono(QStringLiteral("JetBrains Mono"));
  mono.setStyleHint(QFont::Monospace);
  auto* title = selectable(QStringLiteral("PIPELINE STALLED"), column);
  QFont titleFont = mono;
  titleFont.setBold(true);
  titleFont.setPointSize(18);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);
  title->setObjectName("recoveryTitle");
  v->addWidget(title);

  auto* box = new QFrame(column);
  box->setObjectName("recoveryErrorBox");
  // The selector names this box because QLabel is a QFrame too: a rule for QFrame would also put a
  // border round the labels inside.
  box->setStyleSheet("#recoveryErrorBox { border: 1px solid rgba(255,69,69,90); border-radius: 8px; "
                     "background: rgba(255,69,69,20); }");
  auto* boxLayout = new QVBoxLayout(box);
  auto* errorLabel = selectable(error, box);
  errorLabel->setObjectName("recoveryError");
  QFont small = mono;
  small.setPointSize(9);
  errorLabel->setFont(small);
  errorLabel->setStyleSheet("color: #FF4545;");
  boxLayout->addWidget(errorLabel);
  // The trace only decides whether the note appears, its text is not shown. Screens from
  // buildViewOrRecover() pass nullopt and so have neither divider nor note.
  if (stackTrace && !stackTrace->isEmpty()) {
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    boxLayout->addWidget(divider);
    auto* note = selectable(QStringLiteral("TRACE CAPTURED TO DISK"), box);
    note->setObjectName("recoveryTraceNote");
    note->setFont(small);
    boxLayout->addWidget(note);
  }
  v->addWidget(box);

  auto* explanation = selectable(
      QStringLiteral("The rendering engine encountered an invalid state. This UI is a fail-safe to prevent "
                     "application hang. You can attempt a manual recovery below."),
      column);
  explanation->setAlignment(Qt::AlignCenter);
  v->addWidget(explanation);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* back = new QPushButton(shellIcon("back", pal.color(QPalette::WindowText)),
                               QStringLiteral("DISMISS & GO BACK"), column);
  back->setObjectName("recoveryBack");
  auto* safety = new QPushButton(shellIcon("clipboard", Qt::white), QStringLiteral("RETURN TO SAFETY"), column);
  safety->setObjectName("recoverySafety");
  safety->setStyleSheet("QPushButton { background: #FF4545; color: white; padding: 8px 16px; border-radius: 6px; }");
  buttons->addWidget(back);
  buttons->addWidget(safety);
  buttons->addStretch(1);
  v->addLayout(buttons);
  v->addStretch(1);
  // The column was made without a parent; the scroll area owns it from here.
  scroll->setWidget(column);

  connect(back, &QPushButton::clicked, this, &RecoveryScreen::dismissAndGoBack);
  connect(safety, &QPushButton::clicked, this, &RecoveryScreen::returnToSafety);
}

void RecoveryScreen::dismissAndGoBack() {
  // Qt does not support exceptions leaving a slot, so a std::exception ends here. A missing
  // container is thrown as one to share the same message path, and the screen stays up.
  try {
    if (!container_) throw std::logic_error("no provider container");
    selectedViewProvider(*container_).goBack(ViewType::clipboard);
  } catch (const std::exception& e) {
    printToConsole("Failed to recover view: " + QString::fromUtf8(e.what()));
  }
}

void RecoveryScreen::returnToSafety() {
  try {
    if (!container_) throw std::logic_error("no provider container");
    // Selects the clipboard view directly, where the other button asks to go back.
    selectedViewProvider(*container_).select(ViewType::clipboard);
  } catch (const std::exception& e) {
    printToConsole("Failed to return to safety: " + QString::fromUtf8(e.what()));
  }
}

QWidget* buildViewOrRecover(const std::function<QWidget*()>& build, ProviderContainer* container, QWidget* parent) {
  QString error;
  try {
    // A null result does not return but falls through to the same reporting as an exception.
    if (QWidget* view = build()) return view;
    error = QStringLiteral("the view was not built");
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    // Something thrown that is not a std::exception has no text to read, so a fixed one is shown.
    error = QStringLiteral("unknown error");
  }
  printToConsole("CRITICAL RENDERING FAILURE: " + error);
  // C++ exceptions carry no trace of where they were thrown.
  persistCrashLog(kRenderErrorLabel, error);
  // The parent is given only to the fallback; a view that was built is returned just as the
  // builder left it.
  return new RecoveryScreen(error, std::nullopt, container, parent);
}

}  // namespace korvel
