// Test entry of the audio and video panes: isolated folders, a display when
// there is one (the video views draw in windows of their own), and a private
// PulseAudio server with a null sink, so the players really play and nothing
// reaches a speaker. Each test process has its own server; it ends with the
// process. Without a `pulseaudio` program the players still run, silently.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

#include "support/app_test_environment.h"

namespace {

// Starts the server and points the players at it; returns false when there is none.
bool startNullSink(QProcess& server, const QString& folder) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  if (program.isEmpty()) return false;
  QDir().mkpath(folder);
  const QString socket = folder + QStringLiteral("/native");
  server.setProgram(program);
  server.setArguments({QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"),
                       QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
                       QStringLiteral("--load=module-null-sink sink_name=korvel_test_sink")});
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Off the session bus: parallel servers would fight over its one PulseAudio name.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  server.setProcessEnvironment(environment);
  // The server goes when this process goes, even after a crash.
  server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  server.start();
  if (!server.waitForStarted(5000)) return false;
  QElapsedTimer clock;
  clock.start();
  while (!QFileInfo::exists(socket) && clock.elapsed() < 10000) QThread::msleep(20);
  if (!QFileInfo::exists(socket)) return false;
  qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  korvel::test::IsolatedEnvironment isolation;
  // One plugin registry for every test process (rebuilding it costs seconds).
  qputenv("GST_REGISTRY", QByteArray(KORVEL_BINARY_DIR) + "/tests/gstreamer-registry.bin");
  QProcess server;
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || QByteArray(argv[i]).startsWith("--gtest_list_tests");
  if (!listing) startNullSink(server, isolation.root() + QStringLiteral("/pulse"));
  int code = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    code = RUN_ALL_TESTS();
  }
  server.terminate();
  server.waitForFinished(3000);
  return code;
}
