#include "core/database/search_query.h"

#include <QChar>

#include <optional>

#include "core/database/search_words.h"
#include "core/utils/search_folding.h"

namespace korvel::search {
namespace {

struct QueryToken {
  enum class Kind { chunk, phrase, open, close };
  Kind kind = Kind::chunk;
  qsizetype start = 0;  // in the query
  qsizetype end = 0;
  QStringView text;     // a chunk's text, a phrase's words
  bool starred = false; // a phrase followed by "*", or one not closed yet (still being typed)
};

bool isLetterOrDigit(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// Runs without white space, quotes or parentheses; phrases between quotes (an
// unclosed one runs to the end); parentheses.
std::vector<QueryToken> tokenizeQuery(QStringView query) {
  std::vector<QueryToken> tokens;
  qsizetype i = 0;
  const qsizetype n = query.size();
  while (i < n) {
    const QChar c = query.at(i);
    if (c.isSpace()) {
      ++i;
    } else if (c == u'"' || c == u'\u201C' || c == u'\u201D') {
      qsizetype close = i + 1;
      while (close < n && query.at(close) != u'"' && query.at(close) != u'\u201C' && query.at(close) != u'\u201D')
        ++close;
      QueryToken t{QueryToken::Kind::phrase, i, std::min(close + 1, n), query.mid(i + 1, close - i - 1)};
      t.starred = close >= n;
      i = std::min(close + 1, n);
      if (i < n && query.at(i) == u'*') {
        t.starred = true;
        t.end = ++i;
      }
      tokens.push_back(t);
    } else if (c == u'(' || c == u')') {
      tokens.push_back({c == u'(' ? QueryToken::Kind::open : QueryToken::Kind::close, i, i + 1, query.mid(i, 1)});
      ++i;
    } else {
      const qsizetype start = i;
      while (i < n && !query.at(i).isSpace() && query.at(i) != u'"' && query.at(i) != u'\u201C' &&
             query.at(i) != u'\u201D' && query.at(i) != u'(' && query.at(i) != u')')
        ++i;
      tokens.push_back({QueryToken::Kind::chunk, start, i, query.mid(start, i - start)});
    }
  }
  return tokens;
}

QueryNode termNode(QueryTerm term) {
  QueryNode node;
  node.kind = QueryNode::Kind::term;
  node.term = std::move(term);
  return node;
}

// Terms of words in scripts of several kinds, or emoji: each word a term of its
// own (the trigram index's words split at underscores), all required.
void addSeparateWords(QStringView text, std::vector<QueryNode>& out) {
  for (const SearchWord& word : searchWords(text)) {
    if (!word.unspaced) {
      out.push_back(termNode({word.text, true, false, false}));
      continue;
    }
    for (const QString& part : word.text.split(u'_', Qt::SkipEmptyParts))
      out.push_back(termNode({part, true, false, true}));
  }
}

// The words of `text` when they are all of spaced scripts, with the end of
// the last one and the "+" and "#" right after it (c++, c#); nothing
// otherwise, the words then added to `out` each on its own (addSeparateWords).
struct SpacedWords {
  QList<WordPiece> pieces;
  qsizetype end = 0;
};
std::optional<SpacedWords> spacedWords(QStringView text, std::vector<QueryNode>& out) {
  SpacedWords words{scanText(text, {.keepUnderscores = true}), 0};
  if (words.pieces.isEmpty()) return std::nullopt;
  for (const WordPiece& piece : words.pieces) {
    if (piece.kind != PieceKind::spaced) {
      addSeparateWords(text, out);
      return std::nullopt;
    }
  }
  words.end = words.pieces.last().end;
  while (words.end < text.size() && (text.at(words.end) == u'+' || text.at(words.end) == u'#')) ++words.end;
  return words;
}

// The term of a run typed without spaces: its words and the signs between
// them; "+" and "#" right after the last word belong to it (c++, c#). Signs
// before the first word are left out unless `keepLeadingSigns`. `whole`: the
// last word does not go on unless a "*" follows it.
void addChunk(QStringView chunk, bool keepLeadingSigns, bool whole, std::vector<QueryNode>& out) {
  const std::optional<SpacedWords> words = spacedWords(chunk, out);
  if (!words) return;
  const QList<WordPiece>& pieces = words->pieces;
  const qsizetype first = pieces.first().start;
  const qsizetype end = words->end;
  const bool named = end > pieces.last().end;
  const bool starred = end < chunk.size() && chunk.at(end) == u'*';
  const qsizetype start = keepLeadingSigns ? 0 : first;
  QueryTerm term;
  term.text = chunk.mid(start, end - start).toString();
  term.literal = pieces.size() > 1 || named || start < first;
  term.prefix = !named && (!whole || starred);
  out.push_back(termNode(std::move(term)));
}

// A phrase: its words in a row; its signs as typed when it has any.
void addPhrase(const QueryToken& token, std::vector<QueryNode>& out) {
  const QStringView words = token.text;
  const std::optional<SpacedWords> spaced = spacedWords(words, out);
  if (!spaced) return;
  const qsizetype first = spaced->pieces.first().start;
  const qsizetype end = spaced->end;
  bool signs = end > spaced->pieces.last().end;
  for (qsizetype i = first; i < end && !signs; ++i) {
    const QChar c = words.at(i);
    signs = !isLetterOrDigit(c) && !c.isSpace() && c != u'_';
  }
  const bool starred = token.starred || (end < words.size() && words.at(end) == u'*');
  out.push_back(termNode({words.mid(first, end - first).toString().simplified(), starred, signs, false}));
}

// Terms of what was typed, taken as text: operator words are words and a
// leading minus is a sign of the term.
void addAsWritten(QStringView raw, std::vector<QueryNode>& out) {
  qsizetype i = 0;
  while (i < raw.size()) {
    while (i < raw.size() && (raw.at(i).isSpace() || raw.at(i) == u'"' || raw.at(i) == u'(' || raw.at(i) == u')'))
      ++i;
    const qsizetype start = i;
    while (i < raw.size() && !raw.at(i).isSpace() && raw.at(i) != u'"' && raw.at(i) != u'(' && raw.at(i) != u')') ++i;
    if (i > start) addChunk(raw.mid(start, i - start), true, false, out);
  }
}

class Parser {
 public:
  explicit Parser(QStringView query) : query_(query), tokens_(tokenizeQuery(query)) {
    for (const QueryToken& t : tokens_)
      if (t.kind != QueryToken::Kind::chunk || !isOperatorWord(t.text)) hasWords_ = true;
  }

  QueryNode parse() {
    QueryNode root = sequence();
    return simplified(std::move(root));
  }

 private:
  bool atEnd() const { return at_ >= tokens_.size(); }
  const QueryToken& peek(size_t ahead = 0) const { return tokens_[at_ + ahead]; }
  bool hasAhead(size_t ahead) const { return at_ + ahead < tokens_.size(); }
  bool isWord(size_t ahead, QLatin1String word) const {
    return hasAhead(ahead) && peek(ahead).kind == QueryToken::Kind::chunk && peek(ahead).text == word;
  }
  // Whether the token `ahead` can begin an operand.
  bool beginsOperand(size_t ahead) const {
    if (!hasAhead(ahead)) return false;
    const QueryToken& t = peek(ahead);
    if (t.kind == QueryToken::Kind::close) return false;
    if (t.kind != QueryToken::Kind::chunk) return true;
    return t.text != u"OR" && t.text != u"AND";
  }

  struct Item {
    QueryNode node;
    bool negated = false;
    qsizetype start = 0;
    qsizetype end = 0;
  };

  // Items up to a closing parenthesis (consumed) or the end.
  QueryNode sequence() {
    std::vector<Item> items;
    while (!atEnd()) {
      const QueryToken& t = peek();
      if (t.kind == QueryToken::Kind::close) {
        ++at_;
        if (depth_ > 0) break;
        continue;  // a closing parenthesis with none open is no text
      }
      // AND between two operands says what a space says.
      if (isWord(0, QLatin1String("AND")) && !items.empty() && beginsOperand(1)) {
        ++at_;
        continue;
      }
      // An operator with nothing to act on (a search still being typed, "dog
      // OR"; what is left of "aquarium OR kitten" once the pill goes) is
      // passed over beside other words; alone, it is a word.
      if (hasWords_ && t.kind == QueryToken::Kind::chunk && isOperatorWord(t.text) &&
          !(t.text == u"NOT" && beginsOperand(1))) {
        ++at_;
        continue;
      }
      items.push_back(item());
    }
    QueryNode all;
    all.kind = QueryNode::Kind::all;
    bool anyPositive = false;
    for (const Item& i : items) anyPositive = anyPositive || !i.negated;
    for (Item& i : items) {
      if (!i.negated) {
        all.children.push_back(std::move(i.node));
      } else if (anyPositive) {
        all.excluded.push_back(std::move(i.node));
      } else {
        // Nothing to find but exclusions: what was typed is looked for.
        addAsWritten(query_.mid(i.start, i.end - i.start), all.children);
      }
    }
    return all;
  }

  Item item() {
    Item first = negatableOperand();
    // OR joins the operands beside it.
    if (!(isWord(0, QLatin1String("OR")) && beginsOperand(1))) return first;
    std::vector<Item> alternatives;
    alternatives.push_back(std::move(first));
    while (isWord(0, QLatin1String("OR")) && beginsOperand(1)) {
      ++at_;
      alternatives.push_back(negatableOperand());
    }
    QueryNode any;
    any.kind = QueryNode::Kind::any;
    for (Item& alternative : alternatives) {
      if (alternative.negated) {
        // "a OR -b" makes no sense as an exclusion: the term as typed.
        std::vector<QueryNode> typed;
        addAsWritten(query_.mid(alternative.start, alternative.end - alternative.start), typed);
        any.children.push_back(group(std::move(typed)));
      } else {
        any.children.push_back(std::move(alternative.node));
      }
    }
    Item joined;
    joined.node = std::move(any);
    joined.start = alternatives.front().start;
    joined.end = alternatives.back().end;
    return joined;
  }

  Item negatableOperand() {
    Item out;
    out.start = peek().start;
    const QueryToken& t = peek();
    if (t.kind == QueryToken::Kind::chunk && t.text == u"NOT" && beginsOperand(1)) {
      ++at_;
      out.negated = true;
      out.node = operand(true);
    } else if (t.kind == QueryToken::Kind::chunk && t.text.size() > 1 && t.text.front() == u'-' &&
               isLetterOrDigit(t.text.at(1))) {
      ++at_;
      out.negated = true;
      std::vector<QueryNode> terms;
      addChunk(t.text.mid(1), false, true, terms);
      out.node = group(std::move(terms));
    } else {
      out.node = operand(false);
    }
    out.end = at_ > 0 ? tokens_[at_ - 1].end : out.start;
    return out;
  }

  QueryNode operand(bool whole) {
    const QueryToken t = peek();
    ++at_;
    std::vector<QueryNode> terms;
    switch (t.kind) {
      case QueryToken::Kind::open: {
        ++depth_;
        QueryNode inner = sequence();
        --depth_;
        return inner;
      }
      case QueryToken::Kind::phrase: addPhrase(t, terms); break;
      case QueryToken::Kind::chunk: addChunk(t.text, false, whole, terms); break;
      case QueryToken::Kind::close: break;
    }
    return group(std::move(terms));
  }

  static QueryNode group(std::vector<QueryNode> terms) {
    if (terms.size() == 1) return std::move(terms.front());
    QueryNode all;
    all.kind = QueryNode::Kind::all;
    all.children = std::move(terms);
    return all;
  }

  // Without empty groups, groups of one, and groups of all inside all.
  static QueryNode simplified(QueryNode node) {
    if (node.kind == QueryNode::Kind::term) return node;
    std::vector<QueryNode> children;
    for (QueryNode& child : node.children) {
      QueryNode c = simplified(std::move(child));
      if (c.isEmpty()) continue;
      if (node.kind == QueryNode::Kind::all && c.kind == QueryNode::Kind::all) {
        for (QueryNode& inner : c.children) children.push_back(std::move(inner));
        for (QueryNode& inner : c.excluded) node.excluded.push_back(std::move(inner));
        continue;
      }
      if (node.kind == QueryNode::Kind::any && c.kind == QueryNode::Kind::any) {
        for (QueryNode& inner : c.children) children.push_back(std::move(inner));
        continue;
      }
      children.push_back(std::move(c));
    }
    std::vector<QueryNode> excluded;
    for (QueryNode& child : node.excluded) {
      QueryNode c = simplified(std::move(child));
      if (!c.isEmpty()) excluded.push_back(std::move(c));
    }
    node.children = std::move(children);
    // Exclusions alone find nothing to exclude from.
    node.excluded = node.children.empty() ? std::vector<QueryNode>{} : std::move(excluded);
    if (node.children.size() == 1 && node.excluded.empty()) return std::move(node.children.front());
    return node;
  }

  static bool isOperatorWord(QStringView text) { return text == u"OR" || text == u"AND" || text == u"NOT"; }

  QStringView query_;
  std::vector<QueryToken> tokens_;
  bool hasWords_ = false;
  size_t at_ = 0;
  int depth_ = 0;
};

bool isApostropheSign(QChar c) { return c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'\u02BC'; }
bool isDash(QChar c) {
  return c == u'-' || c == u'\u2010' || c == u'\u2011' || c == u'\u2012' || c == u'\u2013' || c == u'\u2014' ||
         c == u'\u2212';
}

bool sameCharacter(QChar a, QChar b) {
  if (a == b) return true;
  if (isApostropheSign(a) && isApostropheSign(b)) return true;
  if (isDash(a) && isDash(b)) return true;
  return a.toCaseFolded() == b.toCaseFolded();
}

// The end of `term` matched at `at` in `text`, or -1.
qsizetype matchAt(const QString& text, qsizetype at, const QString& term) {
  qsizetype i = at;
  qsizetype j = 0;
  while (j < term.size()) {
    if (term.at(j).isSpace()) {
      if (i >= text.size() || !text.at(i).isSpace()) return -1;
      while (j < term.size() && term.at(j).isSpace()) ++j;
      while (i < text.size() && text.at(i).isSpace()) ++i;
      continue;
    }
    if (i >= text.size() || !sameCharacter(text.at(i), term.at(j))) return -1;
    ++i;
    ++j;
  }
  return i;
}

bool holdsFolded(const QString& text, const QString& term, bool prefix) {
  if (term.isEmpty()) return false;
  const QChar last = term.back();
  const bool endsInSign = !isLetterOrDigit(last);
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (!sameCharacter(text.at(at), term.front())) continue;
    if (at > 0 && isLetterOrDigit(text.at(at - 1)) && isLetterOrDigit(term.front())) continue;
    const qsizetype end = matchAt(text, at, term);
    if (end < 0) continue;
    if (end < text.size()) {
      const QChar next = text.at(end);
      if (endsInSign ? next == last : (!prefix && isLetterOrDigit(next))) continue;
    }
    return true;
  }
  return false;
}

bool beyondAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) return true;
  return false;
}

}  // namespace

QueryNode parseSearchQuery(QStringView text) { return Parser(text).parse(); }

void collectTerms(const QueryNode& node, std::vector<const QueryTerm*>& out, bool excluded,
                  std::vector<bool>* exclusions) {
  if (node.kind == QueryNode::Kind::term) {
    out.push_back(&node.term);
    if (exclusions) exclusions->push_back(excluded);
    return;
  }
  for (const QueryNode& child : node.children) collectTerms(child, out, excluded, exclusions);
  for (const QueryNode& child : node.excluded) collectTerms(child, out, true, exclusions);
}

bool isPlainConjunction(const QueryNode& node) {
  if (node.kind == QueryNode::Kind::term) return true;
  if (node.kind == QueryNode::Kind::any || !node.excluded.empty()) return false;
  for (const QueryNode& child : node.children)
    if (child.kind != QueryNode::Kind::term) return false;
  return true;
}

bool holdsTypedTerm(const QString& text, const QString& term, bool prefix) {
  if (holdsFolded(text, term, prefix)) return true;
  // Accents and other differences the indexes fold away.
  if (!beyondAscii(text) && !beyondAscii(term)) return false;
  return holdsFolded(text::foldedForSearch(text), text::foldedForSearch(term), prefix);
}

}  // namespace korvel::search
