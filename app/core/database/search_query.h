#pragma once

// What a user types in a search field, read as users of search fields expect:
//
//   garden tools     both words (each may go on: "garden" finds "gardening")
//   dog OR fox       either word; OR, in capitals, joins the words beside it
//                    ("brown dog OR fox" is brown and one of dog or fox)
//   "new york"       the words in a row, whole ("new yo*" lets the last go on)
//   -draft, NOT x    clips without the word; a search of exclusions alone
//                    looks for what was typed ("-rf" finds "rm -rf")
//   (a b) OR c       parentheses group
//   dog OR           an operator with nothing to act on is passed over; alone
//                    ("OR") it is a word
//   a--b, c++, 12:30 words joined by signs are found as written, signs
//                    included, not as separate words
//
// Everything else a full-text engine would read as syntax (a column name and
// ":", "^", "*", NEAR, unbalanced quotes or parentheses) is text: a query
// never fails to parse. Words of scripts written without spaces are marked
// for the trigram index (trigram_search_index.h).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace korvel::search {

struct QueryTerm {
  QString text;            // the word, the words joined by their signs, or a phrase, as typed
  bool prefix = true;      // its last word may go on
  bool literal = false;    // its signs must be in the clip as typed (holdsTypedTerm)
  bool unspaced = false;   // a word for the trigram index
};

struct QueryNode {
  enum class Kind { term, all, any };
  Kind kind = Kind::all;
  QueryTerm term;                   // for `term`
  std::vector<QueryNode> children;  // `all`: every one holds; `any`: one of them holds
  std::vector<QueryNode> excluded;  // `all`: none of them holds
  bool isEmpty() const { return kind != Kind::term && children.empty(); }
};

QueryNode parseSearchQuery(QStringView text);

// How a search is typed, in the words the app shows (the search field's
// tooltip, the help center).
inline constexpr const char* kSearchSyntaxHelp =
    "Search finds the items that hold every word you type; a word also finds the longer words it begins. "
    "Type OR between two words to find either, put words in quotes for those words in a row (\"lazy dog\"), "
    "and put a minus before a word to leave out the items that hold it (-draft). Words joined by signs are "
    "found as written (c++, node.js, 12:30).";

// Every term of the query in reading order, excluded ones too (`excluded`
// tells them apart when given).
void collectTerms(const QueryNode& node, std::vector<const QueryTerm*>& out, bool excluded = false,
                  std::vector<bool>* exclusions = nullptr);

// True when the query is a conjunction of terms only: no OR, nothing excluded.
bool isPlainConjunction(const QueryNode& node);

// Whether `text` holds `term` as typed: no letter or digit just before it; a
// run of white space in the term stands for any run in the text; case,
// accents (when either side has letters beyond ASCII), apostrophes (' ’) and
// dashes (- – —) compared loosely. What may follow: with `prefix` and a term
// that ends in a letter or digit, anything; a term that ends in a sign, not
// that sign again ("c++" is not "c+++"); otherwise no letter or digit.
bool holdsTypedTerm(const QString& text, const QString& term, bool prefix);

}  // namespace korvel::search
