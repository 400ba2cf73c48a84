/*
 * Turns the typed search into a plan for the word and trigram indexes, and writes the match
 * expressions and SQL conditions that carry it out. planSearch parses the text and picks the
 * route; wordMatchExpression then gives the engine's loose match and rowCondition what that match
 * cannot tell, while clipCondition expresses a whole query on its own. The SQL builders append to
 * an SqlArgs list as they write each question mark, so SQL and arguments must be built in the same
 * order.
 */
#include "core/database/search_query_plan.h"

#include "core/database/trigram_search_index.h"

namespace korvel {

using search::QueryNode;
using search::QueryTerm;

namespace {

// Inside double quotes FTS5 reads operators and signs as text; a quote within is doubled, so say
// "hi" becomes "say ""hi""".
QString ftsString(const QString& text) {
  QString escaped = text;
  escaped.replace(u'"', QStringLiteral("\"\""));
  return u'"' + escaped + u'"';
}

// Looks into exclusions too: a group whose only term with signs is excluded still needs a row
// condition.
bool hasLiteral(const QueryNode& node) {
  if (node.kind == QueryNode::Kind::term) return node.term.literal;
  for (const QueryNode& child : node.children)
    if (hasLiteral(child)) return true;
  for (const QueryNode& child : node.excluded)
    if (hasLiteral(child)) return true;
  return false;
}

bool hasUnspaced(const QueryNode& node) {
  if (node.kind == QueryNode::Kind::term) return node.term.unspaced;
  for (const QueryNode& child : node.children)
    if (hasUnspaced(child)) return true;
  for (const QueryNode& child : node.excluded)
    if (hasUnspaced(child)) return true;
  return false;
}

// The star stands outside the quotes, where FTS5 applies it to the phrase's last word; inside it
// would be plain text.
QString termMatch(const QueryTerm& term) { return ftsString(term.text) + (term.prefix ? QStringLiteral("*") : QString()); }

// korvel_holds_term (search_tokenizers.h) over the texts of index row `table`.
QString holdsCondition(const QueryTerm& term, const QString& table, SqlArgs& args) {
  args.emplace_back(term.text);
  args.emplace_back(qint64{term.prefix ? 1 : 0});
  return QStringLiteral(
             "korvel_holds_term(?, ?, %1.payload, %1.tag, %1.source_app, %1.extracted_keywords, "
             "%1.generated_summary, %1.article_text)")
      .arg(table);
}

// The parentheses keep a group whole when it is placed under another operator or after NOT. The
// list needs at least one part, as an empty one would give "()".
QString joined(const QStringList& parts, const QString& with) {
  return parts.size() == 1 ? parts.front() : u'(' + parts.join(with) + u')';
}

// A group's children as SQL, each through `part`: all of them (and none of
// its exclusions) for a group of words, any of them for an OR.
template <class Part>
QString groupCondition(const QueryNode& node, Part part) {
  QStringList parts;
  for (const QueryNode& child : node.children) parts << part(child);
  if (node.kind == QueryNode::Kind::any) return joined(parts, QStringLiteral(" OR "));
  for (const QueryNode& child : node.excluded) parts << QStringLiteral("NOT ") + part(child);
  return joined(parts, QStringLiteral(" AND "));
}

// Holds exactly when the row of `table` matches `node`.
QString exactRow(const QueryNode& node, const QString& table, SqlArgs& args) {
  // No term here is for the trigram index: planSearch sends a query that keeps such a term among
  // its words to clipCondition instead.
  switch (node.kind) {
    case QueryNode::Kind::term:
      if (node.term.literal) return holdsCondition(node.term, table, args);
      args.emplace_back(termMatch(node.term));
      // A subquery of its own lets the term be tested under OR or NOT, where FTS5 does not accept
      // a bare MATCH.
      return QStringLiteral("%1.rowid IN (SELECT rowid FROM clip_search WHERE clip_search MATCH ?)").arg(table);
    case QueryNode::Kind::all:
    case QueryNode::Kind::any:
      return groupCondition(node, [&](const QueryNode& child) { return exactRow(child, table, args); });
  }
  return QStringLiteral("1");
}

// What the row must meet beyond the engine's match of wordMatchExpression.
QString refinement(const QueryNode& node, const QString& table, SqlArgs& args) {
  if (!hasLiteral(node)) return {};
  switch (node.kind) {
    case QueryNode::Kind::term: return holdsCondition(node.term, table, args);
    // The match only tells that some branch was found loosely. For c++ OR dog, a row with a lone
    // "c" passes it, so each branch is decided again, the plain ones included.
    case QueryNode::Kind::any: return exactRow(node, table, args);
    case QueryNode::Kind::all: {
      QStringList parts;
      for (const QueryNode& child : node.children) {
        const QString part = refinement(child, table, args);
        if (!part.isEmpty()) parts << part;
      }
      // Excluded terms with signs were left out of the match.
      for (const QueryNode& child : node.excluded)
        if (hasLiteral(child)) parts << QStringLiteral("NOT ") + exactRow(child, table, args);
      return parts.join(QStringLiteral(" AND "));
    }
  }
  return {};
}

// The pointers lead into `node`, which must outlive `out`. Both sides of an OR are collected,
// though a clip may hold just one.
void positiveTerms(const QueryNode& node, std::vector<const QueryTerm*>& out) {
  if (node.kind == QueryNode::Kind::term) {
    out.push_back(&node.term);
    return;
  }
  for (const QueryNode& child : node.children) positiveTerms(child, out);
}

}  // namespace

SearchPlan planSearch(const QString& text) {
  SearchPlan plan;
  QueryNode query = search::parseSearchQuery(text);
  if (query.isEmpty()) return plan;
  // Trigram words that stand beside the rest are matched in their index and
  // ANDed with the rest.
  QueryNode rest;
  rest.kind = QueryNode::Kind::all;
  if (query.kind == QueryNode::Kind::term && query.term.unspaced) {
    plan.unspaced << query.term.text;
  } else if (query.kind == QueryNode::Kind::all) {
    for (const QueryNode& child : query.children) {
      if (child.kind == QueryNode::Kind::term && child.term.unspaced) plan.unspaced << child.term.text;
      else rest.children.push_back(child);
    }
    rest.excluded = query.excluded;
  } else {
    rest.children.push_back(query);
  }
  // A lone remaining child takes the group's place, so that singleFrequentWord sees a bare term.
  // With exclusions the group must stay, or they would be lost.
  if (rest.children.size() == 1 && rest.excluded.empty()) {
    // Moved out first, because the child lives inside `rest` and assigning to `rest` replaces the
    // vector that owns it.
    QueryNode only = std::move(rest.children.front());
    rest = std::move(only);
  }
  const bool restEmpty = rest.kind != QueryNode::Kind::term && rest.children.empty();
  // Two cases fit neither index alone: a trigram word inside a nested group or an exclusion, and
  // exclusions with no word left beside them, since FTS5's NOT needs a left side. The whole query
  // is kept, as `rest` lacks the trigram words already taken out.
  if (hasUnspaced(rest) || (restEmpty && !rest.excluded.empty())) {
    plan.route = SearchPlan::Route::clips;
    plan.query = std::move(query);
    return plan;
  }
  if (!restEmpty) plan.words = std::move(rest);
  plan.route = plan.unspaced.isEmpty() ? SearchPlan::Route::words : SearchPlan::Route::trigrams;
  return plan;
}

QString wordMatchExpression(const QueryNode& node) {
  switch (node.kind) {
    case QueryNode::Kind::term: return node.term.unspaced ? QString() : termMatch(node.term);
    case QueryNode::Kind::all: {
      QStringList found;
      for (const QueryNode& child : node.children) {
        const QString part = wordMatchExpression(child);
        // Dropping an empty part of an AND only widens the match.
        if (!part.isEmpty()) found << part;
      }
      if (found.isEmpty()) return {};
      QStringList left;
      for (const QueryNode& child : node.excluded) {
        // Terms with signs are excluded by the row condition: their words alone would exclude too much.
        if (hasLiteral(child)) continue;
        const QString part = wordMatchExpression(child);
        if (!part.isEmpty()) left << part;
      }
      const QString all = joined(found, QStringLiteral(" AND "));
      // With prefix terms, brown dog -fox -cat gives (("brown"* AND "dog"*) NOT ("fox"* OR
      // "cat"*)).
      return left.isEmpty() ? all : u'(' + all + QStringLiteral(" NOT ") + joined(left, QStringLiteral(" OR ")) + u')';
    }
    case QueryNode::Kind::any: {
      QStringList parts;
      for (const QueryNode& child : node.children) {
        const QString part = wordMatchExpression(child);
        // An OR cannot drop a branch as an AND can: rows that hold only that branch would be
        // missed, so the whole OR gives no expression.
        if (part.isEmpty()) return {};
        parts << part;
      }
      return joined(parts, QStringLiteral(" OR "));
    }
  }
  return {};
}

RowCondition rowCondition(const QueryNode& node, const QString& table) {
  RowCondition out;
  const QString condition = refinement(node, table, out.args);
  // Begins with AND so that it can be put straight after an existing condition, such as the match.
  if (!condition.isEmpty()) out.sql = QStringLiteral(" AND ") + condition;
  std::vector<const QueryTerm*> terms;
  positiveTerms(node, terms);
  for (const QueryTerm* term : terms)
    if (term->literal && !out.marked.contains(term->text)) out.marked << term->text;
  return out;
}

std::optional<QString> singleFrequentWord(const QueryNode& node) {
  if (node.kind != QueryNode::Kind::term || node.term.literal || node.term.unspaced || !node.term.prefix) return {};
  return node.term.text;
}

QString clipCondition(DatabaseConnection& c, const QueryNode& node, SqlArgs& args) {
  switch (node.kind) {
    case QueryNode::Kind::term: {
      if (node.term.unspaced) {
        const std::optional<QString> trigrams = trigramMatchText(c, {node.term.text});
        // A false constant rather than an early end of the search: another branch of an OR can
        // still hold, and under an exclusion NOT 0 is true.
        if (!trigrams) return QStringLiteral("0");
        args.emplace_back(*trigrams);
        return QStringLiteral("c.id IN (SELECT id FROM clip_search_trigram WHERE clip_search_trigram MATCH ?)");
      }
      args.emplace_back(termMatch(node.term));
      QString sql = QStringLiteral("c.id IN (SELECT id FROM clip_search WHERE clip_search MATCH ?");
      // The signs are checked inside the subquery, on the index row that matched, so the table
      // named is clip_search and not the clip `c`.
      if (node.term.literal) sql += QStringLiteral(" AND ") + holdsCondition(node.term, QStringLiteral("clip_search"), args);
      return sql + u')';
    }
    case QueryNode::Kind::all:
    case QueryNode::Kind::any:
      return groupCondition(node, [&](const QueryNode& child) { return clipCondition(c, child, args); });
  }
  return QStringLiteral("0");
}

QString snippetWordMatch(const QueryNode& node) {
  std::vector<const QueryTerm*> terms;
  positiveTerms(node, terms);
  QStringList parts;
  // Joined by OR, since a clip found through one branch need not hold the others. Terms with signs
  // go in as their plain words; the text is empty when all terms are for the trigram index.
  for (const QueryTerm* term : terms)
    if (!term->unspaced) parts << termMatch(*term);
  return parts.join(QStringLiteral(" OR "));
}

QStringList snippetUnspacedWords(const QueryNode& node) {
  std::vector<const QueryTerm*> terms;
  positiveTerms(node, terms);
  QStringList out;
  for (const QueryTerm* term : terms)
    if (term->unspaced) out << term->text;
  return out;
}

}  // namespace korvel
