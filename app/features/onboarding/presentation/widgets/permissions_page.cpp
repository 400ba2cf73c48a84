/*
 * Lets the user switch clipboard monitoring and grant a folder, then completes the step. The page
 * keeps the shown state in observe_ and granted_, while the slow work runs in two coroutines that
 * are handed the page, the container and a callback. Click handlers pass the resulting futures to
 * fireAndForget, and the same methods can be called directly by code that wants to wait.
 * Completion stores the switch value before it calls onNext, and it does not depend on a folder
 * having been granted.
 */
#include "features/onboarding/presentation/widgets/permissions_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/folder_picker.h"
#include "core/services/permission_manager.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/ui_task.h"
#include "core/widgets/korvel_switch.h"

namespace korvel {

namespace {

// Marks the folder access that is still to be granted; kOnboardingGreen replaces it afterwards.
const QColor kOrange{0xF5, 0x9E, 0x0B};

// A bordered card of the page.
class PermissionCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    p.setPen(QPen(colors.hairline.color, 1));
    p.setBrush(withOpacity(colors.panel, 0.85));
    // Moving the outline in by half a pixel puts the centre of the one-pixel pen on pixel centres,
    // so the border stays crisp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
};

// The folder card's full-width button: "Grant Folder Access" with an orange
// folder, or, once granted, "Access Granted" in green on a green tint.
class FolderAccessButton : public QAbstractButton {
 public:
  explicit FolderAccessButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("folderAccessButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(42);
    setGranted(false);
  }
  // The one place that changes the state, so text, accessible name, enabled state and painting
  // stay in step. Granting disables the button, which rules out a second request by click.
  void setGranted(bool granted) {
    granted_ = granted;
    setText(granted ? QStringLiteral("Access Granted") : QStringLiteral("Grant Folder Access"));
    setAccessibleName(text());
    setEnabled(!granted);
    update();
  }
  // The height is fixed at 42 while the Expanding policy stretches the width to the card's inner
  // width, here 540 - 2 * 18 = 504.
  QSize sizeHint() const override { return {320, 42}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor tone = granted_ ? kOnboardingGreen : kOrange;
    p.setPen(QPen(withOpacity(tone, 0.45), 1));
    // Hover shows just before the grant; the granted look ignores the mouse.
    p.setBrush(granted_ ? withOpacity(kOnboardingGreen, 0.14)
                        : (underMouse() ? withOpacity(kOrange, 0.12) : withOpacity(ink, 0.04)));
    p.drawRoundedRect(box, 10, 10);
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    // Measured with the bold 14-pixel font that is painted, not with the widget's own font, or the
    // group below would be off centre.
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    // Centres icon and text as one group: 20 for the icon and 8 for the gap make 28. In a button
    // 504 wide with a text of 140, the group is 168 wide, the icon starts at 252 - 84 = 168 and
    // the text at 196.
    const double x = box.center().x() - (textWidth + 28) / 2.0;
    const QString icon = granted_ ? QStringLiteral("check_circle") : QStringLiteral("folder_badge_plus");
    p.drawImage(QRectF(x, box.center().y() - 10, 20, 20), KorvelIcons::render(icon, 20, tone, devicePixelRatioF()));
    p.setPen(granted_ ? kOnboardingGreen : ink);
    p.drawText(QRectF(x + 28, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  bool granted_ = false;
};

// The card's head: the icon on an accent-tinted tile, the name and the line.
QHBoxLayout* cardHead(const QString& iconKey, const QString& name, const QString& line, QWidget* card) {
  // The returned layout has no parent yet, so the caller must add it to the card's layout. The
  // widgets in it already belong to `card`.
  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  head->addWidget(onboardingIconTile(iconKey, card), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(onboardingLabel(name, 15, QFont::Bold, QPalette::WindowText, card));
  texts->addWidget(onboardingLabel(line, 13, QFont::Normal, QPalette::PlaceholderText, card));
  head->addLayout(texts, 1);
  return head;
}

}  // namespace

// The frame gets {} as its callback, so the button does not jump straight to the next step. It is
// connected to completeSetup() below, which stores the setting first and then calls onNext_.
PermissionsPage::PermissionsPage(ProviderContainer& container, std::function<void()> onNext, QWidget* parent)
    : OnboardingPage(new OnboardingIcon(QStringLiteral("lock_shield"), 80, OnboardingIcon::Tone::accent),
                     QStringLiteral("System Access"),
                     QStringLiteral("Korvel needs a few permissions to function as a seamless local-first engine."),
                     QStringLiteral("Complete Setup"), {}, parent),
      container_(container),
      onNext_(std::move(onNext)),
      observe_(clipboardObserveProvider(container).state()) {
  setObjectName(QStringLiteral("PermissionsPage"));
  connect(button(), &QAbstractButton::clicked, this, [this] { fireAndForget(completeSetup(), "Complete Setup"); });

  auto* clipboardCard = new PermissionCard(this);
  clipboardCard->setObjectName(QStringLiteral("clipboardCard"));
  auto* clipboardRow = cardHead(QStringLiteral("clipboard"), QStringLiteral("Clipboard Monitoring"),
                                QStringLiteral("Allows Korvel to automatically capture and process your copied items "
                                               "locally."),
                                clipboardCard);
  switch_ = new KorvelSwitch(clipboardCard);
  switch_->setObjectName(QStringLiteral("clipboardMonitoringSwitch"));
  switch_->setAccessibleName(QStringLiteral("Clipboard Monitoring"));
  // Shows the stored state without writing it back: the handler below listens to clicked, which
  // setChecked() does not emit.
  switch_->setChecked(observe_);
  connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
    // Updated before the asynchronous write starts, so a quick click on "Complete Setup" already
    // sees the new value.
    observe_ = on;
    fireAndForget(clipboardObserveProvider(container_).setObserve(on), "Clipboard Monitoring");
  });
  // The switch joins the head's row after the texts. Their stretch takes the free width and pushes
  // it to the right edge.
  clipboardRow->addWidget(switch_, 0, Qt::AlignVCenter);
  auto* clipboardLayout = new QVBoxLayout(clipboardCard);
  clipboardLayout->setContentsMargins(18, 16, 18, 16);
  clipboardLayout->addLayout(clipboardRow);
  content()->addWidget(clipboardCard);

  auto* folderCard = new PermissionCard(this);
  folderCard->setObjectName(QStringLiteral("folderCard"));
  auto* folderLayout = new QVBoxLayout(folderCard);
  folderLayout->setContentsMargins(18, 16, 18, 16);
  folderLayout->setSpacing(14);
  folderLayout->addLayout(cardHead(QStringLiteral("folder"), QStringLiteral("Persistent Folder Access"),
                                   QStringLiteral("Required for local OCR and file extraction. Korvel keeps an "
                                                  "explicit, lasting grant for each folder it reads outside its own "
                                                  "data."),
                                   folderCard));
  auto* folderButton = new FolderAccessButton(folderCard);
  // The header knows the button just as a QAbstractButton, since its class is local to this
  // source. showFolderAccess() casts it back, so folder_ must keep pointing to a
  // FolderAccessButton.
  folder_ = folderButton;
  connect(folder_, &QAbstractButton::clicked, this, [this] { fireAndForget(requestFolderAccess(), "Folder access"); });
  folderLayout->addWidget(folder_);
  content()->addWidget(folderCard);
  setEntryAnimation(800, false);
}

void PermissionsPage::showFolderAccess() { static_cast<FolderAccessButton*>(folder_)->setGranted(granted_); }

namespace {

// The callback is taken by value and lives in the coroutine's frame across each suspension. The
// container is a reference and has to outlive the request.
UiTask<void> runFolderRequest(PermissionsPage* page, ProviderContainer& container, std::function<void()> onGranted) {
  QFuture<std::optional<QString>> picking = folderPicker()(page->window(), QString());
  const std::optional<QString> path = co_await awaitFuture(picking, page);
  // No path, or an empty one, ends the request without an error. The button stays enabled, so the
  // user can try again.
  if (!path || path->isEmpty()) co_return;
  QFuture<bool> granting = permissionManagerProvider(container).grantFolderAccess(*path, dbProvider(container));
  const bool granted = co_await awaitFuture(granting, page);
  // A refused grant leaves the page as it was; the callback runs on success alone.
  if (granted) onGranted();
}

UiTask<void> runCompleteSetup(PermissionsPage* page, ProviderContainer& container, bool observe,
                              std::function<void()> onNext) {
  // Writes the value even if the switch was not touched, so the choice shown on the page is stored
  // explicitly. onNext() comes after the await, so the flow moves on once the write is done, and
  // an exception from the await skips it.
  QFuture<void> stored = clipboardObserveProvider(container).setObserve(observe);
  co_await awaitFuture(stored, page);
  onNext();
}

}  // namespace

QFuture<void> PermissionsPage::requestFolderAccess() {
  return runFolderRequest(this, container_, [this] {
           // The flag must be set first, because showFolderAccess() copies it to the button.
           granted_ = true;
           showFolderAccess();
         })
      .future();
}

// The switch value and the callback are copied at the time of the call. Later clicks do not change
// what this run stores, and the callback does not depend on the page's own copy.
QFuture<void> PermissionsPage::completeSetup() { return runCompleteSetup(this, container_, observe_, onNext_).future(); }

}  // namespace korvel
