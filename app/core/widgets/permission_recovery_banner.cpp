/*
 * Mirrors an optional error text into a strip. The text lives in the notifier reached through
 * shellServices(), not in the widget: refresh() reads it when it changes, while dismiss() and a
 * successful handleRetake() set it to nullopt instead of hiding the strip themselves. The service
 * hooks may be unset, and the steps that need them are then skipped.
 */
#include "core/widgets/permission_recovery_banner.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/providers/notifier.h"
#include "core/services/shell_services.h"
#include "core/theme/korvel_fonts.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/snack_bar.h"

namespace korvel {
namespace {

// One chooser serves all banners in the process, created on first use. While it is empty,
// handleRetake() opens Qt's own folder dialog.
PermissionRecoveryBanner::FolderChooser& chooser() {
  static PermissionRecoveryBanner::FolderChooser current;
  return current;
}

Notifier<std::optional<QString>>* errorNotifier(ProviderContainer& container) {
  const auto& slot = shellServices().permissionsError;
  return slot ? slot(container) : nullptr;
}

}  // namespace

PermissionRecoveryBanner::FolderChooser PermissionRecoveryBanner::setFolderChooser(FolderChooser next) {
  // The old chooser is handed back so that the caller can restore it later; passing an empty one
  // brings back Qt's dialog.
  FolderChooser previous = std::move(chooser());
  chooser() = std::move(next);
  return previous;
}

PermissionRecoveryBanner::PermissionRecoveryBanner(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("PermissionRecoveryBanner");
  // A QWidget subclass paints its style sheet background only with this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#PermissionRecoveryBanner { background: rgba(255,193,7,20); "
                               "border-bottom: 0.5px solid rgb(255,193,7); }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(12);

  auto* icon = new QLabel(this);
  const QIcon security = shellIcon("security", kAmber);
  if (!security.isNull()) icon->setPixmap(security.pixmap(16, 16));
  icon->setFixedSize(16, 16);
  row->addWidget(icon);

  text_ = new QLabel(this);
  text_->setObjectName("bannerText");
  text_->setWordWrap(true);
  ensureBundledFamilies({QStringLiteral("Inter"), QStringLiteral("JetBrains Mono")});
  QFont inter(QStringLiteral("Inter"));
  inter.setPointSize(12);
  inter.setWeight(QFont::Medium);
  text_->setFont(inter);
  text_->setStyleSheet("color: rgba(255,193,7,200);");
  row->addWidget(text_, 1);

  auto* retake = new QPushButton(QStringLiteral("GRACEFUL RETAKE"), this);
  retake->setObjectName("bannerRetake");
  retake->setStyleSheet("QPushButton { background: rgb(255,193,7); color: black; font-family: 'JetBrains Mono'; "
                        "font-size: 10pt; font-weight: bold; border-radius: 4px; padding: 6px 12px; }");
  row->addWidget(retake);

  auto* close = new QPushButton(this);
  close->setObjectName("bannerClose");
  const QIcon closeIcon = shellIcon("close", QColor(255, 193, 7, 150));
  if (closeIcon.isNull())
    close->setText(QStringLiteral("✕"));
  else
    close->setIcon(closeIcon);
  close->setIconSize(QSize(14, 14));
  close->setFlat(true);
  close->setStyleSheet("QPushButton { border: none; padding: 0; color: rgba(255,193,7,150); }");
  close->setToolTip(QStringLiteral("Dismiss"));
  row->addWidget(close);

  connect(retake, &QPushButton::clicked, this, &PermissionRecoveryBanner::handleRetake);
  connect(close, &QPushButton::clicked, this, &PermissionRecoveryBanner::dismiss);
  if (auto* notifier = errorNotifier(container_)) notifier->listen(this, [this](const auto&) { refresh(); });
  // Sets the starting state, also when there is no notifier: the strip then stays hidden.
  refresh();
}

QString PermissionRecoveryBanner::errorText() const {
  auto* notifier = errorNotifier(container_);
  // A missing notifier, no error and an empty error text all come out as an empty string, which
  // refresh() takes as nothing to show.
  return notifier && notifier->state() ? *notifier->state() : QString();
}

void PermissionRecoveryBanner::refresh() {
  const QString text = errorText();
  text_->setText(text);
  // Without an error the banner takes no space.
  setVisible(!text.isEmpty());
}

void PermissionRecoveryBanner::dismiss() {
  if (auto* notifier = errorNotifier(container_)) notifier->setState(std::nullopt);
}

void PermissionRecoveryBanner::handleRetake() {
  const FolderChooser& choose = chooser();
  // The folder dialog runs its own event loop, in which the banner may be destroyed or its error
  // cleared. Members may be touched only after the check below.
  QPointer<PermissionRecoveryBanner> self(this);
  const QString path = choose ? choose(this) : QFileDialog::getExistingDirectory(this);
  if (!self || self->isHidden() || path.isEmpty()) return;
  const auto& grant = shellServices().grantFolderAccess;
  if (!grant) return;
  // The callback reaches the container through this copy, not through the banner's member. The
  // container must outlive the pending grant.
  ProviderContainer* container = &container_;
  grant(*container, path).then(this, [self, container](bool granted) {
    // A refused grant leaves the error as it is, so the strip stays and the user can try again.
    if (!self || self->isHidden() || !granted) return;
    if (auto* notifier = errorNotifier(*container)) notifier->setState(std::nullopt);
    if (SnackBarHost* host = SnackBarHost::of(self)) host->showMessage(QStringLiteral("Access restored."), 4000);
  });
}

}  // namespace korvel
