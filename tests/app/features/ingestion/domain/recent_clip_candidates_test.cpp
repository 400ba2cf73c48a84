#include "features/ingestion/domain/usecases/recent_clip_candidates.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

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
    db_ = std::make_unique<KorvelDatabase>(options);
    candidates_ = std::make_unique<RecentClipCandidates>(*db_);
  }
  void TearDown() override {
    candidates_.reset();
    db_->close();
  }

  void store(const QString& id, const QString& payload, qint64 age, const QString& type = "text") {
    auto row = ClipEventsCompanion::insert(id, "created", type, payload, "hash-of-" + id);
    row.timestamp = timeFromSeconds(1'700'000'000 - age);
    awaitFuture(db_->insert(row));
  }
  // The window as the gate compared it before profiles were kept: every text
  // read and tokenised afresh.
  std::vector<RecentClipSnapshot> fromScratch(const QString& payload, const TriageConfig& config) {
    const auto rows = awaitFuture(db_->select<ClipEventsTable>(
        "\"is_archived\" = 0 AND \"content_type\" IN ('text', 'url')", {config.recentClipWindow},
        "ORDER BY \"timestamp\" DESC LIMIT ?"));
    std::vector<RecentClipPayload> records;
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

  QTemporaryDir dir_;
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<RecentClipCandidates> candidates_;
};

TEST_F(RecentClipCandidatesTest, KeptProfilesGiveTheSameCandidatesAsReadingEveryTextAfresh) {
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
  EXPECT_EQ(kept("alpha bravo charlie", window20).size(), 10);
  EXPECT_EQ(candidates_->profiles().size(), 20);

  // New content under the same id: the new text counts, not the kept profile.
  ClipEventsCompanion update;
  update.payload = QString("alpha bravo charlie delta");
  update.contentHash = QString("another hash");
  awaitFuture(db_->update(update, "\"id\" = ?", {QString("c15")}));
  EXPECT_EQ(kept("alpha bravo charlie delta", window20).first(), "c15");

  // Archived clips leave the window; their profiles do not pile up.
  ClipEventsCompanion archive;
  archive.isArchived = true;
  awaitFuture(db_->update(archive, "\"id\" != ?", {QString("c0")}));
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 10; ++i) {
      const int n = round * 10 + i;
      store(QStringLiteral("n%1").arg(n), QStringLiteral("newer note%1 text").arg(n), -1 - n);
    }
    EXPECT_FALSE(kept("alpha bravo", window20).contains("c15"));
    EXPECT_LE(candidates_->profiles().size(), 2 * 20 + 16);
  }
  EXPECT_FALSE(candidates_->profiles().find("c15", "another hash"));
}

}  // namespace
}  // namespace korvel
