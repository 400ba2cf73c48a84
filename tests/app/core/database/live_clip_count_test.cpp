// The kept count of clips that are not archived against a full count, after
// every kind of write that can move it.
#include "core/database/live_clip_count.h"

#include <sqlite3.h>

#include <functional>

#include "database_fixture.h"

namespace korvel::test {
namespace {

using LiveClipCountTest = DatabaseTest;

struct CountStep {
  const char* what;
  std::function<void(DatabaseConnection&)> write;
  qint64 expected;
};

void setArchived(DatabaseConnection& c, const QString& id, bool archived) {
  ClipEventsCompanion values;
  values.isArchived = archived;
  c.update(values, QStringLiteral("id = ?"), {id});
}

ClipEventsCompanion clip(const QString& id) {
  return ClipEventsCompanion::insert(id, "created", "text", "payload of " + id, "hash-" + id);
}

TEST_F(LiveClipCountTest, FollowsEveryWriteExactly) {
  addClip("a", "first");
  addClip("b", "second");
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
         row.isArchived = true;
         c.insert(row);
       }, 3},
      {"delete archived", [](DatabaseConnection& c) { c.execute(QStringLiteral("DELETE FROM clip_events WHERE id = 'e'")); }, 3},
      {"delete live", [](DatabaseConnection& c) { c.deleteWhere(ClipEventsTable::instance(), "id = ?", {QString("c")}); }, 2},
      {"upsert in place", [](DatabaseConnection& c) { c.upsert(clip("a"), QStringLiteral("id")); }, 2},
      {"delete all", [](DatabaseConnection& c) { c.deleteWhere(ClipEventsTable::instance()); }, 0},
      {"insert after emptying", [](DatabaseConnection& c) { c.insert(clip("f")); }, 1},
  };
  for (const CountStep& step : steps) {
    SCOPED_TRACE(step.what);
    const auto [kept, full] = awaitFuture(db->run([&step](DatabaseConnection& c) {
      c.attached<LiveClipCount>().read();  // known before the write, so the triggers must move it
      step.write(c);
      const qint64 counted =
          readInteger(c.selectValue(QStringLiteral("SELECT COUNT(id) FROM clip_events WHERE is_archived = 0")));
      return std::pair{c.attached<LiveClipCount>().read(), counted};
    }));
    EXPECT_EQ(full, step.expected);
    EXPECT_EQ(kept, full);
  }
}

TEST_F(LiveClipCountTest, CountsAfreshAfterAnotherConnectionsCommitOrASchemaChange) {
  addClip("a", "first");
  auto count = db->watchAllClipsCount();
  EXPECT_EQ(waitFor(*count), 1);

  // Another program writes the file: the triggers never see it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 5000);
  EXPECT_EQ(sqlite3_exec(other,
                         "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash) "
                         "VALUES ('x', 1, 'created', 'text', 'x', 'hx')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  addClip("b", "second");
  EXPECT_EQ(waitFor(*count, 2), 3);

  // A schema change (here an index) keeps the number right as well.
  EXPECT_EQ(awaitFuture(db->run([](DatabaseConnection& c) {
              c.execute(QStringLiteral("CREATE INDEX scratch_idx ON clip_events (source_app)"));
              setArchived(c, "a", true);
              return c.attached<LiveClipCount>().read();
            })),
            2);
}

}  // namespace
}  // namespace korvel::test
