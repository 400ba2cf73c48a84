#pragma once

// What an erase leaves of the rows it deleted, taken out of the file. SQLite
// deletes a row by marking its space free: the text stays in the freed pages
// and in every frame of the write-ahead log that once held it, and a
// full-text index keeps the deleted row's terms in its segments until they
// are merged. After an erase, nothing of the erased rows may be readable in
// any file, so:
//  - every full-text index of the main schema is rebuilt from what is left;
//  - the file is rebuilt (VACUUM), so no free page keeps old content;
//  - the write-ahead log is copied back and truncated to nothing.

namespace korvel {

class DatabaseConnection;

// Runs outside a transaction, on the connection's own thread. Throws when
// the file cannot be rebuilt or the log cannot be emptied (another
// connection held it past the busy time-out).
void scrubErasedContent(DatabaseConnection& c);

// Makes SQLite overwrite what the connection deletes from now on with zeros
// (`PRAGMA secure_delete`), so that a delete that the scrub cannot follow
// (a full disk) still leaves no text in the freed pages.
void zeroWhatIsDeleted(DatabaseConnection& c);

}  // namespace korvel
