#include "core/database/trigram_search_index.h"

#include <algorithm>

#include "core/database/database_connection.h"
#include "core/database/schema_helpers.h"
#include "core/database/search_tokenizers.h"
#include "core/database/search_words.h"
#include "core/utils/app_regex.h"
#include "core/utils/search_folding.h"
#include "core/utils/text_words.h"

namespace korvel {
namespace {

const QString kTrigramColumns =
    QStringLiteral("id, payload, tag, source_app, extracted_keywords, generated_summary, article_text");

// The characters that send a text to this index, as a GLOB class: kana and
// CJK ideographs (with the CJK symbols, Hangul compatibility jamo and
// compatibility blocks between them), Thai, Lao, Myanmar, Hangul jamo, Khmer,
// the extended jamo, Hangul syllables, compatibility ideographs, half-width
// katakana and Hangul, the kana supplement and the supplementary ideographs.
const QString kUnspacedClass = QString::fromUtf16(
    u"[\u3040-\u9fff\u0e00-\u0eff\u1000-\u109f\u1100-\u11ff\u1780-\u17ff\ua960-\ua97f\uac00-\ud7ff"
    u"\uf900-\ufaff\uff66-\uffdc\U0001b000-\U0001b16f\U00020000-\U0003134f]");

// Only the first characters of a text are looked through for them: a text
// that holds such words shows them early, and the look costs time on every
// write of a long text.
constexpr int kLookedThrough = 65536;

// The column's text when it holds a script this index serves; NULL
// otherwise. Texts of ASCII alone (as many bytes as characters) skip the
// look at once.
QString unspacedColumn(const QString& column) {
  return QStringLiteral("CASE WHEN length(%1) <> length(CAST(%1 AS BLOB)) AND substr(%1, 1, %2) GLOB '*%3*' "
                        "THEN %1 END")
      .arg(column)
      .arg(kLookedThrough)
      .arg(kUnspacedClass);
}

// The six texts of `record` ("new", or a clip row) as the index columns p, t,
// s, k, g and a.
QString unspacedColumns(const QString& record) {
  QStringList columns;
  const struct {
    const char* name;
    char alias;
  } texts[] = {{"payload", 'p'}, {"tag", 't'}, {"source_app", 's'}, {"extracted_keywords", 'k'},
               {"generated_summary", 'g'}, {"article_text", 'a'}};
  for (const auto& text : texts)
    columns << unspacedColumn(record + u'.' + QLatin1String(text.name)) + QStringLiteral(" AS ") + QChar(text.alias);
  return columns.join(QStringLiteral(", "));
}

// Rows for an insert into the index, from `source` (a query giving the
// rowid r, the id i and the columns of `unspacedColumns`), without the rows
// where no text holds an unspaced script. The source is kept a query of its
// own (a LIMIT keeps SQLite from merging it into this one), so each look
// runs once.
QString indexRowsFrom(const QString& source) {
  return QStringLiteral("SELECT r, i, p, t, s, k, g, a FROM (") + source +
         QStringLiteral(") WHERE coalesce(p, t, s, k, g, a) IS NOT NULL");
}

// How many trigrams a word of one or two characters may stand for; the most
// widespread come first.
constexpr int kMaxTrigramsPerShortWord = 256;

QString quoted(const QString& text) {
  QString escaped = text;
  escaped.replace(u'"', QStringLiteral("\"\""));
  return u'"' + escaped + u'"';
}

}  // namespace

SearchTerms searchTerms(const QString& query, SearchIndexForm form) {
  SearchTerms terms;
  if (form == SearchIndexForm::earlier) {
    // Underscores stay inside a word: the index reads "snake_case" as the
    // phrase of its two parts, as the user typed it.
    for (const text::WordSpan& span : text::wordSpans(query, {.keepUnderscores = true, .segmentUnspaced = false}))
      (span.unspaced ? terms.unspaced : terms.spaced) << query.mid(span.start, span.length);
    return terms;
  }
  // A word written with "+" or "#" signs right after it and nothing of a
  // word after them: "c++", "c#", "g++".
  static const QRegularExpression signed_ = appRegex(
      QStringLiteral("(?<![\\p{L}\\p{N}\\p{M}_])([\\p{L}\\p{N}]+)([+#]+)(?![\\p{L}\\p{N}+#])"));
  for (const QRegularExpressionMatch& match : signed_.globalMatch(query)) {
    if (search::servedByTrigrams(match.captured(1).front().unicode())) continue;
    terms.terms << match.captured(0);
    terms.exact << match.captured(1);
  }
  for (const search::SearchWord& word : search::searchWords(query)) {
    if (!word.unspaced) {
      terms.spaced << word.text;
      continue;
    }
    // Runs of the trigram index are cut at underscores: each part is a word.
    for (const QString& part : word.text.split(u'_', Qt::SkipEmptyParts)) terms.unspaced << part;
  }
  return terms;
}

QString wordMatchText(const QStringList& words, const QStringList& exact) {
  QStringList terms;
  for (const QString& word : words) terms << (exact.contains(word) ? quoted(word) : quoted(word) + u'*');
  return terms.join(u' ');
}

std::optional<QString> trigramMatchText(DatabaseConnection& c, const QStringList& words, SearchIndexForm form) {
  QStringList terms;
  if (form == SearchIndexForm::folded) {
    for (const QString& word : words) {
      const qsizetype length = trigramQueryLength(word);
      if (length == 0) continue;
      terms << (length >= 3 ? quoted(word) : quoted(word) + u'*');
    }
    if (terms.isEmpty()) return std::nullopt;
    return terms.join(QStringLiteral(" AND "));
  }
  bool vocabularyReady = false;
  for (const QString& word : words) {
    const QString lower = word.toLower();
    if (text::codePointCount(lower) >= 3) {
      terms << quoted(lower);  // the word's trigrams in a row: the word as a substring
      continue;
    }
    if (!vocabularyReady) {
      c.execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.clip_search_trigram_terms "
                               "USING fts5vocab(main, clip_search_trigram, row)"));
      vocabularyReady = true;
    }
    QStringList trigrams;
    for (const SqlRow& row : c.select(QStringLiteral("SELECT term FROM temp.clip_search_trigram_terms "
                                                     "WHERE term >= ? AND term < ? ORDER BY doc DESC LIMIT ?"),
                                      {lower, lower + QString::fromUcs4(U"\U0010ffff"), qint64{kMaxTrigramsPerShortWord}})) {
      trigrams << quoted(readText(row.at(0)));
    }
    if (trigrams.isEmpty()) return std::nullopt;
    terms << (trigrams.size() == 1 ? trigrams.front() : u'(' + trigrams.join(QStringLiteral(" OR ")) + u')');
  }
  // The engine reads two phrases side by side as both, but not a bracketed
  // group beside another term: every term is joined by an explicit AND.
  return terms.join(QStringLiteral(" AND "));
}

QString withoutColumnEnds(QString snippet) {
  // The line feeds end the snippet, maybe inside or around the marks of a
  // hit that took them in: the end's line feeds go, its marks stay.
  qsizetype tail = snippet.size();
  while (tail > 0 && (snippet.at(tail - 1) == u'\n' || snippet.at(tail - 1) == u']')) --tail;
  QString end = snippet.mid(tail);
  end.remove(u'\n');
  snippet.truncate(tail);
  return snippet + end;
}

namespace {

// A mark, joiner or selector that belongs to the character before it.
bool continuesCharacter(char32_t c) {
  if (c == 0x200c || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f)) return true;
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return false;
  }
}

// A text folded character by character (each with its marks), with where
// each folded unit came from in the text.
struct FoldedText {
  QString folded;
  QList<qsizetype> from;  // per folded unit: the start of its character in the text
  QList<qsizetype> to;    // and its end
};

char32_t codePointAt(QStringView text, qsizetype i, qsizetype& width) {
  if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
    width = 2;
    return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
  }
  width = 1;
  return text.at(i).unicode();
}

FoldedText foldedByCharacter(QStringView text) {
  FoldedText out;
  for (qsizetype start = 0; start < text.size();) {
    qsizetype width = 1;
    const char32_t first = codePointAt(text, start, width);
    qsizetype end = start + width;
    while (end < text.size()) {
      qsizetype next = 1;
      if (!continuesCharacter(codePointAt(text, end, next))) break;
      end += next;
    }
    const QStringView character = text.mid(start, end - start);
    const QString folded = end - start == width && (first < 0x80 || search::foldsToItself(first))
                               ? character.toString().toLower()
                               : text::foldedForSearch(character);
    for (qsizetype k = 0; k < folded.size(); ++k) {
      out.from << start;
      out.to << end;
    }
    out.folded += folded;
    start = end;
  }
  return out;
}

}  // namespace

namespace {

// How much of a trigram snippet's text stands before its first hit, and in
// all, in characters: about what a snippet of words shows.
constexpr qsizetype kLeadCharacters = 40;
constexpr qsizetype kSnippetCharacters = 120;

// Whether a cut at `at` would split a word of a spaced script, a character
// (a surrogate pair, a character and its marks) or a mark of a hit.
bool splitsWordOrCharacter(const QString& text, qsizetype at) {
  if (at <= 0 || at >= text.size()) return false;
  const QChar before = text.at(at - 1);
  const QChar after = text.at(at);
  if (after.isLowSurrogate() || after.isMark()) return true;
  if ((before == u'[' && after == u'[') || (before == u']' && after == u']')) return true;
  const auto spacedLetter = [](QChar c) { return c.isLetterOrNumber() && !search::servedByTrigrams(c.unicode()); };
  return spacedLetter(before) && spacedLetter(after);
}

// The snippet cut around its first hit. The engine's window counts the
// tokens of this index, and only characters of the scripts it serves are
// tokens: a word of Chinese deep inside an English text came with all of the
// English before it, and the hit fell out of the lines a row shows. "..."
// stands where text is cut.
QString aroundFirstHit(const QString& marked) {
  const qsizetype first = marked.indexOf(QStringLiteral("[["));
  if (first < 0) return marked;
  const qsizetype firstClose = marked.indexOf(QStringLiteral("]]"), first);
  const qsizetype firstEnd = firstClose < 0 ? marked.size() : firstClose + 2;
  qsizetype start = 0;
  if (first > kLeadCharacters) {
    start = first - kLeadCharacters;
    while (start < first && splitsWordOrCharacter(marked, start)) ++start;
    while (start < first && (marked.at(start).isSpace() || marked.at(start).isPunct())) ++start;
  }
  qsizetype end = marked.size();
  if (end - start > kSnippetCharacters) {
    end = std::max(start + kSnippetCharacters, firstEnd);
    // A cut inside a later hit ends after it; elsewhere it moves back to
    // the end of a word.
    const qsizetype open = marked.lastIndexOf(QStringLiteral("[["), end - 1);
    const qsizetype close = open < 0 ? -1 : marked.indexOf(QStringLiteral("]]"), open);
    if (close >= 0 && close + 2 > end) {
      end = close + 2;
    } else {
      while (end > firstEnd && splitsWordOrCharacter(marked, end)) --end;
      while (end > firstEnd && marked.at(end - 1).isSpace()) --end;
    }
  }
  QString out = marked.mid(start, end - start);
  if (start > 0 && !out.startsWith(QStringLiteral("..."))) out.prepend(QStringLiteral("..."));
  if (end < marked.size() && !out.endsWith(QStringLiteral("..."))) out.append(QStringLiteral("..."));
  return out;
}

}  // namespace

QString trigramSnippet(const QString& snippet, const QStringList& words) {
  QString text = withoutColumnEnds(snippet);
  text.remove(QStringLiteral("[["));
  text.remove(QStringLiteral("]]"));
  QStringList folded;
  for (const QString& word : words) {
    const QString form = foldedByCharacter(word).folded;
    if (!form.isEmpty()) folded << form;
  }
  const FoldedText shown = foldedByCharacter(text);
  QString out;
  out.reserve(text.size() + 8);
  qsizetype copied = 0;  // in the text
  for (qsizetype k = 0; k < shown.folded.size();) {
    qsizetype longest = 0;
    for (const QString& word : folded)
      if (word.size() > longest && QStringView(shown.folded).mid(k).startsWith(word)) longest = word.size();
    if (longest == 0) {
      ++k;
      continue;
    }
    // The mark takes in whole characters: from the first one's start to the last one's end.
    const qsizetype start = std::max(shown.from[k], copied);
    const qsizetype end = shown.to[k + longest - 1];
    out += QStringView(text).mid(copied, start - copied);
    out += QStringLiteral("[[");
    out += QStringView(text).mid(start, end - start);
    out += QStringLiteral("]]");
    copied = end;
    k += longest;
    while (k < shown.folded.size() && shown.from[k] < copied) ++k;
  }
  out += QStringView(text).mid(copied);
  return aroundFirstHit(out);
}

namespace schema {

QString trigramIndexColumns() { return kTrigramColumns; }

QString trigramRowsOfClips(const QString& clips) {
  return indexRowsFrom(QStringLiteral("SELECT c.rowid AS r, c.id AS i, ") + unspacedColumns(QStringLiteral("c")) +
                       u' ' + clips + QStringLiteral(" LIMIT -1"));
}

QString trigramRowOfRecord(const QString& record, const QString& table) {
  return indexRowsFrom(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM %1 WHERE rowid = %2.rowid) THEN NULL "
                                      "ELSE %2.rowid END AS r, %2.id AS i, ")
                           .arg(table, record) +
                       unspacedColumns(record) + QStringLiteral(" LIMIT 1"));
}

void createTrigramIndexTable(DatabaseConnection& c, const QString& table) {
  c.execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, tokenize=\"%3\", prefix='1 2')")
                .arg(table, kTrigramColumns, QLatin1String(kTrigramTokenizer)));
}

void createTrigramSearchIndex(DatabaseConnection& c) {
  const QString table = QStringLiteral("clip_search_trigram");
  createTrigramIndexTable(c, table);
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_trigram_ai AFTER INSERT ON clip_events BEGIN "
                           "INSERT INTO clip_search_trigram (rowid, ") +
            kTrigramColumns + QStringLiteral(") ") + trigramRowOfRecord(QStringLiteral("new"), table) +
            QStringLiteral("; END;"));
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_trigram_ad AFTER DELETE ON clip_events BEGIN "
                           "DELETE FROM clip_search_trigram WHERE rowid = old.rowid AND id = old.id; END;"));
  // Only a change of an indexed column touches the index.
  c.execute(QStringLiteral(
                "CREATE TRIGGER IF NOT EXISTS clip_events_trigram_au AFTER UPDATE ON clip_events WHEN "
                "new.payload IS NOT old.payload OR new.tag IS NOT old.tag OR new.source_app IS NOT old.source_app "
                "OR new.extracted_keywords IS NOT old.extracted_keywords "
                "OR new.generated_summary IS NOT old.generated_summary OR new.article_text IS NOT old.article_text "
                "BEGIN DELETE FROM clip_search_trigram WHERE rowid = old.rowid AND id = old.id; "
                "INSERT INTO clip_search_trigram (rowid, ") +
            kTrigramColumns + QStringLiteral(") ") + trigramRowOfRecord(QStringLiteral("new"), table) +
            QStringLiteral("; END;"));
}

void fillTrigramSearchIndex(DatabaseConnection& c) {
  c.execute(QStringLiteral("DELETE FROM clip_search_trigram"));
  // One pass over the clips, each row under its clip's rowid.
  c.execute(QStringLiteral("INSERT INTO clip_search_trigram (rowid, ") + kTrigramColumns + QStringLiteral(") ") +
            trigramRowsOfClips(QStringLiteral("FROM clip_events c")));
}

}  // namespace schema
}  // namespace korvel
