#include "core/state/halvex_dna_settings.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(HalvexDnaSettings, CopiesClampTheRangedFieldsEvenWhenKept) {
  HalvexDnaSettingsNotifier notifier;
  notifier.setZoom(0.1);
  EXPECT_DOUBLE_EQ(notifier.state().zoom, 0.5);
  notifier.setZoom(9);
  EXPECT_DOUBLE_EQ(notifier.state().zoom, 3.0);
  notifier.setZoom(1.25);
  EXPECT_DOUBLE_EQ(notifier.state().zoom, 1.25);

  HalvexDnaSettings stored;
  stored.zoom = 7.0;  // as loaded, out of range
  stored.nodeSpacing = 0.1;
  stored.triageSensitivity = 2.0;
  stored.minClusterSize = 0;
  const HalvexDnaSettings copy = stored.copyWith({.nsfwFilterEnabled = false});
  EXPECT_DOUBLE_EQ(copy.zoom, 3.0);
  EXPECT_DOUBLE_EQ(copy.nodeSpacing, 0.7);
  EXPECT_DOUBLE_EQ(copy.triageSensitivity, 0.9);
  EXPECT_EQ(copy.minClusterSize, 1);
  EXPECT_FALSE(copy.nsfwFilterEnabled);
}

TEST(HalvexDnaSettings, DefaultsAndEqualityWithTheLexiconAsASet) {
  const HalvexDnaSettings defaults;
  EXPECT_EQ(defaults.wordTagMode, HalvexWordTagMode::filterLanguageAdaptors);
  EXPECT_EQ(defaults.graphScale, HalvexGraphScale::medium);
  EXPECT_DOUBLE_EQ(defaults.triageSensitivity, 0.25);
  EXPECT_EQ(defaults.minClusterSize, 2);
  EXPECT_TRUE(defaults.nsfwFilterEnabled && defaults.applyExclusionToInsights && defaults.enableBioglowMatrixEffect);

  const HalvexDnaSettings ab = defaults.copyWith({.exclusionLexicon = QStringList{"a", "b"}});
  EXPECT_EQ(ab, defaults.copyWith({.exclusionLexicon = QStringList{"b", "a"}}));
  EXPECT_NE(ab, defaults.copyWith({.exclusionLexicon = QStringList{"a", "c"}}));
  EXPECT_NE(ab, defaults.copyWith({.exclusionLexicon = QStringList{"a"}}));
  EXPECT_NE(ab, ab.copyWith({.graphScale = HalvexGraphScale::large}));
}

}  // namespace
}  // namespace korvel
