/*
 * Turns loaded briefs into the flat row list of the sidebar and supplies the small texts and tones
 * of its tiles. Briefs are filtered and sorted as one list and only then split by category, so the
 * order of the groups and the order inside them come from that single sort. The functions keep no
 * state, and the current time is passed in.
 */
#include "features/brief_studio/presentation/widgets/brief_sidebar_rows.h"

#include <QHash>

#include <algorithm>

namespace korvel {

namespace {

// A brief without the chosen time falls back to updatedAt, so one never opened still finds a place
// under recency.
QDateTime sortTime(const BriefDocumentModel& brief, BriefSidebarSort sort) {
  std::optional<QDateTime> time;
  switch (sort) {
    case BriefSidebarSort::recency: time = brief.lastOpenedAt; break;
    case BriefSidebarSort::content: time = brief.contentUpdatedAt; break;
    case BriefSidebarSort::metadata: time = brief.metadataUpdatedAt; break;
  }
  return time.value_or(brief.updatedAt);
}

}  // namespace

std::vector<BriefSidebarRow> buildBriefSidebarRows(const std::vector<BriefDocumentModel>& briefs, const QString& search,
                                                   BriefSidebarSort sort) {
  const QString needle = search.trimmed().toLower();
  std::vector<BriefDocumentModel> kept;
  for (const BriefDocumentModel& brief : briefs)
    if (needle.isEmpty() || brief.title.toLower().contains(needle)) kept.push_back(brief);
  // Pins outrank time, and briefs with equal times keep their incoming order because the sort is
  // stable.
  std::stable_sort(kept.begin(), kept.end(), [sort](const BriefDocumentModel& a, const BriefDocumentModel& b) {
    if (a.isPinned != b.isPinned) return a.isPinned;
    return sortTime(a, sort) > sortTime(b, sort);
  });

  QStringList order;
  QHash<QString, std::vector<BriefDocumentModel>> groups;
  std::vector<BriefDocumentModel> ungrouped;
  for (const BriefDocumentModel& brief : kept) {
    const QString category = brief.inferredCategory.value_or(QString()).trimmed();
    if (category.isEmpty() || category == QLatin1String("Uncategorized")) {
      ungrouped.push_back(brief);
      continue;
    }
    // QHash has no dependable iteration order, so the first sighting of each category is recorded
    // separately.
    if (!groups.contains(category)) order << category;
    groups[category].push_back(brief);
  }
  std::vector<BriefSidebarRow> rows;
  for (const QString& category : order) {
    rows.push_back(BriefSidebarRow::header(category));
    for (const BriefDocumentModel& brief : groups.value(category)) rows.push_back(BriefSidebarRow::brief(brief));
  }
  for (const BriefDocumentModel& brief : ungrouped) rows.push_back(BriefSidebarRow::brief(brief));
  return rows;
}

QString formatBriefRelative(const QDateTime& time, const QDateTime& now) {
  // Divisions round down: 5400 seconds give "1h ago". A time later than now gives a negative count
  // and reads "just now".
  const qint64 seconds = time.secsTo(now);
  if (seconds < 60) return QStringLiteral("just now");
  if (seconds < 3600) return QStringLiteral("%1m ago").arg(seconds / 60);
  if (seconds < 86400) return QStringLiteral("%1h ago").arg(seconds / 3600);
  if (seconds < 7 * 86400) return QStringLiteral("%1d ago").arg(seconds / 86400);
  return time.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString briefTileSubtitle(const BriefDocumentModel& brief, const QDateTime& now) {
  return QStringLiteral("Updated ") + formatBriefRelative(brief.updatedAt, now);
}

BriefHealthTone briefHealthTone(int healthScore) {
  if (healthScore >= 80) return BriefHealthTone::good;
  if (healthScore >= 50) return BriefHealthTone::fair;
  return BriefHealthTone::poor;
}

}  // namespace korvel
