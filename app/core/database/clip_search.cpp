// Full-text clip search over the FTS5 table clip_search.
#include "core/database/clip_search_page.h"
#include "core/database/folder_membership.h"
#include "core/database/frequent_term_index.h"
#include "core/database/korvel_database.h"
#include "core/database/trigram_search_index.h"

namespace korvel {
namespace {

std::vector<ClipSearchResult> toResults(const std::vector<SqlRow>& rows) {
  std::vector<ClipSearchResult> out;
  out.reserve(rows.size());
  for (const SqlRow& row : rows) {
    const SqlValue& snippet = row.value(QStringLiteral("snippet"));
    out.push_back({ClipEventsTable::instance().map(row), isNull(snippet) ? std::nullopt : std::optional(readText(snippet))});
  }
  return out;
}

}  // namespace

QString KorvelDatabase::buildMatchText(const QString& query) { return wordMatchText(searchTerms(query).spaced); }

WatchPtr<std::vector<ClipSearchResult>> KorvelDatabase::watchSearchClipsFts(const QString& query, int limit) {
  const SearchTerms terms = searchTerms(query);
  if (terms.isEmpty()) return constantWatch(std::vector<ClipSearchResult>{});
  const QString match = wordMatchText(terms.spaced);
  if (!terms.unspaced.isEmpty()) {
    // Words of scripts written without spaces are found inside longer runs
    // through the trigram index; the other words still in the word index.
    return watch<std::vector<ClipSearchResult>>(
        {QStringLiteral("clip_events"), QStringLiteral("clip_search")},
        [unspaced = terms.unspaced, match, limit](DatabaseConnection& c) -> std::vector<ClipSearchResult> {
          const std::optional<QString> trigrams = trigramMatchText(c, unspaced);
          if (!trigrams) return {};
          return rankedTrigramSearchPage(c, *trigrams, match, unspaced, limit);
        });
  }
  // One word is answered from the kept lists of frequent words when it is one;
  // anything else is ranked and cut inside the full-text query.
  const std::optional<QString> word =
      terms.spaced.size() == 1 ? std::optional(terms.spaced.front()) : std::nullopt;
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
  const SearchTerms terms = searchTerms(query);
  if (terms.isEmpty()) return constantWatch(std::vector<ClipSearchResult>{});
  const QString match = wordMatchText(terms.spaced);
  // Words of scripts written without spaces are matched in the trigram index,
  // which then also ranks; the other words still in the word index.
  const QString index = terms.unspaced.isEmpty() ? QStringLiteral("clip_search") : QStringLiteral("clip_search_trigram");
  const QString alsoWords = terms.unspaced.isEmpty() || match.isEmpty()
                                ? QString()
                                : QStringLiteral("c.id IN (SELECT id FROM clip_search WHERE clip_search MATCH ?) AND ");
  const QString sql = QStringLiteral("SELECT DISTINCT c.*, snippet(%1, -1, '[[', ']]', '...', 15) as snippet "
                                     "FROM clip_events c INNER JOIN %1 ON %1.id = c.id "
                                     "LEFT JOIN collection_items ci ON ci.clip_id = c.id "
                                     "WHERE %1 MATCH ? AND ")
                          .arg(index) +
                      alsoWords + QStringLiteral("c.is_archived = 0 AND ") + folderMembershipCondition(tagPrefix) +
                      QStringLiteral(" ORDER BY bm25(%1, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT ? OFFSET ?").arg(index);
  SqlArgs tail;
  if (!alsoWords.isEmpty()) tail.emplace_back(match);
  for (SqlValue& value : folderMembershipArgs(folderId, tagPrefix)) tail.push_back(std::move(value));
  tail.emplace_back(qint64{limit});
  tail.emplace_back(qint64{0});
  return watch<std::vector<ClipSearchResult>>(
      {QStringLiteral("clip_events"), QStringLiteral("clip_search"), QStringLiteral("collection_items")},
      [sql, tail, match, unspaced = terms.unspaced](DatabaseConnection& c) -> std::vector<ClipSearchResult> {
        SqlArgs args;
        if (unspaced.isEmpty()) {
          args.emplace_back(match);
        } else {
          const std::optional<QString> trigrams = trigramMatchText(c, unspaced);
          if (!trigrams) return {};
          args.emplace_back(*trigrams);
        }
        for (const SqlValue& value : tail) args.push_back(value);
        std::vector<ClipSearchResult> results = toResults(c.select(sql, args));
        if (!unspaced.isEmpty()) {
          for (ClipSearchResult& result : results)
            if (result.snippet) result.snippet = trigramSnippet(*result.snippet, unspaced);
        }
        return results;
      });
}

}  // namespace korvel
