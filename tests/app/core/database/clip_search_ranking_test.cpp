// The history search gives the same first page, clip for clip and snippet for
// snippet, as the plain ranking statement over the same file: on the first
// search of a word, from the kept lists of frequent words, and after the
// library changed under those lists.
#include <random>

#include "core/database/frequent_term_index.h"
#include "database_fixture.h"

namespace korvel::test {
namespace {

// The ranking as one statement: every match joined to its clip, ranked, cut.
const char* kReferenceStatement =
    "SELECT c.*, snippet(clip_search, -1, '[[', ']]', '...', 15) as snippet "
    "FROM clip_events c INNER JOIN clip_search ON clip_search.id = c.id "
    "WHERE clip_search MATCH ? AND c.is_archived = 0 "
    "ORDER BY bm25(clip_search, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT ? OFFSET ?";

class ClipSearchRankingTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    fill(0, 6000);
  }

  // Clips with a skewed vocabulary: a few words in most clips, many rare
  // ones, repeated short texts (equal scores), tags, keywords, long articles,
  // accented words, and some archived clips.
  void fill(int from, int to) {
    awaitFuture(db->transaction([from, to](DatabaseConnection& c) {
      std::mt19937 random(static_cast<unsigned>(from * 7919 + 13));
      const QStringList common = {"the", "garden", "tools", "note", "theory", "there", "tomato", "gate"};
      const QStringList rare = {"zephyr", "quartz", "naïve", "Café", "über", "kayak", "snake_case", "x42"};
      const auto pick = [&random](const QStringList& words) {
        return words.at(static_cast<int>(random() % static_cast<unsigned>(words.size())));
      };
      for (int i = from; i < to; ++i) {
        QStringList words;
        const int length = 1 + static_cast<int>(random() % 12);
        for (int w = 0; w < length; ++w) {
          const unsigned roll = random() % 100;
          words << (roll < 70 ? pick(common) : roll < 75 ? pick(rare) : QString("w%1").arg(random() % 400));
        }
        if (i % 9 == 0) words = QStringList{"the", "garden"};  // many equal rows
        const QString id = QString("clip-%1").arg(i);
        c.execute(
            "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash, tag, "
            "source_app, extracted_keywords, article_text, is_archived) "
            "VALUES (?, ?, 'created', 'text', ?, ?, ?, ?, ?, ?, ?)",
            {id, qint64{1700000000 + i}, words.join(' '), "hash-" + id,
             i % 7 == 0 ? SqlValue(pick(common)) : SqlValue(),
             i % 5 == 0 ? SqlValue(QString("Terminal")) : SqlValue(),
             i % 11 == 0 ? SqlValue(pick(common) + ", " + pick(rare)) : SqlValue(),
             i % 97 == 0 ? SqlValue(QString("the long article about the garden ").repeated(40)) : SqlValue(),
             qint64{i % 13 == 0 ? 1 : 0}});
      }
    }));
  }

  std::vector<ClipSearchResult> reference(const QString& query, int limit) {
    const QString match = KorvelDatabase::buildMatchText(query);
    return awaitFuture(db->run([match, limit](DatabaseConnection& c) {
      std::vector<ClipSearchResult> out;
      for (const SqlRow& row : c.select(kReferenceStatement, {match, qint64{limit}, qint64{0}})) {
        const SqlValue& snippet = row.value("snippet");
        out.push_back({ClipEventsTable::instance().map(row), isNull(snippet) ? std::nullopt : std::optional(readText(snippet))});
      }
      return out;
    }));
  }

  std::vector<ClipSearchResult> search(const QString& query, int limit) {
    auto watch = db->watchSearchClipsFts(query, limit);
    return waitFor(*watch);
  }

  int keptListPages() {
    return awaitFuture(db->run([](DatabaseConnection& c) { return c.attached<FrequentTermIndex>().keptListPages(); }));
  }

  bool keeps(const QString& word) {
    return awaitFuture(db->run([word](DatabaseConnection& c) { return c.attached<FrequentTermIndex>().keeps(word); }));
  }

  // Every query of the table gives the reference page, first and second time;
  // the second time, frequent words come from their kept lists.
  void expectSamePages(const char* stage, bool frequentWords = true) {
    const std::vector<std::pair<QString, int>> queries = {
        {"the", 50},  {"t", 50},       {"th", 120},          {"garden", 50},  {"gar", 1},
        {"The", 50},  {"note", 300},   {"tomato", 50},       {"clip", 50},    {"zephyr", 50},
        {"cafe", 50}, {"naive", 50},   {"snake_case", 50},   {"x42", 50},     {"w1", 50},
        {"terminal", 50}, {"garden tools", 50}, {"the gate", 200}, {"nothinglikethis", 50},
        {"garden", 1100},
    };
    for (int round = 0; round < 2; ++round) {
      const int before = keptListPages();
      for (const auto& [query, limit] : queries) {
        const auto expected = reference(query, limit);
        const auto got = search(query, limit);
        ASSERT_EQ(ids(got).join(' ').toStdString(), ids(expected).join(' ').toStdString()) << stage << " round " << round << ": " << query.toStdString();
        EXPECT_TRUE(got == expected) << stage << " round " << round << ": " << query.toStdString()
                                     << " (rows or snippets differ)";
      }
      if (round == 1 && frequentWords) {
        EXPECT_GE(keptListPages() - before, 4) << stage;
      }
    }
  }
};

TEST_F(ClipSearchRankingTest, FirstPageIsTheSameAsTheRankingStatement) {
  expectSamePages("fresh library");
  // Frequent words are now answered from their kept lists.
  EXPECT_TRUE(keeps("the"));
  EXPECT_TRUE(keeps("t"));
  EXPECT_TRUE(keeps("clip"));
  EXPECT_FALSE(keeps("zephyr"));
}

TEST_F(ClipSearchRankingTest, KeptListsFollowTheLibrary) {
  expectSamePages("before changes");
  ASSERT_TRUE(keeps("garden"));

  // New clips, changed texts and tags, archived, restored and deleted clips,
  // and a clip whose text no longer holds the word.
  fill(6000, 6400);
  awaitFuture(db->run([](DatabaseConnection& c) {
    c.execute("UPDATE clip_events SET tag = 'garden' WHERE rowid % 17 = 3");
    c.execute("UPDATE clip_events SET payload = 'tomato' WHERE rowid % 23 = 5");
    c.execute("UPDATE clip_events SET article_text = 'the garden the garden the garden' WHERE rowid % 29 = 1");
    c.execute("UPDATE clip_events SET is_archived = 1 - is_archived WHERE rowid % 31 = 2");
    c.execute("DELETE FROM clip_events WHERE rowid % 37 = 4 AND id NOT IN (SELECT clip_id FROM collection_items)");
    return 0;
  }));
  expectSamePages("after changes");
  EXPECT_TRUE(keeps("garden"));

  awaitFuture(db->deleteAllClips());
  fill(0, 300);
  expectSamePages("after emptying the library", false);
  EXPECT_FALSE(keeps("the"));
}

}  // namespace
}  // namespace korvel::test
