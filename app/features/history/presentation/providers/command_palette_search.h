#pragma once

// What the command palette lists for a query: the fixed actions whose label
// holds the query, then the clips that the full-text index finds (at most
// 50, best first). The list follows the library while the palette shows it.

#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/state/auto_dispose_family.h"
#include "core/state/watched_value.h"
#include "core/widgets/highlight_text.h"

namespace korvel {

class ProviderContainer;

// A command: its label, icon key, the key the menu bar binds to the same
// command (text only) and what it does (started, not awaited).
struct ActionEntry {
  QString label;
  QString icon;
  std::optional<QString> shortcut;
  std::function<void()> action;
  // Two entries are alike when they show alike; the action is theirs.
  bool operator==(const ActionEntry& other) const {
    return label == other.label && icon == other.icon && shortcut == other.shortcut;
  }
};

// A clip found by the full-text index, with its snippet.
struct SearchResultEntry {
  ClipSearchResult result;
  bool operator==(const SearchResultEntry&) const = default;
};

using PaletteEntry = std::variant<ActionEntry, SearchResultEntry>;

inline constexpr int kPaletteSearchLimit = 50;

// The six fixed actions, in order, acting on `container`: the four views,
// the settings, and "Clear All History", which asks first.
std::vector<ActionEntry> commandPaletteActions(ProviderContainer& container);

// The actions whose lower-cased label contains the lower-cased query, as typed.
std::vector<ActionEntry> matchingPaletteActions(const std::vector<ActionEntry>& actions, const QString& query);

// "Clear All History": asks over the main window, then deletes every clip
// with its folder links, overrides, link metadata and index rows. Cancel
// deletes nothing; without a window nothing is asked and nothing deleted.
void confirmAndClearAllHistory(ProviderContainer& container);

// The palette's list for one query: one empty list for a blank query,
// otherwise the matching actions followed by the hits of every list the
// full-text watch delivers.
class CommandPaletteSearch : public WatchedValueNotifier<std::vector<PaletteEntry>> {
 public:
  CommandPaletteSearch(ProviderContainer& container, const QString& query);
};

// A member lives while the palette shows its query; with it goes its watch.
extern const AutoDisposeFamily<CommandPaletteSearch, QString> commandPaletteSearchProvider;

// A full-text snippet as the palette shows it: the text is split at every
// "[["; a piece without "]]" is plain; otherwise its part before the first
// "]]" is a hit and the part after it plain, and anything after a second
// "]]" in the same piece is dropped. Empty pieces are left out.
std::vector<HighlightSpan> richSnippetSpans(const QString& snippet);

}  // namespace korvel
