/*
 * Builds the rows the palette lists for a query and carries out the one command that destroys
 * data. The search notifier fixes its matching actions when it is made and puts them ahead of the
 * clips whenever the database watch delivers a hit list. The provider is keyed by the query
 * string, so a changed query means another member rather than an update of this one. The actions
 * hold a plain pointer to the container, so an entry must not be run once its container is gone.
 */
#include "features/history/presentation/providers/command_palette_search.h"

#include <QKeySequence>

#include "core/async/future_utils.h"
#include "core/state/app_state.h"
#include "core/state/navigator_key.h"
#include "core/utils/future_watch.h"
#include "core/widgets/destructive_confirmation.h"

namespace korvel {

namespace {

// The text of the key the menu bar binds: "Ctrl+1" on this system.
QString menuKeyText(Qt::Key key) { return QKeySequence(Qt::CTRL | key).toString(QKeySequence::NativeText); }

}  // namespace

std::vector<ActionEntry> commandPaletteActions(ProviderContainer& container) {
  ProviderContainer* c = &container;
  // Each closure holds the view by value and the container by pointer, so it can still be run
  // after this function has returned.
  const auto go = [c](ViewType view) { return [c, view] { selectedViewProvider(*c).select(view); }; };
  return {
      {QStringLiteral("Go to History"), QStringLiteral("history"), menuKeyText(Qt::Key_1), go(ViewType::clipboard)},
      {QStringLiteral("Go to Discovery"), QStringLiteral("discovery"), menuKeyText(Qt::Key_2), go(ViewType::discovery)},
      {QStringLiteral("Go to Folders"), QStringLiteral("folders"), menuKeyText(Qt::Key_3), go(ViewType::folders)},
      {QStringLiteral("Go to Brief Studio"), QStringLiteral("code"), menuKeyText(Qt::Key_4), go(ViewType::briefStudio)},
      {QStringLiteral("Go to Review"), QStringLiteral("insights"), menuKeyText(Qt::Key_R), go(ViewType::triage)},
      {QStringLiteral("Open Settings"), QStringLiteral("settings"), std::nullopt, go(ViewType::settings)},
      {QStringLiteral("Clear All History"), QStringLiteral("trash"), std::nullopt, [c] { confirmAndClearAllHistory(*c); }},
  };
}

std::vector<ActionEntry> matchingPaletteActions(const std::vector<ActionEntry>& actions, const QString& query) {
  // The query is lower-cased but not trimmed: "his" keeps "Go to History" and "Clear All History",
  // while "history " with its trailing blank keeps neither.
  const QString needle = query.toLower();
  std::vector<ActionEntry> kept;
  for (const ActionEntry& action : actions)
    if (action.label.toLower().contains(needle)) kept.push_back(action);
  return kept;
}

void confirmAndClearAllHistory(ProviderContainer& container) {
  const NavigatorKey::Context context = navigatorKey().currentContext();
  // The question appears over the current window, so that window must belong to the container
  // whose clips would be deleted.
  if (!context || context.container != &container) return;
  const QFuture<bool> confirmed = askDestructiveConfirmation(
      context.window,
      {QStringLiteral("clearAllHistoryDialog"), QStringLiteral("Clear All History?"),
       QStringLiteral("This will permanently delete every clip, with its folder links and link previews, from your "
                      "local database."),
       QStringLiteral("Delete All Clips"), QStringLiteral("deleteAllClipsButton")});
  QPointer<QWidget> window = context.window;
  ProviderContainer* c = &container;
  // The application is the receiver, not the palette: the palette closes once the action has been
  // started, and a callback tied to it would go with it.
  whenFinished(confirmed, QCoreApplication::instance(), [window, c](QFuture<bool> answer) {
    // The window's container goes with the window.
    if (!answer.result() || !window) return;
    fireAndForget(dbProvider(*c).deleteAllClips(), "Clear All History");
  });
}

CommandPaletteSearch::CommandPaletteSearch(ProviderContainer& container, const QString& query) {
  if (query.trimmed().isEmpty()) {
    setValue(AsyncValue<std::vector<PaletteEntry>>::data({}));
    return;
  }
  std::vector<PaletteEntry> actions;
  for (ActionEntry& action : matchingPaletteActions(commandPaletteActions(container), query))
    actions.emplace_back(std::move(action));
  follow<std::vector<ClipSearchResult>>(
      dbProvider(container).watchSearchClipsFts(query, kPaletteSearchLimit),
      [actions](const std::vector<ClipSearchResult>& hits) {
        // Starts again from the saved actions at each delivery, so hits do not pile up: 2 actions
        // with 3 hits, then with 1 hit, give 5 entries and then 3.
        std::vector<PaletteEntry> entries = actions;
        entries.reserve(entries.size() + hits.size());
        for (const ClipSearchResult& hit : hits) entries.emplace_back(SearchResultEntry{hit});
        return entries;
      });
}

const AutoDisposeFamily<CommandPaletteSearch, QString> commandPaletteSearchProvider{
    "commandPaletteSearchProvider",
    [](ProviderContainer& c, const QString& query) { return std::make_unique<CommandPaletteSearch>(c, query); }};

std::vector<HighlightSpan> richSnippetSpans(const QString& snippet) {
  std::vector<HighlightSpan> spans;
  const auto add = [&spans](const QString& text, bool marked) {
    if (!text.isEmpty()) spans.push_back({text, marked});
  };
  // "a [[b]] c" splits into "a " and "b]] c", which gives plain "a ", marked "b" and plain " c". A
  // snippet that starts with "[[" yields an empty first piece, which add drops.
  for (const QString& piece : snippet.split(QStringLiteral("[["))) {
    if (!piece.contains(QStringLiteral("]]"))) {
      add(piece, false);
      continue;
    }
    // A piece that holds "]]" splits into at least two parts, so both lookups below have an
    // element.
    const QStringList parts = piece.split(QStringLiteral("]]"));
    add(parts.at(0), true);
    add(parts.at(1), false);
  }
  return spans;
}

}  // namespace korvel
