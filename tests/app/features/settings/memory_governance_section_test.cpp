/*
 * Checks how remembered session values are shown and purged in the governance settings. The first
 * test turns audit entries into text without a window; the others record values in SessionMemory,
 * open the section, and read its cards by key. Values are recorded before the section is built,
 * and purges are made with real mouse clicks, then checked on the cards, in the message and, for a
 * full purge, in the preference store.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/insights/session_memory.h"
#include "features/settings/domain/memory_audit_text.h"
#include "features/settings/presentation/widgets/sections/memory_governance_settings_section.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "settings_fixture.h"

namespace korvel {
namespace {

MemoryAuditEntry row(QString key, OrderedJson value) {
  MemoryAuditEntry entry;
  entry.key = std::move(key);
  entry.currentValue = std::move(value);
  return entry;
}

// The key decides the brackets: an empty array reads "[]" under lastDiscoveryKeywords but "{}"
// under the acted labels. Map entries keep the order they were given in, Rust before Go.
TEST(MemoryAuditTextTest, ValuesReadAsPlainTextAndLongOnesAreCut) {
  const std::vector<std::pair<MemoryAuditEntry, QString>> cases{
      {row("lastDiscoveryKeywords", OrderedJson::array()), "[]"},
      {row("lastDiscoveryKeywords", OrderedJson::array({"rust", "async io"})), "[rust, async io]"},
      {row("session_memory_explored_atom_keys", OrderedJson::array({"a b", "c"})), "{a b, c}"},
      {row("session_memory_acted_nudge_labels", OrderedJson::array()), "{}"},
      {row("session_memory_nudge_fatigue", OrderedJson::object()), "{}"},
      {row("session_memory_nudge_fatigue", OrderedJson{{"Rust", 2}, {"Go", 1}}), "{Rust: 2, Go: 1}"},
      {row("session_memory_total_nudges_shown", 0), "0"},
  };
  for (const auto& [entry, text] : cases) EXPECT_EQ(memoryValueText(entry), text) << text.toStdString();

  // 80 characters is the longest text left whole. At 81 the first 77 stay and three dots follow,
  // which makes 80 again.
  const QString eighty(80, 'x');
  EXPECT_EQ(shortenedLiveValue(eighty), eighty);
  EXPECT_EQ(shortenedLiveValue(eighty + "y"), QString(77, 'x') + "...");
  EXPECT_EQ(memoryClassBadge(MemoryClass::ephemeral), "EPHEMERAL");
  EXPECT_EQ(memoryClassBadge(MemoryClass::session), "SESSION");
  // A value outside the named classes falls through to "PERSISTENT".
  EXPECT_EQ(memoryClassBadge(static_cast<MemoryClass>(7)), "PERSISTENT");
}

class MemoryGovernanceTest : public test::SettingsFixture {
 protected:
  // Every call builds and shows a new section, so a test calls it once and keeps the reference.
  MemoryGovernanceSettingsSection& section() {
    return *showInWindow(
        new MemoryGovernanceSettingsSection(*container, settingsSections()[SettingsSectionIndex::governance]));
  }
  // Gives null for an unknown key, and the tests use the result unchecked, so a wrong key ends in
  // a crash and not a failed check.
  MemoryAuditCard* card(MemoryGovernanceSettingsSection& s, const QString& key) {
    for (MemoryAuditCard* c : s.cards())
      if (c->key() == key) return c;
    return nullptr;
  }
};

TEST_F(MemoryGovernanceTest, OneCardPerAuditRowWithItsClassAndLiveValue) {
  SessionMemory& memory = sessionMemoryProvider(*container);
  memory.recordLastDiscoveryKeywords({QString(40, 'k'), QString(40, 'q')});  // "[" + 40 + ", " + 40 + "]" = 84
  memory.incrementFatigue("Rust");
  auto& s = section();
  const std::vector<MemoryAuditEntry> audit = memory.getMemoryAudit();
  // Asserted, not just expected, because the loop below indexes seven cards.
  ASSERT_EQ(s.cards().size(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(s.cards()[i]->key(), audit[i].key);
    EXPECT_EQ(s.cards()[i]->badgeText(), i < 2 ? "EPHEMERAL" : "SESSION") << i;
  }
  // The 84 characters are cut to 77: the bracket, 40 k and the comma with its space take 43, which
  // leaves 34 q. The "Live Value: " label does not count towards the limit.
  EXPECT_EQ(s.cards()[0]->liveValueText(), "Live Value: [" + QString(40, 'k') + ", " + QString(34, 'q') + "...");
  EXPECT_EQ(card(s, "session_memory_nudge_fatigue")->liveValueText(), "Live Value: {Rust: 1}");
  EXPECT_EQ(card(s, "session_memory_total_nudges_shown")->liveValueText(), "Live Value: 0");
}

TEST_F(MemoryGovernanceTest, PurgingOneVariableLeavesTheOthers) {
  SessionMemory& memory = sessionMemoryProvider(*container);
  memory.incrementFatigue("Rust");
  memory.markExplored("rust async");
  auto& s = section();
  QTest::mouseClick(card(s, "session_memory_nudge_fatigue")->purgeButton(), Qt::LeftButton);
  EXPECT_EQ(shownMessage(), "Purged memory element: Suggestion Cooldown (Fatigue)");
  // Cards are looked up by key again after the purge, so no pointer from before it is used.
  EXPECT_EQ(card(s, "session_memory_nudge_fatigue")->liveValueText(), "Live Value: {}");
  EXPECT_EQ(card(s, "session_memory_explored_atom_keys")->liveValueText(), "Live Value: {rust async}");
  EXPECT_EQ(s.cards().size(), 7);
}

TEST_F(MemoryGovernanceTest, PurgingAllEmptiesEveryRowAndTheStoredKeys) {
  SessionMemory& memory = sessionMemoryProvider(*container);
  memory.incrementFatigue("Rust");
  memory.markExplored("rust async");
  memory.recordDismissed("Go");
  auto storedKeys = [] {
    QStringList keys;
    for (const QString& key : PreferenceStore::shared().keys())
      if (key.startsWith("session_memory_")) keys << key;
    return keys;
  };
  // Without stored keys at this point, the empty list at the end would prove nothing.
  ASSERT_FALSE(storedKeys().isEmpty());
  auto& s = section();
  QTest::mouseClick(s.purgeAllButton(), Qt::LeftButton);
  EXPECT_EQ(shownMessage(), "All cognitive session variables have been securely purged.");
  EXPECT_EQ(card(s, "session_memory_nudge_fatigue")->liveValueText(), "Live Value: {}");
  EXPECT_EQ(card(s, "session_memory_explored_atom_keys")->liveValueText(), "Live Value: {}");
  EXPECT_EQ(card(s, "session_memory_dismissed_nudge_labels")->liveValueText(), "Live Value: {}");
  // The cards are checked at once, but the stored keys are given time to disappear.
  EXPECT_TRUE(eventually([&] { return storedKeys().isEmpty(); })) << storedKeys().join(", ").toStdString();
}

}  // namespace
}  // namespace korvel
