#pragma once

// Building one page of full-text results on the database thread. Both ways of
// ranking the index end here: the page holds the first `limit` matching clips
// that exist and are not archived, in rank order, each with its snippet. Only
// the rows of the page are joined to their clips and snippeted; ranking and
// cutting happen before, inside the full-text engine or from the kept lists of
// `FrequentTermIndex`.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "core/database/search_query_plan.h"
#include "core/database/table_layer.h"

namespace korvel {

class DatabaseConnection;
struct ClipSearchResult;

// The two indexes a page can come from.
enum class SearchIndex { words, trigrams };

// How many tokens a snippet holds: a token of the word index is a word, one
// of the trigram index a character, so its snippets count more of them to
// show about as much text.
constexpr int kWordSnippetTokens = 15;
constexpr int kTrigramSnippetTokens = 40;

// The snippet of a matching row of `table` ("[[" and "]]" around hits, "..."
// where cut): from the clip's own text — its payload, then its article, then
// its summary — when a searched word is there, otherwise from the column the
// engine finds best (a tag, the keywords).
QString snippetExpression(const QString& table, int tokens);

// `snippet` with each of `terms` marked whole where the engine marked its
// words alone ("[[C]]++" becomes "[[C++]]", "[[a]]--[[b]]" "[[a--b]]").
QString withTermsMarkedWhole(const QString& snippet, const QStringList& terms);

// The page for `match` (a full-text match text), ranked by bm25 with the
// columns' weights and cut inside the full-text query; ties keep the index's
// row order. A negative `limit` means every match. Rows must also meet
// `condition` (over the index table clip_search).
std::vector<ClipSearchResult> rankedSearchPage(DatabaseConnection& c, const QString& match, int limit,
                                               const RowCondition& condition = {});

// The same for words of scripts written without spaces: the clips that match
// `trigramMatch` in the trigram index and, unless it is empty, `wordMatch` in
// the word index (with `condition`), ranked by bm25 of the trigram index with the
// same weights; snippets mark the searched `words` (trigramSnippet).
std::vector<ClipSearchResult> rankedTrigramSearchPage(DatabaseConnection& c, const QString& trigramMatch,
                                                      const QString& wordMatch, const QStringList& words, int limit,
                                                      const RowCondition& condition = {});

// The page of clips that meet `condition` (clipCondition, over clip_events c;
// `membership` and its arguments narrow it to a folder, over
// collection_items ci), newest first: a query whose parts lie in both
// indexes has no one ranking. Snippets come from the word index, else the
// trigram index, for the terms of `query` not excluded.
std::vector<ClipSearchResult> clipConditionPage(DatabaseConnection& c, const search::QueryNode& query, int limit,
                                                const QString& membership = {}, const SqlArgs& membershipArgs = {});

// What a ranking walk gives next: an index rowid, the end of the matches, or
// that it cannot tell which row comes next (the caller ranks afresh).
enum class RankStep { row, end, unknown };

// The page for `match` from rowids of `index` given best first by `next`;
// nothing when `next` answers `unknown` before the page is full. Snippets of
// the trigram index mark the searched `words`.
std::optional<std::vector<ClipSearchResult>> pageFromRanking(DatabaseConnection& c, SearchIndex index,
                                                             const QString& match, const QStringList& words, int limit,
                                                             const std::function<RankStep(qint64& rowid)>& next);

}  // namespace korvel
