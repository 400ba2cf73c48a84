#include "core/utils/token_set.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

namespace korvel {
namespace {

// The Jaccard similarity as the definition has it.
double reference(const QSet<QString>& a, const QSet<QString>& b) {
  if (a.isEmpty() && b.isEmpty()) return 1.0;
  const qsizetype shared = QSet<QString>(a).intersect(b).size();
  return double(shared) / double(a.size() + b.size() - shared);
}

quint64 firstLetterOnly(const QString& token) { return token.isEmpty() ? 0 : token.at(0).unicode(); }
quint64 allTheSame(const QString&) { return 7; }

TEST(TokenSet, JaccardIsExactlyThatOfTheSetsWhateverTheHashes) {
  QRandomGenerator random(9);
  const QStringList vocabulary{"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                               "india", "juliet", "kilo",  "lima",    "mike",  "november", "oscar", "papa"};
  const auto randomSet = [&] {
    QSet<QString> set;
    const int n = int(random.bounded(10));
    for (int i = 0; i < n; ++i) set.insert(vocabulary[int(random.bounded(vocabulary.size()))]);
    return set;
  };
  for (int round = 0; round < 300; ++round) {
    const QSet<QString> a = randomSet();
    const QSet<QString> b = randomSet();
    const double expected = reference(a, b);
    EXPECT_DOUBLE_EQ(TokenSet::jaccard(TokenSet(a), TokenSet(b)), expected);
    // Colliding hashes (many tokens share one) are told apart by their text.
    EXPECT_DOUBLE_EQ(TokenSet::jaccard(TokenSet(a, &firstLetterOnly), TokenSet(b, &firstLetterOnly)), expected);
    EXPECT_DOUBLE_EQ(TokenSet::jaccard(TokenSet(a, &allTheSame), TokenSet(b, &allTheSame)), expected);
  }
  EXPECT_DOUBLE_EQ(TokenSet::jaccard(TokenSet(), TokenSet()), 1.0);
  // Made from views: repeats count once, and the set keeps its own text.
  TokenSet fromViews;
  {
    const QString text = "gamma delta gamma";
    fromViews = TokenSet::fromViews({QStringView(text).mid(0, 5), QStringView(text).mid(6, 5),
                                     QStringView(text).mid(12, 5)});
  }
  const TokenSet copy = fromViews;
  fromViews = TokenSet();
  EXPECT_EQ(copy.size(), 2);
  EXPECT_DOUBLE_EQ(TokenSet::jaccard(copy, TokenSet({"gamma", "delta"})), 1.0);
  EXPECT_DOUBLE_EQ(TokenSet::jaccard(copy, TokenSet({"delta", "epsilon"})), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(TokenSet::jaccard(TokenSet({"one"}), TokenSet()), 0.0);
}

}  // namespace
}  // namespace korvel
