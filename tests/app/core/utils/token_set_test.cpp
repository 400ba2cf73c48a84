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
// Distinct hashes that all share their low bits, and hashes by length.
quint64 sameLowBits(const QString& token) { return (quint64(qHash(token, 0)) << 16) | 5; }
quint64 byLength(const QString& token) { return quint64(token.size()); }

// The Jaccard similarity of `a` and `b` both ways: the merge, and a probe of `a`.
void expectJaccard(const TokenSet& a, const TokenSet& b, double expected) {
  EXPECT_DOUBLE_EQ(TokenSet::jaccard(a, b), expected);
  EXPECT_DOUBLE_EQ(TokenSetProbe(a).jaccard(b), expected);
}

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
    expectJaccard(TokenSet(a), TokenSet(b), expected);
    // Colliding hashes (many tokens share one) are told apart by their text.
    expectJaccard(TokenSet(a, &firstLetterOnly), TokenSet(b, &firstLetterOnly), expected);
    expectJaccard(TokenSet(a, &allTheSame), TokenSet(b, &allTheSame), expected);
    expectJaccard(TokenSet(a, &sameLowBits), TokenSet(b, &sameLowBits), expected);
    expectJaccard(TokenSet(a, &byLength), TokenSet(b, &byLength), expected);
  }
  expectJaccard(TokenSet(), TokenSet(), 1.0);
  expectJaccard(TokenSet(), TokenSet({"one"}), 0.0);
  // A set larger than the probe's table is compared by the merge.
  QSet<QString> many;
  for (int i = 0; i < 40000; ++i) many.insert(QString::number(i));
  expectJaccard(TokenSet(many), TokenSet({"17", "39999", "forty"}), 2.0 / 40001.0);
  // One hash in each set, the same in both, for different tokens.
  expectJaccard(TokenSet({"alpha", "golf"}, &byLength), TokenSet({"bravo", "kilo"}, &byLength), 0.0);
  expectJaccard(TokenSet({"alpha", "golf"}, &byLength), TokenSet({"alpha", "kilo"}, &byLength), 1.0 / 3.0);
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
  expectJaccard(copy, TokenSet({"gamma", "delta"}), 1.0);
  expectJaccard(copy, TokenSet({"delta", "epsilon"}), 1.0 / 3.0);
  expectJaccard(TokenSet({"one"}), TokenSet(), 0.0);
}

}  // namespace
}  // namespace korvel
