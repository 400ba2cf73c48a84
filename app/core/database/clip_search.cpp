// Full-text clip search over the FTS5 table clip_search.
#include "core/database/clip_search_page.h"
#include "core/database/folder_membership.h"
#include "core/database/frequent_term_index.h"
#include "core/database/korvel_database.h"
#include "core/database/search_index_form.h"
#include "core/database/search_query_plan.h"
#include "core/database/trigram_search_index.h"

namespace korvel {
namespace {

std::vector<ClipSearchResult> toResults(const std::vector<SqlRow>& rows) {
  std::vector<ClipSearchResult> out;
  out.reserve(rows.size());
  for (const SqlRow& row : rows) {
    const SqlValue& snippet = row.value(QStringLiteral("snippet"));
    // A NULL snippet stays an empty optional, so the caller can tell it from a snippet with no
    // text.
    out.push_back({ClipEventsTable::instance().map(row), isNull(snippet) ? std::nullopt : std::optional(readText(snippet))});
  }
  return out;
}

// Indexes of the earlier form, while the folded ones are built: every word
// required, as a prefix, as those indexes were searched.
struct EarlierSearch {
  // Empty when the query has no spaced words; the callers test for that before searching.
  QString match;
  // Terms of scripts written without spaces, which are looked up in the trigram index.
  QStringList unspaced;
};
EarlierSearch earlierSearch(const QString& query) {
  // The query has to be split in the same form as the index it is compared with, or its terms
  // would not match the stored ones.
  const SearchTerms terms = searchTerms(query, SearchIndexForm::earlier);
  return {wordMatchText(terms.spaced), terms.unspaced};
}

}  // namespace

// Covers only the words meant for the word index; a query made up of unspaced terms has its terms
// in the plan's `unspaced` list instead.
QString KorvelDatabase::buildMatchText(const QString& query) { return wordMatchExpression(planSearch(query).words); }

WatchPtr<std::vector<ClipSearchResult>> KorvelDatabase::watchSearchClipsFts(const QString& query, int limit) {
  // A query with nothing to search for gets a fixed empty result, with no table watched and no
  // statement run.
  if (planSearch(query).route == SearchPlan::Route::none) return constantWatch(std::vector<ClipSearchResult>{});
  return watch<std::vector<ClipSearchResult>>(
      {QStringLiteral("clip_events"), QStringLiteral("clip_search")},
      [query, limit](DatabaseConnection& c) -> std::vector<ClipSearchResult> {
        // Read on each run and not once outside, because the folded indexes may be finished while
        // the watch is alive, and the next run must then use the new form.
        const SearchIndexForm form = searchIndexForm(c);
        if (form == SearchIndexForm::earlier) {
          const EarlierSearch earlier = earlierSearch(query);
          if (earlier.unspaced.isEmpty())
            return earlier.match.isEmpty() ? std::vector<ClipSearchResult>{} : rankedSearchPage(c, earlier.match, limit);
          const std::optional<QString> trigrams = trigramMatchText(c, earlier.unspaced, form);
          // Without trigram text the answer is empty. Searching on with the remaining words would
          // return clips that lack the unspaced term.
          if (!trigrams) return {};
          return rankedTrigramSearchPage(c, *trigrams, earlier.match, earlier.unspaced, limit);
        }
        const SearchPlan plan = planSearch(query);
        const QString match = wordMatchExpression(plan.words);
        const RowCondition condition = rowCondition(plan.words, QStringLiteral("clip_search"));
        switch (plan.route) {
          case SearchPlan::Route::none: return {};
          case SearchPlan::Route::clips: return clipConditionPage(c, plan.query, limit);
          case SearchPlan::Route::trigrams: {
            // Words of scripts written without spaces are found inside longer
            // runs through the trigram index; the rest in the word index.
            const std::optional<QString> trigrams = trigramMatchText(c, plan.unspaced, form);
            if (!trigrams) return {};
            // A kept list answers for a single term, so it is tried only when one unspaced term is
            // the whole query. When it has no page to give, the ranked search below does the work.
            if (match.isEmpty() && plan.unspaced.size() == 1) {
              if (auto page = c.attached<FrequentTermIndex>().search(SearchIndex::trigrams, plan.unspaced.front(),
                                                                     *trigrams, limit))
                return std::move(*page);
            }
            return rankedTrigramSearchPage(c, *trigrams, match, plan.unspaced, limit, condition);
          }
          case SearchPlan::Route::words: {
            // One plain word is answered from the kept lists of frequent
            // words when it is one; anything else is ranked and cut inside
            // the full-text query.
            if (const std::optional<QString> word = singleFrequentWord(plan.words)) {
              if (auto page = c.attached<FrequentTermIndex>().search(SearchIndex::words, *word, match, limit))
                return std::move(*page);
            }
            return rankedSearchPage(c, match, limit, condition);
          }
        }
        // Every route above returns, so only a value outside the enum would get here.
        return {};
      });
}

WatchPtr<std::vector<ClipSearchResult>> KorvelDatabase::watchClipsInCollectionSearchFts(
    qint64 folderId, const QString& query, int limit, std::optional<QString> tagPrefix) {
  if (planSearch(query).route == SearchPlan::Route::none) return constantWatch(std::vector<ClipSearchResult>{});
  // Worked out once and copied into the closure, since the folder and tag prefix stay fixed for
  // the life of the watch.
  SqlArgs membership = folderMembershipArgs(folderId, tagPrefix);
  const QString membershipCondition = folderMembershipCondition(tagPrefix);
  // The folder entries are watched as well, because filing or removing a clip changes this result
  // without changing the clip.
  return watch<std::vector<ClipSearchResult>>(
      {QStringLiteral("clip_events"), QStringLiteral("clip_search"), QStringLiteral("collection_items")},
      [query, limit, membership, membershipCondition](DatabaseConnection& c) -> std::vector<ClipSearchResult> {
        const SearchIndexForm form = searchIndexForm(c);
        SearchPlan plan;
        QString match;
        RowCondition condition;
        // Puts the earlier form's terms into the same variables the planned search fills, so one
        // statement below serves both. The row condition stays empty here and adds neither SQL nor
        // arguments. A single unspaced term is enough to choose the trigram route.
        if (form == SearchIndexForm::earlier) {
          const EarlierSearch earlier = earlierSearch(query);
          match = earlier.match;
          plan.unspaced = earlier.unspaced;
          plan.route = plan.unspaced.isEmpty() ? SearchPlan::Route::words : SearchPlan::Route::trigrams;
          if (match.isEmpty() && plan.unspaced.isEmpty()) return {};
        } else {
          plan = planSearch(query);
          if (plan.route == SearchPlan::Route::none) return {};
          // Answered from the clips without a full-text match, so the folder condition is passed
          // along for that query to apply.
          if (plan.route == SearchPlan::Route::clips)
            return clipConditionPage(c, plan.query, limit, membershipCondition, membership);
          match = wordMatchExpression(plan.words);
          condition = rowCondition(plan.words, QStringLiteral("clip_search"));
        }
        // Words of scripts written without spaces are matched in the trigram
        // index, which then also ranks; the other words still in the word index.
        const bool trigram = plan.route == SearchPlan::Route::trigrams;
        // A table name cannot be bound as a parameter, so it is written into the SQL; it is one of
        // these two constants and not user text.
        const QString index = trigram ? QStringLiteral("clip_search_trigram") : QStringLiteral("clip_search");
        // Filled in the order of the question marks. With the trigram index and extra words that
        // is the trigram text, the word text, the row condition's values, the membership values,
        // the limit and the offset.
        SqlArgs args;
        QString alsoWords;
        if (trigram) {
          const std::optional<QString> trigrams = trigramMatchText(c, plan.unspaced, form);
          if (!trigrams) return {};
          args.emplace_back(*trigrams);
          if (!match.isEmpty()) {
            args.emplace_back(match);
            args.insert(args.end(), condition.args.begin(), condition.args.end());
            // The row condition was written against `clip_search`, so it goes inside the subquery,
            // the only place where that table is in scope on this route.
            alsoWords = QStringLiteral(" AND c.id IN (SELECT id FROM clip_search WHERE clip_search MATCH ?") +
                        condition.sql + u')';
          }
        } else {
          args.emplace_back(match);
          args.insert(args.end(), condition.args.begin(), condition.args.end());
          alsoWords = condition.sql;
        }
        // bm25 gives better matches smaller numbers, so ascending order puts the best first. The
        // weights follow the index's column order: the first column counts for nothing and the
        // third, at 10.0, the most. DISTINCT folds the repeated rows of a clip filed in several
        // folders. The condition texts are appended after `arg` has run, so a percent sign in them
        // is not taken for a placeholder.
        const QString sql =
            QStringLiteral("SELECT DISTINCT c.*, %2 as snippet "
                           "FROM clip_events c INNER JOIN %1 ON %1.id = c.id "
                           "LEFT JOIN collection_items ci ON ci.clip_id = c.id "
                           "WHERE %1 MATCH ?")
                .arg(index, snippetExpression(index, trigram ? kTrigramSnippetTokens : kWordSnippetTokens)) +
            alsoWords + QStringLiteral(" AND c.is_archived = 0 AND ") + membershipCondition +
            QStringLiteral(" ORDER BY bm25(%1, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT ? OFFSET ?").arg(index);
        // Added only now because both routes put their match values first, while the membership
        // condition comes later in the statement.
        for (const SqlValue& value : membership) args.push_back(value);
        args.emplace_back(qint64{limit});
        args.emplace_back(qint64{0});
        std::vector<ClipSearchResult> results = toResults(c.select(sql, args));
        // Snippets are reworked after the query: on the trigram route with the searched terms
        // themselves, on the word route only when the plan lists terms to mark whole. Rows without
        // a snippet are left alone.
        for (ClipSearchResult& result : results) {
          if (!result.snippet) continue;
          if (trigram) result.snippet = trigramSnippet(*result.snippet, plan.unspaced);
          else if (!condition.marked.isEmpty()) result.snippet = withTermsMarkedWhole(*result.snippet, condition.marked);
        }
        return results;
      });
}

}  // namespace korvel
