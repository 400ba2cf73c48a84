// Erasing the learning memory leaves no cluster label (words of the user's
// clips) in the preference files or in memory; the learning reset of the
// telemetry controls does the same but keeps the snoozes.
#include <gtest/gtest.h>

#include <QFile>

#include "core/state/learning_memory_erase.h"
#include "nudge_list_fixture.h"

namespace korvel::test {
namespace {

// Both preference files as their writers left them.
QByteArray preferenceBytes(PrivatePreferences& prefs) {
  awaitFuture(prefs.store().flush());
  awaitFuture(PreferenceStore::shared().flush());
  QByteArray bytes;
  for (const QString& path : {prefs.path(), PreferenceStore::shared().filePath()}) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
  }
  return bytes;
}

class LearningMemoryEraseTest : public NudgeListTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LearningMemoryEraseTest, NoClusterLabelIsLeft) {
  const bool snoozes = GetParam();
  add({nudge("n1", "Quokka Ledger"), nudge("n2", "Marmalade Vault")});
  awaitFuture(list().dismissNudge("n1"));  // snoozed, tired, one ignore, an outcome, events
  awaitFuture(list().actOnNudge("n2"));
  session().markExplored("Quokka Ledger");
  awaitFuture(feedback.recordFeedback("Marmalade Vault", "n2", "tag_pulse", NudgeFeedbackType::thumbsUp));
  const QByteArray before = preferenceBytes(prefs);
  ASSERT_TRUE(before.contains("Quokka Ledger"));
  ASSERT_TRUE(before.contains("Marmalade Vault"));

  LearningMemoryErase what;
  what.snoozes = snoozes;
  awaitFuture(eraseLearningMemory(container, what));

  const QByteArray after = preferenceBytes(prefs);
  EXPECT_EQ(after.contains("nudge_snooze_Quokka Ledger"), !snoozes);
  EXPECT_FALSE(QString::fromUtf8(after).remove("nudge_snooze_Quokka Ledger").contains("Quokka Ledger"));
  EXPECT_FALSE(after.contains("Marmalade Vault"));
  EXPECT_TRUE(list().state().empty());
  EXPECT_TRUE(session().state().exploredAtomKeys.isEmpty());
  EXPECT_TRUE(telemetry.recentEvents(800).empty());
  EXPECT_TRUE(outcomes.records().empty());
}

INSTANTIATE_TEST_SUITE_P(NudgeListTest, LearningMemoryEraseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Erase") : std::string("ResetKeepsSnoozes");
                         });

}  // namespace
}  // namespace korvel::test
