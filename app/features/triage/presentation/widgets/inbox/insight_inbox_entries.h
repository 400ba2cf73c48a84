#pragma once

// The rows of the insights inbox: one per active nudge and one per theme of
// the latest triage result, filtered by the inbox search, and the two ways
// the inbox changes the review selection (switching tabs, picking a row).

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "core/async/async_value.h"
#include "core/state/insight_state.h"
#include "core/models/triage_result.h"

namespace korvel {

class ProviderContainer;

struct InsightInboxEntry {
  QString title;
  QString subtitle;
  QString trailing;
  QString searchText;  // lower case
  InsightInboxSelection selection;
  std::optional<ThematicAtom> atom;  // none for a nudge
};

struct InsightInboxBuckets {
  std::vector<InsightInboxEntry> nudgeEntries;
  std::vector<InsightInboxEntry> atomEntries;

  const std::vector<InsightInboxEntry>& forTab(InsightInboxTab tab) const {
    return tab == InsightInboxTab::nudges ? nudgeEntries : atomEntries;
  }
};

// Both lists for the query (trimmed, lower-cased; blank keeps everything).
// Themes come only from a result that has data.
InsightInboxBuckets insightInboxBuckets(const std::vector<Nudge>& nudges, const AsyncValue<TriageResult>& triage,
                                        const QString& query, const QDateTime& now);
// The same from the container's nudge list and triage result, at the clock's now.
InsightInboxBuckets insightInboxBuckets(ProviderContainer& container, const QString& query);

// Label, keywords, the clips' payloads, tags and content types; lower case.
QString atomSearchText(const ThematicAtom& atom);
// Id, label, message, title, routine, kind, the atom's keywords and clip
// payloads, and the summary body's texts; lower case.
QString nudgeSearchText(const Nudge& nudge);
// "now", "5m", "3h", "6d", then the month and day of `time` ("3/14").
QString formatInsightRelative(const QDateTime& time, const QDateTime& now);

// Shows `tab`; a selection of the other tab's kind is cleared with the review selection.
void setInsightInboxTab(ProviderContainer& container, InsightInboxTab tab);
// A tap on `entry` while `shown` was the selection the list showed: selects
// it, or deselects it on a second tap; either way no clip stays open and the
// keyword set is cleared.
void selectInsightEntry(ProviderContainer& container, const std::optional<InsightInboxSelection>& shown,
                        const InsightInboxEntry& entry);

}  // namespace korvel
