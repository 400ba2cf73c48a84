/*
 * Builds new word and trigram indexes beside the live ones, then swaps them in.
 * beginSearchIndexRebuild() creates the new tables, their triggers and a progress row; repeated
 * calls of continueSearchIndexRebuild() copy the stored clips in rowid order and do the swap with
 * the last batch. The progress table is the shared state: its existence means a rebuild is
 * pending, and its row tells where to go on. Triggers and batches may reach the same clip in
 * either order, so each copes with rows the other has written.
 */
#include "core/database/search_index_rebuild.h"

#include <QElapsedTimer>

#include <algorithm>

#include "core/database/database_connection.h"
#include "core/database/schema_helpers.h"
#include "core/database/search_index_form.h"
#include "core/database/search_tokenizers.h"
#include "core/database/trigram_search_index.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

const QString kNextWords = QStringLiteral("clip_search_next");
const QString kNextTrigrams = QStringLiteral("clip_search_trigram_next");
const QString kProgress = QStringLiteral("search_index_rebuild");

// Only a change of an indexed column touches the indexes.
const QString kIndexedColumnChanged = QStringLiteral(
    "new.payload IS NOT old.payload OR new.tag IS NOT old.tag OR new.source_app IS NOT old.source_app "
    "OR new.extracted_keywords IS NOT old.extracted_keywords "
    "OR new.generated_summary IS NOT old.generated_summary OR new.article_text IS NOT old.article_text");

// How many clips a batch takes, learned from the batches before it.
struct RebuildPace {
  explicit RebuildPace(DatabaseConnection&) {}
  int clips = 200;
};

// The statements that write the clip of a trigger into both new indexes.
QString writeNewRecord() {
  // Both index rows take the clip's own rowid, which is what removeRecord() and the NOT EXISTS
  // tests of the batch copy look for.
  return QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.rowid, new.id, new.payload, new.tag, new.source_app, "
                        "new.extracted_keywords, new.generated_summary, new.article_text); "
                        "INSERT INTO %3 (rowid, %4) %5; ")
      .arg(kNextWords, schema::searchIndexColumns(), kNextTrigrams, schema::trigramIndexColumns(),
           schema::trigramRowOfRecord(QStringLiteral("new"), kNextTrigrams));
}

QString removeRecord(const QString& record) {
  return QStringLiteral("DELETE FROM %1 WHERE rowid = %3.rowid; DELETE FROM %2 WHERE rowid = %3.rowid; ")
      .arg(kNextWords, kNextTrigrams, record);
}

// The new indexes, with triggers that keep every clip written from now on in
// them; the stored clips follow batch by batch.
void createNextIndexes(DatabaseConnection& c) {
  schema::createWordIndexTable(c, kNextWords);
  schema::createTrigramIndexTable(c, kNextTrigrams);
  // Removing before writing replaces an index row that already stands under this rowid, where a
  // plain insert would clash with it.
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_next_ai AFTER INSERT ON clip_events BEGIN ") +
            removeRecord(QStringLiteral("new")) + writeNewRecord() + QStringLiteral("END"));
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_next_ad AFTER DELETE ON clip_events BEGIN ") +
            removeRecord(QStringLiteral("old")) + QStringLiteral("END"));
  // A clip changed before its batch comes has no index row yet: the removal finds nothing, the
  // insert writes the new text, and the batch later passes over it. Updates that leave the indexed
  // columns alone, such as archiving, cost no index write.
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_next_au AFTER UPDATE ON clip_events WHEN ") +
            kIndexedColumnChanged + QStringLiteral(" BEGIN ") + removeRecord(QStringLiteral("old")) + writeNewRecord() +
            QStringLiteral("END"));
}

void dropTriggers(DatabaseConnection& c, std::initializer_list<const char*> names) {
  for (const char* name : names)
    c.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name)));
}

// The new indexes take the place of the earlier ones, with the usual names and triggers.
void replaceEarlierIndexes(DatabaseConnection& c) {
  // The triggers go before the tables. A rename makes SQLite go through the triggers in the
  // schema, and one that still named a dropped table could make it fail.
  dropTriggers(c, {"clip_events_next_ai", "clip_events_next_ad", "clip_events_next_au", "clip_events_ai",
                   "clip_events_fts", "clip_events_ad", "clip_events_au", "clip_events_trigram_ai",
                   "clip_events_trigram_ad", "clip_events_trigram_au"});
  c.execute(QStringLiteral("DROP TABLE IF EXISTS temp.clip_search_trigram_terms"));
  c.execute(QStringLiteral("DROP TABLE IF EXISTS clip_search"));
  c.execute(QStringLiteral("DROP TABLE IF EXISTS clip_search_trigram"));
  // The names are free only once the earlier tables are dropped, and the calls after the renames
  // rely on the new indexes already standing under the usual names.
  c.execute(QStringLiteral("ALTER TABLE %1 RENAME TO clip_search").arg(kNextWords));
  c.execute(QStringLiteral("ALTER TABLE %1 RENAME TO clip_search_trigram").arg(kNextTrigrams));
  schema::createFtsTable(c);
  schema::createTrigramSearchIndex(c);
  // From here on searchIndexRebuildPending() is false. The drop shares the caller's transaction
  // with the swap, so neither can take effect without the other.
  c.execute(QStringLiteral("DROP TABLE %1").arg(kProgress));
}

}  // namespace

namespace schema {

void beginSearchIndexRebuild(DatabaseConnection& c) {
  // An existing progress table means a rebuild was cut short; it is left alone so that the point
  // it reached is kept.
  if (searchIndexForm(c) == SearchIndexForm::folded || tableExists(c, kProgress)) return;
  // Without clips, min(rowid) and max(rowid) would be null, which the NOT NULL columns of the
  // progress table refuse.
  if (isNull(c.selectValue(QStringLiteral("SELECT rowid FROM clip_events LIMIT 1")))) {
    // Nothing to copy: the current indexes at once.
    dropTriggers(c, {"clip_events_trigram_ai", "clip_events_trigram_ad", "clip_events_trigram_au"});
    c.execute(QStringLiteral("DROP TABLE IF EXISTS clip_search_trigram"));
    rebuildFtsTable(c);
    createTrigramSearchIndex(c);
    return;
  }
  createNextIndexes(c);
  // next_rowid holds the last rowid already dealt with, not the next one to copy, hence the
  // min(rowid) - 1 at the start. With clips from rowid 5 to 900 the row begins as 4 and 900.
  c.execute(QStringLiteral("CREATE TABLE %1 (next_rowid INTEGER NOT NULL, last_rowid INTEGER NOT NULL)").arg(kProgress));
  // The clips stored now, from the first rowid to the last; later ones come
  // through the triggers.
  c.execute(QStringLiteral("INSERT INTO %1 (next_rowid, last_rowid) SELECT min(rowid) - 1, max(rowid) FROM clip_events")
                .arg(kProgress));
}

void dropNeedlessSearchIndexRebuild(DatabaseConnection& c) {
  if (!tableExists(c, kProgress) || searchIndexForm(c) != SearchIndexForm::folded) return;
  const SqlValue trigramIndex = c.selectValue(
      QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'clip_search_trigram'"));
  // Both live indexes must be in the current form. If the trigram index is missing or still on
  // another tokenizer, the rebuild stays pending and replaces it.
  if (isNull(trigramIndex) || !readText(trigramIndex).contains(QLatin1String(kTrigramTokenizer))) return;
  // These triggers write into the two tables dropped next; left in place, they would make every
  // later insert or delete of a clip fail.
  dropTriggers(c, {"clip_events_next_ai", "clip_events_next_ad", "clip_events_next_au"});
  c.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kNextWords));
  c.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kNextTrigrams));
  c.execute(QStringLiteral("DROP TABLE %1").arg(kProgress));
}

}  // namespace schema

bool searchIndexRebuildPending(DatabaseConnection& c) { return schema::tableExists(c, kProgress); }

bool continueSearchIndexRebuild(DatabaseConnection& c, std::chrono::milliseconds budget, int maxClips) {
  if (!searchIndexRebuildPending(c)) return false;
  RebuildPace& pace = c.attached<RebuildPace>();
  // A caller's limit takes the place of the learned pace for this batch.
  const int clips = maxClips > 0 ? maxClips : pace.clips;
  QElapsedTimer timer;
  timer.start();
  // Copied rows and the point reached are committed together, so an interrupted batch leaves
  // neither and is simply run again.
  const bool done = c.transaction([&] {
    const std::vector<SqlRow> progress =
        c.select(QStringLiteral("SELECT next_rowid, last_rowid FROM %1 LIMIT 1").arg(kProgress));
    if (progress.empty()) {
      replaceEarlierIndexes(c);
      return true;
    }
    const qint64 from = readInteger(progress.front().at(0));
    const qint64 last = readInteger(progress.front().at(1));
    // Finds the rowid that ends this batch by counting clips, so gaps between rowids do not make a
    // batch smaller. With 200 clips, OFFSET 199 gives the 200th clip after `from`; when fewer are
    // left there is no such row, and the batch runs to `last`.
    const SqlValue bound = c.selectValue(
        QStringLiteral("SELECT rowid FROM clip_events WHERE rowid > ? AND rowid <= ? ORDER BY rowid LIMIT 1 OFFSET ?"),
        {from, last, qint64{clips - 1}});
    const qint64 to = isNull(bound) ? last : readInteger(bound);
    // Clips a trigger wrote already are left as they are.
    c.execute(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT c.rowid, c.id, c.payload, c.tag, c.source_app, "
                             "c.extracted_keywords, c.generated_summary, c.article_text FROM clip_events c "
                             "WHERE c.rowid > ? AND c.rowid <= ? AND NOT EXISTS (SELECT 1 FROM %1 s WHERE s.rowid = c.rowid)")
                  .arg(kNextWords, schema::searchIndexColumns()),
              {from, to});
    // The trigram index is tested against its own rows, apart from the word index.
    c.execute(QStringLiteral("INSERT INTO %1 (rowid, %2) ").arg(kNextTrigrams, schema::trigramIndexColumns()) +
                  schema::trigramRowsOfClips(
                      QStringLiteral("FROM clip_events c WHERE c.rowid > ? AND c.rowid <= ? AND NOT EXISTS "
                                     "(SELECT 1 FROM %1 s WHERE s.rowid = c.rowid)")
                          .arg(kNextTrigrams)),
              {from, to});
    if (to >= last) {
      replaceEarlierIndexes(c);
      // Searches watching the index run again on the new one.
      c.reportUpdate(QStringLiteral("clip_search"), false);
      return true;
    }
    // `to` was included in this batch, and the next one starts strictly above it.
    c.execute(QStringLiteral("UPDATE %1 SET next_rowid = ?").arg(kProgress), {to});
    return false;
  });
  // Batches of a size set by the caller leave the learned pace as it was.
  if (maxClips <= 0) {
    // The next batch takes as many clips as fit the budget at this pace.
    const double took = std::max<double>(1.0, static_cast<double>(timer.elapsed()));
    // Half the old pace and half the measured one, so a single slow or fast batch does not swing
    // it fully. With a pace of 200, a budget of 50 ms and 25 ms taken, 400 clips would fit and the
    // next batch takes 300. The time counts as at least 1 ms, which avoids dividing by zero, and
    // the result stays between 16 and 20000.
    const double fitting = clips * static_cast<double>(budget.count()) / took;
    pace.clips = std::clamp(static_cast<int>((pace.clips + fitting) / 2), 16, 20000);
  }
  if (done) logger().info(QStringLiteral("The search indexes are rebuilt in their current form"));
  return !done;
}

}  // namespace korvel
