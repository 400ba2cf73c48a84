/*
 * Checks what a session memory keeps in its state, what it writes to the preference store and what
 * a later memory reads back. Most tests follow one path: change a memory, look at the stored keys,
 * restart the preferences, move the fake clock and build a second memory on the same store. The
 * stored expiry decides whether that second memory restores the session or starts a new one.
 * Several tests remove the expiry key on purpose, because its return shows that a call has saved.
 */
#include "core/insights/session_memory.h"

#include <gtest/gtest.h>

#include "core/models/nudge.h"
#include "support/app_test_environment.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/nudge_builders.h"
#include "support/private_preferences.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

const QStringList kStoredKeys = {"session_memory_expires_at",           "session_memory_started_at",
                                 "session_memory_nudge_fatigue",        "session_memory_explored_atom_keys",
                                 "session_memory_intent_history",       "session_memory_total_nudges_shown",
                                 "session_memory_dismissed_nudge_labels", "session_memory_acted_nudge_labels"};

// The clock and the preferences belong to the fixture, so successive memories within one test
// share the same time and the same store.
class SessionMemoryTest : public ::testing::Test {
 protected:
  const QDateTime start{QDate(2024, 5, 6), QTime(9, 0, 0)};
  // The clock is initialised from start, so start has to stay declared above it.
  test::FakeClock clock{start};
  test::PrivatePreferences prefs;

  // Filters by prefix instead of by a fixed list, so a session key left behind under an unexpected
  // name would also show up.
  QStringList storedSessionKeys() {
    QStringList keys;
    for (const QString& key : prefs.store().keys())
      if (key.startsWith(QLatin1String("session_memory_"))) keys << key;
    return keys;
  }
  ThematicBridge bridge(const QString& a, const QString& b, const QStringList& shared = {"k"}) {
    return ThematicBridge{test::makeAtom(a), test::makeAtom(b), shared};
  }
};

// The session begins at 9:00 and its last change comes at 9:30, which puts the expiry at 13:30.
// The restart is tried at 13:29, one minute before that.
TEST_F(SessionMemoryTest, ARestartWithinFourHoursOfTheLastChangeRestoresTheSession) {
  {
    // The inner block destroys this memory before the preferences restart, so the second one can
    // learn of the session from the store alone.
    SessionMemory memory(prefs.access());
    clock.advance(30min);
    memory.incrementFatigue(QStringLiteral("garden"));
    memory.recordIntent(SessionIntent::maintenance);
    memory.recordIntent(SessionIntent::explorative);
    memory.recordIntent(SessionIntent::maintenance);
    memory.markExplored(QStringLiteral("zeta"));
    memory.markExplored(QStringLiteral("Alpha"));
    memory.recordDismissed(QStringLiteral("b"));
    memory.recordDismissed(QStringLiteral("a"));
    memory.recordActed(QStringLiteral("garden"));
    // Two nudges made with "garden" are shown, yet its stored fatigue stays at 1: showing raises
    // the total count, while fatigue has its own call.
    memory.recordNudgesShown({test::makeNudge("n1", "garden", "tag_pulse"), test::makeNudge("n2", "garden", "pivot")});
  }
  // Stored lists are sorted by code unit; the intent history keeps its order and repeats.
  EXPECT_EQ(prefs.store().getStringList("session_memory_explored_atom_keys"), (QStringList{"Alpha", "zeta"}));
  EXPECT_EQ(prefs.store().getStringList("session_memory_dismissed_nudge_labels"), (QStringList{"a", "b"}));
  EXPECT_EQ(prefs.store().getStringList("session_memory_intent_history"),
            (QStringList{"maintenance", "explorative", "maintenance"}));
  EXPECT_EQ(prefs.store().getString("session_memory_nudge_fatigue"), QString(R"({"garden":1})"));
  // The expiry counts from the last change and not from the session's start: 1800 s plus 14400 s
  // is 16200 s after 9:00, which is 13:30.
  EXPECT_EQ(prefs.store().getInt("session_memory_expires_at"),
            start.addSecs(30 * 60 + 4 * 3600).toMSecsSinceEpoch());

  prefs.restart();
  clock.advance(3h + 59min);
  SessionMemory restored(prefs.access());
  const SessionState& s = restored.state();
  // A restored session keeps its original start of 9:00 and does not take the time of the restart.
  EXPECT_EQ(s.sessionStartedAt, start);
  EXPECT_EQ(s.nudgeFatigue.value("garden"), 1);
  EXPECT_EQ(s.intentHistory, (std::vector<SessionIntent>{SessionIntent::maintenance, SessionIntent::explorative,
                                                         SessionIntent::maintenance}));
  // "zeta" was marked first, but the restored state takes over the sorted order of the stored
  // list.
  EXPECT_EQ(s.exploredAtomKeys, (QStringList{"Alpha", "zeta"}));
  EXPECT_EQ(s.dismissedNudgeLabels, (QStringList{"a", "b"}));
  EXPECT_EQ(s.actedNudgeLabels, QStringList{"garden"});
  EXPECT_EQ(s.totalNudgesShown, 2);
}

TEST_F(SessionMemoryTest, AnExpiredSessionIsRemovedAndANewOneBegins) {
  {
    SessionMemory memory(prefs.access());
    memory.incrementFatigue(QStringLiteral("garden"));
  }
  // A single change writes the full set of eight keys, not just the fatigue.
  EXPECT_EQ(storedSessionKeys().size(), 8);
  prefs.restart();
  // Exactly four hours after the last change the session already counts as expired: the expiry
  // instant itself is outside its life.
  clock.advance(4h);
  SessionMemory fresh(prefs.access());
  EXPECT_EQ(fresh.state().sessionStartedAt, start.addSecs(4 * 3600));
  EXPECT_TRUE(fresh.state().nudgeFatigue.empty());
  // Building the new memory is enough to remove the expired keys; no mutator has been called on it
  // yet, so nothing has been written in their place.
  EXPECT_TRUE(storedSessionKeys().isEmpty());
}

TEST_F(SessionMemoryTest, WithoutAnExpiryNothingIsLoadedOrRemoved) {
  // The value -1 is not written; it marks the round in which the expiry key is absent. The second
  // round stores an expiry of 0, which has to behave in the same way.
  for (const qint64 expiry : {qint64(-1), qint64(0)}) {
    test::awaitFuture(prefs.store().setInt("session_memory_total_nudges_shown", 7));
    if (expiry == 0) test::awaitFuture(prefs.store().setInt("session_memory_expires_at", 0));
    SessionMemory memory(prefs.access());
    EXPECT_EQ(memory.state().totalNudgesShown, 0);
    // The stored 7 is neither loaded nor deleted, which sets a missing expiry apart from one that
    // has passed.
    EXPECT_EQ(prefs.store().getInt("session_memory_total_nudges_shown"), 7);
  }
}

TEST_F(SessionMemoryTest, AMutatorCalledAtStartWorksOnTheRestoredSession) {
  {
    SessionMemory memory(prefs.access());
    memory.incrementFatigue(QStringLiteral("garden"));
    memory.markExplored(QStringLiteral("old"));
  }
  prefs.restart();
  clock.advance(1h);
  SessionMemory memory(prefs.access());
  // The mutator follows construction with no event loop turn between them, so the stored session
  // must already be in place. The restored 1 becomes 2; a late load would give 1 or overwrite the
  // change.
  memory.incrementFatigue(QStringLiteral("garden"));
  memory.markExplored(QStringLiteral("new"));
  // Nothing that arrives later may undo the change.
  QCoreApplication::processEvents();
  // Pending events and writes are finished before the checks, so a load or save that arrived late
  // would have taken effect by now.
  test::awaitFuture(prefs.store().flush());
  EXPECT_EQ(memory.state().nudgeFatigue.value("garden"), 2);
  // Within a running session the keys stay in the order they were marked; sorting applies to the
  // stored list.
  EXPECT_EQ(memory.state().exploredAtomKeys, (QStringList{"old", "new"}));
  EXPECT_EQ(prefs.store().getString("session_memory_nudge_fatigue"), QString(R"({"garden":2})"));
}

TEST_F(SessionMemoryTest, AStoredValueOfTheWrongTypeEndsTheLoadAndTheNextSaveRewritesAll) {
  {
    // This leaves a valid session with an expiry still ahead, so each memory below really tries to
    // load the damaged values.
    SessionMemory memory(prefs.access());
    memory.incrementFatigue(QStringLiteral("garden"));
  }
  const struct {
    const char* key;
    std::function<QFuture<void>(PreferenceStore&)> damage;
  } cases[] = {
      {"shown as text", [](PreferenceStore& s) { return s.setString("session_memory_total_nudges_shown", "2"); }},
      {"fatigue not JSON", [](PreferenceStore& s) { return s.setString("session_memory_nudge_fatigue", "{oops"); }},
      {"explored as a number", [](PreferenceStore& s) { return s.setInt("session_memory_explored_atom_keys", 3); }},
  };
  for (const auto& c : cases) {
    // The previous round's save left the fatigue as {}. Putting a good value back makes the empty
    // fatigue below meaningful: in the first and third cases it was readable, and is dropped
    // because another key was not.
    test::awaitFuture(prefs.store().setString("session_memory_nudge_fatigue", R"({"garden":1})"));
    test::awaitFuture(c.damage(prefs.store()));
    // The capture has to exist before the memory, since the warning is logged while the stored
    // session is read.
    test::LogCapture log;
    SessionMemory memory(prefs.access());
    EXPECT_TRUE(memory.state().nudgeFatigue.empty()) << c.key;
    EXPECT_EQ(log.messages(LogLevel::warning), QStringList{"The stored session could not be read; a new session begins"})
        << c.key;
    // Any saving change would do. It replaces the damaged value with one of the right type, which
    // also repairs the store for the next round.
    memory.recordIntent(SessionIntent::synthesizing);
    EXPECT_EQ(prefs.store().getInt("session_memory_total_nudges_shown"), 0) << c.key;
    EXPECT_EQ(prefs.store().getString("session_memory_nudge_fatigue"), QString("{}")) << c.key;
    EXPECT_EQ(prefs.store().getStringList("session_memory_explored_atom_keys"), QStringList()) << c.key;
  }
}

TEST_F(SessionMemoryTest, FatigueEntriesThatAreNotNumbersAndUnknownIntentsAreSkipped) {
  {
    SessionMemory memory(prefs.access());
    // One real change is saved first so that the store holds an expiry; without it the values
    // written below would not be loaded at all.
    memory.recordIntent(SessionIntent::explorative);
  }
  // The fraction is cut off, so 2.9 loads as 2. The string and the null are skipped one by one,
  // and the entry "d" after them still loads.
  test::awaitFuture(prefs.store().setString("session_memory_nudge_fatigue", R"({"a":2.9,"b":"x","c":null,"d":1})"));
  test::awaitFuture(prefs.store().setStringList("session_memory_intent_history", {"explorative", "wandering", "maintenance"}));
  SessionMemory memory(prefs.access());
  EXPECT_EQ(memory.state().nudgeFatigue.entries(), (std::vector<std::pair<QString, int>>{{"a", 2}, {"d", 1}}));
  // The unknown "wandering" is left out, and the intents on either side of it keep their order.
  EXPECT_EQ(memory.state().intentHistory,
            (std::vector<SessionIntent>{SessionIntent::explorative, SessionIntent::maintenance}));
}

TEST_F(SessionMemoryTest, KeysAndLabelsThatHoldARandomWordAreNeverKept) {
  // A theme named by a token the screening missed, and a query of one.
  const QString token = QStringLiteral("K3N1JN11CSBG8SPNIEEX5ZJQKJIEDELS");
  {
    SessionMemory memory(prefs.access());
    // The random word is one of two in this key and is in lower case, so neither a plain word
    // beside it nor a change of case lets the key through.
    memory.markExplored(QStringLiteral("deploy ") + token.toLower());
    memory.incrementFatigue(token);
    memory.saturateFatigue(token);
    memory.recordActed(token);
    memory.recordDismissed(token);
    // A keyword list is filtered word by word: "garden" stays although the word next to it is
    // refused.
    memory.recordLastDiscoveryKeywords({QStringLiteral("garden"), token.toLower()});
    memory.markExplored(QStringLiteral("garden"));
    EXPECT_EQ(memory.state().exploredAtomKeys, QStringList{"garden"});
    EXPECT_TRUE(memory.state().nudgeFatigue.empty());
    EXPECT_TRUE(memory.state().actedNudgeLabels.isEmpty());
    EXPECT_TRUE(memory.state().dismissedNudgeLabels.isEmpty());
    EXPECT_EQ(memory.state().lastDiscoveryKeywords, QStringList{"garden"});
  }
  // What an earlier version stored is left out when the session comes back.
  test::awaitFuture(prefs.store().setStringList("session_memory_dismissed_nudge_labels", {token, "GARDEN"}));
  test::awaitFuture(prefs.store().setString("session_memory_nudge_fatigue",
                                            QStringLiteral(R"({"%1":2,"GARDEN":1})").arg(token)));
  prefs.restart();
  SessionMemory restored(prefs.access());
  // "GARDEN" is kept, so capitals alone do not make a word count as random.
  EXPECT_EQ(restored.state().dismissedNudgeLabels, QStringList{"GARDEN"});
  EXPECT_FALSE(restored.state().nudgeFatigue.contains(token));
  EXPECT_EQ(restored.state().nudgeFatigue.value("GARDEN"), 1);
}

TEST_F(SessionMemoryTest, FatigueShownCountAndClear) {
  SessionMemory memory(prefs.access());
  memory.incrementFatigue(QStringLiteral("a"));
  memory.incrementFatigue(QStringLiteral("b"));
  memory.incrementFatigue(QStringLiteral("a"));
  // Saturating sets the fatigue to 3 whatever it was: "b" goes from 1 to 3, and "c", which had no
  // entry, starts at 3.
  memory.saturateFatigue(QStringLiteral("b"));
  memory.saturateFatigue(QStringLiteral("c"));
  EXPECT_EQ(memory.state().nudgeFatigue.entries(), (std::vector<std::pair<QString, int>>{{"a", 2}, {"b", 3}, {"c", 3}}));

  // With the expiry key gone, finding it again would mean that the next call had saved.
  prefs.store().remove("session_memory_expires_at");
  memory.recordNudgesShown({});
  EXPECT_EQ(memory.state().totalNudgesShown, 0);
  EXPECT_FALSE(prefs.store().containsKey("session_memory_expires_at"));  // nothing saved

  clock.advance(10min);
  memory.clear();
  EXPECT_EQ(memory.state(), SessionState{});
  // Clearing starts the session anew at the time of the call, 600 s after the first start.
  EXPECT_EQ(memory.state().sessionStartedAt, start.addSecs(600));
  EXPECT_TRUE(storedSessionKeys().isEmpty());
}

TEST_F(SessionMemoryTest, BridgesKeepOnePerPairOfLabels) {
  SessionMemory memory(prefs.access());
  memory.updateBridges({bridge("a", "b", {"first"}), bridge("c", "d")});
  // The pair b and a counts as the stored pair a and b. The newer bridge replaces the older one
  // and takes its place at the front, while e and f are appended, giving b-a, c-d, e-f.
  memory.updateBridges({bridge("e", "f"), bridge("b", "a", {"second"})});
  const std::vector<ThematicBridge>& running = memory.state().runningBridges;
  ASSERT_EQ(running.size(), 3u);
  EXPECT_EQ(running[0].atomA.label, "b");
  EXPECT_EQ(running[0].sharedKeywords, QStringList{"second"});
  EXPECT_EQ(running[1].atomA.label, "c");
  EXPECT_EQ(running[2].atomA.label, "e");
  EXPECT_FALSE(prefs.store().containsKey("session_memory_expires_at"));  // bridges are not stored

  // An empty update leaves the known bridges alone; it is not a way to remove them.
  memory.updateBridges({});
  EXPECT_EQ(memory.state().runningBridges.size(), 3u);
}

TEST_F(SessionMemoryTest, PurgingOneVariable) {
  const struct {
    const char* key;
    // Tells whether purging this variable writes to the store. The discovery keywords and the
    // bridges live in memory alone, so purging them saves nothing.
    bool saved;
    std::function<bool(const SessionState&)> purged;
  } cases[] = {
      {"lastDiscoveryKeywords", false, [](const SessionState& s) { return s.lastDiscoveryKeywords.isEmpty(); }},
      {"runningBridges", false, [](const SessionState& s) { return s.runningBridges.empty(); }},
      {"session_memory_nudge_fatigue", true, [](const SessionState& s) { return s.nudgeFatigue.empty(); }},
      {"session_memory_explored_atom_keys", true, [](const SessionState& s) { return s.exploredAtomKeys.isEmpty(); }},
      {"session_memory_dismissed_nudge_labels", true,
       [](const SessionState& s) { return s.dismissedNudgeLabels.isEmpty(); }},
      {"session_memory_acted_nudge_labels", true, [](const SessionState& s) { return s.actedNudgeLabels.isEmpty(); }},
      {"session_memory_total_nudges_shown", true, [](const SessionState& s) { return s.totalNudgesShown == 0; }},
  };
  for (const auto& c : cases) {
    SessionMemory memory(prefs.access());
    // The store is shared between rounds, so a new memory first restores what the last round
    // saved. Clearing it gives each round the same starting point.
    memory.clear();
    memory.recordLastDiscoveryKeywords({"k"});
    memory.updateBridges({bridge("a", "b")});
    memory.incrementFatigue("a");
    memory.markExplored("a");
    memory.recordDismissed("a");
    memory.recordActed("a");
    memory.recordIntent(SessionIntent::synthesizing);
    memory.recordNudgesShown({test::makeNudge("n", "a", "pivot")});
    // This has to be a copy: a reference to the state would follow the purge and make the
    // comparison below pass by itself.
    const SessionState before = memory.state();
    prefs.store().remove("session_memory_expires_at");

    memory.purgeVariable(QString::fromLatin1(c.key));
    EXPECT_TRUE(c.purged(memory.state())) << c.key;
    // The intent history stands in for what a purge must leave alone; no row of the table names
    // it.
    EXPECT_EQ(memory.state().intentHistory, before.intentHistory) << c.key;
    EXPECT_EQ(prefs.store().containsKey("session_memory_expires_at"), c.saved) << c.key;
  }
  SessionMemory memory(prefs.access());
  memory.recordIntent(SessionIntent::synthesizing);
  const SessionState before = memory.state();
  // The intent history is stored but cannot be purged by its key, and an unknown key is ignored in
  // the same way.
  memory.purgeVariable(QStringLiteral("session_memory_intent_history"));
  memory.purgeVariable(QStringLiteral("anything"));
  EXPECT_EQ(memory.state(), before);
}

TEST_F(SessionMemoryTest, TheAuditListsSevenRowsWithTheirCurrentValues) {
  SessionMemory memory(prefs.access());
  memory.recordLastDiscoveryKeywords({"rust", "wasm"});
  memory.updateBridges({bridge("alpha", "beta")});
  memory.incrementFatigue("alpha");
  memory.recordNudgesShown({test::makeNudge("n", "alpha", "pivot")});

  const std::vector<MemoryAuditEntry> audit = memory.getMemoryAudit();
  ASSERT_EQ(audit.size(), 7u);
  QStringList keys;
  for (const MemoryAuditEntry& row : audit) keys << row.key;
  // The order of the rows is fixed, and the checks below pick rows by index, so they depend on it.
  EXPECT_EQ(keys, (QStringList{"lastDiscoveryKeywords", "runningBridges", "session_memory_nudge_fatigue",
                               "session_memory_explored_atom_keys", "session_memory_dismissed_nudge_labels",
                               "session_memory_acted_nudge_labels", "session_memory_total_nudges_shown"}));
  EXPECT_EQ(audit.back().label, "Total Suggested Suggestions Count");
  EXPECT_EQ(audit.back().currentValue, 1);
  // A bridge is shown as its two labels joined by an arrow, without its shared keywords.
  EXPECT_EQ(audit[1].currentValue.dump(), R"(["alpha -> beta"])");
  EXPECT_EQ(audit[2].currentValue.dump(), R"({"alpha":1})");
  EXPECT_EQ(audit[0].currentValue.dump(), R"(["rust","wasm"])");
  EXPECT_EQ(audit[4].description, "Persistent list of topics closed by selecting the \"Dismiss\" action.");
  EXPECT_EQ(audit[0].memoryClass, MemoryClass::ephemeral);
  EXPECT_EQ(audit[2].toString(),
            "MemoryAuditEntry(key: session_memory_nudge_fatigue, class: MemoryClass.session, label: Suggestion "
            "Cooldown (Fatigue))");
}

TEST_F(SessionMemoryTest, TheProviderKeepsOneMemoryPerContainer) {
  ProviderContainer container;
  SessionMemory& memory = sessionMemoryProvider(container);
  memory.markExplored(QStringLiteral("x"));
  // The addresses are compared because two separate memories could hold equal states; one
  // container must hand out the same object.
  EXPECT_EQ(&sessionMemoryProvider(container), &memory);
  EXPECT_EQ(sessionMemoryProvider(container).state().exploredAtomKeys, QStringList{"x"});
  // Clearing also removes the stored session keys, so "x" is not left behind for a later memory.
  memory.clear();
}

}  // namespace
}  // namespace korvel
