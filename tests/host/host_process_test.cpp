/*
 * Starts the built korvel program as child processes and judges it from outside, by exit codes,
 * error output and the files it leaves. The first test lets both starts share one environment, so
 * the later one finds the earlier; the second test keeps them apart until they meet at the
 * library. The children work at their own pace, so each step polls for a visible sign, with a time
 * limit, before the next step relies on it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/platform/app_paths.h"
#include "core/platform/preference_store.h"
#include "single_instance.h"
#include "support/app_test_environment.h"

namespace korvel::host {
namespace {

// The real program, started twice with this test's private folders.
TEST(HostProcessTest, FirstRunSetsUpAndASecondStartGivesWayToTheRunningCopy) {
  const QString program = QStringLiteral(KORVEL_BINARY_DIR) + "/bin/korvel";
  ASSERT_TRUE(QFile::exists(program));
  // The child inherits this process's environment, so the paths worked out below in the test are
  // the ones the child uses too.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(program, {"--testing-mode"});
  ASSERT_TRUE(first.waitForStarted(5000));
  // This instance is only asked for its path and never claims, so it does not compete with the
  // child. Once the socket is there, a second start has something to reach; started sooner, it
  // could race the first.
  const QString socket = SingleInstance(SingleInstance::defaultFolder()).socketPath();
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(socket); }, 15000)) << first.readAll().toStdString();

  const QString autostart =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/korvel.desktop";
  const QString database = AppPaths::appDataDir() + "/korvel_event_log.sqlite";
  const QString prefsPath = AppPaths::configDir() + "/preferences.json";
  // A new PreferenceStore on each poll reads what the child has written by then.
  ASSERT_TRUE(test::waitUntil(
      [&] {
        return QFile::exists(autostart) && QFile::exists(database) &&
               PreferenceStore(prefsPath).getBool("korvel_first_run_boot") == false;
      },
      15000));

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(10000));
  // An exit code means something only after a normal exit, so the status is checked along with it.
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  // A copy that ignores the polite request for 5 s is killed; the last wait collects it before the
  // QProcess goes.
  if (!first.waitForFinished(5000)) first.kill();
  first.waitForFinished(5000);
}

// Two copies started at once with runtime folders of their own (so the
// single-instance check cannot see one from the other) on one fresh library:
// one owns it, the other says so and leaves before touching it, and the
// library the first made is whole.
TEST(HostProcessTest, TwoCopiesWithTheirOwnRuntimeFoldersGetOneLibraryOwner) {
  const QString program = QStringLiteral(KORVEL_BINARY_DIR) + "/bin/korvel";
  QTemporaryDir shared;
  const QString dataHome = shared.path() + "/data";
  std::vector<std::unique_ptr<QProcess>> copies;
  for (int i = 0; i < 2; ++i) {
    const QString runtime = shared.path() + QStringLiteral("/runtime-%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(runtime));
    // A runtime folder has to belong to its user alone (mode 0700) under the XDG rules.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("XDG_RUNTIME_DIR", runtime);
    auto copy = std::make_unique<QProcess>();
    copy->setProcessEnvironment(env);
    copies.push_back(std::move(copy));
  }
  // Both are started before either is waited for, so neither gets a head start on the library.
  for (auto& copy : copies) copy->start(program, {"--testing-mode"});
  for (auto& copy : copies) ASSERT_TRUE(copy->waitForStarted(5000));

  // The one that did not get the library ends by itself and says why.
  QProcess* left = nullptr;
  QProcess* running = nullptr;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        for (int i = 0; i < 2; ++i) {
          if (copies[size_t(i)]->state() == QProcess::NotRunning) {
            left = copies[size_t(i)].get();
            // Either copy may lose: if copy 0 has ended, 1 - 0 picks copy 1 as the survivor. Had
            // both ended, copy 1 would still be picked here and the check of its state below would
            // fail.
            running = copies[size_t(1 - i)].get();
            return true;
          }
        }
        return false;
      },
      20000));
  // Giving way to a running copy ends with 0, as in the test above; finding the library taken ends
  // with 1.
  EXPECT_EQ(left->exitCode(), 1);
  const QString said = QString::fromLocal8Bit(left->readAllStandardError());
  EXPECT_TRUE(said.contains("already using the library in " + dataHome + "/Korvel")) << said.toStdString();
  EXPECT_EQ(running->state(), QProcess::Running);

  const QString database = dataHome + "/Korvel/korvel_event_log.sqlite";
  // The loser may leave before the owner has made the database, so its file is waited for
  // separately.
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(database); }, 15000));
  running->terminate();
  if (!running->waitForFinished(10000)) running->kill();
  running->waitForFinished(5000);
  QProcess check;
  check.start("sqlite3", {database, "PRAGMA integrity_check; PRAGMA user_version;"});
  ASSERT_TRUE(check.waitForFinished(10000));
  EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            (QStringList{"ok", QString::number(KorvelDatabase::schemaVersion)}));
}

}  // namespace
}  // namespace korvel::host
