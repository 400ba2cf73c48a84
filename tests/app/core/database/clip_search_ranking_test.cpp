// The history search gives the same first page, clip for clip and snippet for
// snippet, as the plain ranking statement over the same file: on the first
// search of a word, from the kept lists of frequent words, and after the
// library changed under those lists.
#include <random>

#include <functional>

#include "core/database/clip_search_page.h"
#include "core/database/frequent_term_index.h"
#include "core/database/trigram_search_index.h"
#include "database_fixture.h"

namespace korvel::test {
namespace {

// The ranking as one statement: every match of `table` joined to its clip,
// ranked, cut.
QString referenceStatement(const QString& table, int snippetTokens) {
  return QString("SELECT c.*, %2 as snippet FROM clip_events c INNER JOIN %1 ON %1.id = c.id "
                 "WHERE %1 MATCH ? AND c.is_archived = 0 "
                 "ORDER BY bm25(%1, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT ? OFFSET ?")
      .arg(table, snippetExpression(table, snippetTokens));
}

// The words of a generated library and how they are written together.
struct Vocabulary {
  QStringList common;
  QStringList rare;
  QString separator;
  QStringList equalText;  // the text of many rows with equal scores
  QString article;
  // A noise word made of `n`.
  std::function<QString(unsigned n)> noise;
};

const Vocabulary& latin() {
  static const Vocabulary words{{"the", "garden", "tools", "note", "theory", "there", "tomato", "gate"},
                                {"zephyr", "quartz", "naïve", "Café", "über", "kayak", "snake_case", "x42"},
                                " ",
                                {"the", "garden"},
                                "the long article about the garden ",
                                [](unsigned n) { return QString("w%1").arg(n % 400); }};
  return words;
}

// Chinese written without spaces; the noise characters are none of the words'.
const Vocabulary& chinese() {
  static const Vocabulary words{
      {"我们", "花园", "今天", "天气", "北京", "学生", "的", "图书"},
      {"麒麟", "人工智能", "图书馆", "ｶﾀｶﾅ", "学生们"},
      "",
      {"我们", "花园"},
      QString::fromUtf16(u"一篇关于花园的长文章，"),
      [](unsigned n) { return QString(QChar(char16_t(0x9000 + n % 400))) + QChar(char16_t(0x9000 + (n / 7) % 400)); }};
  return words;
}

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
    const Vocabulary& words = index_ == SearchIndex::words ? latin() : chinese();
    awaitFuture(db->transaction([from, to, &words](DatabaseConnection& c) {
      std::mt19937 random(static_cast<unsigned>(from * 7919 + 13));
      const auto pick = [&random](const QStringList& list) {
        return list.at(static_cast<int>(random() % static_cast<unsigned>(list.size())));
      };
      for (int i = from; i < to; ++i) {
        QStringList text;
        const int length = 1 + static_cast<int>(random() % 12);
        for (int w = 0; w < length; ++w) {
          const unsigned roll = random() % 100;
          text << (roll < 70 ? pick(words.common) : roll < 75 ? pick(words.rare) : words.noise(random()));
        }
        if (i % 9 == 0) text = words.equalText;  // many equal rows
        const QString id = QString("clip-%1").arg(i);
        c.execute(
            "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash, tag, "
            "source_app, extracted_keywords, article_text, is_archived) "
            "VALUES (?, ?, 'created', 'text', ?, ?, ?, ?, ?, ?, ?)",
            {id, qint64{1700000000 + i}, text.join(words.separator), "hash-" + id,
             i % 7 == 0 ? SqlValue(pick(words.common)) : SqlValue(),
             i % 5 == 0 ? SqlValue(QString("Terminal")) : SqlValue(),
             i % 11 == 0 ? SqlValue(pick(words.common) + ", " + pick(words.rare)) : SqlValue(),
             i % 97 == 0 ? SqlValue(words.article.repeated(40)) : SqlValue(),
             qint64{i % 13 == 0 ? 1 : 0}});
      }
    }));
  }

  std::vector<ClipSearchResult> reference(const QString& query, int limit) {
    const SearchIndex index = index_;
    return awaitFuture(db->run([query, limit, index](DatabaseConnection& c) {
      std::vector<ClipSearchResult> out;
      const SearchTerms terms = searchTerms(query);
      const bool trigrams = index == SearchIndex::trigrams;
      const QString match = trigrams ? trigramMatchText(c, terms.unspaced).value_or(QString("\"\""))
                                     : KorvelDatabase::buildMatchText(query);
      const QString sql = trigrams ? referenceStatement("clip_search_trigram", kTrigramSnippetTokens)
                                   : referenceStatement("clip_search", kWordSnippetTokens);
      for (const SqlRow& row : c.select(sql, {match, qint64{limit}, qint64{0}})) {
        const SqlValue& snippet = row.value("snippet");
        std::optional<QString> text;
        if (!isNull(snippet)) text = trigrams ? trigramSnippet(readText(snippet), terms.unspaced) : readText(snippet);
        out.push_back({ClipEventsTable::instance().map(row), text});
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
    const SearchIndex index = index_;
    return awaitFuture(
        db->run([word, index](DatabaseConnection& c) { return c.attached<FrequentTermIndex>().keeps(index, word); }));
  }

  // Every query of the table gives the reference page, first and second time;
  // the second time, frequent words come from their kept lists.
  void expectSamePages(const char* stage, bool frequentWords = true) {
    const std::vector<std::pair<QString, int>> latinQueries = {
        {"the", 50},  {"t", 50},       {"th", 120},          {"garden", 50},  {"gar", 1},
        {"The", 50},  {"note", 300},   {"tomato", 50},       {"clip", 50},    {"zephyr", 50},
        {"cafe", 50}, {"naive", 50},   {"snake_case", 50},   {"x42", 50},     {"w1", 50},
        {"terminal", 50}, {"garden tools", 50}, {"the gate", 200}, {"nothinglikethis", 50},
        {"garden", 1100},
    };
    // Words of two characters and of one (prefixes of trigrams), words of
    // three and more (phrases of trigrams), folded forms, several words.
    const std::vector<std::pair<QString, int>> chineseQueries = {
        {"我们", 50},   {"我", 50},       {"天气", 120},   {"花园", 50},   {"花", 1},
        {"今天", 300},  {"学生们", 50},   {"图书馆", 50},  {"图书", 50},   {"麒麟", 50},
        {"人工智能", 50}, {"カタカナ", 50}, {"北京", 50},    {"花园 我们", 50}, {"无此词", 50},
        {"我们", 1100},
    };
    const auto& queries = index_ == SearchIndex::words ? latinQueries : chineseQueries;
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

  SearchIndex index_ = SearchIndex::words;
};

// The same in a library written without spaces, through the trigram index.
class ChineseRankingTest : public ClipSearchRankingTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    index_ = SearchIndex::trigrams;
    fill(0, 6000);
  }
};

TEST_F(ChineseRankingTest, FirstPageIsTheSameAsTheRankingStatement) {
  expectSamePages("fresh library");
  EXPECT_TRUE(keeps("我们"));
  EXPECT_TRUE(keeps("我"));
  EXPECT_FALSE(keeps("麒麟"));
  fill(6000, 6400);
  awaitFuture(db->run([](DatabaseConnection& c) {
    c.execute("UPDATE clip_events SET tag = '花园' WHERE rowid % 17 = 3");
    c.execute("UPDATE clip_events SET payload = '今天天气' WHERE rowid % 23 = 5");
    c.execute("UPDATE clip_events SET is_archived = 1 - is_archived WHERE rowid % 31 = 2");
    c.execute("DELETE FROM clip_events WHERE rowid % 37 = 4");
    return 0;
  }));
  expectSamePages("after changes");
  EXPECT_TRUE(keeps("我们"));
}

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
