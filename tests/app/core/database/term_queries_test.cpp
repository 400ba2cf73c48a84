// The keywords and term links the analysis records for each clip.
#include "core/database/term_queries.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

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
  // A clip whose keyword list was stored as the analysis stores it, without
  // being counted in the vocabulary tables.
  void storeClip(const QString& id, const QStringList& keywords, const QString& payload = "words") {
    auto row = ClipEventsCompanion::insert(id, "created", "text", payload, "hash-" + id);
    row.extractedKeywords = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keywords)).toJson(QJsonDocument::Compact));
    awaitFuture(db->insert(row));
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

// The clips other than the analysed one that hold both terms (k of them) set
// the weight of a first link to (1 + k) / (2 + k) when neither term was
// counted before. Only a stored list naming both, exactly as spelled, counts:
// a longer word, a folded or unfolded twin, a word of the clip's text and the
// pieces of a word written without spaces do not.
TEST_F(TermQueriesTest, ClipsHoldingBothTermsAreFoundInEveryScript) {
  struct Case {
    QString a, b;
    QList<QStringList> others;
    int together;
  };
  const Case cases[] = {
      {"orbit", "comet", {{"orbit", "comet"}, {"orbits", "comet"}, {"orbit"}, {"comet", "x", "orbit"}}, 2},
      {"café", "crème", {{"café", "crème"}, {"cafe", "creme"}, {"CAFÉ", "crème"}}, 1},
      {"天気", "東京", {{"天気", "東京"}, {"天気予報", "東京都"}, {"東京", "x天気"}, {"東京", "天気", "雨"}}, 2},
      {"usb接続", "設定", {{"usb接続", "設定"}, {"usb", "接続", "設定"}}, 1},
      {"서울특별시", "날씨", {{"서울특별시", "날씨"}, {"서울", "날씨"}}, 1},
      {"abc-01234-x5", "zürich", {{"abc-01234-x5", "zürich"}, {"abc-01234", "zürich"}, {"abc 01234 x5", "zürich"}}, 1},
      {"שלום", "مرحبا", {{"مرحبا", "שלום"}, {"שלום עולם", "مرحبا"}}, 1},
      {"snake_case", "ids", {{"snake_case", "ids"}, {"snake", "case", "ids"}}, 1},
      // Spelled with escapes in a stored list: found all the same.
      {"say \"hi\"", "back\\slash", {{"say \"hi\"", "back\\slash"}, {"say hi", "back slash"}}, 1},
      {"c++", "notes", {{"c++", "notes"}, {"c", "notes"}}, 1},
  };
  int n = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.a.toStdString() + " / " + test.b.toStdString());
    for (const QStringList& keywords : test.others) storeClip(QString("other-%1").arg(++n), keywords);
    // Both terms in another clip's text, not among its keywords.
    storeClip(QString("other-%1").arg(++n), {"unrelated"}, test.a + " " + test.b);
    const QString id = QString("clip-%1").arg(++n);
    storeClip(id, {test.a, test.b});
    awaitFuture(recordClipTerms(*db, id, {test.a, test.b}));
    EXPECT_NEAR(weight(test.a, test.b), (1.0 + test.together) / (2.0 + test.together), 1e-9);
  }
}

// Linking a clip's terms reads the clips that may hold two of them, not the
// library: the connection's page cache stays small however much text the
// library holds, even beside a term every clip holds.
TEST_F(TermQueriesTest, LinkingReadsOnlyTheClipsFound) {
  const QString text = QString("lorem ipsum dolor sit amet ").repeated(150);  // about 4 KB
  for (int i = 0; i < 400; ++i) storeClip(QString("big-%1").arg(i), {QString("topic%1").arg(i), "shared"}, text);
  storeClip("new", {"topic7", "shared"});
  awaitFuture(db->run([](DatabaseConnection& c) { sqlite3_db_release_memory(c.handle()); }));
  awaitFuture(recordClipTerms(*db, "new", {"topic7", "shared"}));
  const int cacheUsed = awaitFuture(db->run([](DatabaseConnection& c) {
    int used = 0, highest = 0;
    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used;
  }));
  // The library's texts take about 1.6 MB of pages.
  EXPECT_LT(cacheUsed, 400 * 1024);
  // Together in one other clip (big-7), each counted once: cosine 1, damped 2/3.
  EXPECT_NEAR(weight("topic7", "shared"), 2.0 / 3.0, 1e-9);
}

}  // namespace
}  // namespace korvel::test
