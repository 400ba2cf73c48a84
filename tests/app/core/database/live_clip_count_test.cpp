// The kept figures of the library (clips not archived, clips per kind and per
// tag) against full counts, after every kind of write that can move them.
#include "core/database/live_clip_count.h"

#include <sqlite3.h>

#include <functional>
#include <tuple>

#include "database_fixture.h"

namespace korvel::test {
namespace {

using LiveClipCountTest = DatabaseTest;

// The steps run in order on one library, so each expected number of clips not archived builds on
// the steps before it.
struct CountStep {
  const char* what;
  std::function<void(DatabaseConnection&)> write;
  qint64 expected;
};

// Only is_archived is set here, so the clip keeps its kind and tag and just the not-archived
// figure should move.
void setArchived(DatabaseConnection& c, const QString& id, bool archived) {
  ClipEventsCompanion values;
  values.isArchived = archived;
  c.update(values, QStringLiteral("id = ?"), {id});
}

// The hash is built from the id because content_hash is UNIQUE: two clips made here collide only
// when their ids are the same.
ClipEventsCompanion clip(const QString& id) {
  return ClipEventsCompanion::insert(id, "created", "text", "payload of " + id, "hash-" + id);
}

TEST_F(LiveClipCountTest, FollowsEveryWriteExactly) {
  addClip("a", "first");
  addClip("b", "second");
  // Clips a and b exist before the first step, so the number starts at 2 and inserting c makes it
  // 3. Adding, moving or removing a step shifts the expected values after it.
  const std::vector<CountStep> steps = {
      {"insert", [](DatabaseConnection& c) { c.insert(clip("c")); }, 3},
      {"archive", [](DatabaseConnection& c) { setArchived(c, "a", true); }, 2},
      {"archive again", [](DatabaseConnection& c) { setArchived(c, "a", true); }, 2},
      {"restore", [](DatabaseConnection& c) { setArchived(c, "a", false); }, 3},
      {"touch (other columns)",
       [](DatabaseConnection& c) { c.execute(QStringLiteral("UPDATE clip_events SET timestamp = 5, tag = 'x'")); }, 3},
      {"failed insert (taken id)",
       [](DatabaseConnection& c) { EXPECT_THROW(c.insert(clip("b")), SqliteException); }, 3},
      {"ignored insert (taken id)", [](DatabaseConnection& c) { c.insert(clip("b"), InsertMode::orIgnore); }, 3},
      {"transaction rolled back",
       [](DatabaseConnection& c) {
         // Within the transaction the number goes from 3 to 4 with d and back to 3 with b
         // archived, so it reads 3 with or without the rollback. The count per kind tells the
         // difference, as a surviving d would raise it.
         EXPECT_THROW(c.transaction([&c] {
           c.insert(clip("d"));
           setArchived(c, "b", true);
           throw std::runtime_error("undo");
         }),
                      std::runtime_error);
       },
       3},
      {"insert archived", [](DatabaseConnection& c) {
         auto row = clip("e");
         // An archived clip leaves the number at 3 but still counts towards its kind, since the
         // group queries in the loop do not filter on is_archived.
         row.isArchived = true;
         c.insert(row);
       }, 3},
      {"delete archived", [](DatabaseConnection& c) { c.execute(QStringLiteral("DELETE FROM clip_events WHERE id = 'e'")); }, 3},
      {"delete live", [](DatabaseConnection& c) { c.deleteWhere(ClipEventsTable::instance(), "id = ?", {QString("c")}); }, 2},
      {"upsert in place", [](DatabaseConnection& c) { c.upsert(clip("a"), QStringLiteral("id")); }, 2},
      {"delete all", [](DatabaseConnection& c) { c.deleteWhere(ClipEventsTable::instance()); }, 0},
      {"insert after emptying", [](DatabaseConnection& c) { c.insert(clip("f")); }, 1},
      {"ignoring insert of a new clip", [](DatabaseConnection& c) { c.insert(clip("g"), InsertMode::orIgnore); }, 2},
      {"insert tagged, of another kind",
       [](DatabaseConnection& c) {
         auto row = ClipEventsCompanion::insert("h", "created", "url", "https://example.com", "hash-h");
         row.tag = QStringLiteral("#Link");
         c.insert(row);
       },
       3},
      {"kind and tag changed",
       [](DatabaseConnection& c) {
         // After the emptying, f, g and h sit at rowids 1, 2 and 3. Moving f from text to url
         // leaves text with one clip first seen at 2, and gives url two clips with the first at 1,
         // so the smallest rowid must follow as well as the count.
         c.execute(QStringLiteral("UPDATE clip_events SET content_type = 'url', tag = '#Link' WHERE id = 'f'"));
       },
       3},
      {"tag emptied, then taken away",
       [](DatabaseConnection& c) {
         // Neither an empty tag nor NULL forms a group. #Link drops from two clips to one, its
         // first rowid going from 1 to 3, and then disappears altogether.
         c.execute(QStringLiteral("UPDATE clip_events SET tag = '' WHERE id = 'f'"));
         c.execute(QStringLiteral("UPDATE clip_events SET tag = NULL WHERE id = 'h'"));
       },
       3},
      {"archive with a kind change in one statement",
       [](DatabaseConnection& c) {
         // One update must move the not-archived number and both kinds: text becomes g and h, url
         // keeps f alone.
         c.execute(QStringLiteral("UPDATE clip_events SET is_archived = 1, content_type = 'text' WHERE id = 'h'"));
       },
       2},
  };
  using Groups = std::vector<std::tuple<QString, qint64, qint64>>;
  const auto kept = [](const std::vector<ClipTally>& tallies) {
    Groups out;
    for (const ClipTally& t : tallies) out.emplace_back(t.value, t.clips, t.firstRowId);
    return out;
  };
  // Gives the same tuple shape as the kept tallies, so EXPECT_EQ can compare both lists whole.
  const auto counted = [](DatabaseConnection& c, const QString& sql) {
    Groups out;
    for (const SqlRow& row : c.select(sql))
      out.emplace_back(readText(row.at(0)), readInteger(row.at(1)), readInteger(row.at(2)));
    return out;
  };
  for (const CountStep& step : steps) {
    SCOPED_TRACE(step.what);
    const auto [keptCount, full, keptKinds, fullKinds, keptTags, fullTags] =
        awaitFuture(db->run([&](DatabaseConnection& c) {
          LiveClipCount& figures = c.attached<LiveClipCount>();
          figures.read();  // known before the write, so the triggers must move it
          step.write(c);
          const qint64 all =
              readInteger(c.selectValue(QStringLiteral("SELECT COUNT(id) FROM clip_events WHERE is_archived = 0")));
          // The vectors are compared in order, so kinds() and tags() must return their groups
          // sorted by value, as the ORDER BY of the full queries does.
          return std::tuple{figures.read(),
                            all,
                            kept(figures.kinds()),
                            counted(c, QStringLiteral("SELECT content_type, COUNT(*), MIN(rowid) FROM clip_events "
                                                      "GROUP BY content_type ORDER BY content_type")),
                            kept(figures.tags()),
                            counted(c, QStringLiteral("SELECT tag, COUNT(*), MIN(rowid) FROM clip_events WHERE tag IS "
                                                      "NOT NULL AND tag <> '' GROUP BY tag ORDER BY tag"))};
        }));
    // This checks the step itself against the table; the three comparisons after it check the kept
    // figures against full counts.
    EXPECT_EQ(full, step.expected);
    EXPECT_EQ(keptCount, full);
    EXPECT_EQ(keptKinds, fullKinds);
    EXPECT_EQ(keptTags, fullTags);
  }
}

// A file written before the figures were kept (or whose triggers another
// program dropped) is counted once when it opens, and kept from then on.
TEST_F(LiveClipCountTest, AFileWithoutTheFiguresIsCountedWhenItOpens) {
  addClip("a", "first");
  addClip("b", "second");
  awaitFuture(db->run([](DatabaseConnection& c) {
    // The update trigger goes first, so archiving a leaves the old tally at 2 when the table is
    // dropped.
    c.execute(QStringLiteral("DROP TRIGGER clip_tallies_au"));
    c.execute(QStringLiteral("UPDATE clip_events SET is_archived = 1 WHERE id = 'a'"));  // not followed
    c.execute(QStringLiteral("DROP TABLE clip_tallies"));
  }));
  reopen();
  auto count = db->watchAllClipsCount();
  // Only b is live now; a figure carried over from before the untracked update would give 2.
  EXPECT_EQ(waitFor(*count), 1);
  addClip("c", "third");
  EXPECT_EQ(waitFor(*count, 2), 2);
}

TEST_F(LiveClipCountTest, CountsAfreshAfterAnotherConnectionsCommitOrASchemaChange) {
  addClip("a", "first");
  auto count = db->watchAllClipsCount();
  EXPECT_EQ(waitFor(*count), 1);

  // Another program writes the file: the triggers never see it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
  // Waits up to 5 seconds for a lock held by the library's own connection instead of failing at
  // once with SQLITE_BUSY.
  sqlite3_busy_timeout(other, 5000);
  EXPECT_EQ(sqlite3_exec(other,
                         "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash) "
                         "VALUES ('x', 1, 'created', 'text', 'x', 'hx')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  addClip("b", "second");
  // The three are a, the foreign x (is_archived defaults to 0) and b; adding one to the remembered
  // 1 would give only 2.
  EXPECT_EQ(waitFor(*count, 2), 3);

  // A schema change (here an index) keeps the number right as well.
  EXPECT_EQ(awaitFuture(db->run([](DatabaseConnection& c) {
              c.execute(QStringLiteral("CREATE INDEX scratch_idx ON clip_events (source_app)"));
              // Archiving a right after the index is made takes the number from 3 to 2, leaving x
              // and b.
              setArchived(c, "a", true);
              return c.attached<LiveClipCount>().read();
            })),
            2);
}

}  // namespace
}  // namespace korvel::test
