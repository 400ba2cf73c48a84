// Full-text clip search over the FTS5 table clip_search.
#include "core/database/clip_search_page.h"
#include "core/database/folder_membership.h"
#include "core/database/frequent_term_index.h"
#include "core/database/korvel_database.h"
#include "core/database/search_index_form.h"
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

QString KorvelDatabase::buildMatchText(const QString& query) {
  const SearchTerms terms = searchTerms(query);
  return wordMatchText(terms.spaced, terms.exact);
}

WatchPtr<std::vector<ClipSearchResult>> KorvelDatabase::watchSearchClipsFts(const QString& query, int limit) {
  // The words as this build reads them; the indexes of an earlier form (while
  // they are rebuilt) take fewer of them, which the query sees below.
  if (searchTerms(query).isEmpty()) return constantWatch(std::vector<ClipSearchResult>{});
  return watch<std::vector<ClipSearchResult>>(
      {QStringLiteral("clip_events"), QStringLiteral("clip_search")},
      [query, limit](DatabaseConnection& c) -> std::vector<ClipSearchResult> {
        const SearchIndexForm form = searchIndexForm(c);
        const SearchTerms terms = searchTerms(query, form);
        if (terms.isEmpty()) return {};
        const QString match = wordMatchText(terms.spaced, terms.exact);
        if (!terms.unspaced.isEmpty()) {
          // Words of scripts written without spaces are found inside longer
          // runs through the trigram index; the other words still in the word index.
          const std::optional<QString> trigrams = trigramMatchText(c, terms.unspaced, form);
          if (!trigrams) return {};
          if (form == SearchIndexForm::folded && terms.spaced.isEmpty() && terms.unspaced.size() == 1) {
            if (auto page = c.attached<FrequentTermIndex>().search(SearchIndex::trigrams, terms.unspaced.front(),
                                                                   *trigrams, limit))
              return std::move(*page);
          }
          return rankedTrigramSearchPage(c, *trigrams, match, terms.unspaced, limit, terms.terms);
        }
        // One word is answered from the kept lists of frequent words when it
        // is one (and no term with signs the lists cannot tell); anything else
        // is ranked and cut inside the full-text query.
        if (terms.spaced.size() == 1 && terms.terms.isEmpty()) {
          if (auto page = c.attached<FrequentTermIndex>().search(SearchIndex::words, terms.spaced.front(), match, limit))
            return std::move(*page);
        }
        return rankedSearchPage(c, match, limit, terms.terms);
      });
}

WatchPtr<std::vector<ClipSearchResult>> KorvelDatabase::watchClipsInCollectionSearchFts(
    qint64 folderId, const QString& query, int limit, std::optional<QString> tagPrefix) {
  if (searchTerms(query).isEmpty()) return constantWatch(std::vector<ClipSearchResult>{});
  SqlArgs membership = folderMembershipArgs(folderId, tagPrefix);
  const QString membershipCondition = folderMembershipCondition(tagPrefix);
  return watch<std::vector<ClipSearchResult>>(
      {QStringLiteral("clip_events"), QStringLiteral("clip_search"), QStringLiteral("collection_items")},
      [query, limit, membership, membershipCondition](DatabaseConnection& c) -> std::vector<ClipSearchResult> {
        const SearchIndexForm form = searchIndexForm(c);
        const SearchTerms terms = searchTerms(query, form);
        if (terms.isEmpty()) return {};
        const QString match = wordMatchText(terms.spaced, terms.exact);
        // Words of scripts written without spaces are matched in the trigram
        // index, which then also ranks; the other words still in the word index.
        const bool trigram = !terms.unspaced.isEmpty();
        const QString index = trigram ? QStringLiteral("clip_search_trigram") : QStringLiteral("clip_search");
        SqlArgs args;
        if (trigram) {
          const std::optional<QString> trigrams = trigramMatchText(c, terms.unspaced, form);
          if (!trigrams) return {};
          args.emplace_back(*trigrams);
        } else {
          args.emplace_back(match);
        }
        // Terms with signs are looked for in the word index's row of the clip.
        QString alsoWords;
        if (!trigram) {
          alsoWords = heldTermsCondition(QStringLiteral("clip_search"), terms.terms, args);
        } else if (!match.isEmpty()) {
          args.emplace_back(match);
          alsoWords = QStringLiteral(" AND c.id IN (SELECT id FROM clip_search WHERE clip_search MATCH ?") +
                      heldTermsCondition(QStringLiteral("clip_search"), terms.terms, args) + u')';
        }
        const QString sql =
            QStringLiteral("SELECT DISTINCT c.*, %2 as snippet "
                           "FROM clip_events c INNER JOIN %1 ON %1.id = c.id "
                           "LEFT JOIN collection_items ci ON ci.clip_id = c.id "
                           "WHERE %1 MATCH ?")
                .arg(index, snippetExpression(index, trigram ? kTrigramSnippetTokens : kWordSnippetTokens)) +
            alsoWords + QStringLiteral(" AND c.is_archived = 0 AND ") + membershipCondition +
            QStringLiteral(" ORDER BY bm25(%1, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT ? OFFSET ?").arg(index);
        for (const SqlValue& value : membership) args.push_back(value);
        args.emplace_back(qint64{limit});
        args.emplace_back(qint64{0});
        std::vector<ClipSearchResult> results = toResults(c.select(sql, args));
        for (ClipSearchResult& result : results) {
          if (!result.snippet) continue;
          if (trigram) result.snippet = trigramSnippet(*result.snippet, terms.unspaced);
          else if (!terms.terms.isEmpty()) result.snippet = withTermsMarkedWhole(*result.snippet, terms.terms);
        }
        return results;
      });
}

}  // namespace korvel
