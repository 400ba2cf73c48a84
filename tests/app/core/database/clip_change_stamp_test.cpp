// The clips' change stamp moves with every write that can change which texts
// are the newest, and with nothing else.
#include "core/database/clip_change_stamp.h"

#include <sqlite3.h>

#include <functional>

#include "database_fixture.h"

namespace korvel::test {
namespace {

using ClipChangeStampTest = DatabaseTest;

// Payload and hash are built from the id, so clips with different ids also differ in content, and
// reusing an id fails on the id.
ClipEventsCompanion clip(const QString& id) {
  return ClipEventsCompanion::insert(id, "created", "text", "payload of " + id, "hash-" + id);
}

// The assignment is pasted into the SQL text, so it must be a literal from the test; only the id
// is bound as a parameter.
void set(DatabaseConnection& c, const char* assignment, const QString& id) {
  c.execute(QStringLiteral("UPDATE clip_events SET %1 WHERE id = ?").arg(QLatin1String(assignment)), {id});
}

// The steps share one database and run in order, so later ones rely on earlier ones: the delete
// removes the "c" that the first step inserted, and the failed insert needs "a" to exist.
TEST_F(ClipChangeStampTest, MovesWithEveryChangeOfTheWindowsColumnsAndOnlyThen) {
  addClip("a", "first");
  addClip("b", "second");
  const struct {
    const char* what;
    std::function<void(DatabaseConnection&)> write;
    bool moves;
  } steps[] = {
      {"insert", [](DatabaseConnection& c) { c.insert(clip("c")); }, true},
      {"tag", [](DatabaseConnection& c) { set(c, "tag = '#Work'", "a"); }, false},
      {"enrichment texts", [](DatabaseConnection& c) { set(c, "article_text = 'x', generated_summary = 'y'", "a"); },
       false},
      {"touch", [](DatabaseConnection& c) { set(c, "timestamp = timestamp + 1", "a"); }, true},
      {"archive", [](DatabaseConnection& c) { set(c, "is_archived = 1", "b"); }, true},
      {"kind", [](DatabaseConnection& c) { set(c, "content_type = 'url'", "a"); }, true},
      {"content", [](DatabaseConnection& c) { set(c, "payload = 'new', content_hash = 'h-new'", "a"); }, true},
      {"failed insert (taken id)", [](DatabaseConnection& c) { EXPECT_THROW(c.insert(clip("a")), SqliteException); },
       false},
      {"transaction rolled back",
       [](DatabaseConnection& c) {
         // The exception is caught inside the step, so the surrounding run ends normally and the
         // second read still happens. Rolling back "d" must take its count back too.
         EXPECT_THROW(c.transaction([&c] {
           c.insert(clip("d"));
           throw std::runtime_error("undo");
         }),
                      std::runtime_error);
       },
       false},
      {"delete", [](DatabaseConnection& c) { c.execute(QStringLiteral("DELETE FROM clip_events WHERE id = 'c'")); },
       true},
      {"other table", [](DatabaseConnection& c) { c.insert(CollectionsCompanion::insert("Folder", 1)); }, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Both reads and the write happen in one call on the connection, so no other queued work can
    // move the stamp in between.
    const auto [before, after] = awaitFuture(db->run([&step](DatabaseConnection& c) {
      const ClipStamp before = c.attached<ClipChangeStamp>().read();
      step.write(c);
      return std::pair{before, c.attached<ClipChangeStamp>().read()};
    }));
    EXPECT_EQ(after != before, step.moves);
    // A moving step must count as exactly one change, so a reader can tell a single step from a
    // gap.
    if (step.moves) {
      EXPECT_TRUE(after.followsBy(before, 1));
    }
  }
}

TEST_F(ClipChangeStampTest, MovesWithAnotherConnectionsCommitAndASchemaChange) {
  addClip("a", "first");
  const auto read = [this] {
    return awaitFuture(db->run([](DatabaseConnection& c) { return c.attached<ClipChangeStamp>().read(); }));
  };
  const ClipStamp first = read();
  // Reading twice with no write between gives equal stamps: reading does not itself move the
  // stamp.
  EXPECT_EQ(read(), first);

  // Another program writes the file: the triggers never see it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
  // Waits up to 5000 ms for a lock held by the test's own connection; otherwise the update could
  // fail at once as busy.
  sqlite3_busy_timeout(other, 5000);
  EXPECT_EQ(sqlite3_exec(other, "UPDATE clip_events SET timestamp = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  const ClipStamp second = read();
  EXPECT_NE(second, first);
  // The stamp differs, but the number of changes made elsewhere is unknown, so it must not pass
  // for one counted step after the first.
  EXPECT_FALSE(second.followsBy(first, 1));

  // A schema change installs the counting afresh; the old stamp never returns.
  const ClipStamp third = awaitFuture(db->run([](DatabaseConnection& c) {
    c.execute(QStringLiteral("CREATE INDEX scratch_idx ON clip_events (source_app)"));
    return c.attached<ClipChangeStamp>().read();
  }));
  EXPECT_NE(third, second);
  EXPECT_FALSE(third.followsBy(second, 1));
}

// The counting first made inside a write that fails (a full disk) is rolled
// back with it: the next read makes it again and goes on counting.
TEST_F(ClipChangeStampTest, CountingMadeInsideAFailedWriteIsMadeAgain) {
  // The failure is caught within the same call, so the connection and whatever is attached to it
  // live on after the rollback.
  const auto [before, after] = awaitFuture(db->run([](DatabaseConnection& c) {
    try {
      c.transaction([&c] {
        c.attached<ClipChangeStamp>().read();
        throw std::runtime_error("the write failed");
      });
    } catch (const std::runtime_error&) {
    }
    // This read must notice that its counting was rolled back. If it took the counting as still
    // installed, the insert below would go uncounted and the two stamps would be equal.
    const ClipStamp first = c.attached<ClipChangeStamp>().read();
    c.insert(ClipEventsCompanion::insert("a", "created", "text", "after the failed write", "hash-a"));
    return std::pair{first, c.attached<ClipChangeStamp>().read()};
  }));
  EXPECT_TRUE(after.followsBy(before, 1));
}

}  // namespace
}  // namespace korvel::test
