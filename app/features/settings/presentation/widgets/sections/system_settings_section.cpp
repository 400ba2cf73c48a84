/*
 * Builds the settings card for capture and startup and keeps its controls in step with the
 * notifiers behind them. A control's click or change goes to its notifier as an asynchronous
 * write, and the notifier's listener then puts the resulting state back into the widget, so the
 * widgets hold no settings of their own. The startup switch is wired last, because its provider
 * may throw and the constructor then ends early.
 */
#include "features/settings/presentation/widgets/sections/system_settings_section.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "core/widgets/korvel_switch.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/stepper_control.h"

namespace korvel {

namespace {
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1048576;
}  // namespace

// A stored 0 means no limit, so it gets its own sentence instead of being described as a
// threshold.
QString clipboardLimitDescription(qint64 limitBytes) {
  return limitBytes == 0 ? QStringLiteral("Every clipboard item is accepted on the instant path.")
                         : QStringLiteral("Items above this limit are refused, with a notice.");
}

SystemSettingsSection::SystemSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                             QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  ClipboardObserveNotifier& observe = clipboardObserveProvider(container);
  TriageConfigNotifier& triage = triageConfigProvider(container);

  body()->addWidget(new SettingsGroupLabel(QStringLiteral("Capture")));

  observe_ = new KorvelSwitch;
  observe_->setObjectName(QStringLiteral("clipboardObservationSwitch"));
  observe_->setAccessibleName(QStringLiteral("Clipboard Observation"));
  observe_->setChecked(observe.state());
  // Listens to clicked, which setChecked does not emit, so the state update below cannot start
  // another write. The notifier is captured by reference and must outlive this section.
  connect(observe_, &QAbstractButton::clicked, this,
          [&observe](bool on) { fireAndForget(observe.setObserve(on), "Clipboard Observation"); });
  observe.listen(observe_, [this](bool on) { observe_->setChecked(on); });
  body()->addWidget(new SettingsRow(QStringLiteral("Clipboard Observation"),
                                    QStringLiteral("Watch the clipboard in the background."), observe_));

  const TriageConfig config = triage.state();
  // The stepper counts in KB while the config holds bytes. The integer division drops a remainder:
  // 65536 and 66000 both show as 64, and 0 stays 0.
  clipboardLimit_ = new StepperControl({config.clipboardSizeLimit / kKiB, 4, 512, 4, QStringLiteral("KB"), true, 50});
  clipboardLimit_->setObjectName(QStringLiteral("clipboardLimitStepper"));
  connect(clipboardLimit_, &StepperControl::changed, this,
          [&triage](qint64 kb) { fireAndForget(triage.setClipboardSizeLimit(kb * kKiB), "Clipboard Size Limit"); });
  clipboardRow_ = new SettingsRow(QStringLiteral("Clipboard Size Limit"),
                                  clipboardLimitDescription(config.clipboardSizeLimit), clipboardLimit_);
  body()->addWidget(clipboardRow_);

  fileLimit_ = new StepperControl({config.fileSizeLimit / kMiB, 1, 100, 1, QStringLiteral("MB"), false, {}});
  fileLimit_->setObjectName(QStringLiteral("fileLimitStepper"));
  connect(fileLimit_, &StepperControl::changed, this,
          [&triage](qint64 mb) { fireAndForget(triage.setFileSizeLimit(mb * kMiB), "File Size Limit"); });
  body()->addWidget(new SettingsRow(QStringLiteral("File Size Limit"),
                                    QStringLiteral("Large local files stay off the instant path."), fileLimit_));

  // One listener refreshes both limits, and the clipboard description with them, since its wording
  // depends on whether the limit is 0.
  triage.listen(this, [this](const TriageConfig& c) {
    clipboardLimit_->setValue(c.clipboardSizeLimit / kKiB);
    clipboardRow_->setDescription(clipboardLimitDescription(c.clipboardSizeLimit));
    fileLimit_->setValue(c.fileSizeLimit / kMiB);
  });

  body()->addWidget(new SettingsDivider);
  body()->addWidget(new SettingsGroupLabel(QStringLiteral("Startup")));

  launch_ = new KorvelSwitch;
  launch_->setObjectName(QStringLiteral("launchAtLoginSwitch"));
  launch_->setAccessibleName(QStringLiteral("Launch at Login"));
  launch_->setEnabled(false);
  body()->addWidget(new SettingsRow(QStringLiteral("Launch at Login"),
                                    QStringLiteral("Automatically start Korvel when you log in."), launch_));
  try {
    launchNotifier_ = &launchAtLoginProvider(container);
  } catch (const std::exception& error) {
    // Without the host's channel there is no login item to show: the switch stays off.
    logger().warning(QStringLiteral("Launch at Login is not available: ") + QString::fromUtf8(error.what()));
    // The click handler and listener stay unconnected here, so showLaunchAtLogin() is not reached
    // with a null notifier. Code added below this block would be skipped on this path too.
    return;
  }
  connect(launch_, &QAbstractButton::clicked, this, [this](bool on) {
    // The write may finish after the section is gone, so the callback checks a guarded pointer
    // before using it as the snack bar's anchor.
    QPointer<SystemSettingsSection> self(this);
    whenFinished(launchNotifier_->setEnabled(on), this, [self](QFuture<void> done) {
      const std::exception_ptr error = futureError(done);
      if (!error || !self) return;
      showJoyfulSnackBar(self, QStringLiteral("Could not update Launch at Login: ") + describeException(error), true);
    });
    // The click has already toggled the switch; this sets it back to what the notifier reports, so
    // a pending or failed write does not pass for a stored value.
    showLaunchAtLogin();
  });
  launchNotifier_->listen(launch_, [this](const AsyncValue<bool>&) { showLaunchAtLogin(); });
  showLaunchAtLogin();
}

// Needs launchNotifier_ to be set. A state without a value, such as loading or an error, leaves
// the last known answer on the switch.
void SystemSettingsSection::showLaunchAtLogin() {
  const AsyncValue<bool>& value = launchNotifier_->state();
  if (const std::optional<bool> known = value.value()) lastLaunchAtLogin_ = *known;
  // Disabled only until the first answer arrives.
  if (!value.isLoading()) launchLoaded_ = true;
  // launchLoaded_ does not go back to false, so a later reload leaves the switch usable.
  launch_->setEnabled(launchLoaded_);
  launch_->setChecked(lastLaunchAtLogin_);
}

}  // namespace korvel
