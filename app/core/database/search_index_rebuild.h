#pragma once

// Rebuilding the search indexes of an earlier form in the background.
//
// A file whose indexes were written by an earlier version (search_index_form.h)
// keeps them live while folded ones are built beside them: clip_search_next
// and clip_search_trigram_next, kept in step with every clip write by
// triggers of their own from the start, and filled with the stored clips in
// rowid order, a batch at a time, each batch one short transaction on the
// database thread with the point reached (table search_index_rebuild), so
// searches and copies go on between batches and a rebuild cut short by a quit
// goes on from that point at the next start. When every clip is in, one
// transaction drops the earlier indexes and their triggers and gives the new
// ones their names and the usual triggers.

#include <chrono>

namespace korvel {

class DatabaseConnection;

namespace schema {

// Starts a rebuild when the live indexes are of an earlier form (an empty
// library gets the current ones at once). Part of the upgrade.
void beginSearchIndexRebuild(DatabaseConnection& c);

// Ends a rebuild that has nothing left to do: the opening sequence found the
// live indexes of the current form after all (it rebuilt the word index of a
// file whose triggers were out of date).
void dropNeedlessSearchIndexRebuild(DatabaseConnection& c);

}  // namespace schema

// True while a rebuild waits to be finished in this file.
bool searchIndexRebuildPending(DatabaseConnection& c);

// Copies the next clips into the new indexes for about `budget` (at least one
// clip; at most `maxClips` when above 0), as one transaction; once every clip
// is in, the new indexes replace the earlier ones. True while work remains.
bool continueSearchIndexRebuild(DatabaseConnection& c, std::chrono::milliseconds budget, int maxClips = 0);

}  // namespace korvel
