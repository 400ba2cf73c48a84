// "REBOOT SYSTEM" between two real processes: the host (this program in its
// harness mode) presses it once its engine runs; the old copy must end with
// exit code 0 and exactly one new copy must run, with its window and engine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

#include "core/services/process_table.h"
#include "support/app_test_environment.h"

namespace {

// Processes of this user whose program is `program`, and their parents.
QList<std::pair<qint64, qint64>> runsOf(const QString& program) {
  QList<std::pair<qint64, qint64>> out;
  korvel::ProcessTable table;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok || pid == ::getpid()) continue;
    const auto facts = table.facts(pid);
    if (facts && facts->uid == ::getuid() && facts->executable == program) out << std::pair{pid, facts->parentPid};
  }
  return out;
}

bool hasWindow(qint64 pid) {
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) return true;  // nothing to look with
  QProcess search;
  search.start(xdotool, {"search", "--onlyvisible", "--pid", QString::number(pid)});
  search.waitForFinished(5000);
  return !search.readAllStandardOutput().trimmed().isEmpty();
}

TEST(RebootTest, TheOldCopyEndsWithZeroAndExactlyOneNewCopyRuns) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs a display";
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  const QString engine = QFileInfo(QStringLiteral(KORVEL_BINARY_DIR) + "/bin/korvel-hub-engine").canonicalFilePath();
  ASSERT_FALSE(engine.isEmpty());
  QTemporaryDir scratch;
  const QString marker = scratch.filePath("pressed");

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVEL_HUB_ENGINE", engine);
  env.insert("KORVEL_REBOOT_MARKER", marker);
  QProcess old;
  old.setProcessEnvironment(env);
  old.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  old.start(self, {"--reboot-harness", "--testing-mode"});
  ASSERT_TRUE(old.waitForStarted(5000));
  const qint64 oldPid = old.processId();
  ASSERT_TRUE(old.waitForFinished(90000)) << "the old copy did not end";
  EXPECT_TRUE(QFile::exists(marker)) << "the reboot was never pressed";
  EXPECT_EQ(old.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(old.exitCode(), 0);

  qint64 fresh = 0;
  auto settled = [&] {
    const auto copies = runsOf(self);
    if (copies.size() != 1 || copies[0].first == oldPid) return false;
    fresh = copies[0].first;
    bool engineUp = false;
    for (const auto& [pid, parent] : runsOf(engine)) engineUp = engineUp || parent == fresh;
    return engineUp && hasWindow(fresh);
  };
  const bool up = korvel::test::waitUntil(settled, 60000);
  // Whatever happened, nothing of the harness outlives the test.
  auto cleanUp = [&] {
    for (const auto& [pid, parent] : runsOf(self)) ::kill(pid, SIGTERM);
    korvel::test::waitUntil([&] { return runsOf(self).isEmpty(); }, 10000);
    for (const auto& [pid, parent] : runsOf(self)) ::kill(pid, SIGKILL);
  };
  if (!up) {
    const auto copies = runsOf(self);
    cleanUp();
    FAIL() << "copies running: " << copies.size();
  }
  // Still one a moment later: the new copy is not replaced or doubled.
  QThread::msleep(1500);
  EXPECT_EQ(runsOf(self).size(), 1);
  cleanUp();
}

}  // namespace
