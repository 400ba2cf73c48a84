/*
 * Checks which processes MaintenanceService signals and in which order its reboot goes through its
 * steps. The runner fake answers for `ps` and `pgrep`, the table fake supplies the facts about
 * each pid, and the handles it opens write every signal into a log shared with the table. The
 * fixture puts these into a MaintenanceEnvironment whose callbacks note their calls in one list,
 * so a test sets its answers first, then builds the service, waits for its future and compares the
 * logs. The last tests signal real child processes instead, through a table that records and also
 * delivers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core/state/history_fixture.h"
#include "core/services/maintenance_service.h"
#include "core/services/process_table.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using test::awaitFuture;

// ---- fakes ----

class FakeRunner : public ProcessRunner {
 public:
  QHash<QString, ProcessOutcome> answers;  // by program
  // Each entry is the program followed by its arguments, so a test can compare the whole command
  // line at once.
  QList<QStringList> calls;
  QFuture<ProcessOutcome> run(const QString& program, const QStringList& arguments) override {
    calls << (QStringList{program} + arguments);
    // A program without an answer gives a failed future, which stands for one that cannot be
    // started. A program that ran and failed is set up as an answer with a non-zero code instead.
    if (!answers.contains(program))
      return QtFuture::makeExceptionalFuture<ProcessOutcome>(
          std::make_exception_ptr(std::runtime_error((program + " could not be started").toStdString())));
    return QtFuture::makeReadyFuture(answers.value(program));
  }
};

// Signals sent, as "pid:signal".
using SignalLog = std::shared_ptr<QStringList>;

// Logs each signal, then either passes it to the real handle or plays a process itself. Without a
// real handle, SIGTERM ends the process if exitsOnTerm_ is set; no other signal changes exited_,
// so a stubborn fake still counts as running after SIGKILL.
class RecordingHandle : public ProcessHandle {
 public:
  RecordingHandle(qint64 pid, SignalLog log, std::unique_ptr<ProcessHandle> real, bool exitsOnTerm)
      : pid_(pid), log_(std::move(log)), real_(std::move(real)), exitsOnTerm_(exitsOnTerm) {}
  bool sendSignal(int signal) override {
    *log_ << QStringLiteral("%1:%2").arg(pid_).arg(signal);
    if (real_) return real_->sendSignal(signal);
    if (signal == SIGTERM && exitsOnTerm_) exited_ = true;
    return true;
  }
  bool hasExited() override { return real_ ? real_->hasExited() : exited_; }

 private:
  qint64 pid_;
  SignalLog log_;
  std::unique_ptr<ProcessHandle> real_;
  bool exitsOnTerm_;
  bool exited_ = false;
};

// A made-up process table: facts per pid; signals are recorded.
class FakeTable : public ProcessTable {
 public:
  QHash<qint64, ProcessFacts> processes;
  QSet<qint64> ignoreTerm;
  // Shared with every handle opened here, so the entries outlive the handles and signals to
  // different pids keep their common order.
  SignalLog sent = std::make_shared<QStringList>();
  // After a handle is opened on this pid, its facts change (the id was reused).
  std::optional<std::pair<qint64, ProcessFacts>> reusedOnOpen;

  // The fake identity is pid 100, parent 99, user 1000; the facts in the tests are built around
  // these three numbers.
  qint64 currentPid() const override { return 100; }
  qint64 currentParentPid() const override { return 99; }
  uint currentUid() const override { return 1000; }
  std::optional<ProcessFacts> facts(qint64 pid) const override {
    if (!processes.contains(pid)) return std::nullopt;
    return processes.value(pid);
  }
  // Changes the facts after the pid is found but before the handle is returned. A caller that read
  // the facts earlier saw the old program, and one that reads them again while holding the handle
  // sees the new one. The cast is needed because open() is const.
  std::unique_ptr<ProcessHandle> open(qint64 pid) const override {
    if (!processes.contains(pid)) return nullptr;
    if (reusedOnOpen && reusedOnOpen->first == pid)
      const_cast<FakeTable*>(this)->processes[pid] = reusedOnOpen->second;
    return std::make_unique<RecordingHandle>(pid, sent, nullptr, !ignoreTerm.contains(pid));
  }
};

// The real table, with every signal recorded.
class RecordingRealTable : public ProcessTable {
 public:
  SignalLog sent = std::make_shared<QStringList>();
  std::unique_ptr<ProcessHandle> open(qint64 pid) const override {
    std::unique_ptr<ProcessHandle> real = ProcessTable::open(pid);
    if (!real) return nullptr;
    // The last argument has no effect here, since a handle with a real one behind it asks that one
    // whether the process has exited.
    return std::make_unique<RecordingHandle>(pid, sent, std::move(real), false);
  }
};

ProcessOutcome outcome(int code, const QString& out) { return {code, out, {}}; }

class MaintenanceServiceTest : public test::HistoryFixture {
 protected:
  // Builds a new service and destroys the previous one, so a returned reference holds only until
  // the next call. The runner is taken over at this moment: its answers may still change later,
  // but a replaced `runner` needs another call.
  MaintenanceService& service(std::shared_ptr<ProcessTable> table, QString ownExecutable = "/opt/korvel/korvel",
                              QString engine = "/opt/korvel/korvel-hub-engine") {
    MaintenanceEnvironment env;
    env.runner = runner;
    env.processes = std::move(table);
    env.ownExecutable = ownExecutable;
    // Captured by value, because the callback outlives this function's parameter.
    env.engineExecutable = [engine] { return engine; };
    env.enginePid = [] { return qint64{0}; };
    env.flushPendingWrites = [this](ProviderContainer&) {
      steps << "flush";
      return QtFuture::makeReadyFuture();
    };
    env.releaseSingleInstance = [this] { steps << "release"; };
    env.reclaimSingleInstance = [this] { steps << "reclaim"; };
    env.startDetached = [this](const QString& program, const QStringList& arguments) {
      // Noted before the result is known, so a failed start also leaves its entry in `steps`.
      steps << "start " + program + " " + arguments.join(' ');
      return startSucceeds;
    };
    env.arguments = [] { return QStringList{"--testing-mode"}; };
    // Only noted, so the test process lives on to check the list.
    env.exitProcess = [this](int code) { steps << QStringLiteral("exit %1").arg(code); };
    service_ = std::make_unique<MaintenanceService>(*container, std::move(env));
    return *service_;
  }

  std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
  QStringList steps;
  bool startSucceeds = true;
  // Declared after the runner and the lists its callbacks use, so it is destroyed before them.
  std::unique_ptr<MaintenanceService> service_;
};

TEST(MaintenanceElapsedTimeTest, FiveMinutesOrMoreCounts) {
  // The limit is inclusive: 04:59 is 299 s and too short, 05:00 is 300 s and counts. Hours and
  // days may stand in front, as in 2-00:00:00. Text without a colon, with letters for minutes or
  // with four fields does not count, while "10:x" does, its ten minutes being enough without the
  // seconds.
  const std::vector<std::pair<QString, bool>> cases{
      {"04:59", false}, {"05:00", true},   {"00:00", false},     {"1:00:00", true},  {"00:04:59", false},
      {"00:05:00", true}, {"2-00:00:00", true}, {"10:x", true},  {"59", false},      {"", false},
      {"ab:cd", false},   {"1:2:3:4", false}};
  for (const auto& [elapsed, stale] : cases)
    EXPECT_EQ(MaintenanceService::hasBeenRunningAtLeast(elapsed), stale) << elapsed.toStdString();
}

TEST_F(MaintenanceServiceTest, StaleHelpersAreOursByProgramAgeOrOrphanhood) {
  auto table = std::make_shared<FakeTable>();
  const QString pdfinfo = "/usr/bin/pdfinfo";
  // The facts are user id, parent pid and program path. 203 belongs to us through 300, whose
  // parent is 100; the listing below has no line for 300, so that link can come only from this
  // table.
  table->processes = {
      {100, {1000, 99, "/opt/korvel/korvel"}},                // ourselves
      {201, {1000, 100, pdfinfo}},                            // old enough
      {202, {1000, 100, pdfinfo}},                            // too young
      {203, {1000, 300, "/usr/bin/pdftotext"}},               // grandchild, old
      {300, {1000, 100, "/usr/bin/python3"}},                 //   its parent
      {204, {1000, 1, "/usr/bin/wkhtmltopdf"}},               // orphaned, not ours
      {205, {1001, 100, pdfinfo}},                            // another user's
      {206, {1000, 100, "/usr/bin/pdfinfo-wrapper"}},          // `ps` shows a cut name
      {207, {1000, 100, "/usr/local/bin/wkhtmltopdf"}},       // ps names it by a long path
  };
  // TERM does not end 201, so the service has to go on to KILL. The expected log has 201:9 before
  // 203:15, which means one helper is dealt with completely before the next is signalled.
  table->ignoreTerm = {201};
  // The columns are pid, parent, running time and command. The lines without proper fields,
  // without a command or with a pid that is no number must be skipped without losing the rows
  // after them. 205 and 206 look right here and are spared only by their facts: another user, and
  // a program that is not pdfinfo.
  runner->answers["ps"] = outcome(0,
                                  "  100    99 10:00 korvel\n"
                                  "  201   100 05:00 pdfinfo\n"
                                  "  202   100 04:59 pdfinfo\n"
                                  "not a process line\n"
                                  "  208   100 05:00 \n"
                                  "  abc   100 05:00 pdfinfo\n"
                                  "  203   300 1-02:00:00 /usr/bin/pdftotext\n"
                                  "  204     1 00:01 wkhtmltopdf\n"
                                  "  205   100 1:00:00 pdfinfo\n"
                                  "  206   100 07:00 pdfinfo\n"
                                  "  207   100 07:00 /usr/local/bin/wkhtmlt\n");
  test::LogCapture log;
  MaintenanceService& s = service(table);
  awaitFuture(s.terminateStaleHelpers());
  // The `=` after each column name gives it an empty heading, so `ps` prints no header line.
  EXPECT_EQ(runner->calls, (QList<QStringList>{{"ps", "-axo", "pid=,ppid=,etime=,comm="}}));
  // 201 ignores TERM and gets KILL after the pause; the others end on TERM.
  EXPECT_EQ(*table->sent, (QStringList{"201:15", "201:9", "203:15", "207:15"}));
  EXPECT_TRUE(log.contains(LogLevel::info, "[MaintenanceService] Stopping stale helper process: 203 /usr/bin/pdftotext"));
  // The message quotes the command as `ps` cut it, although the facts hold the full path.
  EXPECT_TRUE(log.contains(LogLevel::info,
                           "[MaintenanceService] Stopping stale helper process: 207 /usr/local/bin/wkhtmlt"));
}

TEST_F(MaintenanceServiceTest, AFailedListingStopsNothing) {
  auto table = std::make_shared<FakeTable>();
  table->processes = {{201, {1000, 100, "/usr/bin/pdfinfo"}}};
  // This row would qualify by program, age and parent; the exit code 1 alone makes the service
  // ignore it.
  runner->answers["ps"] = outcome(1, "  201   100 05:00 pdfinfo\n");
  runner->answers["pgrep"] = outcome(1, "201\n");
  MaintenanceService& s = service(table);
  awaitFuture(s.terminateStaleHelpers());
  awaitFuture(s.killOtherKorvelInstances());
  EXPECT_TRUE(table->sent->isEmpty());
}

TEST_F(MaintenanceServiceTest, OtherCopiesAreThisUsersRunsOfOurProgramOrEngine) {
  auto table = std::make_shared<FakeTable>();
  // 99 runs our program as our user, so nothing but being our parent spares it. 402 is a child of
  // 401 and still gets a signal of its own.
  table->processes = {
      {100, {1000, 99, "/opt/korvel/korvel"}},                 // ourselves
      {99, {1000, 1, "/opt/korvel/korvel"}},                   // our parent
      {1, {0, 0, "/sbin/init"}},
      {401, {1000, 1, "/opt/korvel/korvel"}},                  // another copy
      {402, {1000, 401, "/opt/korvel/korvel-hub-engine"}},     // an engine
      {403, {1000, 1, "/usr/bin/vim"}},                        // editing korvel-notes.md
      {404, {1001, 1, "/opt/korvel/korvel"}},                  // another user's copy
      {405, {1000, 1, "/opt/korvel/korvel"}},                  // its id is taken before the signal
  };
  // 405 passes as a copy of ours until its handle is open; then its facts say bash. It therefore
  // appears in the log messages below but not among the signals.
  table->reusedOnOpen = std::pair<qint64, ProcessFacts>{405, {1000, 1, "/usr/bin/bash"}};
  // The empty line and "xyz" are no pids and must not stop the reading before 404 and 405.
  runner->answers["pgrep"] = outcome(0, "1\n99\n100\n401\n402\n\n403\nxyz\n404\n405\n");
  test::LogCapture log;
  MaintenanceService& s = service(table);
  awaitFuture(s.killOtherKorvelInstances());
  // `-f` matches the whole command line, so an editor with a korvel file open is listed too. The
  // list is therefore just a set of candidates, and the facts decide.
  EXPECT_EQ(runner->calls, (QList<QStringList>{{"pgrep", "-u", "1000", "-f", "Korvel|korvel"}}));
  EXPECT_EQ(*table->sent, (QStringList{"401:15", "402:15"}));
  EXPECT_EQ(log.messages(LogLevel::info), (QStringList{"[MaintenanceService] Stopping other Korvel process: 401",
                                                       "[MaintenanceService] Stopping other Korvel process: 402",
                                                       "[MaintenanceService] Stopping other Korvel process: 405"}));
}

TEST_F(MaintenanceServiceTest, RebootWritesReleasesStartsAndExitsInThatOrder) {
  auto table = std::make_shared<FakeTable>();
  runner->answers["ps"] = outcome(0, "");
  // `pgrep` exits with 1 when nothing matches, so this is the ordinary case of no other copy and
  // must not stop the reboot.
  runner->answers["pgrep"] = outcome(1, "");
  test::LogCapture log;
  awaitFuture(service(table, "/opt/korvel/korvel").rebootSystem());
  // Writes are flushed before a second copy can exist, and the exit comes after the start has
  // succeeded. The new copy gets our own path and arguments.
  EXPECT_EQ(steps, (QStringList{"flush", "release", "start /opt/korvel/korvel --testing-mode", "exit 0"}));
  EXPECT_EQ(log.messages(LogLevel::info), (QStringList{"[MaintenanceService] Starting system cleanup and reboot...",
                                                       "[MaintenanceService] Performing background process cleanup...",
                                                       "[MaintenanceService] Cleanup complete.",
                                                       "[MaintenanceService] Relaunching application...",
                                                       "[MaintenanceService] Exiting current process."}));
}

TEST_F(MaintenanceServiceTest, AFailedRebootIsLoggedAndTheCopyKeepsRunning) {
  struct Case {
    const char* what;
    bool psStarts;
    bool startSucceeds;
    QStringList steps;
  };
  // When the start fails, the released claim is taken back and there is no exit. When `ps` cannot
  // be started, the cleanup fails before the flush, so no step is noted at all.
  const std::vector<Case> cases{
      {"the new copy does not start", true, false,
       {"flush", "release", "start /opt/korvel/korvel --testing-mode", "reclaim"}},
      {"ps cannot be started", false, true, {}},
  };
  for (const Case& c : cases) {
    // A new runner for each case, because the answer for `ps` left from the first would let the
    // second one succeed.
    runner = std::make_shared<FakeRunner>();
    if (c.psStarts) runner->answers["ps"] = outcome(0, "");
    runner->answers["pgrep"] = outcome(1, "");
    steps.clear();
    startSucceeds = c.startSucceeds;
    test::LogCapture log;
    awaitFuture(service(std::make_shared<FakeTable>()).rebootSystem());
    EXPECT_EQ(steps, c.steps) << c.what;
    EXPECT_TRUE(log.contains(LogLevel::error, "[MaintenanceService] Failed to reboot system")) << c.what;
  }
}

// ---- real processes ----

class RealProcessesTest : public MaintenanceServiceTest {
 protected:
  void SetUp() override {
    MaintenanceServiceTest::SetUp();
    ASSERT_TRUE(programs.isValid());
    const QString sleep = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleep.isEmpty());
    // Copies of `sleep` under these names give real processes whose executable path looks like a
    // helper or like our program, and which do nothing but wait.
    for (const QString& name : {QStringLiteral("pdfinfo"), QStringLiteral("korvel")}) {
      ASSERT_TRUE(QFile::copy(sleep, programs.filePath(name)));
      QFile::setPermissions(programs.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
  }
  void TearDown() override {
    // Each child leads its own group, so the negative pid also reaches what a shell has started.
    // The plain pid covers a child that has not made its group yet. This list may hold only pids
    // not yet reaped, as a reaped one can be given to a stranger.
    for (pid_t pid : started) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    // Not our child, so it cannot be waited for. The check matters because kill() with pid 0 would
    // hit the test's own process group.
    if (detached > 0) ::kill(detached, SIGKILL);
    MaintenanceServiceTest::TearDown();
  }

  // A child running `program` with `args`; with `ignoreTerm` it ignores SIGTERM.
  pid_t spawn(const QString& program, const QStringList& args, bool ignoreTerm = false) {
    // All strings are prepared before the fork, so the child need not allocate memory, which is
    // unsafe after forking a process with several threads.
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> bytes{path};
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    // Points into `bytes`, which must stay unchanged until execv() has read it; the list has to
    // end with a null pointer.
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // An ignored signal stays ignored across execv(), which is how a plain `sleep` comes to
    // withstand SIGTERM. If execv() fails, _exit() ends the child without running the test
    // program's exit handlers.
    if (pid == 0) {
      // A group of its own, and no hold on the test's output (a shell's own child may outlive it).
      ::setpgid(0, 0);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::signal(SIGTERM, ignoreTerm ? SIG_IGN : SIG_DFL);
      ::execv(path.constData(), argv.data());
      ::_exit(127);
    }
    // Listed before the wait, so TearDown() ends the child even if the wait fails.
    started << pid;
    waitForExec(pid, program);
    return pid;
  }
  void waitForExec(pid_t pid, const QString& program) {
    ASSERT_TRUE(eventually([&] {
      // Until execv() is done this link names the test program, and the service would read the
      // wrong facts. Only the end of the name is compared, since /bin/sh may lead to dash or bash,
      // which also end in "sh".
      return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QFileInfo(program).fileName());
    }));
  }
  // The wait status of a child that has ended (reaping it), or none while it runs.
  std::optional<int> endedStatus(pid_t pid) {
    int status = 0;
    // Polls up to 100 times with 20 ms pauses, about 2 s in all.
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        // Once reaped, the pid may be reused, so TearDown() must not signal it.
        started.removeAll(pid);
        return status;
      }
      QThread::msleep(20);
    }
    return std::nullopt;
  }

  QTemporaryDir programs;
  QList<pid_t> started;
  pid_t detached = 0;
};

TEST_F(RealProcessesTest, OurHelpersEndAndOthersSurvive) {
  const pid_t stubborn = spawn(programs.filePath("pdfinfo"), {"60"}, true);
  const pid_t polite = spawn(programs.filePath("pdfinfo"), {"60"});
  // A pdfinfo in another process tree: its starter leaves at once.
  int pipeFds[2];
  // Only the middle process learns the grandchild's pid, so it sends it back through this pipe.
  // Its exit then cuts the grandchild off from our process tree.
  ASSERT_EQ(::pipe(pipeFds), 0);
  const QByteArray helper = programs.filePath("pdfinfo").toLocal8Bit();
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(helper.constData(), helper.constData(), "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    (void)!::write(pipeFds[1], &grandchild, sizeof(grandchild));
    ::_exit(0);
  }
  (void)!::read(pipeFds[0], &detached, sizeof(detached));
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::waitpid(middle, nullptr, 0);
  waitForExec(detached, programs.filePath("pdfinfo"));

  // The ages are invented, so that processes just started count as five minutes old. `%2`, our own
  // pid, fills both places and makes the first two our children.
  runner->answers["ps"] = outcome(0, QStringLiteral("%1 %2 05:00 pdfinfo\n%3 %2 05:00 pdfinfo\n%4 1 05:00 pdfinfo\n")
                                         .arg(stubborn)
                                         .arg(::getpid())
                                         .arg(polite)
                                         .arg(detached));
  auto table = std::make_shared<RecordingRealTable>();
  awaitFuture(service(table).terminateStaleHelpers());

  const std::optional<int> stubbornStatus = endedStatus(stubborn);
  ASSERT_TRUE(stubbornStatus);
  EXPECT_TRUE(WIFSIGNALED(*stubbornStatus) && WTERMSIG(*stubbornStatus) == SIGKILL);
  // Nobody has reaped this child before this call, yet the log below has no 9 for it. A process
  // that is dead but not reaped must therefore count as exited.
  const std::optional<int> politeStatus = endedStatus(polite);
  ASSERT_TRUE(politeStatus);
  EXPECT_TRUE(WIFSIGNALED(*politeStatus) && WTERMSIG(*politeStatus) == SIGTERM);
  EXPECT_EQ(*table->sent, (QStringList{QStringLiteral("%1:15").arg(stubborn), QStringLiteral("%1:9").arg(stubborn),
                                          QStringLiteral("%1:15").arg(polite)}));
  // Signal 0 delivers nothing and only asks whether the process is there.
  EXPECT_EQ(::kill(detached, 0), 0) << "another tree's pdfinfo was signalled";
}

TEST_F(RealProcessesTest, OnlyRunsOfOurOwnProgramCountAsOtherCopies) {
  // Another copy of "our program", and a shell whose arguments merely say korvel.
  const pid_t copy = spawn(programs.filePath("korvel"), {"60"});
  // The last argument becomes the shell's `$0`, which puts korvel on its command line. The `;
  // true` keeps the shell from replacing itself with `sleep`.
  const pid_t mentions = spawn("/bin/sh", {"-c", "sleep 60; true", "korvel-notes"});
  // The real pgrep lists both (and maybe more of this machine); only the copy is ours.
  runner.reset();
  MaintenanceEnvironment env;
  env.processes = std::make_shared<RecordingRealTable>();
  env.ownExecutable = programs.filePath("korvel");
  env.engineExecutable = [this] { return programs.filePath("korvel-hub-engine"); };
  env.enginePid = [] { return qint64{0}; };
  // The environment is copied, not moved, because its table is read again at the end.
  MaintenanceService s(*container, env);
  awaitFuture(s.killOtherKorvelInstances());
  const std::optional<int> copyStatus = endedStatus(copy);
  ASSERT_TRUE(copyStatus) << "the other copy still runs";
  EXPECT_TRUE(WIFSIGNALED(*copyStatus) && WTERMSIG(*copyStatus) == SIGTERM);
  EXPECT_EQ(::kill(mentions, 0), 0);
  EXPECT_EQ(*std::static_pointer_cast<RecordingRealTable>(env.processes)->sent,
            QStringList{QStringLiteral("%1:15").arg(copy)});
}

}  // namespace
}  // namespace korvel
