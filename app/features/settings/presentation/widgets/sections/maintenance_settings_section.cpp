/*
 * Builds a card with two actions, a reboot and an export of diagnostics, each started by its
 * button without waiting for the result. The reboot is handed straight to the maintenance service.
 * The export runs as a coroutine that waits for the file and then reports success or failure in a
 * snack bar.
 */
#include "features/settings/presentation/widgets/sections/maintenance_settings_section.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/services/maintenance_service.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"
#include "core/utils/ui_task.h"
#include "features/settings/domain/diagnostics_export.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

MaintenanceSettingsSection::MaintenanceSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                                       QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  reboot_ = new SettingsActionButton(QStringLiteral("REBOOT SYSTEM"), QStringLiteral("dna"), false, this);
  reboot_->setObjectName(QStringLiteral("rebootButton"));
  // No confirmation and no busy state; a failed reboot is logged by the service, not shown.
  connect(reboot_, &QAbstractButton::clicked, this, [&container] {
    // The handler needs nothing from the section, so it captures the container alone, which has to
    // outlive the button.
    fireAndForget(maintenanceServiceProvider(container).rebootSystem(), QStringLiteral("Reboot"));
  });
  body()->addWidget(new SettingsRow(QStringLiteral("System Health Check"),
                                    QStringLiteral("Force-kill background workers and relaunch."), reboot_));
  body()->addWidget(new SettingsDivider);

  export_ = new SettingsActionButton(QStringLiteral("EXPORT LOGS"), QStringLiteral("download"), false, this);
  export_->setObjectName(QStringLiteral("exportLogsButton"));
  connect(export_, &QAbstractButton::clicked, this, [this] { fireAndForget(exportLogs(), QStringLiteral("Export")); });
  body()->addWidget(new SettingsRow(QStringLiteral("Export Diagnostics"),
                                    QStringLiteral("Write local parser, quarantine, and extraction logs."), export_));
}

namespace {

// Resumes only while the section lives: a section that goes away shows nothing.
UiTask<void> runExport(MaintenanceSettingsSection* section) {
  try {
    // The first call yields the export function and the second one runs it.
    QFuture<QString> exporting = diagnosticsExport()();
    const QString path = co_await awaitFuture(exporting, section);
    // Shows the file name without its folder: "/home/logs/diag.txt" is reported as "diag.txt".
    showJoyfulSnackBar(section, QStringLiteral("Diagnostics exported to ") + QFileInfo(path).fileName());
  } catch (...) {
    // Failures stop here, logged and shown. The future of exportLogs() therefore finishes normally
    // in both cases, and a caller cannot tell from it whether a file was written.
    const std::exception_ptr error = std::current_exception();
    logger().error(QStringLiteral("Failed to export gravelock diagnostics"), describeException(error));
    showJoyfulSnackBar(section, QStringLiteral("Could not export diagnostics: ") + describeException(error), true);
  }
}

}  // namespace

QFuture<void> MaintenanceSettingsSection::exportLogs() { return runExport(this).future(); }

}  // namespace korvel
