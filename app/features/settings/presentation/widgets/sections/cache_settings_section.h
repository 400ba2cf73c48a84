#pragma once

// "DATA & CLEANUP": the size of the workspace-map and favicon caches with
// their purge, the capture gate's duplicate window and similarity threshold,
// the cache policy, and the erase panel.

#include <QFuture>

#include "features/settings/domain/cache_stats.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"

class QLabel;
class QSlider;

namespace korvel {

class NuclearWipePanel;
class ProviderContainer;
class StepperControl;
struct SettingsSectionData;

// "92%" for a threshold of 0.92.
QString similarityPercentText(double threshold);

class CacheSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  CacheSettingsSection(ProviderContainer& container, const SettingsSectionData& data, QWidget* parent = nullptr);

  QString cacheSizeText() const;
  const CacheStats& shownStats() const { return stats_; }
  StepperControl* windowStepper() const { return window_; }
  QSlider* thresholdSlider() const { return slider_; }
  QString thresholdText() const;
  SettingsDangerButton* clearCacheButton() const { return clear_; }
  NuclearWipePanel* wipePanel() const { return wipe_; }
  bool isLoadingStats() const { return loading_ > 0; }

  // Loads the statistics again.
  void reloadStats();
  // The purge of "CLEAR CACHE"; finishes when its message is shown.
  QFuture<void> purge();

 private:
  void showStats();
  ProviderContainer& container_;
  CacheStats stats_;
  quint64 generation_ = 0;
  int loading_ = 0;
  QLabel* size_;
  StepperControl* window_;
  QSlider* slider_;
  QLabel* percent_;
  SettingsDangerButton* clear_;
  NuclearWipePanel* wipe_;
};

}  // namespace korvel
