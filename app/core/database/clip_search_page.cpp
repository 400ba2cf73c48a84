#include "core/database/clip_search_page.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "core/database/korvel_database.h"
#include "core/database/search_index_form.h"
#include "core/database/search_tokenizers.h"
#include "core/database/trigram_search_index.h"

// The index columns' weights, in column order (the id counts nothing).
#define KORVEL_SEARCH_WEIGHTS "0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0"

namespace korvel {

QString snippetExpression(const QString& table, int tokens) {
  return QStringLiteral("snippet(%1, korvel_snippet_column(%1), '[[', ']]', '...', %2)").arg(table).arg(tokens);
}

namespace {

const QString kIndexedColumns =
    QStringLiteral("id, payload, tag, source_app, extracted_keywords, generated_summary, article_text");

// The clip of one index row, when it exists and is not archived.
std::optional<ClipEvent> liveClipById(DatabaseConnection& c, const SqlValue& id) {
  if (isNull(id)) return std::nullopt;
  auto rows = c.selectRows<ClipEventsTable>(QStringLiteral("SELECT * FROM \"clip_events\" WHERE \"id\" = ?"), {id});
  if (rows.empty() || rows.front().isArchived) return std::nullopt;
  return std::move(rows.front());
}

// The table and tokenizer of `index` as this file has it.
struct IndexTable {
  QString table;
  QString tokenizer;
  int snippetTokens;
};

IndexTable indexTable(DatabaseConnection& c, SearchIndex index) {
  if (index == SearchIndex::trigrams)
    return {QStringLiteral("clip_search_trigram"), QLatin1String(kTrigramTokenizer), kTrigramSnippetTokens};
  const bool folded = searchIndexForm(c) == SearchIndexForm::folded;
  return {QStringLiteral("clip_search"), folded ? QLatin1String(kWordTokenizer) : QStringLiteral("unicode61"),
          kWordSnippetTokens};
}

// Snippets need the rows matched in the full-text engine. For a prefix term
// that costs a pass over the term's whole index, so the page's rows are copied
// into a small index of the same form, whose snippets are the same (a snippet
// depends on the row alone), and matched there.
std::vector<std::optional<QString>> snippetsOf(DatabaseConnection& c, SearchIndex index, const QString& match,
                                               const QStringList& words, const std::vector<qint64>& rowids) {
  if (rowids.empty()) return {};
  const IndexTable source = indexTable(c, index);
  if (c.select(QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = 'korvel_page'")).empty())
    c.execute(QStringLiteral("ATTACH DATABASE ':memory:' AS korvel_page"));
  // One small index per tokenizer (an upgraded file changes its word
  // index's); prefix terms need no prefix index in so few rows.
  const QString page = QStringLiteral("clip_page_") + source.tokenizer;
  c.execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS korvel_page.%1 USING fts5(%2, tokenize=\"%3\")")
                .arg(page, kIndexedColumns, source.tokenizer));
  c.execute(QStringLiteral("DELETE FROM korvel_page.%1").arg(page));
  for (qint64 rowid : rowids) {
    c.execute(QStringLiteral("INSERT INTO korvel_page.%1 (rowid, %2) SELECT rowid, %2 FROM main.%3 WHERE rowid = ?")
                  .arg(page, kIndexedColumns, source.table),
              {rowid});
  }
  QHash<qint64, QString> byRowid;
  for (const SqlRow& row :
       c.select(QStringLiteral("SELECT rowid, %1 FROM korvel_page.%2 WHERE %2 MATCH ?")
                    .arg(snippetExpression(page, source.snippetTokens), page),
                {match})) {
    if (isNull(row.at(1))) continue;
    const QString snippet = readText(row.at(1));
    byRowid.insert(readInteger(row.at(0)), index == SearchIndex::trigrams ? trigramSnippet(snippet, words) : snippet);
  }
  c.execute(QStringLiteral("DELETE FROM korvel_page.%1").arg(page));
  std::vector<std::optional<QString>> out;
  out.reserve(rowids.size());
  for (qint64 rowid : rowids) {
    const auto it = byRowid.constFind(rowid);
    out.push_back(it == byRowid.constEnd() ? std::nullopt : std::optional<QString>(*it));
  }
  return out;
}

}  // namespace

namespace {

// The page from `ranked`, a statement over one index that gives, best first,
// its rows' rowid (index_rowid), clip id (index_id), snippet and score, cut
// at the last argument. The inner query ranks the index alone and keeps a few
// rows more than the page (the engine computes snippets only for rows that
// make the cut); only those rows meet their clips. Archived or missing clips
// are dropped after the cut (and a clip that two index rows name comes once),
// and a page that comes out short asks again for four times as many.
std::vector<ClipSearchResult> pageOfRankedRows(DatabaseConnection& c, const QString& ranked, const SqlArgs& args,
                                               int limit, const std::function<QString(const QString&)>& cleanSnippet) {
  if (limit == 0) return {};
  const QString sql = QStringLiteral("SELECT c.*, ranked.snippet AS snippet FROM (") + ranked +
                      QStringLiteral(") AS ranked LEFT JOIN clip_events c ON c.id = ranked.index_id "
                                     "ORDER BY ranked.score, ranked.index_rowid");
  qint64 window = limit < 0 ? -1 : qint64{limit} + limit / 8 + 4;
  for (;;) {
    SqlArgs windowArgs = args;
    windowArgs.emplace_back(window);
    const std::vector<SqlRow> rows = c.select(sql, windowArgs);
    std::vector<ClipSearchResult> page;
    QSet<QString> seen;
    for (const SqlRow& row : rows) {
      const SqlValue& archived = row.value(QStringLiteral("is_archived"));
      if (isNull(archived) || readInteger(archived) != 0) continue;
      ClipEvent clip = ClipEventsTable::instance().map(row);
      if (seen.contains(clip.id)) continue;
      seen.insert(clip.id);
      const SqlValue& snippet = row.value(QStringLiteral("snippet"));
      std::optional<QString> text;
      if (!isNull(snippet)) text = cleanSnippet ? cleanSnippet(readText(snippet)) : readText(snippet);
      page.push_back({std::move(clip), std::move(text)});
      if (limit > 0 && static_cast<qint64>(page.size()) == limit) return page;
    }
    if (window < 0 || static_cast<qint64>(rows.size()) < window) return page;
    window *= 4;
  }
}

}  // namespace

QString withTermsMarkedWhole(const QString& snippet, const QStringList& terms) {
  if (terms.isEmpty() || !snippet.contains(QStringLiteral("[["))) return snippet;
  // The text without the engine's marks, and which of its characters were marked.
  QString plain;
  std::vector<bool> marked;
  plain.reserve(snippet.size());
  bool inside = false;
  for (qsizetype i = 0; i < snippet.size(); ++i) {
    if (snippet.mid(i, 2) == QLatin1String("[[")) {
      inside = true;
      ++i;
      continue;
    }
    if (snippet.mid(i, 2) == QLatin1String("]]")) {
      inside = false;
      ++i;
      continue;
    }
    plain += snippet.at(i);
    marked.push_back(inside);
  }
  // Each occurrence of a term that holds a marked character is marked whole,
  // its last word to its end.
  std::vector<bool> whole = marked;
  for (const QString& term : terms) {
    for (qsizetype at = plain.indexOf(term, 0, Qt::CaseInsensitive); at >= 0;
         at = plain.indexOf(term, at + 1, Qt::CaseInsensitive)) {
      qsizetype end = at + term.size();
      if (term.back().isLetterOrNumber())
        while (end < plain.size() && (plain.at(end).isLetterOrNumber() || plain.at(end).isMark())) ++end;
      if (!std::any_of(marked.begin() + at, marked.begin() + end, [](bool m) { return m; })) continue;
      std::fill(whole.begin() + at, whole.begin() + end, true);
    }
  }
  QString out;
  out.reserve(snippet.size() + 8);
  for (qsizetype i = 0; i < plain.size(); ++i) {
    const bool on = whole[size_t(i)];
    if (on && (i == 0 || !whole[size_t(i - 1)])) out += QStringLiteral("[[");
    out += plain.at(i);
    if (on && (i + 1 == plain.size() || !whole[size_t(i + 1)])) out += QStringLiteral("]]");
  }
  return out;
}

std::vector<ClipSearchResult> rankedSearchPage(DatabaseConnection& c, const QString& match, int limit,
                                               const RowCondition& condition) {
  SqlArgs args{match};
  args.insert(args.end(), condition.args.begin(), condition.args.end());
  const QString& held = condition.sql;
  std::function<QString(const QString&)> marks;
  if (!condition.marked.isEmpty())
    marks = [&condition](const QString& snippet) { return withTermsMarkedWhole(snippet, condition.marked); };
  return pageOfRankedRows(
      c,
      QStringLiteral("SELECT rowid AS index_rowid, id AS index_id, %1 AS snippet, bm25(clip_search, "
                     KORVEL_SEARCH_WEIGHTS ") AS score "
                     "FROM clip_search WHERE clip_search MATCH ?%2 ORDER BY score, rowid LIMIT ?")
          .arg(snippetExpression(QStringLiteral("clip_search"), kWordSnippetTokens), held),
      args, limit, marks);
}

std::vector<ClipSearchResult> rankedTrigramSearchPage(DatabaseConnection& c, const QString& trigramMatch,
                                                      const QString& wordMatch, const QStringList& words, int limit,
                                                      const RowCondition& condition) {
  SqlArgs args{trigramMatch};
  QString alsoWords;
  if (!wordMatch.isEmpty()) {
    args.push_back(wordMatch);
    args.insert(args.end(), condition.args.begin(), condition.args.end());
    alsoWords = QStringLiteral(" AND id IN (SELECT id FROM clip_search WHERE clip_search MATCH ?") + condition.sql + u')';
  }
  return pageOfRankedRows(
      c,
      QStringLiteral("SELECT rowid AS index_rowid, id AS index_id, %1 AS snippet, bm25(clip_search_trigram, "
                     KORVEL_SEARCH_WEIGHTS ") AS score FROM clip_search_trigram WHERE clip_search_trigram MATCH ?")
              .arg(snippetExpression(QStringLiteral("clip_search_trigram"), kTrigramSnippetTokens)) +
          alsoWords + QStringLiteral(" ORDER BY score, rowid LIMIT ?"),
      args, limit, [&words](const QString& snippet) { return trigramSnippet(snippet, words); });
}

std::optional<std::vector<ClipSearchResult>> pageFromRanking(DatabaseConnection& c, SearchIndex index,
                                                             const QString& match, const QStringList& words, int limit,
                                                             const std::function<RankStep(qint64& rowid)>& next) {
  std::vector<ClipEvent> clips;
  std::vector<qint64> rowids;
  const QString idOfRow = QStringLiteral("SELECT id FROM %1 WHERE rowid = ?").arg(indexTable(c, index).table);
  while (limit < 0 || static_cast<qint64>(clips.size()) < limit) {
    qint64 rowid = 0;
    const RankStep step = next(rowid);
    if (step == RankStep::unknown) return std::nullopt;
    if (step == RankStep::end) break;
    const SqlValue id = c.selectValue(idOfRow, {rowid});
    if (auto clip = liveClipById(c, id)) {
      clips.push_back(std::move(*clip));
      rowids.push_back(rowid);
    }
  }
  std::vector<std::optional<QString>> snippets = snippetsOf(c, index, match, words, rowids);
  std::vector<ClipSearchResult> page;
  page.reserve(clips.size());
  for (size_t i = 0; i < clips.size(); ++i) page.push_back({std::move(clips[i]), std::move(snippets[i])});
  return page;
}

std::vector<ClipSearchResult> clipConditionPage(DatabaseConnection& c, const search::QueryNode& query, int limit,
                                                const QString& membership, const SqlArgs& membershipArgs) {
  SqlArgs args;
  const QString condition = clipCondition(c, query, args);
  QString sql = QStringLiteral("SELECT DISTINCT c.* FROM clip_events c ");
  if (!membership.isEmpty()) sql += QStringLiteral("LEFT JOIN collection_items ci ON ci.clip_id = c.id ");
  sql += QStringLiteral("WHERE c.is_archived = 0 AND ") + condition;
  if (!membership.isEmpty()) {
    sql += QStringLiteral(" AND ") + membership;
    args.insert(args.end(), membershipArgs.begin(), membershipArgs.end());
  }
  sql += QStringLiteral(" ORDER BY c.timestamp DESC, c.rowid DESC LIMIT ?");
  args.emplace_back(qint64{limit < 0 ? -1 : limit});
  std::vector<ClipSearchResult> page;
  for (ClipEvent& clip : c.selectRows<ClipEventsTable>(sql, args)) page.push_back({std::move(clip), std::nullopt});
  if (page.empty()) return page;
  // The snippets of the page's clips: from the word index where a searched
  // word is there, else from the trigram index.
  QHash<QString, qsizetype> at;
  for (qsizetype i = 0; i < qsizetype(page.size()); ++i) at.insert(page[size_t(i)].clip.id, i);
  const auto snippets = [&](const QString& table, const QString& match, int tokens,
                            const std::function<QString(const QString&)>& clean) {
    if (match.isEmpty()) return;
    QStringList marks;
    SqlArgs snippetArgs{match};
    for (const ClipSearchResult& result : page) {
      if (result.snippet) continue;
      marks << QStringLiteral("?");
      snippetArgs.emplace_back(result.clip.id);
    }
    if (marks.isEmpty()) return;
    for (const SqlRow& row : c.select(QStringLiteral("SELECT id, %1 FROM %2 WHERE %2 MATCH ? AND id IN (%3)")
                                          .arg(snippetExpression(table, tokens), table, marks.join(u',')),
                                      snippetArgs)) {
      const auto it = at.constFind(readText(row.at(0)));
      if (it == at.constEnd() || isNull(row.at(1)) || page[size_t(*it)].snippet) continue;
      page[size_t(*it)].snippet = clean(readText(row.at(1)));
    }
  };
  const RowCondition marked = rowCondition(query, QStringLiteral("clip_search"));
  snippets(QStringLiteral("clip_search"), snippetWordMatch(query), kWordSnippetTokens,
           [&marked](const QString& s) { return withTermsMarkedWhole(s, marked.marked); });
  const QStringList unspaced = snippetUnspacedWords(query);
  QStringList trigramTerms;
  for (const QString& word : unspaced)
    if (const std::optional<QString> trigrams = trigramMatchText(c, {word})) trigramTerms << u'(' + *trigrams + u')';
  snippets(QStringLiteral("clip_search_trigram"), trigramTerms.join(QStringLiteral(" OR ")), kTrigramSnippetTokens,
           [&unspaced](const QString& s) { return trigramSnippet(s, unspaced); });
  return page;
}

}  // namespace korvel
