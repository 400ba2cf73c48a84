#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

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
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(program, {"--testing-mode"});
  ASSERT_TRUE(first.waitForStarted(5000));
  const QString socket = SingleInstance(SingleInstance::defaultFolder()).socketPath();
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(socket); }, 15000)) << first.readAll().toStdString();

  const QString autostart =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/korvel.desktop";
  const QString database = AppPaths::appDataDir() + "/korvel_event_log.sqlite";
  const QString prefsPath = AppPaths::configDir() + "/preferences.json";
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
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  if (!first.waitForFinished(5000)) first.kill();
  first.waitForFinished(5000);
}

}  // namespace
}  // namespace korvel::host
