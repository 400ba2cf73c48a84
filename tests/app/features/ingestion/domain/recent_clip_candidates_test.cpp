/*
 * Checks that the dedup candidates picked through kept similarity profiles equal those picked by
 * reading and profiling the recent texts afresh. The fixture offers both roads over one temporary
 * SQLite database: kept() and keptOnDatabase() go through RecentClipCandidates, while
 * fromScratch() is the reference. Clips enter by store(), which tells the kept window nothing, or
 * by storeThroughWindow(), which reports texts and links to it. The tests cover several
 * configurations, profiles that follow changed content and are dropped later, and the changes
 * after which the window must be read from the database again.
 */
#include "features/ingestion/domain/usecases/recent_clip_candidates.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>

#include "core/database/korvel_database.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;

// A library of texts with steadily older timestamps (the first is the newest).
class RecentClipCandidatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseOptions options;
    options.path = dir_.path() + "/clips.sqlite";
    options.onStatement = [this](const QString& sql) {
      // The plus sign tells this read apart: the query in fromScratch() names the column without
      // it, so reference reads do not raise the count.
      if (sql.contains("+\"content_type\" IN")) ++windowReads_;  // the window, as the ingest reads it
    };
    db_ = std::make_unique<KorvelDatabase>(options);
    candidates_ = std::make_unique<RecentClipCandidates>(*db_);
  }
  void TearDown() override {
    // candidates_ was built on *db_, so it goes before the database is closed.
    candidates_.reset();
    db_->close();
  }

  // Age counts seconds back from 1'700'000'000: a larger age is an older clip, and a negative one
  // is newer than the base (age -3 gives 1'700'000'003).
  void store(const QString& id, const QString& payload, qint64 age, const QString& type = "text") {
    auto row = ClipEventsCompanion::insert(id, "created", type, payload, "hash-of-" + id);
    row.timestamp = timeFromSeconds(1'700'000'000 - age);
    awaitFuture(db_->insert(row));
  }
  // The window as the gate compared it before profiles were kept: every text
  // read and tokenised afresh (clips of one second newest row first, the
  // order of the time index).
  std::vector<RecentClipSnapshot> fromScratch(const QString& payload, const TriageConfig& config) {
    const auto rows = awaitFuture(db_->select<ClipEventsTable>(
        "\"is_archived\" = 0 AND \"content_type\" IN ('text', 'url')", {config.recentClipWindow},
        "ORDER BY \"timestamp\" DESC, rowid DESC LIMIT ?"));
    std::vector<RecentClipPayload> records;
    // The size limit is applied after the LIMIT of the query, so a text over it still uses up one
    // of the window's places. A limit of zero or less lets every size through.
    for (const ClipEvent& row : rows)
      if (config.clipboardSizeLimit <= 0 || row.payload.size() <= config.clipboardSizeLimit)
        records.push_back({row.id, row.payload});
    return selectDedupCandidates(payload, records, config);
  }
  QStringList ids(const std::vector<RecentClipSnapshot>& selected) {
    QStringList out;
    for (const RecentClipSnapshot& s : selected) out << s.id;
    return out;
  }
  QStringList kept(const QString& payload, const TriageConfig& config) {
    return ids(awaitFuture(candidates_->select(similarityProfile(payload), config)));
  }

  // The kept window's candidates (none when it had profiles to work out).
  std::optional<QStringList> keptOnDatabase(const QString& payload, const TriageConfig& config) {
    // The profile is worked out here, before the run, so the database thread only selects. An
    // empty optional means the window declined, which is not the same as an empty list of
    // candidates.
    const auto selected = awaitFuture(db_->run([window = candidates_->keptWindow(), profile = similarityProfile(payload),
                                                config](DatabaseConnection& c) { return window->select(c, profile, config); }));
    if (!selected) return std::nullopt;
    return ids(*selected);
  }
  // Inserts a clip on the database thread; a text or link tells the kept
  // window, as the ingest does.
  void storeThroughWindow(const QString& id, const QString& payload, qint64 age, const QString& type = "text") {
    auto row = ClipEventsCompanion::insert(id, "created", type, payload, "hash-of-" + id);
    row.timestamp = timeFromSeconds(1'700'000'000 - age);
    awaitFuture(db_->run([window = candidates_->keptWindow(), row, payload](DatabaseConnection& c) {
      // Insert and report share one run, because SQLite's last insert rowid belongs to the
      // connection: another insert in between would hand the window the wrong row.
      c.insert(row);
      if (row.contentType.value() != "text" && row.contentType.value() != "url") return;
      window->insertedText(c, sqlite3_last_insert_rowid(c.handle()), row.timestamp.value()->toSecsSinceEpoch(),
                           row.id.value().value_or(QString()), row.contentHash.value().value_or(QString()),
                           similarityProfile(payload));
    }));
  }

  QTemporaryDir dir_;
  // Atomic, as the statement callback may count on the database thread while the test reads the
  // number.
  std::atomic<int> windowReads_{0};
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<RecentClipCandidates> candidates_;
};

TEST_F(RecentClipCandidatesTest, KeptProfilesGiveTheSameCandidatesAsReadingEveryTextAfresh) {
  // The fixed seed gives the same texts on each run: 3 to 11 words (3 + i % 9) drawn from only
  // sixteen, so many of them overlap.
  QRandomGenerator random(5);
  const QStringList words{"budget", "review", "travel", "office", "report", "meeting", "launch", "design",
                          "garden", "recipe", "flight", "hotel",  "python", "kernel", "script", "server"};
  auto text = [&](int n) {
    QStringList picked;
    for (int i = 0; i < n; ++i) picked << words[int(random.bounded(words.size()))];
    return picked.join(' ');
  };
  for (int i = 0; i < 60; ++i) store(QStringLiteral("c%1").arg(i), text(3 + i % 9), i);
  store("link", "https://example.com/budget/review", 61, "url");
  store("file", "/home/me/budget review.pdf", 62, "filePath");  // not a text: never a candidate
  store("long", QString("budget ").repeated(800), 63);        // over a 4096 limit below

  const struct {
    const char* payload;
    TriageConfig config;
  } cases[] = {
      {"budget review travel office", TriageConfig{}},
      {"kernel python script server report", TriageConfig{}.copyWith(std::nullopt, std::nullopt, 0.75, 10)},
      {"garden recipe", TriageConfig{}.copyWith(4096, std::nullopt, std::nullopt, 30)},
      {"budget budget budget", TriageConfig{}.copyWith(0)},
      {"no known word at all", TriageConfig{}},
  };
  for (int round = 0; round < 2; ++round) {  // profiles learned, then reused
    for (const auto& c : cases) {
      EXPECT_EQ(kept(c.payload, c.config), ids(fromScratch(c.payload, c.config))) << c.payload << " round " << round;
    }
  }
  EXPECT_FALSE(kept("budget review", TriageConfig{}).contains("file"));
}

TEST_F(RecentClipCandidatesTest, AProfileFollowsItsClipsContentAndGoesWhenTheClipLeavesTheWindow) {
  for (int i = 0; i < 20; ++i) store(QStringLiteral("c%1").arg(i), QStringLiteral("ordinary words number%1 here").arg(i), i);
  const TriageConfig window20 = TriageConfig{}.copyWith(std::nullopt, std::nullopt, std::nullopt, 20);
  // None of the twenty texts shares a word with this payload, yet ten candidates come back, and a
  // profile is kept for each text in the window.
  EXPECT_EQ(kept("alpha bravo charlie", window20).size(), 10);
  EXPECT_EQ(candidates_->profiles().size(), 20);

  // New content under the same id: the new text counts, not the kept profile.
  ClipEventsCompanion update;
  update.payload = QString("alpha bravo charlie delta");
  update.contentHash = QString("another hash");
  awaitFuture(db_->update(update, "\"id\" = ?", {QString("c15")}));
  // c15 is only sixteenth by age, so its first place must come from the new text.
  EXPECT_EQ(kept("alpha bravo charlie delta", window20).first(), "c15");

  // Archived clips leave the window; their profiles do not pile up.
  ClipEventsCompanion archive;
  archive.isArchived = true;
  awaitFuture(db_->update(archive, "\"id\" != ?", {QString("c0")}));
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 10; ++i) {
      const int n = round * 10 + i;
      // Age -1 - n makes each clip one second newer than the one before, so the new notes push c0
      // out of the window of 20 in the second round.
      store(QStringLiteral("n%1").arg(n), QStringLiteral("newer note%1 text").arg(n), -1 - n);
    }
    EXPECT_FALSE(kept("alpha bravo", window20).contains("c15"));
    // The bound is 56. If nothing were dropped, the 20 first clips and 40 new ones would make at
    // least 60 profiles after the fourth round.
    EXPECT_LE(candidates_->profiles().size(), 2 * 20 + 16);
  }
  // The lookup takes id and content hash together, so this asks for the profile of c15's changed
  // text.
  EXPECT_FALSE(candidates_->profiles().find("c15", "another hash"));
}

TEST_F(RecentClipCandidatesTest, TheWindowKeptBetweenIngestsSelectsWhatAFreshReadSelects) {
  // Ages run from 10 to 17, so a window of six starts with c0 to c5, and c6 and c7 stand outside
  // it.
  for (int i = 0; i < 8; ++i) store(QStringLiteral("c%1").arg(i), QStringLiteral("alpha bravo item%1 charlie").arg(i), 10 + i);
  const TriageConfig window6 = TriageConfig{}.copyWith(std::nullopt, std::nullopt, std::nullopt, 6);
  const QString payload = "alpha bravo charlie";

  // Profiles unknown: the kept window declines until they are worked out.
  EXPECT_EQ(keptOnDatabase(payload, window6), std::nullopt);
  EXPECT_EQ(kept(payload, window6), ids(fromScratch(payload, window6)));
  EXPECT_EQ(keptOnDatabase(payload, window6), ids(fromScratch(payload, window6)));

  // The steps build on each other, so their order matters. readsAgain says whether the window
  // query must run after the change; profilesToWorkOut marks a change that brings in a text whose
  // profile is not kept.
  const struct {
    const char* what;
    std::function<void()> change;
    bool readsAgain;
    bool profilesToWorkOut = false;
  } steps[] = {
      {"nothing changed", [] {}, false},
      {"a newer text", [&] { storeThroughWindow("n1", "alpha bravo newer one", 5); }, false},
      {"a text of the same second", [&] { storeThroughWindow("n2", "alpha bravo same second", 5); }, false},
      {"a link, pushing the oldest out", [&] { storeThroughWindow("n3", "https://alpha.example/bravo", 4, "url"); },
       false},
      {"a file (no text)", [&] { storeThroughWindow("f1", "/home/me/alpha bravo.pdf", 3, "filePath"); }, true},
      {"a text older than the newest (clock set back)",
       [&] { storeThroughWindow("n4", "alpha bravo from the past", 11); }, true},
      {"a tag changed", [&] {
         // A tag plays no part in the selection, so this write must not cost a new read.
         ClipEventsCompanion tag;
         tag.tag = QString("#Work");
         awaitFuture(db_->update(tag, "\"id\" = ?", {QString("n1")}));
       }, false},
      {"a clip touched", [&] {
         ClipEventsCompanion touch;
         touch.timestamp = timeFromSeconds(1'700'000'000);
         awaitFuture(db_->update(touch, "\"id\" = ?", {QString("c7")}));
       }, true, true},  // c7 had left the window: its profile is worked out again
      {"a clip archived", [&] {
         // With n2 gone, c1 comes back as the sixth text (c7, n3, n1, c0, n4, c1). No refusal is
         // expected, so its profile must have outlived its time outside the window.
         ClipEventsCompanion archive;
         archive.isArchived = true;
         awaitFuture(db_->update(archive, "\"id\" = ?", {QString("n2")}));
       }, true},
      {"stored by another way, then through the window", [&] {
         // Nothing reports o1, so the report of n5 alone must not let the window pass for
         // complete.
         store("o1", "alpha other way", 2);
         storeThroughWindow("n5", "alpha bravo after the other way", 1);
       }, true, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Taken after the change, so reads made while storing do not count.
    const int readsBefore = windowReads_;
    if (step.profilesToWorkOut) {
      // The window declines first; kept() then works out the missing profiles, and the select
      // below can answer.
      EXPECT_EQ(keptOnDatabase(payload, window6), std::nullopt);
      EXPECT_EQ(kept(payload, window6), ids(fromScratch(payload, window6)));
    }
    // An empty optional does not equal a list, so this fails as well if the window declines.
    EXPECT_EQ(keptOnDatabase(payload, window6), ids(fromScratch(payload, window6)));
    EXPECT_EQ(windowReads_ > readsBefore, step.readsAgain);
  }

  // A long run of ingests keeps the window's profiles only.
  for (int i = 0; i < 40; ++i) {
    // r0 shares its second with c7 and comes first by its higher rowid; each later clip is a
    // second newer. kept() is not called in this loop, so the new profiles come from the reports
    // alone.
    storeThroughWindow(QStringLiteral("r%1").arg(i), QStringLiteral("alpha run%1 bravo").arg(i), -i);
    EXPECT_EQ(keptOnDatabase(payload, window6), ids(fromScratch(payload, window6)));
  }
  // At most 28 may remain, although the loop alone handed in 40.
  EXPECT_LE(candidates_->profiles().size(), 2 * 6 + 16);
}

}  // namespace
}  // namespace korvel
