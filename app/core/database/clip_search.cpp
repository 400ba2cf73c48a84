// Full-text clip search over the FTS5 table clip_search.
#include <QRegularExpression>

#include "core/database/clip_search_page.h"
#include "core/database/folder_membership.h"
#include "core/database/frequent_term_index.h"
#include "core/database/korvel_database.h"

namespace korvel {
namespace {

const QString kRanking = QStringLiteral(" ORDER BY bm25(clip_search, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT ? OFFSET ?");

std::vector<ClipSearchResult> toResults(const std::vector<SqlRow>& rows) {
  std::vector<ClipSearchResult> out;
  out.reserve(rows.size());
  for (const SqlRow& row : rows) {
    const SqlValue& snippet = row.value(QStringLiteral("snippet"));
    out.push_back({ClipEventsTable::instance().map(row), isNull(snippet) ? std::nullopt : std::optional(readText(snippet))});
  }
  return out;
}

// Words are runs of ASCII letters, digits and the underscore; anything else separates them.
QStringList searchWords(const QString& query) {
  static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9_]+"));
  return query.trimmed().split(separators, Qt::SkipEmptyParts);
}

}  // namespace

QString KorvelDatabase::buildMatchText(const QString& query) {
  QStringList terms;
  for (const QString& piece : searchWords(query)) {
    // Quoted, every word is a plain prefix term: OR, NOT or NEAR typed by the
    // user are searched for, never read as operators.
    QString escaped = piece;
    escaped.replace('"', QStringLiteral("\"\""));
    terms << '"' + escaped + "\"*";
  }
  return terms.join(' ');
}

WatchPtr<std::vector<ClipSearchResult>> KorvelDatabase::watchSearchClipsFts(const QString& query, int limit) {
  const QString match = buildMatchText(query);
  if (match.isEmpty()) return constantWatch(std::vector<ClipSearchResult>{});
  // One word is answered from the kept lists of frequent words when it is one;
  // anything else is ranked and cut inside the full-text query.
  const QStringList words = searchWords(query);
  const std::optional<QString> word = words.size() == 1 ? std::optional(words.front()) : std::nullopt;
  return watch<std::vector<ClipSearchResult>>(
      {QStringLiteral("clip_events"), QStringLiteral("clip_search")},
      [match, word, limit](DatabaseConnection& c) -> std::vector<ClipSearchResult> {
        if (word) {
          if (auto page = c.attached<FrequentTermIndex>().search(*word, match, limit)) return std::move(*page);
        }
        return rankedSearchPage(c, match, limit);
      });
}

WatchPtr<std::vector<ClipSearchResult>> KorvelDatabase::watchClipsInCollectionSearchFts(
    qint64 folderId, const QString& query, int limit, std::optional<QString> tagPrefix) {
  const QString match = buildMatchText(query);
  if (match.isEmpty()) return constantWatch(std::vector<ClipSearchResult>{});
  const QString sql = QStringLiteral(
                          "SELECT DISTINCT c.*, snippet(clip_search, -1, '[[', ']]', '...', 15) as snippet "
                          "FROM clip_events c INNER JOIN clip_search ON clip_search.id = c.id "
                          "LEFT JOIN collection_items ci ON ci.clip_id = c.id "
                          "WHERE clip_search MATCH ? AND c.is_archived = 0 AND ") +
                      folderMembershipCondition(tagPrefix) + kRanking;
  SqlArgs args{match};
  for (SqlValue& value : folderMembershipArgs(folderId, tagPrefix)) args.push_back(std::move(value));
  args.emplace_back(qint64{limit});
  args.emplace_back(qint64{0});
  return watch<std::vector<ClipSearchResult>>(
      {QStringLiteral("clip_events"), QStringLiteral("clip_search"), QStringLiteral("collection_items")},
      [sql, args](DatabaseConnection& c) { return toResults(c.select(sql, args)); });
}

}  // namespace korvel
