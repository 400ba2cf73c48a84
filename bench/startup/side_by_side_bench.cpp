// Start-up and memory at start beside a peer program (CopyQ), in one run.
//
// Both programs start as a user starts them, each in a private home of its
// own holding the same number of clips (CopyQ's items: the same made-up text,
// at most 10,000 a tab, so larger libraries fill several tabs). The two take
// turns, several rounds after one untimed start each (which warms the page
// cache):
//
//   ready   from the start of the process until its main window is mapped
//           (`korvel`; `copyq --start-server show`)
//   memory  resident memory of the program's own process 5 s after that
//           (/proc/<pid>/smaps_rollup; the engine and CopyQ's clipboard
//           helper are separate processes and not counted)
//
// It prints the median of the rounds. CopyQ is not installed by this
// program (scripts/packages/test.txt lists it); without it, "peer not
// installed" and Korvel's figures alone. Korvel is also measured at 1M clips
// for memory (flat to 1M); CopyQ's figures stop at its largest sizes.
//
// Run under an X server with a session bus, on a quiet machine, e.g.
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24" build/default/bench/bench_side_by_side_bench
// KORVEL_SIDE_ROUNDS (default 5), KORVEL_SIDE_SIZES ("200,10000,100000,1000000"),
// KORVEL_BENCH_LIBRARIES keeps the clip libraries between runs,
// KORVEL_BENCH_PROGRAM points at another build's `korvel`.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "../support/clip_library.h"

using namespace korvel;

namespace {

constexpr int kSettleMs = 5000;
constexpr int kPeerTabItems = 10000;  // CopyQ keeps at most this many items in a tab

const char* const kHomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                      "XDG_CACHE_HOME"};

struct Start {
  double readyMs = -1;
  double rssMib = -1;
};

// A private home: its folders, and the environment that points a program at them.
struct Home {
  QTemporaryDir dir;
  Home() {
    for (const char* name : kHomeVariables) {
      const QString path = dir.path() + "/" + name;
      QDir().mkpath(path);
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
  }
  QString path(const char* name) const { return dir.path() + "/" + name; }
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : kHomeVariables) env.insert(name, path(name));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return env;
  }
};

QString output(const QString& program, const QStringList& arguments,
               const std::optional<QProcessEnvironment>& env = std::nullopt, int timeoutMs = 60000) {
  QProcess process;
  if (env) process.setProcessEnvironment(*env);
  process.start(program, arguments);
  process.waitForFinished(timeoutMs);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

double rssMib(qint64 pid) {
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!rollup.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : rollup.readAll().split('\n'))
    if (line.startsWith("Rss:")) return line.mid(4).trimmed().split(' ').first().toLongLong() / 1024.0;
  return -1;
}

// The first visible window that `search` finds, polled until `timeoutMs`.
QString waitForWindow(const QStringList& search, const QElapsedTimer& clock, int timeoutMs) {
  while (clock.elapsed() < timeoutMs) {
    const QString id = output(QStringLiteral("xdotool"), QStringList{"search", "--onlyvisible"} + search)
                           .split('\n')
                           .value(0);
    if (!id.isEmpty()) return id;
    QThread::msleep(5);
  }
  return {};
}

void stop(qint64 pid) {
  if (pid <= 0) return;
  ::kill(pid_t(pid), SIGTERM);
  for (int i = 0; i < 200 && QFile::exists(QStringLiteral("/proc/%1").arg(pid)); ++i) QThread::msleep(50);
  if (QFile::exists(QStringLiteral("/proc/%1").arg(pid))) ::kill(pid_t(pid), SIGKILL);
}

// ---- Korvel ----

void prepareKorvel(const Home& home, int clips) {
  QDir().mkpath(home.path("XDG_DATA_HOME") + "/Korvel");
  QDir().mkpath(home.path("XDG_CONFIG_HOME") + "/Korvel");
  if (clips > 0)
    QFile::copy(bench::clipLibrary(clips), home.path("XDG_DATA_HOME") + "/Korvel/korvel_event_log.sqlite");
  QFile prefs(home.path("XDG_CONFIG_HOME") + "/Korvel/preferences.json");
  prefs.open(QIODevice::WriteOnly);
  prefs.write(R"({"korvel_first_run_boot": false, "korvel_onboarding_completed": true})");
}

Start startKorvel(const Home& home) {
  QProcess korvel;
  korvel.setProcessEnvironment(home.environment());
  korvel.setProgram(qEnvironmentVariable("KORVEL_BENCH_PROGRAM", QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel")));
  korvel.setStandardOutputFile(QProcess::nullDevice());
  korvel.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  korvel.start();
  Start start;
  if (!korvel.waitForStarted(10000)) return start;
  const qint64 pid = korvel.processId();
  if (!waitForWindow({"--pid", QString::number(pid)}, clock, 30000).isEmpty())
    start.readyMs = clock.nsecsElapsed() / 1e6;
  QThread::msleep(kSettleMs);
  start.rssMib = rssMib(pid);
  stop(pid);
  korvel.waitForFinished(10000);
  return start;
}

// ---- CopyQ ----

bool peerInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("copyq")).isEmpty(); }

// Waits until the peer's server answers in this home.
bool peerAnswers(const QProcessEnvironment& env) {
  for (int i = 0; i < 200; ++i) {
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral("copyq"), {"count"});
    if (probe.waitForFinished(5000) && probe.exitCode() == 0) return true;
    QThread::msleep(50);
  }
  return false;
}

// Fills the peer's tabs with `clips` items of the same made-up text.
bool preparePeer(const Home& home, int clips) {
  const QProcessEnvironment env = home.environment();
  QProcess server;
  server.setProcessEnvironment(env);
  server.start(QStringLiteral("copyq"), QStringList{});
  if (!server.waitForStarted(10000) || !peerAnswers(env)) return false;
  output(QStringLiteral("copyq"), {"config", "maxitems", QString::number(kPeerTabItems)}, env);
  // The first start's sample items go, so the count is exact.
  output(QStringLiteral("copyq"), {"eval", "while (size() > 0) remove(0)"}, env);
  bench::Vocabulary vocabulary(1);
  constexpr int kBatch = 1000;
  for (int done = 0; done < clips;) {
    const int tab = done / kPeerTabItems;
    QStringList arguments;
    if (tab > 0) arguments << "tab" << QStringLiteral("clips %1").arg(tab + 1);
    arguments << "add";
    for (int i = 0; i < kBatch && done < clips && done / kPeerTabItems == tab; ++i, ++done)
      arguments << QString::fromStdString(vocabulary.words(vocabulary.between(5, 60)));
    output(QStringLiteral("copyq"), arguments, env, 300000);
  }
  output(QStringLiteral("copyq"), {"exit"}, env);
  server.waitForFinished(30000);
  if (server.state() != QProcess::NotRunning) server.kill();
  return true;
}

Start startPeer(const Home& home) {
  const QProcessEnvironment env = home.environment();
  QProcess launcher;  // starts the server as a process of its own and asks it to show its window
  launcher.setProcessEnvironment(env);
  launcher.setStandardOutputFile(QProcess::nullDevice());
  launcher.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  launcher.start(QStringLiteral("copyq"), {"--start-server", "show"});
  Start start;
  if (!launcher.waitForStarted(10000)) return start;
  const QString window = waitForWindow({"--class", "copyq"}, clock, 30000);
  if (!window.isEmpty()) start.readyMs = clock.nsecsElapsed() / 1e6;
  const qint64 pid = output(QStringLiteral("xdotool"), {"getwindowpid", window}).toLongLong();
  QThread::msleep(kSettleMs);
  start.rssMib = pid > 0 ? rssMib(pid) : -1;
  output(QStringLiteral("copyq"), {"exit"}, env);
  stop(pid);
  launcher.waitForFinished(10000);
  if (launcher.state() != QProcess::NotRunning) launcher.kill();
  return start;
}

double median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString figure(double value) { return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', 0); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "needs an X display (run under xvfb-run)\n");
    return 1;
  }
  const int rounds = std::max(1, qEnvironmentVariableIsSet("KORVEL_SIDE_ROUNDS")
                                     ? qEnvironmentVariableIntValue("KORVEL_SIDE_ROUNDS")
                                     : 5);
  std::vector<int> sizes;
  for (const QString& size :
       qEnvironmentVariable("KORVEL_SIDE_SIZES", QStringLiteral("200,10000,100000,1000000")).split(','))
    if (size.toInt() > 0) sizes.push_back(size.toInt());
  const bool peer = peerInstalled();
  if (!peer) std::printf("peer not installed: CopyQ's figures are skipped\n");

  struct Row {
    int clips;
    double korvelMs, peerMs, korvelMib, peerMib;
  };
  std::vector<Row> rows;
  for (const int clips : sizes) {
    // CopyQ is held to sizes a user of it could have (its tabs hold 10k each).
    const bool withPeer = peer && clips <= 100000;
    Home korvelHome;
    Home peerHome;
    prepareKorvel(korvelHome, clips);
    if (withPeer && !preparePeer(peerHome, clips)) {
      std::fprintf(stderr, "CopyQ did not start in its home\n");
      return 1;
    }
    // An untimed start of each first.
    startKorvel(korvelHome);
    if (withPeer) startPeer(peerHome);
    std::vector<double> korvelMs, peerMs, korvelMib, peerMib;
    for (int round = 0; round < rounds; ++round) {
      const Start k = startKorvel(korvelHome);
      korvelMs.push_back(k.readyMs);
      korvelMib.push_back(k.rssMib);
      if (withPeer) {
        const Start p = startPeer(peerHome);
        peerMs.push_back(p.readyMs);
        peerMib.push_back(p.rssMib);
      }
    }
    rows.push_back({clips, median(korvelMs), median(peerMs), median(korvelMib), median(peerMib)});
    std::fprintf(stderr, "%d clips done\n", clips);
  }

  std::printf("ready (median of %d rounds, ms)\n", rounds);
  std::printf("%10s %10s %10s %7s\n", "clips", "Korvel", "CopyQ", "ratio");
  for (const Row& r : rows)
    std::printf("%10d %10s %10s %7s\n", r.clips, qPrintable(figure(r.korvelMs)), qPrintable(figure(r.peerMs)),
                r.korvelMs > 0 && r.peerMs > 0 ? qPrintable(QString::number(r.korvelMs / r.peerMs, 'f', 2)) : "-");
  std::printf("resident memory 5 s after ready (median, MiB)\n");
  std::printf("%10s %10s %10s\n", "clips", "Korvel", "CopyQ");
  for (const Row& r : rows)
    std::printf("%10d %10s %10s\n", r.clips, qPrintable(figure(r.korvelMib)), qPrintable(figure(r.peerMib)));
  return 0;
}
