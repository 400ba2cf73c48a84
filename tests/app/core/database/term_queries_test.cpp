// The keywords and term links the analysis records for each clip.
#include "core/database/term_queries.h"

#include "database_fixture.h"

namespace korvel::test {
namespace {

using TermQueriesTest = DatabaseTest;

TEST_F(TermQueriesTest, ClipsCountTheirKeywordsAndLinkThem) {
  TermWrites first = awaitFuture(recordClipTerms(*db, {"Orbit", "comet", "orbit", " tail ", "x"}));
  EXPECT_EQ(first.keywords, 3);     // repeats and one-letter words are not counted
  EXPECT_EQ(first.connections, 3);  // orbit–comet, orbit–tail, comet–tail
  awaitFuture(recordClipTerms(*db, {"comet", "orbit"}));
  awaitFuture(recordClipTerms(*db, {"orbit", "moon"}));

  const KeywordFrequencies counts = awaitFuture(db->getKeywordFrequencies());
  const std::map<QString, qint64> byTerm(counts.begin(), counts.end());
  EXPECT_EQ(byTerm, (std::map<QString, qint64>{{"orbit", 3}, {"comet", 2}, {"tail", 1}, {"moon", 1}}));

  // One row per pair, whichever way round a later clip named it; the weight
  // is the cosine of the clip sets when a clip last held both (orbit and
  // comet: in 2 clips each, both in 2).
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM halvex_connections WHERE term_a IN ('orbit', 'comet') AND "
                   "term_b IN ('orbit', 'comet')"),
            1);
  const auto links = awaitFuture(db->select<HalvexConnectionsTable>("term_a = ? AND term_b = ?", {"comet", "orbit"}));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_NEAR(links[0].similarity, 1.0, 1e-9);
  const auto moon = awaitFuture(db->select<HalvexConnectionsTable>("term_b = ?", {"moon"}));
  ASSERT_EQ(moon.size(), 1u);
  EXPECT_NEAR(moon[0].similarity, 1.0 / std::sqrt(3.0), 1e-9);
}

TEST_F(TermQueriesTest, AClipWritesABoundedNumberOfRows) {
  QStringList many;
  for (int i = 0; i < 30; ++i) many << QString("term%1").arg(QChar('a' + i % 26)) + QString::number(i);
  const TermWrites writes = awaitFuture(recordClipTerms(*db, many));
  EXPECT_EQ(writes.keywords, kTermsPerClip);
  EXPECT_EQ(writes.connections, kLinkedTermsPerClip * (kLinkedTermsPerClip - 1) / 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM halvex_keywords WHERE notebook_id = 'master_corpus'"), kTermsPerClip);
  const TermWrites none = awaitFuture(recordClipTerms(*db, {}));
  EXPECT_EQ(none.keywords + none.connections, 0);
}

}  // namespace
}  // namespace korvel::test
