#include "core/insights/vector_store.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>

namespace korvel::analysis {
namespace {

TermVector vectorOf(const QString& text) { return tfidfVector(text, TokenFilter{{}, false}); }

TEST(VectorStoreTest, TheClipPastTheCapacityEvictsTheOldest) {
  VectorStore store;
  for (int i = 0; i < VectorStore::kCapacity; ++i) store.store(QStringLiteral("clip-%1").arg(i), vectorOf("shared"));
  EXPECT_EQ(store.size(), 2000);
  // Storing a known id again moves it to the newest end without growing the store.
  store.store("clip-0", vectorOf("shared"));
  EXPECT_EQ(store.size(), 2000);
  EXPECT_EQ(store.ids().first(), "clip-1");
  store.store("clip-2000", vectorOf("shared"));
  EXPECT_EQ(store.size(), 2000);
  EXPECT_FALSE(store.contains("clip-1"));
  EXPECT_TRUE(store.contains("clip-0"));
  EXPECT_EQ(store.ids().last(), "clip-2000");
}

// Copies whose words are mostly new hold many distinct terms each: the store
// keeps as many of the newest as its term bound allows.
TEST(VectorStoreTest, EntriesOfNewWordsAreBoundByTheirTermsAsWellAsTheirNumber) {
  constexpr int kTermsPerClip = 100;
  auto newWords = [](int clip) {
    TermVector vector;
    for (int i = 0; i < kTermsPerClip; ++i) vector.add(QStringLiteral("w%1x%2").arg(clip).arg(i), 1.0 + i % 3);
    return vector;
  };
  VectorStore store;
  for (int clip = 0; clip < 3000; ++clip) store.store(QStringLiteral("clip-%1").arg(clip), newWords(clip));
  const qsizetype kept = VectorStore::kMaxTermOccurrences / kTermsPerClip;
  EXPECT_EQ(store.size(), kept);
  EXPECT_EQ(store.termOccurrences(), kept * kTermsPerClip);
  EXPECT_EQ(store.ids().first(), QStringLiteral("clip-%1").arg(3000 - kept));
  EXPECT_EQ(store.ids().last(), "clip-2999");
  EXPECT_EQ(store.rankSimilar(newWords(2999), "self"), QStringList{"clip-2999"});
  EXPECT_TRUE(store.rankSimilar(newWords(0), "self").isEmpty()) << "the oldest left";

  // One entry larger than the bound is kept, alone.
  TermVector huge;
  for (int i = 0; i < VectorStore::kMaxTermOccurrences + 10; ++i) huge.add(QStringLiteral("huge%1").arg(i), 1.0);
  store.store("huge", huge);
  EXPECT_EQ(store.ids(), QStringList{"huge"});
  store.store("small", newWords(5000));
  EXPECT_EQ(store.ids(), QStringList{"small"});
  EXPECT_EQ(store.termOccurrences(), kTermsPerClip);
}

TEST(VectorStoreTest, RanksUpToFourNeighboursAboveTheThreshold) {
  VectorStore store;
  store.store("far", vectorOf("banana bread"));
  store.store("self", vectorOf("rust async runtime"));
  // Similar enough, but fifth.
  store.store("weak", vectorOf("rust walnut banana bread recipe baking loaf oven flour sugar butter"));
  store.store("tokio", vectorOf("rust async runtime tokio"));
  store.store("internals", vectorOf("rust async runtime internals"));
  store.store("tie-a", vectorOf("rust async"));
  store.store("tie-b", vectorOf("rust async"));
  const QStringList similar = store.rankSimilar(vectorOf("rust async runtime"), "self");
  EXPECT_EQ(similar, (QStringList{"tokio", "internals", "tie-a", "tie-b"}));
  EXPECT_TRUE(store.rankSimilar(TermVector{}, "x").isEmpty());
}

// The store's ranking equals ranking by `cosine` over a plain list of the
// same vectors, after replacements and evictions.
TEST(VectorStoreTest, RanksExactlyLikeCosineOverAPlainList) {
  QRandomGenerator random(5);
  QStringList vocabulary;
  for (int i = 0; i < 400; ++i) vocabulary << QStringLiteral("w%1x").arg(i, 3, 10, QChar(u'0')).replace(u'0', u'o');
  auto randomText = [&] {
    QStringList words;
    const int count = 1 + int(random.bounded(30));
    for (int i = 0; i < count; ++i) words << vocabulary[int(random.bounded(vocabulary.size()))];
    return words.join(u' ');
  };
  VectorStore store;
  QList<std::pair<QString, TermVector>> plain;
  for (int i = 0; i < 2600; ++i) {
    const QString id = QStringLiteral("c%1").arg(random.bounded(2400));
    const TermVector vector = vectorOf(randomText());
    store.store(id, vector);
    plain.removeIf([&](const auto& entry) { return entry.first == id; });
    plain.append({id, vector});
    if (plain.size() > VectorStore::kCapacity) plain.removeFirst();
  }
  ASSERT_EQ(store.size(), plain.size());
  for (int probe = 0; probe < 50; ++probe) {
    const TermVector query = vectorOf(randomText());
    const QString self = plain.at(probe * 7).first;
    QList<std::pair<double, QString>> expected;
    for (const auto& [id, vector] : plain) {
      const double similarity = cosine(query, vector);
      if (id != self && similarity > VectorStore::kSimilarThreshold) expected.append({similarity, id});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList ids;
    for (qsizetype i = 0; i < expected.size() && i < VectorStore::kSimilarCount; ++i) ids << expected.at(i).second;
    EXPECT_EQ(store.rankSimilar(query, self), ids);
  }
}

}  // namespace
}  // namespace korvel::analysis
