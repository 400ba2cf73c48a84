#include "core/database/term_queries.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

#include "core/database/korvel_database.h"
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

// For each pair (i < j) of `terms`, how many clips other than `clipId` hold
// both among their stored keywords; row-major in a terms × terms table.
std::vector<int> heldTogether(DatabaseConnection& c, const QString& clipId, const QStringList& terms) {
  const qsizetype n = terms.size();
  std::vector<int> together(size_t(n * n), 0);
  if (n < 2) return together;
  QStringList needles;
  QString anyOf;
  SqlArgs args{clipId};
  for (const QString& term : terms) {
    needles << jsonString(term);
    if (!anyOf.isEmpty()) anyOf += QStringLiteral(" OR ");
    anyOf += QStringLiteral("instr(extracted_keywords, ?) > 0");
    args.emplace_back(needles.back());
  }
  const std::vector<SqlRow> rows =
      c.select(QStringLiteral("SELECT extracted_keywords FROM clip_events WHERE id <> ? AND "
                              "extracted_keywords IS NOT NULL AND (") + anyOf + u')',
               args);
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
