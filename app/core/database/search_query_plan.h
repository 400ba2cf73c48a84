#pragma once

// How a parsed search (search_query.h) reaches the two full-text indexes.
//
// The word index's engine reads a term as its words (it indexes letters and
// digits only): "a--b" is the phrase a b, "c++" the word c. Its match is
// therefore looser than the query wherever signs count; a condition over the
// index row's columns (`RowCondition`) then asks for the signs as typed, and,
// where such a term stands in an OR or is excluded, decides that part of the
// query exactly. Words of scripts written without spaces are matched in the
// trigram index: ANDed with the rest when they stand beside it, otherwise the
// whole query is decided clip by clip (`clipCondition`).

#include <QString>
#include <QStringList>

#include "core/database/search_query.h"
#include "core/database/table_layer.h"

namespace korvel {

class DatabaseConnection;

// What a row of the word index must also satisfy: " AND …" over the columns
// of `table` (empty when the engine's match says it all), its arguments, and
// the terms a snippet marks whole ("[[a]]--[[b]]" becomes "[[a--b]]").
struct RowCondition {
  QString sql;
  SqlArgs args;
  QStringList marked;
};

// A query split for the indexes.
struct SearchPlan {
  enum class Route { none, words, trigrams, clips };
  Route route = Route::none;
  search::QueryNode words;       // for the word index (empty: none)
  QStringList unspaced;          // trigram words ANDed with `words` (Route::trigrams)
  search::QueryNode query;       // the whole query (Route::clips)
};
SearchPlan planSearch(const QString& text);

// The word index's match expression for `node` (FTS5 syntax, every term a
// quoted phrase); empty when nothing of it goes to the word index.
QString wordMatchExpression(const search::QueryNode& node);

// The condition a word-index row (`table`) must meet beyond the match.
RowCondition rowCondition(const search::QueryNode& node, const QString& table);

// The single word when `node` is one plain term the kept lists of frequent
// words can answer (no signs to check, a prefix, not excluded).
std::optional<QString> singleFrequentWord(const search::QueryNode& node);

// A condition on a clip `c` (c.id) that holds exactly when the clip matches
// `node`, over both indexes; arguments appended to `args`. Words of the
// trigram index that occur nowhere make their part false.
QString clipCondition(DatabaseConnection& c, const search::QueryNode& node, SqlArgs& args);

// The word-index and trigram-index match texts of the terms a clip found by
// `node` may show in its snippet (every term not excluded, joined by OR).
QString snippetWordMatch(const search::QueryNode& node);
QStringList snippetUnspacedWords(const search::QueryNode& node);

}  // namespace korvel
