#pragma once

// The statements that create, fill and upgrade the schema. They run on the
// database thread, inside the opening sequence, as plain statements that
// report nothing to watched queries.

#include <QString>

#include <functional>

#include "core/database/database_connection.h"

namespace korvel::schema {

// Probes with bound names.
bool tableExists(DatabaseConnection& c, const QString& table);
bool columnExists(DatabaseConnection& c, const QString& table, const QString& column);

// The word index table `table` in the current form (tokenizer korvel_words).
void createWordIndexTable(DatabaseConnection& c, const QString& table);
// The word index's columns, in order.
QString searchIndexColumns();
// The FTS5 table clip_search and the three triggers that keep it in step with clip_events.
void createFtsTable(DatabaseConnection& c);
// Drops clip_search and creates it anew, empty.
void rebuildFtsTable(DatabaseConnection& c);
// Copies the seven searchable columns of every clip, archived ones included,
// each index row under its clip's rowid.
void backfillClipSearch(DatabaseConnection& c);
// True when the triggers are those of this build (they reach an index row by
// its clip's rowid).
bool fullTextIndexIsCurrent(DatabaseConnection& c);
// Rebuilds and refills the index when it was kept by the triggers of an earlier build.
void bringFullTextIndexUpToDate(DatabaseConnection& c);

void seedDefaultNotebook(DatabaseConnection& c);
void invalidateOldTriageCacheRows(DatabaseConnection& c);

// A new database: every table and index, the search index and the seed rows.
void onCreate(DatabaseConnection& c);
// Brings a file of version `from` to the current layout, step by step.
void upgrade(DatabaseConnection& c, int from, const std::function<void(int)>& afterStep);
// Step 8: rebuilds triage_cache through triage_cache_v2.
void migrateLegacyTriageCache(DatabaseConnection& c);

}  // namespace korvel::schema
