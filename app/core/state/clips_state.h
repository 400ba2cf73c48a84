#pragma once

// The state behind the history list: which clips the list shows for the
// current view, folder, search text, page size and sort order; how many there
// are; which clip is selected; which words of the search text are known
// keywords; which tags to suggest while typing; and totals over the clip
// table. Nothing here is stored: every launch starts with an empty search, a
// page of 50, newest first and no selection.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/async_value.h"
#include "core/database/korvel_database.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/app_state.h"
#include "core/state/watched_value.h"

namespace korvel {

// The orderings of a clip list, in index order.
enum class HistorySortOption {
  relevance,
  newest,
  oldest,
  titleAsc,
  titleDesc,
  tagAsc,
  tagDesc,
  contentTypeAsc,
  contentTypeDesc
};
inline constexpr int kHistorySortOptionCount = 9;

// Rows per page of the history list; paging adds another page each time.
inline constexpr int kHistoryPageSize = 50;

// The search text split into known keywords and free text.
struct HistoryHalvexQueryState {
  HistoryHalvexQueryState() = default;
  HistoryHalvexQueryState(QStringList keywords, QString freeText)
      : keywords(std::move(keywords)),
        freeText(std::move(freeText)),
        hasKeywords(!this->keywords.isEmpty()),
        hasFreeText(!this->freeText.isEmpty()) {}

  QStringList keywords;
  QString freeText;
  bool hasKeywords = false;
  bool hasFreeText = false;

  bool hasQuery() const { return hasKeywords || hasFreeText; }
  bool operator==(const HistoryHalvexQueryState&) const = default;
};

// Totals over every row of the clip table, archived rows included.
struct HistoryRepositoryStats {
  qint64 totalClips = 0;
  // Rows per content type, in order of first appearance.
  std::vector<std::pair<QString, qint64>> contentTypeCounts;
  std::optional<QString> topTag;
  qint64 topTagCount = 0;

  int subtypeCount() const { return static_cast<int>(contentTypeCounts.size()); }
  // The value of an empty table.
  static const HistoryRepositoryStats& empty();
  bool operator==(const HistoryRepositoryStats&) const = default;
};

// ---- pure helpers ----

HistoryHalvexQueryState parseHistoryHalvexQuery(const QString& text, const QSet<QString>& vocabulary);
QString composeHistorySearchQuery(const QString& freeText, const QStringList& keywords);
// The free words of `text` as the user typed them (their case kept): the
// parts that are not among `keywords`, joined by single blanks. What the
// search field shows while it is not in use.
QString historyFreeTextAsTyped(const QString& text, const QStringList& keywords);
QString toggleHistoryKeywordInQuery(const QString& keyword, const HistoryHalvexQueryState& state);
// A new list in the order of `option`; `keepOrder` keeps a search's ranking for `relevance`.
std::vector<ClipSearchResult> sortClipSearchResults(const std::vector<ClipSearchResult>& results, bool keepOrder,
                                                    HistorySortOption option);
// The key "Title" sorts by: the trimmed tag, else the trimmed payload, lowercased.
QString clipSortLabel(const ClipEvent& clip);
// Tags of `rows` (newest first) that contain `needle`, best first, at most 6.
QStringList rankSearchSuggestions(const std::vector<ClipEvent>& rows, const QString& needle);
// Folds (content type, tag) pairs in table order into the totals.
HistoryRepositoryStats foldRepositoryStats(const std::vector<std::pair<QString, std::optional<QString>>>& rows);

// The same totals from rows already grouped by the database: per distinct
// value its row count and the table position of its first row.
struct StatsGroup {
  QString value;
  qint64 count = 0;
  qint64 firstRow = 0;
};
HistoryRepositoryStats foldRepositoryStatsGroups(std::vector<StatsGroup> contentTypes, std::vector<StatsGroup> tags);

// ---- notifiers ----

class SearchLimitNotifier : public Notifier<int> {
 public:
  SearchLimitNotifier() : Notifier(kHistoryPageSize) {}
  int increment();
  int reset();
};

class SearchQueryNotifier : public Notifier<QString> {
 public:
  explicit SearchQueryNotifier(SearchLimitNotifier& limit) : Notifier(QString()), limit_(limit) {}
  // A different text becomes the search and brings the page size back to 50.
  void set(const QString& text);

 private:
  SearchLimitNotifier& limit_;
};

class HistorySortNotifier : public Notifier<HistorySortOption> {
 public:
  HistorySortNotifier() : Notifier(HistorySortOption::newest) {}
};

class SelectedClipIdNotifier : public Notifier<std::optional<QString>> {
 public:
  SelectedClipIdNotifier() : Notifier(std::nullopt) {}
};

// The history list of the current view, folder, search, page size and sort.
class ClipsNotifier : public WatchedValueNotifier<std::vector<ClipSearchResult>> {
 public:
  explicit ClipsNotifier(ProviderContainer& container);

 private:
  struct QueryKey {
    std::optional<qint64> folderId;
    std::optional<QString> tagPrefix;
    QString text;
    int limit = 0;
    bool operator==(const QueryKey&) const = default;
  };
  QueryKey currentKey() const;
  void refresh();
  void resort();
  // After a new search text, the first list that arrives for it takes away
  // a selection it does not hold, so the detail never shows a clip the list
  // does not (the list may say "0 items found").
  void dropUnlistedSelection();

  ProviderContainer& container_;
  KorvelDatabase& db_;
  std::optional<QueryKey> key_;
  std::optional<std::vector<ClipSearchResult>> raw_;
  bool keepOrder_ = false;
  bool searchChanged_ = false;
};

// The number of clips of one view without a search.
class ClipsCountStreamNotifier : public WatchedValueNotifier<qint64> {
 public:
  ClipsCountStreamNotifier(ProviderContainer& container, ViewType view);

 private:
  void refresh();
  ProviderContainer& container_;
  ViewType view_;
  bool started_ = false;
  std::optional<qint64> folderId_;
  std::optional<QString> tagPrefix_;
};

// The number the list header shows: the view's total without a search, the
// length of the list with one.
class ClipsCountNotifier : public Notifier<AsyncValue<qint64>> {
 public:
  explicit ClipsCountNotifier(ProviderContainer& container);

 private:
  void refresh();
  ProviderContainer& container_;
  QMetaObject::Connection streamConnection_;
  ClipsCountStreamNotifier* stream_ = nullptr;
};

class AllClipsCountNotifier : public WatchedValueNotifier<qint64> {
 public:
  explicit AllClipsCountNotifier(ProviderContainer& container);
};

class SelectedClipNotifier : public WatchedValueNotifier<std::optional<ClipEvent>> {
 public:
  explicit SelectedClipNotifier(ProviderContainer& container);

 private:
  void refresh(const std::optional<QString>& id);
  KorvelDatabase& db_;
};

// The selected clip's latest row; kept while the selection reloads or fails.
class ActiveClipNotifier : public Notifier<std::optional<ClipEvent>> {
 public:
  explicit ActiveClipNotifier(ProviderContainer& container);
};

// Hands `take` the lower-cased words of the review's themes now and each time
// they change, for as long as `owner` lives. The review fills the slot when
// it is built into the application; while it is empty the history search
// knows no theme words.
using ThemeWordsFeed =
    std::function<void(ProviderContainer&, const QObject* owner, std::function<void(const QSet<QString>&)> take)>;
ThemeWordsFeed& themeWordsFeed();

// The words the history search completes and marks: the review's theme words.
class HistoryHalvexVocabularyNotifier : public Notifier<QSet<QString>> {
 public:
  explicit HistoryHalvexVocabularyNotifier(ProviderContainer& container);
};

class HistoryHalvexQueryStateNotifier : public Notifier<HistoryHalvexQueryState> {
 public:
  explicit HistoryHalvexQueryStateNotifier(ProviderContainer& container);
};

class SearchSuggestionsNotifier : public Notifier<AsyncValue<QStringList>> {
 public:
  explicit SearchSuggestionsNotifier(ProviderContainer& container);

 private:
  void refresh(const HistoryHalvexQueryState& state);
  KorvelDatabase& db_;
  quint64 generation_ = 0;
};

class HistoryRepositoryStatsNotifier : public WatchedValueNotifier<HistoryRepositoryStats> {
 public:
  explicit HistoryRepositoryStatsNotifier(ProviderContainer& container);
};

extern const Provider<SearchLimitNotifier> searchLimitProvider;
extern const Provider<SearchQueryNotifier> searchQueryProvider;
extern const Provider<HistorySortNotifier> historySortOptionProvider;
extern const Provider<SelectedClipIdNotifier> selectedClipIdProvider;
extern const Provider<ClipsNotifier> clipsProvider;
// Keyed by the view's index (`static_cast<int>(ViewType)`).
extern const ProviderFamily<ClipsCountStreamNotifier, int> clipsCountStreamProvider;
extern const Provider<ClipsCountNotifier> clipsCountProvider;
extern const Provider<AllClipsCountNotifier> allClipsCountProvider;
extern const Provider<SelectedClipNotifier> selectedClipProvider;
extern const Provider<ActiveClipNotifier> activeClipProvider;
extern const Provider<HistoryHalvexVocabularyNotifier> historyHalvexVocabularyProvider;
extern const Provider<HistoryHalvexQueryStateNotifier> historyHalvexQueryStateProvider;
extern const Provider<SearchSuggestionsNotifier> searchSuggestionsProvider;
extern const Provider<HistoryRepositoryStatsNotifier> historyRepositoryStatsProvider;

}  // namespace korvel
