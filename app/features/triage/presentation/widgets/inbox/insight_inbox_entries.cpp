/*
 * Builds the inbox rows and applies the taps and tab switches made on them. A nudge or theme
 * becomes an entry that carries its display texts, a lower-cased search text and the selection it
 * stands for; the query then decides which entries stay in the two buckets. When a row is picked,
 * that stored selection and theme go into the providers, so picking needs no lookup in the nudge
 * list or triage result. Selected item, theme, clip and keywords live in separate providers and
 * have to change together.
 */
#include "features/triage/presentation/widgets/inbox/insight_inbox_entries.h"

#include <QStringList>

#include "core/models/nudge.h"
#include "core/utils/clock.h"
#include "features/triage/presentation/providers/clip_providers.h"

namespace korvel {

namespace {

// The comparison is case-sensitive, so it relies on both sides being lower-cased beforehand: the
// needle in insightInboxBuckets, the search text by its builder.
bool matches(const InsightInboxEntry& entry, const QString& needle) {
  return needle.isEmpty() || entry.searchText.contains(needle);
}

// The summary body's texts win over the nudge's own when there is one. `atom` stays empty, which
// makes selecting a nudge clear the selected theme.
InsightInboxEntry nudgeEntry(const Nudge& nudge, const QDateTime& now) {
  InsightInboxEntry entry;
  entry.title = nudge.summaryBody ? nudge.summaryBody->atomLabel : nudge.atom.label;
  entry.subtitle = nudge.summaryBody ? nudge.summaryBody->headline : nudge.message;
  entry.trailing = formatInsightRelative(nudge.createdAt, now);
  entry.searchText = nudgeSearchText(nudge);
  entry.selection = InsightInboxSelection{InsightInboxItemType::suggestion, nudge.id};
  return entry;
}

InsightInboxEntry atomEntry(const ThematicAtom& atom) {
  InsightInboxEntry entry;
  entry.title = atom.label;
  // With seven keywords the first five are shown; the search text still holds all seven.
  entry.subtitle = atom.commonKeywords.isEmpty()
                       ? QString::number(atom.clips.size()) + QStringLiteral(" connected clips")
                       : atom.commonKeywords.mid(0, 5).join(QStringLiteral(", "));
  entry.trailing = QString::number(atom.clips.size());
  entry.searchText = atomSearchText(atom);
  // The label doubles as the theme's id, so a theme stays selected across results only while its
  // label is unchanged.
  entry.selection = InsightInboxSelection{InsightInboxItemType::atom, atom.label};
  entry.atom = atom;
  return entry;
}

// Clears what the review screen shows of the inbox selection.
void clearReviewSelection(ProviderContainer& container) {
  selectedInsightInboxItemProvider(container).setState(std::nullopt);
  selectedTriageAtomProvider(container).setState(std::nullopt);
  selectedTriageClipProvider(container).setState(std::nullopt);
  selectedTriageKeywordProvider(container).clear();
}

}  // namespace

// Parts are joined by single spaces, so a query can match across neighbours: label "Rust" followed
// by keyword "Async" is found by "rust async".
QString atomSearchText(const ThematicAtom& atom) {
  QStringList parts{atom.label};
  parts << atom.commonKeywords;
  for (const ClipEvent& clip : atom.clips) parts << clip.payload;
  for (const ClipEvent& clip : atom.clips)
    if (clip.tag) parts << *clip.tag;
  for (const ClipEvent& clip : atom.clips) parts << clip.contentType;
  return parts.join(QLatin1Char(' ')).toLower();
}

QString nudgeSearchText(const Nudge& nudge) {
  QStringList parts{nudge.id, nudge.atom.label, nudge.message, nudge.title, nudge.routineType, nudgeKindName(nudge.kind)};
  parts << nudge.atom.commonKeywords;
  for (const ClipEvent& clip : nudge.atom.clips) parts << clip.payload;
  // Added on top of the nudge's own message and label, so a nudge is also found by text its row
  // doesn't show.
  if (const auto& body = nudge.summaryBody) {
    parts << body->atomLabel << body->headline;
    parts << body->keyPoints;
    parts << body->keywords;
  }
  return parts.join(QLatin1Char(' ')).toLower();
}

// Each unit is cut down, not rounded: 119 minutes gives "1h", and 6 days 23 hours gives "6d". The
// sign is tested on the milliseconds, so a time in the future reads "now".
QString formatInsightRelative(const QDateTime& time, const QDateTime& now) {
  const qint64 ms = time.msecsTo(now);
  const qint64 minutes = ms / 60'000;
  if (ms < 0 || minutes < 1) return QStringLiteral("now");
  if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
  const qint64 hours = minutes / 60;
  if (hours < 24) return QString::number(hours) + QLatin1Char('h');
  const qint64 days = hours / 24;
  if (days < 7) return QString::number(days) + QLatin1Char('d');
  const QDate date = time.toLocalTime().date();
  return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day());
}

InsightInboxBuckets insightInboxBuckets(const std::vector<Nudge>& nudges, const AsyncValue<TriageResult>& triage,
                                        const QString& query, const QDateTime& now) {
  const QString needle = query.trimmed().toLower();
  InsightInboxBuckets buckets;
  for (const Nudge& nudge : nudges) {
    InsightInboxEntry entry = nudgeEntry(nudge, now);
    if (matches(entry, needle)) buckets.nudgeEntries.push_back(std::move(entry));
  }
  // Without a value the theme list stays empty while nudges are still listed.
  if (const std::optional<TriageResult> result = triage.value()) {
    for (const ThematicAtom& atom : result->atoms) {
      InsightInboxEntry entry = atomEntry(atom);
      if (matches(entry, needle)) buckets.atomEntries.push_back(std::move(entry));
    }
  }
  return buckets;
}

InsightInboxBuckets insightInboxBuckets(ProviderContainer& container, const QString& query) {
  return insightInboxBuckets(nudgeProvider(container).state(), triageResultProvider(container).state(), query,
                             clockNowDateTime());
}

void setInsightInboxTab(ProviderContainer& container, InsightInboxTab tab) {
  insightInboxTabProvider(container).setState(tab);
  const std::optional<InsightInboxSelection>& selected = selectedInsightInboxItemProvider(container).state();
  if (!selected) return;
  // Moving to the tab that matches the selection keeps it, along with the open clip and keywords.
  const bool otherKind = (tab == InsightInboxTab::insights && selected->type == InsightInboxItemType::suggestion) ||
                         (tab == InsightInboxTab::nudges && selected->type == InsightInboxItemType::atom);
  if (otherKind) clearReviewSelection(container);
}

void selectInsightEntry(ProviderContainer& container, const std::optional<InsightInboxSelection>& shown,
                        const InsightInboxEntry& entry) {
  // An empty `shown` equals no entry, so the first tap always selects.
  if (shown == entry.selection) {
    selectedInsightInboxItemProvider(container).setState(std::nullopt);
    selectedTriageAtomProvider(container).setState(std::nullopt);
  } else {
    selectedInsightInboxItemProvider(container).setState(entry.selection);
    selectedTriageAtomProvider(container).setState(entry.atom);
  }
  selectedTriageClipProvider(container).setState(std::nullopt);
  selectedTriageKeywordProvider(container).clear();
}

}  // namespace korvel
