#pragma once

// The library pane's two lists and their sort orders: clips (the 24 newest,
// or the 36 best matches of the clip search, following the database live),
// and research (saved discovery results and sections of other briefs,
// computed again when the open brief, the research search or its sort
// changes), and the keys of the items the open brief already holds.

#include <QSet>
#include <QString>

#include <vector>

#include "core/async/async_value.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/clips_state.h"
#include "core/state/watched_value.h"
#include "features/brief_studio/domain/models/brief_library_asset.h"

namespace korvel {

inline constexpr int kBriefRecentClips = 24;
inline constexpr int kBriefFoundClips = 36;

class BriefClipsSortNotifier : public Notifier<HistorySortOption> {
 public:
  BriefClipsSortNotifier() : Notifier(HistorySortOption::newest) {}
};

class BriefResearchSortNotifier : public Notifier<BriefResearchSortOption> {
 public:
  BriefResearchSortNotifier() : Notifier(BriefResearchSortOption::newest) {}
};

class BriefClipsAssetsNotifier : public WatchedValueNotifier<std::vector<BriefLibraryAsset>> {
 public:
  explicit BriefClipsAssetsNotifier(ProviderContainer& container);

 private:
  void refresh();
  void resort();
  ProviderContainer& container_;
  std::optional<QString> query_;
  std::optional<std::vector<ClipSearchResult>> raw_;
};

class BriefResearchAssetsNotifier : public Notifier<AsyncValue<std::vector<BriefLibraryAsset>>> {
 public:
  explicit BriefResearchAssetsNotifier(ProviderContainer& container);

 private:
  void refresh();
  ProviderContainer& container_;
  quint64 generation_ = 0;
};

class ActiveBriefAssetKeysNotifier : public Notifier<QSet<QString>> {
 public:
  explicit ActiveBriefAssetKeysNotifier(ProviderContainer& container);
};

extern const Provider<BriefClipsSortNotifier> briefClipsSortProvider;
extern const Provider<BriefResearchSortNotifier> briefResearchSortProvider;
extern const Provider<BriefClipsAssetsNotifier> briefClipsAssetsProvider;
extern const Provider<BriefResearchAssetsNotifier> briefResearchAssetsProvider;
extern const Provider<ActiveBriefAssetKeysNotifier> activeBriefAssetKeysProvider;

}  // namespace korvel
