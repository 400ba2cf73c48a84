/*
 * Feeds the studio's library lists and the set of assets the open brief already uses. The clips
 * list follows a live database query and keeps its raw rows, so a new sort order needs no new
 * query. The research list reads saved searches and reusable sections afresh on each change of
 * brief, query or sort, and drops answers that a later change has overtaken. The key set is
 * derived from the open brief's sections.
 */
#include "features/brief_studio/presentation/providers/brief_library_provider.h"

#include "core/database/korvel_database.h"
#include "core/utils/future_watch.h"
#include "features/brief_studio/data/brief_studio_repository.h"
#include "features/brief_studio/domain/services/brief_library_items.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"

namespace korvel {

namespace {

struct ResearchInputs {
  std::vector<SavedSearch> searches;
  std::vector<BriefSectionModel> sections;
};

// Gives recent clips the same type as search hits, with the second member left empty, so both
// queries share one path in `refresh`.
std::vector<ClipSearchResult> asResults(const std::vector<ClipEvent>& rows) {
  std::vector<ClipSearchResult> out;
  out.reserve(rows.size());
  for (const ClipEvent& row : rows) out.push_back(ClipSearchResult{row, std::nullopt});
  return out;
}

}  // namespace

BriefClipsAssetsNotifier::BriefClipsAssetsNotifier(ProviderContainer& container) : container_(container) {
  QObject::connect(&briefClipsSearchQueryProvider(container), &NotifierBase::changed, this, [this] { refresh(); });
  QObject::connect(&briefClipsSortProvider(container), &NotifierBase::changed, this, [this] { resort(); });
  refresh();
}

// Chooses the live query for the current search text: full-text search for a non-empty query,
// recent clips otherwise.
void BriefClipsAssetsNotifier::refresh() {
  const QString query = briefClipsSearchQueryProvider(container_).state().trimmed();
  // Compares trimmed text, so typing a trailing space keeps the running watch. On the first call
  // `query_` is unset, which lets an empty query through.
  if (query_ && *query_ == query) return;
  query_ = query;
  // Dropped so that `resort` cannot build a list from the previous query's rows while the new ones
  // are on their way.
  raw_.reset();
  KorvelDatabase& db = dbProvider(container_);
  const bool searching = !query.isEmpty();
  // Runs for each result the watch delivers. It reads the sort order at that moment, not when the
  // watch began, so a change made in between is respected.
  const auto take = [this, searching](std::vector<ClipSearchResult> results) {
    raw_ = std::move(results);
    return clipLibraryAssets(*raw_, searching, briefClipsSortProvider(container_).state());
  };
  if (searching) {
    follow<std::vector<ClipSearchResult>>(db.watchSearchClipsFts(query, kBriefFoundClips), take);
  } else {
    follow<std::vector<ClipEvent>>(db.watchAllClips(kBriefRecentClips),
                                   [take](const std::vector<ClipEvent>& rows) { return take(asResults(rows)); });
  }
}

void BriefClipsAssetsNotifier::resort() {
  // With no rows yet there is nothing to sort; the next delivery picks up the new order in `take`.
  if (!raw_ || !state().hasData()) return;
  setValue(AsyncValue<std::vector<BriefLibraryAsset>>::data(
      clipLibraryAssets(*raw_, query_ && !query_->isEmpty(), briefClipsSortProvider(container_).state())));
}

BriefResearchAssetsNotifier::BriefResearchAssetsNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<std::vector<BriefLibraryAsset>>::loading()), container_(container) {
  // Unlike the clips list, a new sort order here repeats the reads.
  const auto again = [this] { refresh(); };
  QObject::connect(&selectedBriefDocumentIdProvider(container), &NotifierBase::changed, this, again);
  QObject::connect(&briefResearchSearchQueryProvider(container), &NotifierBase::changed, this, again);
  QObject::connect(&briefResearchSortProvider(container), &NotifierBase::changed, this, again);
  refresh();
}

void BriefResearchAssetsNotifier::refresh() {
  // Numbers this run. A reply whose number is no longer the latest is discarded below, so a slow
  // read for "ab" cannot overwrite the list for "abc".
  const quint64 generation = ++generation_;
  const QString query = briefResearchSearchQueryProvider(container_).state().trimmed();
  const QString filter = query.toLower();
  const bool searching = !query.isEmpty();
  const std::optional<QString> open = selectedBriefDocumentIdProvider(container_).state();
  // The limits apply before the text filter, so a search looks through at most 40 saved searches
  // and 20 sections, and older matching searches stay out. Without a query, up to 12 and 8 are
  // read.
  const int searchLimit = searching ? 40 : 12;
  const int sectionLimit = searching ? 20 : 8;
  // Both reads in one step on the database thread.
  auto reading = dbProvider(container_).run([open, searchLimit, sectionLimit](DatabaseConnection& c) {
    ResearchInputs inputs;
    inputs.searches = c.selectRows<SavedSearchesTable>(
        QStringLiteral("SELECT * FROM saved_searches ORDER BY timestamp DESC LIMIT ?"), {qint64{searchLimit}});
    return inputs;
  });
  auto sections = briefStudioRepositoryProvider(container_).getReusableBlocks(open, sectionLimit);
  // Both reads are already under way, so nesting only makes the inner step wait for the slower
  // one.
  whenFinished(reading, this, [this, generation, filter, sections](QFuture<ResearchInputs> done) mutable {
    whenFinished(sections, this, [this, generation, filter, done](QFuture<std::vector<BriefSectionModel>> blocks) mutable {
      if (generation != generation_) return;
      // Errors are checked before either `result()` is taken, since that would rethrow. One failed
      // read fails the whole list, and the saved searches' error wins when both fail.
      std::exception_ptr error = futureError(done);
      if (!error) error = futureError(blocks);
      if (error) {
        setState(AsyncValue<std::vector<BriefLibraryAsset>>::failure(error, describeError(error)));
        return;
      }
      std::vector<BriefLibraryAsset> assets;
      for (const SavedSearch& search : done.result().searches)
        for (BriefLibraryAsset& asset : researchLibraryAssets(search, filter)) assets.push_back(std::move(asset));
      for (const BriefSectionModel& section : blocks.result()) {
        // The filter is already lower case, so "API notes" matches "api". A section is kept when
        // its title or its content contains the filter.
        if (!filter.isEmpty() && !section.resolvedTitle().toLower().contains(filter) &&
            !section.content.toLower().contains(filter))
          continue;
        assets.push_back(snippetLibraryAsset(section));
      }
      // Sorted after both kinds are in the list, so searches and sections are ordered together.
      sortResearchAssets(assets, briefResearchSortProvider(container_).state());
      setState(AsyncValue<std::vector<BriefLibraryAsset>>::data(std::move(assets)));
    });
  });
}

ActiveBriefAssetKeysNotifier::ActiveBriefAssetKeysNotifier(ProviderContainer& container) : Notifier(QSet<QString>()) {
  auto& sections = activeBriefSectionsProvider(container);
  const auto take = [this](const AsyncValue<std::vector<BriefSectionModel>>& value) {
    const auto v = value.value();
    // Without a value the set becomes empty, so keys of a previously open brief do not linger.
    setState(v ? briefAssetKeys(*v) : QSet<QString>());
  };
  sections.listen(this, take);
  // Applies the present state by hand, so the set is filled without waiting for a first change.
  take(sections.state());
}

const Provider<BriefClipsSortNotifier> briefClipsSortProvider{
    "briefClipsSortProvider", [](ProviderContainer&) { return std::make_unique<BriefClipsSortNotifier>(); }};
const Provider<BriefResearchSortNotifier> briefResearchSortProvider{
    "briefResearchSortProvider", [](ProviderContainer&) { return std::make_unique<BriefResearchSortNotifier>(); }};
const Provider<BriefClipsAssetsNotifier> briefClipsAssetsProvider{
    "briefClipsAssetsProvider", [](ProviderContainer& c) { return std::make_unique<BriefClipsAssetsNotifier>(c); }};
const Provider<BriefResearchAssetsNotifier> briefResearchAssetsProvider{
    "briefResearchAssetsProvider", [](ProviderContainer& c) { return std::make_unique<BriefResearchAssetsNotifier>(c); }};
const Provider<ActiveBriefAssetKeysNotifier> activeBriefAssetKeysProvider{
    "activeBriefAssetKeysProvider", [](ProviderContainer& c) { return std::make_unique<ActiveBriefAssetKeysNotifier>(c); }};

}  // namespace korvel
