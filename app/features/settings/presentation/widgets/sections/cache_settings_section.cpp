/*
 * Builds the card that shows the cache size, edits two capture gate settings, clears the caches
 * and holds the erase panel. An edit goes from its control to the triage notifier, whose listener
 * writes the new state back into the stepper, percent label and slider and reloads the statistics.
 * Loads and the purge run asynchronously and come back through whenFinished, and a generation
 * number decides which load may be shown. The constructor creates the controls before it registers
 * the listener and starts the first load, since both write to them.
 */
#include "features/settings/presentation/widgets/sections/cache_settings_section.h"

#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/utils/future_watch.h"
#include "core/widgets/wheel_scrolls_page.h"
#include "features/settings/presentation/widgets/sections/nuclear_wipe_panel.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/stepper_control.h"

namespace korvel {

namespace {

// The slider runs 0.70 to 0.99 in hundredths.
constexpr double kThresholdMin = 0.70;
constexpr int kThresholdSteps = 29;

// Rounds first, because the subtraction of doubles can land just below a whole number and a bare
// cast would then lose a step. 0.92 gives 22 and 0.99 gives 29; a stored 0.50 gives -20 and is
// held at 0.
int sliderPosition(double threshold) {
  return std::clamp(int(std::lround((threshold - kThresholdMin) * 100)), 0, kThresholdSteps);
}

QLabel* trailingText(const QString& text, QWidget* parent) {
  QLabel* label = settingsLabel(text, 13, QFont::Bold, QPalette::Link, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

// Rounds to a whole percent, so 0.924 shows as 92%. The threshold is not clamped as in
// sliderPosition: 0.50 shows as 50% while the slider stands at its left end.
QString similarityPercentText(double threshold) {
  return QString::number(std::lround(threshold * 100)) + QLatin1Char('%');
}

CacheSettingsSection::CacheSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                           QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent), container_(container) {
  // The handlers below capture this reference, so the notifier has to outlive the controls. The
  // config is a copy, used just for the first values.
  TriageConfigNotifier& triage = triageConfigProvider(container);
  const TriageConfig config = triage.state();
  body()->setSpacing(12);

  size_ = trailingText(QString(), this);
  size_->setObjectName(QStringLiteral("cacheSize"));
  body()->addWidget(new SettingsRow(QStringLiteral("Semantic Cache Size"),
                                    QStringLiteral("Workspace map entries and cached favicons."), size_));

  window_ = new StepperControl({config.recentClipWindow, 10, 500, 10, QStringLiteral("clips"), false, {}});
  window_->setObjectName(QStringLiteral("duplicateWindowStepper"));
  connect(window_, &StepperControl::changed, this,
          [&triage](qint64 clips) { fireAndForget(triage.setRecentClipWindow(clips), "Duplicate Scan Window"); });
  body()->addWidget(new SettingsRow(QStringLiteral("Duplicate Scan Window"),
                                    QStringLiteral("Recent clips considered by the near-duplicate prefilter."),
                                    window_));

  auto* thresholdBox = new QWidget;
  thresholdBox->setFixedWidth(250);
  auto* thresholdColumn = new QVBoxLayout(thresholdBox);
  thresholdColumn->setContentsMargins(0, 0, 0, 0);
  thresholdColumn->setSpacing(4);
  percent_ = trailingText(similarityPercentText(config.similarityThreshold), thresholdBox);
  percent_->setObjectName(QStringLiteral("thresholdPercent"));
  slider_ = new QSlider(Qt::Horizontal, thresholdBox);
  slider_->setObjectName(QStringLiteral("thresholdSlider"));
  slider_->setAccessibleName(QStringLiteral("Similarity Threshold"));
  slider_->setRange(0, kThresholdSteps);
  slider_->setSingleStep(1);
  // With Qt's default page step of 10, Page Up or a click in the groove would move the threshold
  // by a tenth.
  slider_->setPageStep(1);
  slider_->setValue(sliderPosition(config.similarityThreshold));
  wheelScrollsPageUnlessFocused(slider_);
  // Every change counts, also while dragging.
  connect(slider_, &QSlider::valueChanged, this, [&triage](int position) {
    // The inverse of sliderPosition: position 22 becomes 0.70 + 0.22 = 0.92.
    fireAndForget(triage.setSimilarityThreshold(kThresholdMin + position / 100.0), "Similarity Threshold");
  });
  thresholdColumn->addWidget(percent_);
  thresholdColumn->addWidget(slider_);
  body()->addWidget(new SettingsRow(
      QStringLiteral("Similarity Threshold"),
      QStringLiteral("Higher values only merge near-identical text; lower values catch looser repeats."), thresholdBox));

  // This row and the TTL row show fixed text. Nothing here reads the cache policy, so a change to
  // the policy needs a change here too.
  body()->addWidget(new SettingsRow(QStringLiteral("Eviction Policy"),
                                    QStringLiteral("Oldest semantic entries are replaced first."),
                                    trailingText(QStringLiteral("FIFO / oldest first"), this)));
  body()->addWidget(new SettingsRow(QStringLiteral("TTL"), QStringLiteral("Workspace map cache refresh window."),
                                    trailingText(QStringLiteral("4 hours"), this)));

  clear_ = new SettingsDangerButton(QStringLiteral("CLEAR CACHE"), QString(), false, this);
  clear_->setObjectName(QStringLiteral("clearCacheButton"));
  connect(clear_, &QAbstractButton::clicked, this, [this] { fireAndForget(purge(), "Clear cache"); });
  body()->addSpacing(4);
  body()->addWidget(clear_);
  body()->addSpacing(8);
  body()->addWidget(new SettingsDivider);
  body()->addSpacing(8);
  wipe_ = new NuclearWipePanel(container, this);
  body()->addWidget(wipe_);

  // A change of the gate settings counts the cache again, as a fresh build would.
  triage.listen(this, [this](const TriageConfig& c) {
    window_->setValue(c.recentClipWindow);
    percent_->setText(similarityPercentText(c.similarityThreshold));
    // Without the blocker, moving the slider would emit valueChanged and store the rounded
    // position as a new threshold: a state of 0.924 maps to position 22 and would be written back
    // as 0.92.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(sliderPosition(c.similarityThreshold));
    reloadStats();
  });
  showStats();
  reloadStats();
}

QString CacheSettingsSection::cacheSizeText() const { return size_->text(); }
QString CacheSettingsSection::thresholdText() const { return percent_->text(); }

void CacheSettingsSection::showStats() {
  size_->setText(stats_.summary());
}

// Starts a load and returns at once. Loads may overlap, for example while the slider is dragged,
// and the one with the newest generation wins whatever order they finish in.
void CacheSettingsSection::reloadStats() {
  const quint64 generation = ++generation_;
  ++loading_;
  whenFinished(loadCacheStats(dbProvider(container_)), this, [this, generation](QFuture<CacheStats> done) {
    // Counted down before the generation check, so that a superseded load is counted off as well.
    // Otherwise isLoadingStats() would stay true after the last load had ended.
    --loading_;
    if (generation != generation_) return;
    // A failed load shows nothing (0 entries - 0 B).
    stats_ = futureError(done) ? CacheStats{} : done.result();
    showStats();
  });
}

// Wraps the purge in a promise of its own, so that the returned future ends after the message is
// shown and not as soon as the database work is done.
QFuture<void> CacheSettingsSection::purge() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QPointer<CacheSettingsSection> self(this);
  QFuture<CacheStats> purging = purgeCaches(dbProvider(container_));
  whenFinished(purging, this, [self, promise](QFuture<CacheStats> done) {
    const std::exception_ptr error = futureError(done);
    if (error) {
      // Not caught here: the failure goes to the global handlers, no message.
      promise->setException(error);
      promise->finish();
      return;
    }
    showJoyfulSnackBar(self, QStringLiteral("Cache purged. Reclaimed about ") + done.result().formattedBytes() +
                                 QLatin1Char('.'));
    // The page does not rebuild on its own here; show the emptied caches.
    self->reloadStats();
    // The reload has just been started at this point. A caller that waits for the purge may still
    // read the old shownStats() until isLoadingStats() turns false.
    promise->finish();
  });
  return promise->future();
}

}  // namespace korvel
