#include "core/database/term_queries.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/database/korvel_database.h"
#include "core/database/search_index_form.h"
#include "core/database/trigram_search_index.h"
#include "core/utils/clock.h"
#include "core/utils/word_case.h"

namespace korvel {

namespace {

const QString kMaster = QString::fromLatin1(KorvelDatabase::masterNotebookId);

qint64 frequencyOf(DatabaseConnection& c, const QString& term) {
  const std::vector<SqlRow> rows =
      c.select(QStringLiteral("SELECT frequency FROM halvex_keywords WHERE term = ? AND notebook_id = ?"), {term, kMaster});
  return rows.empty() ? 0 : readInteger(rows.front().at(0));
}

// The term as a stored keyword list spells it (the analysis gives lower-case
// keywords): a JSON string, quotes included.
QString jsonString(const QString& term) {
  const QByteArray list = QJsonDocument(QJsonArray{term}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(list.mid(1, list.size() - 2));
}

// The stored keyword lists of the clips that may name two of `terms`,
// found by the search indexes instead of by reading every clip (a library's
// texts, read for each analysed clip, would fill the connection's page cache
// with the whole table and take time in step with the library). A clip may
// name a term when the term's words all occur in the keywords column of the
// word index, as the prefix terms a search would ask for, and its runs of
// scripts written without spaces in that column of the trigram index (their
// rows carry their clip's rowid); only the clips found for both terms of a
// pair are read, so a common term reads no more rows than a rare one beside
// it. The whole-term test on the lists
// read follows. None when the indexes cannot answer for one of the terms:
// they are of an earlier form (being rebuilt), the term holds a character a
// stored list writes escaped (a quote, a backslash, a control character), or
// it has no word to look up.
std::optional<QString> listsThatMayHoldTwoOf(DatabaseConnection& c, const QStringList& terms, SqlArgs& args) {
  if (searchIndexForm(c) != SearchIndexForm::folded) return std::nullopt;
  QStringList found;
  for (qsizetype i = 0; i < terms.size(); ++i) {
    const QString& term = terms.at(i);
    for (const QChar ch : term)
      if (ch == u'"' || ch == u'\\' || ch.unicode() < 0x20) return std::nullopt;
    const SearchTerms words = searchTerms(term);
    if (words.isEmpty()) return std::nullopt;
    QStringList parts;
    if (!words.spaced.isEmpty()) {
      parts << QStringLiteral("SELECT rowid FROM clip_search WHERE clip_search MATCH ?");
      args.emplace_back(QStringLiteral("extracted_keywords : (") + wordMatchText(words.spaced) + u')');
    }
    if (!words.unspaced.isEmpty()) {
      const std::optional<QString> trigrams = trigramMatchText(c, words.unspaced);
      if (!trigrams) return std::nullopt;
      parts << QStringLiteral("SELECT rowid FROM clip_search_trigram WHERE clip_search_trigram MATCH ?");
      args.emplace_back(QStringLiteral("extracted_keywords : (") + *trigrams + u')');
    }
    found << QStringLiteral("term%1(r) AS (%2)").arg(i).arg(parts.join(QStringLiteral(" INTERSECT ")));
  }
  QStringList pairs;
  for (qsizetype i = 0; i < terms.size(); ++i)
    for (qsizetype j = i + 1; j < terms.size(); ++j)
      pairs << QStringLiteral("SELECT r FROM (SELECT r FROM term%1 INTERSECT SELECT r FROM term%2)").arg(i).arg(j);
  return QStringLiteral("WITH ") + found.join(QStringLiteral(", ")) +
         QStringLiteral(" SELECT extracted_keywords FROM clip_events WHERE rowid IN (") +
         pairs.join(QStringLiteral(" UNION ")) + u')';
}

// For each pair (i < j) of `terms`, how many clips other than `clipId` hold
// both among their stored keywords; row-major in a terms × terms table.
std::vector<int> heldTogether(DatabaseConnection& c, const QString& clipId, const QStringList& terms) {
  const qsizetype n = terms.size();
  std::vector<int> together(size_t(n * n), 0);
  if (n < 2) return together;
  QStringList needles;
  for (const QString& term : terms) needles << jsonString(term);
  SqlArgs args;
  std::optional<QString> lists = listsThatMayHoldTwoOf(c, terms, args);
  if (!lists) {
    // Every clip's list, searched for the terms as it spells them.
    args.clear();
    QStringList anyOf;
    for (const QString& needle : needles) {
      anyOf << QStringLiteral("instr(extracted_keywords, ?) > 0");
      args.emplace_back(needle);
    }
    lists = QStringLiteral("SELECT extracted_keywords FROM clip_events WHERE (") + anyOf.join(QStringLiteral(" OR ")) + u')';
  }
  args.emplace_back(clipId);
  const std::vector<SqlRow> rows =
      c.select(*lists + QStringLiteral(" AND id <> ? AND extracted_keywords IS NOT NULL"), args);
  std::vector<char> present(static_cast<size_t>(n), 0);
  for (const SqlRow& row : rows) {
    const QString keywords = readText(row.at(0));
    for (qsizetype i = 0; i < n; ++i) present[size_t(i)] = keywords.contains(needles.at(i));
    for (qsizetype i = 0; i < n; ++i)
      for (qsizetype j = i + 1; j < n; ++j)
        if (present[size_t(i)] && present[size_t(j)]) ++together[size_t(i * n + j)];
  }
  return together;
}

}  // namespace

QFuture<TermWrites> recordClipTerms(KorvelDatabase& database, QString clipId, QStringList keywords) {
  return database.transaction([clipId = std::move(clipId), keywords = std::move(keywords)](DatabaseConnection& c) {
    TermWrites writes;
    QStringList terms;
    for (const QString& keyword : keywords) {
      const QString term = text::keywordCase(keyword.trimmed());
      if (term.size() >= 2 && !terms.contains(term)) terms << term;
      if (terms.size() == kTermsPerClip) break;
    }
    const qint64 now = clockNowDateTime().toSecsSinceEpoch();
    for (const QString& term : terms) {
      c.execute(QStringLiteral("INSERT INTO halvex_keywords (term, frequency, last_updated, notebook_id) "
                               "VALUES (?, 1, ?, ?) ON CONFLICT (term, notebook_id) DO UPDATE SET "
                               "frequency = frequency + 1, last_updated = excluded.last_updated"),
                {term, now, kMaster});
      ++writes.keywords;
    }
    // Links among the strongest keywords, first to later.
    const QStringList linked = terms.mid(0, kLinkedTermsPerClip);
    const qsizetype n = linked.size();
    const std::vector<int> others = heldTogether(c, clipId, linked);
    QList<qint64> counts;
    for (const QString& term : linked) counts << frequencyOf(c, term);
    for (qsizetype i = 0; i < n; ++i) {
      for (qsizetype j = i + 1; j < n; ++j) {
        const QString& a = linked.at(i);
        const QString& b = linked.at(j);
        const double together = 1.0 + others[size_t(i * n + j)];
        // A count cut back by the table's bound may fall below the clips found.
        const double cosine =
            std::min(1.0, together / std::sqrt(double(std::max<qint64>(counts.at(i), 1)) *
                                               double(std::max<qint64>(counts.at(j), 1))));
        const double similarity = cosine * together / (together + 1.0);
        c.execute(QStringLiteral("DELETE FROM halvex_connections WHERE term_a = ? AND term_b = ?"), {b, a});
        c.execute(QStringLiteral("INSERT OR REPLACE INTO halvex_connections (term_a, term_b, similarity, created_at) "
                                 "VALUES (?, ?, ?, ?)"),
                  {a, b, similarity, now});
        ++writes.connections;
      }
    }
    // The bounds: once a table holds a twentieth more than its bound, the
    // rarest, oldest keywords or the weakest, oldest links go down to the
    // bound, so the sort that finds them runs once in many clips.
    const qint64 keywordRows = readInteger(
        c.select(QStringLiteral("SELECT COUNT(*) FROM halvex_keywords WHERE notebook_id = ?"), {kMaster}).front().at(0));
    if (keywordRows > kMaxKeywordRows + kMaxKeywordRows / 20)
      c.execute(QStringLiteral("DELETE FROM halvex_keywords WHERE rowid IN (SELECT rowid FROM halvex_keywords WHERE "
                               "notebook_id = ? ORDER BY frequency ASC, last_updated ASC LIMIT ?)"),
                {kMaster, keywordRows - kMaxKeywordRows});
    const qint64 linkRows =
        readInteger(c.select(QStringLiteral("SELECT COUNT(*) FROM halvex_connections")).front().at(0));
    if (linkRows > kMaxConnectionRows + kMaxConnectionRows / 20)
      c.execute(QStringLiteral("DELETE FROM halvex_connections WHERE rowid IN (SELECT rowid FROM halvex_connections "
                               "ORDER BY similarity ASC, created_at ASC LIMIT ?)"),
                {linkRows - kMaxConnectionRows});
    return writes;
  });
}

}  // namespace korvel
