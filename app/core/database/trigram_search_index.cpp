#include "core/database/trigram_search_index.h"

#include "core/database/database_connection.h"
#include "core/database/schema_helpers.h"
#include "core/utils/text_words.h"

namespace korvel {
namespace {

const QString kTrigramColumns =
    QStringLiteral("id, payload, tag, source_app, extracted_keywords, generated_summary, article_text");

// The characters that send a text to this index, as a GLOB class: kana and
// CJK ideographs (with the CJK symbols and compatibility blocks between them),
// Thai, Lao, Myanmar, Khmer, compatibility ideographs, half-width katakana,
// the kana supplement and the supplementary ideographs.
const QString kUnspacedClass = QString::fromUtf16(
    u"[\u3040-\u9fff\u0e00-\u0eff\u1000-\u109f\u1780-\u17ff\uf900-\ufaff\uff66-\uff9f\U0001b000-\U0001b16f"
    u"\U00020000-\U0003134f]");

// Only the first characters of a text are looked through for them: a text
// that holds such words shows them early, and the look costs time on every
// write of a long text.
constexpr int kLookedThrough = 65536;

// The column's text with the two line feeds that end it, when it holds an
// unspaced script; NULL otherwise. Texts of ASCII alone (as many bytes as
// characters) skip the look at once.
QString unspacedColumn(const QString& column) {
  return QStringLiteral("CASE WHEN length(%1) <> length(CAST(%1 AS BLOB)) AND substr(%1, 1, %2) GLOB '*%3*' "
                        "THEN %1 || char(10, 10) END")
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

// The new clip's row: its rowid (a fresh one when a row left behind by some
// other program holds it), its id and its texts.
QString newClipRow() {
  return indexRowsFrom(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM clip_search_trigram WHERE rowid = "
                                      "new.rowid) THEN NULL ELSE new.rowid END AS r, new.id AS i, ") +
                       unspacedColumns(QStringLiteral("new")) + QStringLiteral(" LIMIT 1"));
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

SearchTerms searchTerms(const QString& query) {
  SearchTerms terms;
  // Underscores stay inside a word: the index reads "snake_case" as the
  // phrase of its two parts, as the user typed it.
  for (const text::WordSpan& span : text::wordSpans(query, {.keepUnderscores = true, .segmentUnspaced = false})) {
    (span.unspaced ? terms.unspaced : terms.spaced) << query.mid(span.start, span.length);
  }
  return terms;
}

QString wordMatchText(const QStringList& words) {
  QStringList terms;
  for (const QString& word : words) terms << quoted(word) + u'*';
  return terms.join(u' ');
}

std::optional<QString> trigramMatchText(DatabaseConnection& c, const QStringList& words) {
  QStringList terms;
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

QString trigramSnippet(const QString& snippet, const QStringList& words) {
  static const QString open = QStringLiteral("[[");
  static const QString close = QStringLiteral("]]");
  const QString text = withoutColumnEnds(snippet);
  QString out;
  out.reserve(text.size() + 8);
  qsizetype at = 0;
  while (at < text.size()) {
    const qsizetype start = text.indexOf(open, at);
    const qsizetype end = start < 0 ? -1 : text.indexOf(close, start + open.size());
    if (end < 0) {
      out += QStringView(text).mid(at);
      break;
    }
    out += QStringView(text).mid(at, start - at);
    const QStringView hit = QStringView(text).mid(start + open.size(), end - start - open.size());
    // Every searched word inside the hit is marked, the rest of it shown plain.
    QString narrowed;
    bool found = false;
    for (qsizetype i = 0; i < hit.size();) {
      qsizetype longest = 0;
      for (const QString& word : words)
        if (word.size() > longest && hit.mid(i).startsWith(word, Qt::CaseInsensitive)) longest = word.size();
      if (longest == 0) {
        narrowed += hit.at(i++);
        continue;
      }
      narrowed += open;
      narrowed += hit.mid(i, longest);
      narrowed += close;
      i += longest;
      found = true;
    }
    if (found) out += narrowed;
    else out += QStringView(text).mid(start, end + close.size() - start);
    at = end + close.size();
  }
  return out;
}

namespace schema {

void createTrigramSearchIndex(DatabaseConnection& c) {
  c.execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS clip_search_trigram USING fts5(") + kTrigramColumns +
            QStringLiteral(", tokenize=\"trigram\")"));
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_trigram_ai AFTER INSERT ON clip_events BEGIN "
                           "INSERT INTO clip_search_trigram (rowid, ") +
            kTrigramColumns + QStringLiteral(") ") + newClipRow() + QStringLiteral("; END;"));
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
            kTrigramColumns + QStringLiteral(") ") + newClipRow() + QStringLiteral("; END;"));
}

void fillTrigramSearchIndex(DatabaseConnection& c) {
  c.execute(QStringLiteral("DELETE FROM clip_search_trigram"));
  // One pass over the clips, each row under its clip's rowid.
  c.execute(QStringLiteral("INSERT INTO clip_search_trigram (rowid, ") + kTrigramColumns + QStringLiteral(") ") +
            indexRowsFrom(QStringLiteral("SELECT c.rowid AS r, c.id AS i, ") + unspacedColumns(QStringLiteral("c")) +
                          QStringLiteral(" FROM clip_events c LIMIT -1")));
}

}  // namespace schema
}  // namespace korvel
