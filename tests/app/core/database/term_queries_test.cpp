// The keywords and term links the analysis records for each clip.
#include "core/database/term_queries.h"

#include "database_fixture.h"

namespace korvel::test {
namespace {

class TermQueriesTest : public DatabaseTest {
 protected:
  // A clip analysed as the enricher does it: its keywords stored, then recorded.
  TermWrites analyse(const QString& id, const QStringList& keywords) {
    auto row = ClipEventsCompanion::insert(id, "created", "text", "words of " + id, "hash-" + id);
    QStringList quoted;
    for (const QString& k : keywords) quoted << "\"" + k.trimmed().toLower() + "\"";
    row.extractedKeywords = "[" + quoted.join(",") + "]";
    awaitFuture(db->insert(row));
    return awaitFuture(recordClipTerms(*db, id, keywords));
  }
  double weight(const QString& a, const QString& b) {
    const auto links = awaitFuture(db->select<HalvexConnectionsTable>(
        "(term_a = ? AND term_b = ?) OR (term_a = ? AND term_b = ?)", {a, b, b, a}));
    EXPECT_EQ(links.size(), 1u) << a.toStdString() << " " << b.toStdString();
    return links.empty() ? -1 : links[0].similarity;
  }
};

TEST_F(TermQueriesTest, ClipsCountTheirKeywordsAndLinkThem) {
  TermWrites first = analyse("c1", {"Orbit", "comet", "orbit", " tail ", "x"});
  EXPECT_EQ(first.keywords, 3);     // repeats and one-letter words are not counted
  EXPECT_EQ(first.connections, 3);  // orbit–comet, orbit–tail, comet–tail
  // A pair met once weighs half its cosine at most.
  EXPECT_NEAR(weight("orbit", "comet"), 0.5, 1e-9);
  analyse("c2", {"comet", "orbit"});
  analyse("c3", {"orbit", "moon"});
  analyse("c4", {"orbit", "ring"});

  const KeywordFrequencies counts = awaitFuture(db->getKeywordFrequencies());
  const std::map<QString, qint64> byTerm(counts.begin(), counts.end());
  EXPECT_EQ(byTerm, (std::map<QString, qint64>{{"orbit", 4}, {"comet", 2}, {"tail", 1}, {"moon", 1}, {"ring", 1}}));

  // One row per pair, whichever way round a later clip named it. Orbit and
  // comet were together in 2 clips, orbit in 2 then: cosine 1, damped 2/3.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM halvex_connections WHERE term_a IN ('orbit', 'comet') AND "
                   "term_b IN ('orbit', 'comet')"),
            1);
  EXPECT_NEAR(weight("comet", "orbit"), 2.0 / 3.0, 1e-9);
  // Orbit in 4 clips, ring in 1, together once: 1 / 2 × 1/2.
  EXPECT_NEAR(weight("orbit", "ring"), 0.25, 1e-9);
  // A pair that keeps returning outweighs a chance meeting.
  EXPECT_GT(weight("comet", "orbit"), weight("comet", "tail"));
}

TEST_F(TermQueriesTest, AClipWritesABoundedNumberOfRows) {
  QStringList many;
  for (int i = 0; i < 30; ++i) many << QString("term%1").arg(QChar('a' + i % 26)) + QString::number(i);
  const TermWrites writes = analyse("many", many);
  EXPECT_EQ(writes.keywords, kTermsPerClip);
  EXPECT_EQ(writes.connections, kLinkedTermsPerClip * (kLinkedTermsPerClip - 1) / 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM halvex_keywords WHERE notebook_id = 'master_corpus'"), kTermsPerClip);
  const TermWrites none = analyse("none", {});
  EXPECT_EQ(none.keywords + none.connections, 0);
}

// A term that is a piece of another ("art" in "artistic") or holds a quote
// is matched whole, as the stored list spells it.
TEST_F(TermQueriesTest, TermsAreMatchedWhole) {
  analyse("a", {"artistic", "licence"});
  analyse("b", {"art", "licence"});
  EXPECT_NEAR(weight("art", "licence"), 1.0 / std::sqrt(2.0) * 0.5, 1e-9);
}

}  // namespace
}  // namespace korvel::test
