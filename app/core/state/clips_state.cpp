/*
 * Drives the history list through notifiers that react to one another: view, folder, search text
 * and page size form a query key, and a new key starts a new watched database query. Rows that
 * arrive are kept in their incoming order and sorted into a copy, so a new sort order needs no new
 * query. Counts, the selected clip, the parsed search text and the tag suggestions follow from the
 * same few source notifiers. The pure helpers at the top split, rebuild, sort, rank and total
 * without touching any notifier, and the provider definitions at the end tie each notifier to a
 * container.
 */
#include "core/state/clips_state.h"

#include "core/database/live_clip_count.h"

#include <QHash>

#include <algorithm>

#include "core/state/folder_state.h"
#include "core/utils/app_regex.h"
#include "core/utils/future_watch.h"

namespace korvel {

namespace {

// Suggestions are drawn from the tags of this many newest clips, so a tag used only on older clips
// is not offered.
constexpr int kSuggestionRows = 100;
constexpr int kSuggestionLimit = 6;

// Gives plain rows the shape of search hits, with no value in the second field, so that searched
// and unsearched lists share one sorting path.
std::vector<ClipSearchResult> wrapRows(const std::vector<ClipEvent>& rows) {
  std::vector<ClipSearchResult> out;
  out.reserve(rows.size());
  for (const ClipEvent& row : rows) out.push_back(ClipSearchResult{row, std::nullopt});
  return out;
}

// A missing tag sorts as an empty string, so untagged clips come first ascending and last
// descending. Unlike clipSortLabel(), the tag is neither trimmed nor lowercased.
QString tagKey(const ClipEvent& clip) { return clip.tag.value_or(QString()); }

}  // namespace

// ---- pure helpers ----

const HistoryRepositoryStats& HistoryRepositoryStats::empty() {
  // Built on first use and alive until the program ends, so the returned reference may be kept.
  static const HistoryRepositoryStats value;
  return value;
}

// Keywords are listed once, in order of first appearance, while free words keep their duplicates.
// With the vocabulary {"sleep"}, the text "Sleep, Notes OR sleep" gives the keyword "sleep" and
// the free text "notes OR". Vocabulary words must be lowercase to match, because each part is
// lowercased before the lookup.
HistoryHalvexQueryState parseHistoryHalvexQuery(const QString& text, const QSet<QString>& vocabulary) {
  static const QRegularExpression separators = appRegex(QStringLiteral("[\\s,]+"));
  QStringList keywords;
  QStringList words;
  for (const QString& part : text.split(separators)) {
    // The search's operators keep their capitals, which make them operators.
    const QString trimmed = part.trimmed();
    // Only the exact capitals count: "or" or "Or" is an ordinary word and ends up lowercase.
    const bool op = trimmed == QLatin1String("OR") || trimmed == QLatin1String("AND") || trimmed == QLatin1String("NOT");
    const QString word = op ? trimmed : trimmed.toLower();
    // Separators at the start or end of the text make split() return empty parts.
    if (word.isEmpty()) continue;
    if (vocabulary.contains(word)) {
      if (!keywords.contains(word)) keywords.append(word);
    } else {
      words.append(word);
    }
  }
  return HistoryHalvexQueryState(keywords, words.join(QLatin1Char(' ')));
}

// Splits on the same separators as parseHistoryHalvexQuery(), so both see the same words.
// `keywords` must be lowercase: with {"sleep"}, the text "Sleep, My Notes" gives "My Notes".
QString historyFreeTextAsTyped(const QString& text, const QStringList& keywords) {
  static const QRegularExpression separators = appRegex(QStringLiteral("[\\s,]+"));
  QStringList words;
  for (const QString& part : text.split(separators)) {
    const QString word = part.trimmed();
    if (!word.isEmpty() && !keywords.contains(word.toLower())) words.append(word);
  }
  return words.join(QLatin1Char(' '));
}

// Keywords always go in front, so a rebuilt query may order its words differently from the typed
// text: free text " notes " with the keyword "sleep" becomes "sleep notes".
QString composeHistorySearchQuery(const QString& freeText, const QStringList& keywords) {
  QStringList parts = keywords;
  const QString free = freeText.trimmed();
  if (!free.isEmpty()) parts.append(free);
  return parts.join(QLatin1Char(' '));
}

// Returns the new search text and leaves the state as it is. With keywords "sleep", "mood" and
// free text "notes", toggling "Sleep" gives "mood notes"; toggling it again on the parsed result
// gives "mood sleep notes", since an added keyword goes to the end.
QString toggleHistoryKeywordInQuery(const QString& keyword, const HistoryHalvexQueryState& state) {
  QStringList keywords = state.keywords;
  const QString lowered = keyword.toLower();
  const qsizetype at = keywords.indexOf(lowered);
  if (at >= 0) {
    keywords.removeAt(at);
  } else {
    keywords.append(lowered);
  }
  return composeHistorySearchQuery(state.freeText, keywords);
}

QString clipSortLabel(const ClipEvent& clip) {
  const QString tag = clip.tag.value_or(QString()).trimmed();
  // A tag made only of white space counts as no tag, so such a clip sorts by its payload.
  return (tag.isEmpty() ? clip.payload.trimmed() : tag).toLower();
}

std::vector<ClipSearchResult> sortClipSearchResults(const std::vector<ClipSearchResult>& results, bool keepOrder,
                                                    HistorySortOption option) {
  // Works on a copy, so the caller's list keeps its incoming order and can be sorted again another
  // way. Every sort below is stable: clips with equal keys stay in that order.
  std::vector<ClipSearchResult> out = results;
  const auto byTime = [](bool newestFirst) {
    return [newestFirst](const ClipSearchResult& a, const ClipSearchResult& b) {
      return newestFirst ? a.clip.timestamp > b.clip.timestamp : a.clip.timestamp < b.clip.timestamp;
    };
  };
  // Text keys compare by UTF-16 code unit, case-sensitively.
  const auto byText = [](auto key, bool ascending) {
    // Both directions use a strict comparison, so equal keys are never "less" than each other, as
    // std::stable_sort requires. Descending is therefore not the exact reverse of ascending: ties
    // keep their incoming order in both. The key is computed anew for each comparison.
    return [key, ascending](const ClipSearchResult& a, const ClipSearchResult& b) {
      const int c = QString::compare(key(a.clip), key(b.clip), Qt::CaseSensitive);
      return ascending ? c < 0 : c > 0;
    };
  };
  const auto title = [](const ClipEvent& c) { return clipSortLabel(c); };
  const auto type = [](const ClipEvent& c) { return c.contentType; };
  switch (option) {
    case HistorySortOption::relevance:
      // Without a search there is no ranking to keep, so relevance falls back to newest first.
      if (!keepOrder) std::stable_sort(out.begin(), out.end(), byTime(true));
      break;
    case HistorySortOption::newest: std::stable_sort(out.begin(), out.end(), byTime(true)); break;
    case HistorySortOption::oldest: std::stable_sort(out.begin(), out.end(), byTime(false)); break;
    case HistorySortOption::titleAsc: std::stable_sort(out.begin(), out.end(), byText(title, true)); break;
    case HistorySortOption::titleDesc: std::stable_sort(out.begin(), out.end(), byText(title, false)); break;
    case HistorySortOption::tagAsc: std::stable_sort(out.begin(), out.end(), byText(tagKey, true)); break;
    case HistorySortOption::tagDesc: std::stable_sort(out.begin(), out.end(), byText(tagKey, false)); break;
    case HistorySortOption::contentTypeAsc: std::stable_sort(out.begin(), out.end(), byText(type, true)); break;
    case HistorySortOption::contentTypeDesc: std::stable_sort(out.begin(), out.end(), byText(type, false)); break;
  }
  return out;
}

QStringList rankSearchSuggestions(const std::vector<ClipEvent>& rows, const QString& rawNeedle) {
  const QString needle = rawNeedle.trimmed().toLower();
  if (needle.isEmpty()) return {};
  QStringList tags;
  QSet<QString> seen;
  for (const ClipEvent& row : rows) {
    // A tag is noted as seen before it is matched, so each distinct spelling is tested once.
    // Spellings that differ in case, such as "Work" and "work", remain separate suggestions.
    if (!row.tag || row.tag->isEmpty() || seen.contains(*row.tag)) continue;
    seen.insert(*row.tag);
    if (row.tag->toLower().contains(needle)) tags.append(*row.tag);
  }
  // Rank of a tag: 0 for an exact match, 1 for a prefix match, 2 for a match further inside. For
  // the needle "work", the tags "homework", "workout", "work" and "works" come out as "work",
  // "works", "workout", "homework".
  const auto group = [&needle](const QString& tag) {
    const QString lower = tag.toLower();
    if (lower == needle) return 0;
    return lower.startsWith(needle) ? 1 : 2;
  };
  std::stable_sort(tags.begin(), tags.end(), [&group](const QString& a, const QString& b) {
    const int ga = group(a);
    const int gb = group(b);
    // The exact match leads; prefix matches before the rest, shorter first within each.
    if (ga != gb) return ga < gb;
    // Tags of the same rank and length stay in row order, which puts the more recently used one
    // first when the rows come newest first.
    return a.size() < b.size();
  });
  return tags.mid(0, kSuggestionLimit);
}

HistoryRepositoryStats foldRepositoryStats(const std::vector<std::pair<QString, std::optional<QString>>>& rows) {
  if (rows.empty()) return HistoryRepositoryStats::empty();
  HistoryRepositoryStats stats;
  // The hashes map a value to its position in the matching vector. The vectors hold the counts,
  // because a QHash has no dependable order and the order of first appearance must survive.
  QHash<QString, size_t> typeIndex;
  QHash<QString, size_t> tagIndex;
  std::vector<std::pair<QString, qint64>> tagCounts;
  for (const auto& [type, tag] : rows) {
    auto it = typeIndex.find(type);
    if (it == typeIndex.end()) {
      // The size before the append is the position that the new entry is about to take.
      typeIndex.insert(type, stats.contentTypeCounts.size());
      stats.contentTypeCounts.emplace_back(type, 1);
    } else {
      ++stats.contentTypeCounts[*it].second;
    }
    const QString trimmed = tag.value_or(QString()).trimmed();
    // An untagged row still counts toward its content type and the total, but it can't make the
    // empty string the top tag.
    if (trimmed.isEmpty()) continue;
    auto t = tagIndex.find(trimmed);
    if (t == tagIndex.end()) {
      tagIndex.insert(trimmed, tagCounts.size());
      tagCounts.emplace_back(trimmed, 1);
    } else {
      ++tagCounts[*t].second;
    }
  }
  for (const auto& [tag, count] : tagCounts) {
    // The strict comparison gives a tie to the tag seen first: with "a" at 2 and "b" at 2, "a"
    // stays on top. With no tags at all, topTag remains unset and its count 0.
    if (count > stats.topTagCount) {
      stats.topTag = tag;
      stats.topTagCount = count;
    }
  }
  stats.totalClips = static_cast<qint64>(rows.size());
  return stats;
}

// Takes both lists by value because it sorts them. Sorting by first row restores the order of
// first appearance, on which the order of the content types and the choice between tied tags
// depend.
HistoryRepositoryStats foldRepositoryStatsGroups(std::vector<StatsGroup> contentTypes, std::vector<StatsGroup> tags) {
  const auto byFirstRow = [](const StatsGroup& a, const StatsGroup& b) { return a.firstRow < b.firstRow; };
  std::sort(contentTypes.begin(), contentTypes.end(), byFirstRow);
  std::sort(tags.begin(), tags.end(), byFirstRow);
  HistoryRepositoryStats stats;
  for (const StatsGroup& group : contentTypes) {
    // The total is summed from the content types alone, since the tag groups need not cover
    // untagged rows. It is right only if each row belongs to exactly one content type group.
    stats.totalClips += group.count;
    stats.contentTypeCounts.emplace_back(group.value, group.count);
  }
  if (stats.totalClips == 0) return HistoryRepositoryStats::empty();
  // Stored tags that differ only by surrounding white space count as one,
  // first seen where the earliest of them was.
  QHash<QString, size_t> index;
  // Example: " work" with 2 rows, first at row 1, and "work" with 3 rows, first at row 4, merge
  // into "work" with 5 at the earlier position.
  std::vector<std::pair<QString, qint64>> counts;
  for (const StatsGroup& group : tags) {
    const QString key = group.value.trimmed();
    if (key.isEmpty()) continue;
    auto it = index.find(key);
    if (it == index.end()) {
      index.insert(key, counts.size());
      counts.emplace_back(key, group.count);
    } else {
      counts[*it].second += group.count;
    }
  }
  for (const auto& [tag, count] : counts) {
    // As in foldRepositoryStats(), a tie goes to the tag that appeared first.
    if (count > stats.topTagCount) {
      stats.topTag = tag;
      stats.topTagCount = count;
    }
  }
  return stats;
}

// ---- notifiers ----

int SearchLimitNotifier::increment() {
  // Raises the limit instead of moving an offset: 50 becomes 100, then 150, and the list query is
  // run again for all rows up to the new limit.
  setState(state() + kHistoryPageSize);
  return state();
}

int SearchLimitNotifier::reset() {
  setState(kHistoryPageSize);
  return state();
}

void SearchQueryNotifier::set(const QString& text) {
  // Setting the same text again must not throw away the pages already loaded.
  if (text == state()) return;
  setState(text);
  limit_.reset();
}

// Connects every input of the query key to refresh(), which itself decides whether anything
// relevant changed, and then starts the first query.
ClipsNotifier::ClipsNotifier(ProviderContainer& container) : container_(container), db_(dbProvider(container)) {
  const auto again = [this] { refresh(); };
  QObject::connect(&selectedViewProvider(container), &NotifierBase::changed, this, again);
  QObject::connect(&searchQueryProvider(container), &NotifierBase::changed, this, again);
  QObject::connect(&searchLimitProvider(container), &NotifierBase::changed, this, again);
  // The sort order is not part of the query key, so a change only rearranges the rows already
  // held.
  QObject::connect(&historySortOptionProvider(container), &NotifierBase::changed, this, [this] { resort(); });
  QObject::connect(&selectedCollectionIdProvider(container), &NotifierBase::changed, this, again);
  // The folder's name is part of the key, so a rename has to restart the query. Changes to other
  // folders leave the key equal and have no effect.
  QObject::connect(&collectionsProvider(container), &NotifierBase::changed, this, again);
  // Connected after `again` to the same signal. Qt runs slots in the order of connection, so
  // refresh() has dealt with the new text before the flag goes up.
  QObject::connect(&searchQueryProvider(container), &NotifierBase::changed, this, [this] { searchChanged_ = true; });
  QObject::connect(this, &NotifierBase::changed, this, [this] { dropUnlistedSelection(); });
  refresh();
}

void ClipsNotifier::dropUnlistedSelection() {
  if (!searchChanged_) return;
  const auto list = state().value();
  if (!list) return;  // still loading the new search
  // Lowered at the first list that arrives, so later updates of the same search leave the
  // selection alone. While there is no list the flag stays up and the check waits.
  searchChanged_ = false;
  // Without a search the list is only a page of the library: a clip beyond
  // it is still there to be shown.
  if (searchQueryProvider(container_).state().trimmed().isEmpty()) return;
  auto& selected = selectedClipIdProvider(container_);
  const std::optional<QString> id = selected.state();
  if (!id) return;
  const bool listed =
      std::any_of(list->begin(), list->end(), [&](const ClipSearchResult& r) { return r.clip.id == *id; });
  // Clearing the id is enough: SelectedClipNotifier listens to it and then publishes an empty
  // selection.
  if (!listed) selected.setState(std::nullopt);
}

// Gathers what decides which rows are read. The text is trimmed, so typing a trailing blank does
// not restart the query. The folder is filled in only in the folders view, so choosing a folder
// elsewhere leaves the key unchanged.
ClipsNotifier::QueryKey ClipsNotifier::currentKey() const {
  QueryKey key;
  key.text = searchQueryProvider(container_).state().trimmed();
  key.limit = searchLimitProvider(container_).state();
  if (selectedViewProvider(container_).state() == ViewType::folders) {
    if (const auto folder = selectedCollectionIdProvider(container_).state()) {
      key.folderId = folder;
      key.tagPrefix = collectionNameForId(collectionsProvider(container_).state().value(), *folder);
    }
  }
  return key;
}

void ClipsNotifier::refresh() {
  const QueryKey key = currentKey();
  // Views that read the same query keep their subscription.
  if (key_ && *key_ == key) return;
  key_ = key;
  // Rows of the former query are dropped at once; otherwise resort() could publish them under the
  // new key.
  raw_.reset();
  keepOrder_ = !key.text.isEmpty();
  const bool keep = keepOrder_;
  // Runs for every result of the query. It stores the unsorted rows first, for resort(), and reads
  // the sort order at that moment, so a change made while the query was running is honoured.
  const auto sorted = [this, keep](std::vector<ClipSearchResult> results) {
    raw_ = std::move(results);
    return sortClipSearchResults(*raw_, keep, historySortOptionProvider(container_).state());
  };
  // Four cases: folder with search, folder alone, search alone, and everything. In the folders
  // view with no folder chosen, folderId is empty and the last two cases apply.
  if (key.folderId) {
    if (!key.text.isEmpty()) {
      follow<std::vector<ClipSearchResult>>(
          db_.watchClipsInCollectionSearchFts(*key.folderId, key.text, key.limit, key.tagPrefix), sorted);
    } else {
      follow<std::vector<ClipEvent>>(db_.watchClipsInCollection(*key.folderId, key.tagPrefix, key.limit),
                                     [sorted](const std::vector<ClipEvent>& rows) { return sorted(wrapRows(rows)); });
    }
  } else if (!key.text.isEmpty()) {
    follow<std::vector<ClipSearchResult>>(db_.watchSearchClipsFts(key.text, key.limit), sorted);
  } else {
    follow<std::vector<ClipEvent>>(db_.watchAllClips(key.limit),
                                   [sorted](const std::vector<ClipEvent>& rows) { return sorted(wrapRows(rows)); });
  }
}

// Sorts from raw_ and not from the shown list, so going from title back to relevance recovers the
// search's ranking. Before any rows have arrived there is nothing to do, because `sorted` reads
// the current order itself.
void ClipsNotifier::resort() {
  if (!raw_ || !state().hasData()) return;
  setValue(AsyncValue<std::vector<ClipSearchResult>>::data(
      sortClipSearchResults(*raw_, keepOrder_, historySortOptionProvider(container_).state())));
}

ClipsCountStreamNotifier::ClipsCountStreamNotifier(ProviderContainer& container, ViewType view)
    : container_(container), view_(view) {
  // Only the folders view depends on the chosen folder and its name; for other views the count
  // needs no restart.
  if (view == ViewType::folders) {
    QObject::connect(&selectedCollectionIdProvider(container), &NotifierBase::changed, this, [this] { refresh(); });
    QObject::connect(&collectionsProvider(container), &NotifierBase::changed, this, [this] { refresh(); });
  }
  refresh();
}

void ClipsCountStreamNotifier::refresh() {
  KorvelDatabase& db = dbProvider(container_);
  std::optional<qint64> folder;
  std::optional<QString> prefix;
  if (view_ == ViewType::folders) {
    folder = selectedCollectionIdProvider(container_).state();
    if (folder) prefix = collectionNameForId(collectionsProvider(container_).state().value(), *folder);
  }
  // started_ is needed for the first call: with no folder, the new values equal the initial empty
  // members, and without the flag no count would ever be followed.
  if (started_ && folder == folderId_ && prefix == tagPrefix_) return;
  started_ = true;
  folderId_ = folder;
  tagPrefix_ = prefix;
  if (folder) {
    follow(db.watchClipsInCollectionCount(*folder, prefix));
  } else {
    // Also reached in the folders view while no folder is chosen, which matches the list that
    // ClipsNotifier shows then.
    follow(db.watchAllClipsCount());
  }
}

ClipsCountNotifier::ClipsCountNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<qint64>::loading()), container_(container) {
  const auto again = [this] { refresh(); };
  QObject::connect(&searchQueryProvider(container), &NotifierBase::changed, this, again);
  QObject::connect(&selectedViewProvider(container), &NotifierBase::changed, this, again);
  // The list matters only during a search, but refresh() looks at the search text on every call,
  // so the connection can stay in place.
  QObject::connect(&clipsProvider(container), &NotifierBase::changed, this, again);
  refresh();
}

void ClipsCountNotifier::refresh() {
  if (searchQueryProvider(container_).state().trimmed().isEmpty()) {
    auto& stream = clipsCountStreamProvider(container_, static_cast<int>(selectedViewProvider(container_).state()));
    // The count notifier differs per view. The old connection is cut before the new one is made,
    // so only the current view's count triggers refresh(). On the first pass the connection is
    // still empty, and disconnecting it does nothing.
    if (&stream != stream_) {
      QObject::disconnect(streamConnection_);
      stream_ = &stream;
      streamConnection_ = QObject::connect(stream_, &NotifierBase::changed, this, [this] { refresh(); });
    }
    setState(stream_->state());
    return;
  }
  // With a search the count is the number of rows in the list, so it follows the list through
  // loading and failure as well.
  const auto& list = clipsProvider(container_).state();
  if (const auto v = list.value()) {
    setState(AsyncValue<qint64>::data(static_cast<qint64>(v->size())));
  } else if (const auto* e = list.error()) {
    setState(AsyncValue<qint64>::failure(e->error, e->message));
  } else {
    setState(AsyncValue<qint64>::loading());
  }
}

AllClipsCountNotifier::AllClipsCountNotifier(ProviderContainer& container) {
  follow(dbProvider(container).watchAllClipsCount());
}

SelectedClipNotifier::SelectedClipNotifier(ProviderContainer& container) : db_(dbProvider(container)) {
  selectedClipIdProvider(container).listen(this, [this](const std::optional<QString>& id) { refresh(id); });
  refresh(selectedClipIdProvider(container).state());
}

// With no id the watch of the former clip is stopped before the empty value is set, so that an
// update of that clip can't bring it back.
void SelectedClipNotifier::refresh(const std::optional<QString>& id) {
  if (!id) {
    stop();
    setValue(AsyncValue<std::optional<ClipEvent>>::data(std::nullopt));
    return;
  }
  follow(db_.watchClipById(*id));
}

ActiveClipNotifier::ActiveClipNotifier(ProviderContainer& container) : Notifier(std::nullopt) {
  auto& selected = selectedClipProvider(container);
  const auto take = [this](const AsyncValue<std::optional<ClipEvent>>& value) {
    // Two optionals are nested here: the outer one is empty while there is no data, and then the
    // last clip stays. The inner one is empty when nothing is selected, and that does clear the
    // clip.
    if (const auto v = value.value()) setState(*v);
  };
  selected.listen(this, take);
  take(selected.state());
}

// One slot for the whole process. It is read when the vocabulary notifier is built, so a feed must
// be assigned before then to reach that notifier.
ThemeWordsFeed& themeWordsFeed() {
  static ThemeWordsFeed feed;
  return feed;
}

HistoryHalvexVocabularyNotifier::HistoryHalvexVocabularyNotifier(ProviderContainer& container)
    : Notifier(QSet<QString>()) {
  if (const ThemeWordsFeed& feed = themeWordsFeed())
    feed(container, this, [this](const QSet<QString>& words) { setState(words); });
}

HistoryHalvexQueryStateNotifier::HistoryHalvexQueryStateNotifier(ProviderContainer& container)
    : Notifier(parseHistoryHalvexQuery(QString(), {})) {
  auto& query = searchQueryProvider(container);
  auto& vocabulary = historyHalvexVocabularyProvider(container);
  // Parses again when either input changes: a new vocabulary can turn a free word into a keyword
  // although the text stayed the same.
  const auto again = [this, &query, &vocabulary] { setState(parseHistoryHalvexQuery(query.state(), vocabulary.state())); };
  QObject::connect(&query, &NotifierBase::changed, this, again);
  QObject::connect(&vocabulary, &NotifierBase::changed, this, again);
  again();
}

SearchSuggestionsNotifier::SearchSuggestionsNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<QStringList>::loading()), db_(dbProvider(container)) {
  auto& state = historyHalvexQueryStateProvider(container);
  state.listen(this, [this](const HistoryHalvexQueryState& s) { refresh(s); });
  refresh(state.state());
}

void SearchSuggestionsNotifier::refresh(const HistoryHalvexQueryState& state) {
  // Raised before the check for an empty needle, so clearing the search also invalidates a query
  // still running. Example: "wo" starts generation 1 and "wor" generation 2; when the rows for
  // "wo" arrive, 1 no longer equals 2 and they are dropped.
  const quint64 generation = ++generation_;
  const QString needle = state.freeText.trimmed().toLower();
  if (needle.isEmpty()) {
    setState(AsyncValue<QStringList>::data({}));
    return;
  }
  setState(AsyncValue<QStringList>::loading());
  // Watched rather than continued: the notifier may go before the query ends.
  whenFinished(db_.select<ClipEventsTable>({}, {}, QStringLiteral("ORDER BY timestamp DESC LIMIT %1").arg(kSuggestionRows)),
               this, [this, generation, needle](QFuture<std::vector<ClipEvent>> done) {
                 // A newer query state has taken over.
                 if (generation != generation_) return;
                 // Checked before result(), which would throw the stored exception here.
                 if (const std::exception_ptr error = futureError(done)) {
                   setState(AsyncValue<QStringList>::failure(error, describeError(error)));
                   return;
                 }
                 setState(AsyncValue<QStringList>::data(rankSearchSuggestions(done.result(), needle)));
               });
}

HistoryRepositoryStatsNotifier::HistoryRepositoryStatsNotifier(ProviderContainer& container) {
  // The file keeps the clips per kind and per tag (live_clip_count.h): only
  // those few rows are read, whatever the size of the library.
  follow(dbProvider(container).watch<HistoryRepositoryStats>(
      {ClipEventsTable::instance().aliasedName()}, [](DatabaseConnection& c) {
        // Maps each tally to the form the fold expects; firstRowId serves as the first row, by
        // which the groups are ordered.
        const auto groups = [](const std::vector<ClipTally>& tallies) {
          std::vector<StatsGroup> out;
          for (const ClipTally& tally : tallies) out.push_back(StatsGroup{tally.value, tally.clips, tally.firstRowId});
          return out;
        };
        LiveClipCount& figures = c.attached<LiveClipCount>();
        return foldRepositoryStatsGroups(groups(figures.kinds()), groups(figures.tags()));
      }));
}

// ---- providers ----

const Provider<SearchLimitNotifier> searchLimitProvider{
    "searchLimitProvider", [](ProviderContainer&) { return std::make_unique<SearchLimitNotifier>(); }};
// Asking for the limit provider here makes sure the limit notifier exists first, since the query
// notifier keeps a reference to it.
const Provider<SearchQueryNotifier> searchQueryProvider{
    "searchQueryProvider",
    [](ProviderContainer& c) { return std::make_unique<SearchQueryNotifier>(searchLimitProvider(c)); }};
const Provider<HistorySortNotifier> historySortOptionProvider{
    "historySortOptionProvider", [](ProviderContainer&) { return std::make_unique<HistorySortNotifier>(); }};
const Provider<SelectedClipIdNotifier> selectedClipIdProvider{
    "selectedClipIdProvider", [](ProviderContainer&) { return std::make_unique<SelectedClipIdNotifier>(); }};
const Provider<ClipsNotifier> clipsProvider{
    "clipsProvider", [](ProviderContainer& c) { return std::make_unique<ClipsNotifier>(c); }};
// The key is cast straight back to ViewType, so callers must pass the value of an existing view.
// Each view gets its own count notifier.
const ProviderFamily<ClipsCountStreamNotifier, int> clipsCountStreamProvider{
    "clipsCountStreamProvider", [](ProviderContainer& c, const int& view) {
      return std::make_unique<ClipsCountStreamNotifier>(c, static_cast<ViewType>(view));
    }};
const Provider<ClipsCountNotifier> clipsCountProvider{
    "clipsCountProvider", [](ProviderContainer& c) { return std::make_unique<ClipsCountNotifier>(c); }};
const Provider<AllClipsCountNotifier> allClipsCountProvider{
    "allClipsCountProvider", [](ProviderContainer& c) { return std::make_unique<AllClipsCountNotifier>(c); }};
const Provider<SelectedClipNotifier> selectedClipProvider{
    "selectedClipProvider", [](ProviderContainer& c) { return std::make_unique<SelectedClipNotifier>(c); }};
const Provider<ActiveClipNotifier> activeClipProvider{
    "activeClipProvider", [](ProviderContainer& c) { return std::make_unique<ActiveClipNotifier>(c); }};
const Provider<HistoryHalvexVocabularyNotifier> historyHalvexVocabularyProvider{
    "historyHalvexVocabularyProvider",
    [](ProviderContainer& c) { return std::make_unique<HistoryHalvexVocabularyNotifier>(c); }};
const Provider<HistoryHalvexQueryStateNotifier> historyHalvexQueryStateProvider{
    "historyHalvexQueryStateProvider",
    [](ProviderContainer& c) { return std::make_unique<HistoryHalvexQueryStateNotifier>(c); }};
const Provider<SearchSuggestionsNotifier> searchSuggestionsProvider{
    "searchSuggestionsProvider", [](ProviderContainer& c) { return std::make_unique<SearchSuggestionsNotifier>(c); }};
const Provider<HistoryRepositoryStatsNotifier> historyRepositoryStatsProvider{
    "historyRepositoryStatsProvider",
    [](ProviderContainer& c) { return std::make_unique<HistoryRepositoryStatsNotifier>(c); }};

}  // namespace korvel
