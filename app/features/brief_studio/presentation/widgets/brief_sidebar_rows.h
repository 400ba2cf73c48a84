#pragma once

// What the brief list shows: the briefs filtered by title, pinned first and
// newest first by the chosen time, grouped under their category (groups in
// the order their category first appears; uncategorized briefs last, without
// a header), and the short relative times of the tiles.

#include <QDateTime>
#include <QString>

#include <vector>

#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

enum class BriefSidebarSort { recency, content, metadata };

// A header (its label) or a brief.
struct BriefSidebarRow {
  bool isHeader = false;
  QString label;
  BriefDocumentModel document;

  static BriefSidebarRow header(QString label) { return {true, std::move(label), {}}; }
  static BriefSidebarRow brief(BriefDocumentModel document) { return {false, {}, std::move(document)}; }
};

std::vector<BriefSidebarRow> buildBriefSidebarRows(const std::vector<BriefDocumentModel>& briefs, const QString& search,
                                                   BriefSidebarSort sort);

// "just now", "5m ago", "3h ago", "6d ago", else the date as YYYY-MM-DD.
QString formatBriefRelative(const QDateTime& time, const QDateTime& now);

// "Updated " and the relative time of the last update.
QString briefTileSubtitle(const BriefDocumentModel& brief, const QDateTime& now);

enum class BriefHealthTone { good, fair, poor };
// 80 and up good, 50 to 79 fair, below 50 poor.
BriefHealthTone briefHealthTone(int healthScore);

}  // namespace korvel
