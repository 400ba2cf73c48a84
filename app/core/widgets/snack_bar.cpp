/*
 * Shows one message at a time in a bar near the bottom of a page and keeps later ones in queue_.
 * showMessage() fills and shows the bar at once, leaving the queue alone; enqueue() waits its
 * turn. The timer, the dismiss button and the action all end in hideCurrent(), which schedules the
 * next waiting message. place() shrinks the host to the bar, so the rest of the page still gets
 * its clicks.
 */
#include "core/widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace korvel {

SnackBarHost::SnackBarHost(QWidget* page) : QWidget(page) {
  setObjectName("SnackBarHost");
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  bar_ = new QWidget(this);
  bar_->setObjectName("snackBar");
  bar_->setStyleSheet("#snackBar { background: #323232; border-radius: 6px; } QLabel { color: white; } "
                      "QPushButton { color: #8AB4F8; background: transparent; border: none; border-radius: 4px; "
                      "font-weight: bold; padding: 4px 8px; } "
                      "QPushButton:hover { background: rgba(255, 255, 255, 0.12); }");
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(16, 10, 8, 10);
  text_ = new QLabel(bar_);
  text_->setWordWrap(true);
  action_ = new QPushButton(bar_);
  dismiss_ = new QPushButton(QStringLiteral("✕"), bar_);
  dismiss_->setToolTip(QStringLiteral("Dismiss"));
  row->addWidget(text_, 1);
  row->addWidget(action_);
  row->addWidget(dismiss_);
  bar_->hide();
  hide();
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
  connect(action_, &QPushButton::clicked, this, &SnackBarHost::triggerAction);
  connect(dismiss_, &QPushButton::clicked, this, &SnackBarHost::hideCurrent);
  // The page's resizes reach eventFilter(), which keeps the bar centred.
  page->installEventFilter(this);
  place();
}

SnackBarHost* SnackBarHost::of(const QWidget* view) {
  // The search starts at the view itself and looks only at direct children on each level, so the
  // nearest host wins. It relies on the object name set in the constructor.
  for (const QWidget* w = view; w; w = w->parentWidget())
    if (auto* host = w->findChild<SnackBarHost*>(QStringLiteral("SnackBarHost"), Qt::FindDirectChildrenOnly))
      return host;
  return nullptr;
}

void SnackBarHost::showMessage(const QString& text, int durationMs, const QString& actionLabel, std::function<void()> action,
                        bool keepUntilDismissed) {
  text_->setText(text);
  action_->setText(actionLabel);
  action_->setVisible(!actionLabel.isEmpty());
  dismiss_->setVisible(keepUntilDismissed);
  // The action of a replaced bar is dropped without being run.
  onAction_ = std::move(action);
  timer_.stop();
  durationMs_ = keepUntilDismissed ? 0 : durationMs;
  if (!keepUntilDismissed) timer_.start(durationMs);
  bar_->show();
  QWidget::show();
  raise();
  // Placing comes last because the text and the visible buttons decide the height of the bar.
  place();
}

void SnackBarHost::enqueue(const QString& text, int durationMs) {
  // The queue is tested too: between hideCurrent() and the delayed showNextWaiting() no bar is up,
  // yet a new message must not overtake the waiting ones.
  if (!isShowing() && queue_.empty()) {
    showMessage(text, durationMs);
    return;
  }
  queue_.push_back({text, durationMs});
}

void SnackBarHost::hideCurrent() {
  timer_.stop();
  bar_->hide();
  QWidget::hide();
  onAction_ = nullptr;
  // A caller that hides in order to show its own message does so first; the
  // waiting ones follow once nothing is up.
  if (!queue_.empty()) QTimer::singleShot(0, this, &SnackBarHost::showNextWaiting);
}

void SnackBarHost::showNextWaiting() {
  // If a message was shown in the meantime, the queue waits for the next hideCurrent().
  if (isShowing() || queue_.empty()) return;
  const Waiting next = queue_.front();
  queue_.pop_front();
  showMessage(next.text, next.durationMs);
}

int SnackBarHost::currentDurationMs() const { return isShowing() ? durationMs_ : 0; }

// Visibility is judged relative to the page, so a bar counts as showing even while the page itself
// is hidden.
bool SnackBarHost::isShowing() const { return bar_->isVisibleTo(parentWidget()) && !isHidden(); }
QString SnackBarHost::currentText() const { return isShowing() ? text_->text() : QString(); }
QString SnackBarHost::currentAction() const { return isShowing() ? action_->text() : QString(); }

void SnackBarHost::triggerAction() {
  // The action is taken out first because hideCurrent() clears onAction_. It runs after the hide,
  // so a message it shows is not hidden again.
  std::function<void()> action = std::move(onAction_);
  hideCurrent();
  if (action) action();
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return false;
}

void SnackBarHost::place() {
  QWidget* page = parentWidget();
  if (!page) return;
  // A page 1000 wide gives 560, one of 400 gives 368, and one of 220 gives 188, which is raised to
  // 200.
  const int width = qMin(560, page->width() - 32);
  bar_->setFixedWidth(qMax(200, width));
  bar_->adjustSize();
  const QSize size = bar_->size();
  setGeometry((page->width() - size.width()) / 2, page->height() - size.height() - 24, size.width(), size.height());
  bar_->move(0, 0);
}

}  // namespace korvel
