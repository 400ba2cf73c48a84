#pragma once

// Figures of the library kept by the file itself, so that reading them costs a
// few rows instead of a pass over the clips: the number of clips that are not
// archived, and the clips per kind (`content_type`) and per tag (archived ones
// included, empty tags left out). A full count reads every page of the clips
// (about 0.3 s at 100k clips on a cold start, seconds at 1M, and a page cache
// full of rows nobody asked for).
//
// The table `clip_tallies` (facet "live", "kind" or "tag", the value, the
// number) is moved by triggers of the file on every insert, delete and change
// of `content_type`, `tag` or `is_archived`, inside the writing statement: a
// statement or transaction that is rolled back takes its change back with it,
// and every connection and program that writes the file keeps them right. The
// opening sequence puts them in place (and counts once) when the file lacks
// them. A replacing insert on the clips would remove a row without a delete
// trigger; nothing writes the clips that way.

#include <QString>
#include <QtGlobal>

#include <vector>

namespace korvel {

class DatabaseConnection;

namespace schema {
// Creates the table and its triggers and counts afresh, unless the file has them.
void bringClipTalliesUpToDate(DatabaseConnection& c);
}  // namespace schema

struct ClipTally {
  QString value;
  qint64 clips = 0;
  qint64 firstRowId = 0;  // the lowest rowid of the group
};

class LiveClipCount {
 public:
  explicit LiveClipCount(DatabaseConnection& connection) : connection_(connection) {}

  // `SELECT COUNT(id) FROM clip_events WHERE is_archived = 0`, exactly.
  qint64 read();
  // `SELECT content_type, COUNT(*), MIN(rowid) FROM clip_events GROUP BY content_type`, exactly.
  std::vector<ClipTally> kinds();
  // The same per tag, over the clips with a tag that is not empty.
  std::vector<ClipTally> tags();

 private:
  DatabaseConnection& connection_;
};

}  // namespace korvel
