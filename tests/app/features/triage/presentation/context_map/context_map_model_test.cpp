// The context map's model: which keywords become words, their order, weights,
// helix places and links, and the hashes.
#include "features/triage/presentation/widgets/context_map/context_map_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel {
namespace {

// Builds context map models from small handmade atoms and checks what comes out at each stage. Raw
// keywords pass through the sanitiser, the survivors are counted, capped and ordered, and each
// then gets a weight, a place on the helix and links to the words it shares atoms with. Some tests
// run the whole path through `build`, others call one static step with handwritten input, so a
// failure points at a single stage. The last test follows a placed word on to its screen point.
ThematicAtom atom(QStringList keywords) {
  ThematicAtom a;
  a.commonKeywords = std::move(keywords);
  return a;
}

// Keeps the model's own order, so a test that doesn't care about order has to sort the result
// first.
QStringList keywordsOf(const ContextMapModel& model) {
  QStringList out;
  for (const CanvasWord& w : model.words) out << w.keyword;
  return out;
}

const QSizeF kSize(800, 600);

TEST(ContextMapModel, SanitisingDropsNoiseAndKeepsRealWords) {
  const KeywordSanitizer sanitizer{HalvexDnaSettings{}};
  struct Case {
    QString raw;
    std::optional<QString> expected;
  };
  // An empty expectation means the keyword is dropped. The digit share counts only in mixed words:
  // 7 of 12 is too many and 2 of 14 is fine, yet a word of digits alone stays. The length limit
  // likewise spares a phrase: 21 characters with a space pass, 21 without don't.
  const std::vector<Case> cases{
      {"  Rust ", "rust"},
      {"a", std::nullopt},
      {"model1234567", std::nullopt},     // 12 characters, 7 digits
      {"covid19vaccine", "covid19vaccine"},  // 2 digits of 14
      {"12345678901", "12345678901"},     // digits only
      {"0xproject", std::nullopt},
      {"abcdefghijklmnopqrstu", std::nullopt},  // 21 characters, no space
      {"abcdefghij klmnopqrst", "abcdefghij klmnopqrst"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},  // 20
      {"porn", std::nullopt},             // the standard adult-content words
      {"Crème Brûlée", "crème brûlée"},  // whole, in every script
      {QString::fromUtf8("天気"), QString::fromUtf8("天気")},
      {QString::fromUtf8("Москва"), QString::fromUtf8("москва")},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizer.sanitize(c.raw), c.expected) << c.raw.toStdString();
}

TEST(ContextMapModel, TheLexiconAppliesOnlyInFilterMode) {
  // The lexicon holds "pipeline", not "data-pipeline": one matching part of a hyphenated keyword
  // is enough to drop it.
  HalvexDnaSettings filtered = HalvexDnaSettings{}.copyWith({.exclusionLexicon = QStringList{"pipeline", "the"}});
  // Copied from the filtered settings, so the lexicon is still filled and only the mode differs.
  const HalvexDnaSettings all = filtered.copyWith({.wordTagMode = HalvexWordTagMode::allWords});
  const std::vector<ThematicAtom> atoms{atom({"data-pipeline", "the", "rust"})};
  EXPECT_EQ(keywordsOf(ContextMapModel::build(kSize, atoms, filtered)), QStringList{"rust"});
  QStringList shown = keywordsOf(ContextMapModel::build(kSize, atoms, all));
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"data-pipeline", "rust", "the"}));
  const HalvexDnaSettings noNsfw = all.copyWith({.nsfwFilterEnabled = false});
  EXPECT_TRUE(keywordsOf(ContextMapModel::build(kSize, {atom({"porn", "rust"})}, noNsfw)).contains("porn"));
}

TEST(ContextMapModel, TheScaleCapsTheWordsAndHighCountsComeFirst) {
  QStringList many;
  // A hundred words, word000 to word099, exceed the largest cap of 78, so every scale has to cut.
  for (int i = 0; i < 100; ++i) many << QStringLiteral("word%1").arg(i, 3, 10, QChar('0'));
  std::vector<ThematicAtom> atoms;
  for (const QString& w : many) atoms.push_back(atom({w}));
  atoms.push_back(atom({"word099"}));  // the one keyword counted twice
  for (const auto& [scale, cap] : std::vector<std::pair<HalvexGraphScale, int>>{
           {HalvexGraphScale::small, 45}, {HalvexGraphScale::medium, 60}, {HalvexGraphScale::large, 78}}) {
    const ContextMapModel model =
        ContextMapModel::build(kSize, atoms, HalvexDnaSettings{}.copyWith({.graphScale = scale}));
    ASSERT_EQ(int(model.words.size()), cap);
    EXPECT_EQ(model.words.front().keyword, "word099");
    // The counts run from 1 to 2, and the weights spread over that range: 2 gives 1.0 and 1 gives
    // 0.0.
    EXPECT_EQ(model.words.front().weight, 1.0);
    EXPECT_EQ(model.words.back().weight, 0.0);
  }
}

TEST(ContextMapModel, RelatednessOrdersTheWords) {
  // b shares no atom with a; c shares two with a: a, c, b whatever the counts.
  const std::vector<ThematicAtom> atoms{atom({"alpha", "gamma"}), atom({"alpha", "gamma"}), atom({"alpha", "beta"}),
                                        atom({"beta"}),          atom({"beta"}),          atom({"alpha"}),
                                        atom({"alpha"})};
  const auto links = ContextMapModel::buildKeywordConnectionCounts(atoms, {"alpha", "beta", "gamma"},
                                                                   KeywordSanitizer(HalvexDnaSettings{}));
  // Entries and links are written by hand here, not taken from the atoms above. By count alone
  // beta (4) would come before gamma (2); gamma's link to alpha moves it ahead.
  const auto ordered = ContextMapModel::orderEntriesByRelatedness({{"alpha", 5}, {"beta", 4}, {"gamma", 2}}, {
                                                                      {"alpha", {{"gamma", 2}}},
                                                                      {"gamma", {{"alpha", 2}}},
                                                                  });
  QStringList order;
  for (const auto& [k, c] : ordered) order << k;
  EXPECT_EQ(order, (QStringList{"alpha", "gamma", "beta"}));
  EXPECT_EQ(links.value("alpha").value("gamma"), 2);
  // Looked up from beta, the later name, so a pair can be found from a word other than its
  // alphabetically first.
  EXPECT_EQ(links.value("beta").value("alpha"), 1);
  // Two words stay in count order even when linked.
  const auto two = ContextMapModel::orderEntriesByRelatedness({{"x", 3}, {"y", 1}}, {{"x", {{"y", 1}}}, {"y", {{"x", 1}}}});
  EXPECT_EQ(two.front().first, "x");
}

TEST(ContextMapModel, WordsClimbTheHelixAndLinksCountCoOccurrences) {
  const HalvexDnaSettings settings;
  const ContextMapModel one = ContextMapModel::build(kSize, {atom({"solo"})}, settings);
  ASSERT_EQ(one.words.size(), 1u);
  const double height = ContextMapModel::helixHeight(kSize, settings);
  const double radius = ContextMapModel::helixRadius(kSize, settings);
  // The first word starts at one end of the helix axis with angle 0: x is the full radius and z is
  // 0.
  EXPECT_DOUBLE_EQ(one.words[0].y, -height / 2);
  EXPECT_DOUBLE_EQ(one.words[0].x, radius);
  EXPECT_NEAR(one.words[0].z, 0, 1e-9);
  EXPECT_EQ(one.words[0].weight, 1.0);  // all counts equal
  EXPECT_NEAR(height, 510, 1e-9);  // 0.85 × 600
  EXPECT_NEAR(radius, 268.8, 1e-9);  // 0.35 × 800 × 0.96 at spacing 1.0

  // The second atom lists b1 before a1, yet it adds to the same pair as the first.
  const ContextMapModel linked =
      ContextMapModel::build(kSize, {atom({"a1", "b1"}), atom({"b1", "a1", "c1"}), atom({"a1", "a1"})}, settings);
  ASSERT_EQ(linked.words.size(), 3u);
  EXPECT_TRUE(linked.words[1].isOddStrand);
  // a1–b1 twice, a1–c1 and b1–c1 once, and a1 with itself from the repeated entry.
  int selfLinks = 0, strongest = 0;
  for (const WordConnection& c : linked.connections) {
    selfLinks += c.from == c.to ? 1 : 0;
    strongest = std::max(strongest, c.count);
    // Each pair is stored with the lower index first, so it can't turn up again in reverse.
    EXPECT_LE(c.from, c.to);
    // Strength is the count over the strongest count, 2 here: a pair seen once gets 0.5, a pair
    // seen twice 1.0.
    EXPECT_DOUBLE_EQ(c.strength, c.count / 2.0);
  }
  EXPECT_EQ(selfLinks, 1);
  EXPECT_EQ(strongest, 2);
}

TEST(ContextMapModel, UnusableSizesAndEmptyInputGiveAnEmptyModel) {
  const std::vector<ThematicAtom> atoms{atom({"rust", "go"})};
  for (const QSizeF size : {QSizeF(0, 600), QSizeF(800, std::numeric_limits<double>::infinity()), QSizeF(-1, 5)}) {
    const ContextMapModel model = ContextMapModel::build(size, atoms, HalvexDnaSettings{});
    EXPECT_TRUE(model.words.empty());
    EXPECT_EQ(model.contentHash, 0u);
    // The refused size isn't passed on: 800 by infinity would not itself count as empty.
    EXPECT_TRUE(model.size.isEmpty());
  }
  // The size is fine here, but the sanitiser drops both keywords: one is too short, the other
  // starts with 0x.
  const ContextMapModel dropped = ContextMapModel::build(kSize, {atom({"a", "0xdead"})}, HalvexDnaSettings{});
  EXPECT_TRUE(dropped.words.empty() && dropped.connections.empty());
  EXPECT_EQ(dropped.contentHash, 0u);
  EXPECT_NE(ContextMapModel::build(kSize, atoms, HalvexDnaSettings{}).contentHash, 0u);
}

TEST(ContextMapModel, TheAtomHashIgnoresOrder) {
  const KeywordSanitizer s{HalvexDnaSettings{}};
  const auto h = [&](std::vector<ThematicAtom> atoms) { return ContextMapModel::atomContentHash(atoms, s); };
  // Atoms and keywords swap places, and "A1 " is sanitised to "a1" before hashing.
  EXPECT_EQ(h({atom({"a1", "b1"}), atom({"c1"})}), h({atom({"c1"}), atom({"b1", "A1 "})}));
  // The same three keywords grouped differently must differ, so hashing one flat keyword list
  // would not do.
  EXPECT_NE(h({atom({"a1", "b1"}), atom({"c1"})}), h({atom({"a1"}), atom({"b1", "c1"})}));
  // An atom without keywords still changes the hash.
  EXPECT_NE(h({atom({"a1"})}), h({atom({"a1"}), atom({})}));
}

TEST(ContextMapModel, AWordAtOrBehindTheEyeHasNoScreenPoint) {
  CanvasWord word;
  word.x = 100;
  word.y = -50;
  struct Case {
    double z;
    std::optional<QPointF> expected;
  };
  // Offsets from the centre scale by 500 / (500 + z): z = 500 halves (100, -50) to (50, -25),
  // giving (450, 275), and z = -250 doubles it. At -500 the divisor is zero, and -499.9995 shows
  // that the cutoff lies slightly in front of that.
  for (const Case& c : std::vector<Case>{{0, QPointF(500, 250)},
                                         {500, QPointF(450, 275)},
                                         {-250, QPointF(600, 200)},
                                         {-499.9995, std::nullopt},
                                         {-500, std::nullopt},
                                         {-900, std::nullopt}}) {
    word.z = c.z;
    const auto point = projectWordPosition(word, QPointF(400, 300));
    // Stops the test on a mismatch, so the expected point is read below only when there is one.
    ASSERT_EQ(point.has_value(), c.expected.has_value()) << c.z;
    if (point) {
      EXPECT_NEAR(point->x(), c.expected->x(), 1e-9) << c.z;
      EXPECT_NEAR(point->y(), c.expected->y(), 1e-9) << c.z;
    }
  }
}

}  // namespace
}  // namespace korvel
