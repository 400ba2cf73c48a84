/*
 * Loads the stored folder grants, shows them as a row and chips, takes new grants through the
 * folder picker, and edits the behaviour for outside drops. The notifier owns the loading and
 * publishes an AsyncValue; the section listens and redraws from the provider's state. A new grant
 * does not touch the widgets directly: runGrant stores it, clears the permissions error and
 * refreshes the notifier, and the listeners do the rest. The section registers its listeners
 * before it asks for a refresh.
 */
#include "features/settings/presentation/widgets/sections/import_settings_section.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/folder_picker.h"
#include "core/services/permission_manager.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "core/utils/ui_task.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/sliding_segmented_control.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "core/utils/visible_file_name.h"

namespace korvel {

// ---- folderAccessStatusProvider ----

FolderAccessStatusNotifier::FolderAccessStatusNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<FolderPermissions>::loading()), container_(container) {
  // The state starts as loading, and this first load is what moves it on to data or failure.
  refresh();
}

// Does not go back to the loading state, so listeners keep the grants of the previous load until
// the new result replaces them.
void FolderAccessStatusNotifier::refresh() {
  // Loads can overlap: when an opening section is what creates the notifier, the constructor
  // starts load 1 and the section starts load 2. The result of load 1 is then dropped, even if it
  // arrives last.
  const quint64 generation = ++generation_;
  whenFinished(dbProvider(container_).getAllFolderPermissions(), this,
               [this, generation](QFuture<FolderPermissions> done) {
                 // Only the newest load counts.
                 if (generation != generation_) return;
                 // The error is checked before result() is called, because result() would throw
                 // the stored exception again.
                 if (const std::exception_ptr error = futureError(done))
                   setState(AsyncValue<FolderPermissions>::failure(error, describeException(error)));
                 else
                   setState(AsyncValue<FolderPermissions>::data(done.result()));
               });
}

const Provider<FolderAccessStatusNotifier> folderAccessStatusProvider{
    "folderAccessStatusProvider",
    [](ProviderContainer& c) { return std::make_unique<FolderAccessStatusNotifier>(c); }};

// No grants give the invitation text. Grants for /a and /b give "Access already provided for /a,
// /b" followed by the hint to click.
QString folderAccessDescription(const FolderPermissions& granted) {
  if (granted.empty()) return QStringLiteral("Grant persistent access for folders you import from.");
  QStringList paths;
  for (const FolderPermission& p : granted) paths << p.path;
  return QStringLiteral("Access already provided for ") + paths.join(QStringLiteral(", ")) +
         QStringLiteral(". Click to refresh or choose another folder.");
}

// ---- FolderAccessChip ----

FolderAccessChip::FolderAccessChip(const QString& path, QWidget* parent) : QWidget(parent), path_(path) {
  setObjectName(QStringLiteral("folderAccessChip"));
  setToolTip(visibleFileName(path));
  // A plain QWidget subclass does not draw the border from its style sheet without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#folderAccessChip { border: 1px solid rgba(128,128,128,90); border-radius: 8px; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 10, 4);
  row->setSpacing(6);
  row->addWidget(KorvelIcons::icon(QStringLiteral("folder"), 14, std::nullopt, this));
  // Created empty because the text is cut with the metrics of this label's own font, which exist
  // once the label does.
  label_ = settingsLabel(QString(), 12, QFont::Medium, QPalette::WindowText, this);
  // fileName() is empty for a path that ends in a slash, so "/home/pics" shows "pics" while
  // "/home/pics/" and "/" show the whole path.
  const QString base = QFileInfo(path).fileName();
  const QString shown = visibleFileName(base.isEmpty() ? path : base);
  // The 40 px taken off cover the side margins (8 + 10), the icon (14) and the gap (6), which make
  // 38. The text itself may use 320 px.
  label_->setText(label_->fontMetrics().elidedText(shown, Qt::ElideRight, 360 - 40));
  row->addWidget(label_);
  setMaximumWidth(360);
}

QString FolderAccessChip::shownText() const { return label_->text(); }

// ---- ImportSettingsSection ----

ImportSettingsSection::ImportSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                             QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent), container_(container) {
  FolderAccessStatusNotifier& status = folderAccessStatusProvider(container);
  PermissionsErrorNotifier& permissionsError = permissionsErrorProvider(container);
  ExternalDropBehaviorNotifier& dropBehavior = externalDropBehaviorProvider(container);

  body()->addWidget(new SettingsGroupLabel(QStringLiteral("Folder Permissions")));
  grant_ = new SettingsActionButton(QStringLiteral("GRANT ACCESS"), QStringLiteral("folder"), false);
  grant_->setObjectName(QStringLiteral("grantAccessButton"));
  connect(grant_, &QAbstractButton::clicked, this, [this] { fireAndForget(grantFolderAccess(), "Grant folder access"); });
  accessRow_ = new SettingsRow(QStringLiteral("Folder Access"), folderAccessDescription({}), grant_);
  body()->addWidget(accessRow_);

  error_ = settingsLabel(QString(), 12, QFont::Medium, QPalette::BrightText, this);
  error_->setObjectName(QStringLiteral("permissionsError"));
  error_->setWordWrap(true);
  body()->addWidget(error_);

  chipBox_ = new QWidget(this);
  chipFlow_ = new FlowLayout(8, chipBox_);
  chipFlow_->setContentsMargins(0, 0, 0, 0);
  body()->addWidget(chipBox_);

  body()->addWidget(new SettingsDivider);
  body()->addWidget(new SettingsGroupLabel(QStringLiteral("Drag & Drop")));
  // The segments follow the enumeration's order: ask, inbox (clipboard), folder.
  drop_ = new SlidingSegmentedControl(
      {{QStringLiteral("Ask"), {}}, {QStringLiteral("Inbox"), {}}, {QStringLiteral("Folder"), {}}},
      int(dropBehavior.state()));
  drop_->setObjectName(QStringLiteral("dropBehaviorControl"));
  connect(drop_, &SlidingSegmentedControl::segmentChosen, this, [&dropBehavior](int i) {
    // An index outside the enumeration, such as -1, is dropped before the cast, so that no value
    // without an enumerator gets stored.
    if (i < 0 || i > int(ExternalDropBehavior::folder)) return;
    fireAndForget(dropBehavior.setBehavior(static_cast<ExternalDropBehavior>(i)), "External Drop Behavior");
  });
  dropBehavior.listen(drop_, [this](ExternalDropBehavior b) { drop_->setSelectedIndex(int(b)); });
  body()->addWidget(new SettingsRow(QStringLiteral("External Drop Behavior"),
                                    QStringLiteral("How Korvel handles files dragged from outside."), drop_));

  // Both listeners ignore their argument, and the show methods read the provider's state. The same
  // methods can thus serve the first drawing below.
  status.listen(this, [this](const AsyncValue<FolderPermissions>&) { showGrants(); });
  permissionsError.listen(this, [this](const std::optional<QString>&) { showPermissionsError(); });
  // A page that opens reads the grants afresh.
  status.refresh();
  // Draws what the notifier holds now, which may be the grants of an earlier load, instead of
  // waiting for the refresh.
  showGrants();
  showPermissionsError();
}

// Reads the chips from the widget tree instead of keeping a list. This relies on showGrants making
// chipBox_ the parent of the chips.
QList<FolderAccessChip*> ImportSettingsSection::chips() const {
  return chipBox_->findChildren<FolderAccessChip*>(QString(), Qt::FindDirectChildrenOnly);
}

void ImportSettingsSection::showGrants() {
  // Loading or failed counts as no grant.
  const FolderPermissions granted = folderAccessStatusProvider(container_).state().value().value_or(FolderPermissions{});
  accessRow_->setDescription(folderAccessDescription(granted));
  if (granted.empty())
    grant_->setLabel(QStringLiteral("GRANT ACCESS"), QStringLiteral("folder"));
  else
    grant_->setLabel(QStringLiteral("ACCESS PROVIDED"), QStringLiteral("check_circle"));
  // The chips are rebuilt from scratch on each update; without the clear, a refresh would add the
  // same folders a second time.
  chipFlow_->clear();
  for (const FolderPermission& p : granted) chipFlow_->addWidget(new FolderAccessChip(p.path, chipBox_));
  // A hidden widget takes no room in the card's layout, so an empty list leaves no gap.
  chipBox_->setVisible(!granted.empty());
}

// No error and an empty error text are treated alike: the label is hidden.
void ImportSettingsSection::showPermissionsError() {
  const std::optional<QString>& text = permissionsErrorProvider(container_).state();
  error_->setText(text.value_or(QString()));
  error_->setVisible(text.has_value() && !text->isEmpty());
}

namespace {

// Runs while the section is on screen: a section that goes away ends it
// (the window-modal picker keeps the page in place meanwhile).
UiTask<void> runGrant(ImportSettingsSection* section, ProviderContainer& container) {
  try {
    QFuture<std::optional<QString>> picking = folderPicker()(section->window(), QStringLiteral("Grant Access"));
    const std::optional<QString> path = co_await awaitFuture(picking, section);
    // A cancelled picker ends the task with no message and leaves the current error text as it
    // was.
    if (!path || path->isEmpty()) co_return;
    QFuture<bool> granting = permissionManagerProvider(container).grantFolderAccess(*path, dbProvider(container));
    const bool granted = co_await awaitFuture(granting, section);
    if (granted) {
      // Clearing the error hides the label through its listener, and the refresh brings the new
      // folder into the row and chips. Both happen on success alone; a refused grant just shows a
      // message.
      permissionsErrorProvider(container).setState(std::nullopt);
      folderAccessStatusProvider(container).refresh();
      showJoyfulSnackBar(section, QStringLiteral("Folder access granted for ") + *path);
    } else {
      showJoyfulSnackBar(section, QStringLiteral("Could not grant folder access."), true);
    }
  } catch (...) {
    // The exception ends here: it is logged and shown but not thrown on, so the future of
    // grantFolderAccess() finishes normally after a failed grant too.
    const std::exception_ptr error = std::current_exception();
    logger().error(QStringLiteral("Failed to grant folder access from settings"), describeException(error));
    showJoyfulSnackBar(section, QStringLiteral("Could not grant folder access: ") + describeException(error), true);
  }
}

}  // namespace

QFuture<void> ImportSettingsSection::grantFolderAccess() { return runGrant(this, container_).future(); }

}  // namespace korvel
