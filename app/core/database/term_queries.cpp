#include "core/database/term_queries.h"

#include <algorithm>
#include <cmath>

#include "core/database/korvel_database.h"
#include "core/utils/clock.h"

namespace korvel {

namespace {

const QString kMaster = QString::fromLatin1(KorvelDatabase::masterNotebookId);

qint64 frequencyOf(DatabaseConnection& c, const QString& term) {
  const std::vector<SqlRow> rows =
      c.select(QStringLiteral("SELECT frequency FROM halvex_keywords WHERE term = ? AND notebook_id = ?"), {term, kMaster});
  return rows.empty() ? 0 : readInteger(rows.front().at(0));
}

}  // namespace

QFuture<TermWrites> recordClipTerms(KorvelDatabase& database, QStringList keywords) {
  return database.transaction([keywords = std::move(keywords)](DatabaseConnection& c) {
    TermWrites writes;
    QStringList terms;
    for (const QString& keyword : keywords) {
      const QString term = keyword.trimmed().toLower();
      if (term.size() >= 2 && !terms.contains(term)) terms << term;
      if (terms.size() == kTermsPerClip) break;
    }
    const qint64 now = clockNowDateTime().toSecsSinceEpoch();
    // Frequencies before this clip, to carry each link's co-occurrence count.
    QList<qint64> before;
    for (const QString& term : terms) before << frequencyOf(c, term);
    for (const QString& term : terms) {
      c.execute(QStringLiteral("INSERT INTO halvex_keywords (term, frequency, last_updated, notebook_id) "
                               "VALUES (?, 1, ?, ?) ON CONFLICT (term, notebook_id) DO UPDATE SET "
                               "frequency = frequency + 1, last_updated = excluded.last_updated"),
                {term, now, kMaster});
      ++writes.keywords;
    }
    // Links among the strongest keywords, first to later: the cosine of the
    // two terms' clip sets, counting the clips that held both.
    const qsizetype linked = std::min<qsizetype>(terms.size(), kLinkedTermsPerClip);
    for (qsizetype i = 0; i < linked; ++i) {
      for (qsizetype j = i + 1; j < linked; ++j) {
        const QString& a = terms.at(i);
        const QString& b = terms.at(j);
        const std::vector<SqlRow> rows = c.select(
            QStringLiteral("SELECT similarity FROM halvex_connections WHERE (term_a = ? AND term_b = ?) OR "
                           "(term_a = ? AND term_b = ?) LIMIT 1"),
            {a, b, b, a});
        double together = 1.0;
        if (!rows.empty()) {
          const double previous = readReal(rows.front().at(0));
          together += std::round(previous * std::sqrt(double(before.at(i)) * double(before.at(j))));
        }
        const double similarity =
            std::min(1.0, together / std::sqrt(double(before.at(i) + 1) * double(before.at(j) + 1)));
        c.execute(QStringLiteral("DELETE FROM halvex_connections WHERE term_a = ? AND term_b = ?"), {b, a});
        c.execute(QStringLiteral("INSERT OR REPLACE INTO halvex_connections (term_a, term_b, similarity, created_at) "
                                 "VALUES (?, ?, ?, ?)"),
                  {a, b, similarity, now});
        ++writes.connections;
      }
    }
    // The bounds: the rarest, oldest keywords and the weakest links go first.
    c.execute(QStringLiteral("DELETE FROM halvex_keywords WHERE notebook_id = ?1 AND rowid NOT IN (SELECT rowid FROM "
                             "halvex_keywords WHERE notebook_id = ?1 ORDER BY frequency DESC, last_updated DESC "
                             "LIMIT ?2)"),
              {kMaster, qint64{kMaxKeywordRows}});
    c.execute(QStringLiteral("DELETE FROM halvex_connections WHERE rowid NOT IN (SELECT rowid FROM halvex_connections "
                             "ORDER BY similarity DESC, created_at DESC LIMIT ?)"),
              {qint64{kMaxConnectionRows}});
    return writes;
  });
}

}  // namespace korvel
