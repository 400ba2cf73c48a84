// Quick copies, side by side with a peer: 40 distinct texts copied one after
// another by another X client (this program's own connection, owning the
// CLIPBOARD selection in turn and serving it as any application does) at
// 125 ms and at 50 ms apart, while another program's window (xmessage) has
// the keyboard focus. Counts how many of the 40 each clipboard keeper holds
// afterwards, exactly as copied:
//   korvel  the program `korvel` started as a user starts it, in a private
//           home (its library read back from its database file)
//   copyq   CopyQ from Debian's packages in a private home (its items read
//           back with `copyq read`); skipped when it is not installed
// Targets: all 40 kept at 125 ms, at least 36 at 50 ms, and never fewer than
// the peer. The figure is a count, so a busy machine changes it little; a
// lost copy is one whose owner gave the clipboard up before it was read.
//
// Run under an X server and a session bus, e.g.
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24" build/default/bench/bench_quick_copies_bench
// KORVEL_BENCH_PROGRAM points the Korvel case at another build's `korvel`;
// KORVEL_BENCH_LOG names a file for the keeper's own output. The copies a
// keeper did not keep are listed on standard error.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCopies = 40;

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs = 50) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QThread::msleep(stepMs);
  }
  return true;
}

QByteArray run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {},
               int timeoutMs = 5000) {
  QProcess process;
  if (!env.isEmpty()) process.setProcessEnvironment(env);
  process.start(program, arguments);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return {};
  }
  return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// Another X client that copies: it owns CLIPBOARD with one text at a time and
// answers every request for it (TARGETS and the text formats) on a thread of
// its own, as a program does until another takes the clipboard; the bench's
// own thread only paces the copies and asks the keepers.
class Copier {
 public:
  Copier() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_) || ::pipe(wake_) != 0) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    for (const char* name : {"CLIPBOARD", "TARGETS", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8",
                             "text/plain", "ATOM"})
      atoms_.insert(QByteArray(name), intern(name));
    xcb_flush(c_);
    serving_ = std::thread([this] { serve(); });
  }
  ~Copier() {
    if (serving_.joinable()) {
      post([this] { stop_ = true; });
      serving_.join();
    }
    if (wake_[0] >= 0) {
      ::close(wake_[0]);
      ::close(wake_[1]);
    }
    if (c_) xcb_disconnect(c_);
  }
  bool ok() const { return c_ && !xcb_connection_has_error(c_) && serving_.joinable(); }

  // Takes the clipboard with `text`.
  void copy(const QByteArray& text) {
    post([this, text] {
      text_ = text;
      xcb_set_selection_owner(c_, window_, atoms_.value("CLIPBOARD"), XCB_CURRENT_TIME);
      xcb_flush(c_);
    });
  }
  // Gives the clipboard up.
  void release() {
    post([this] {
      xcb_set_selection_owner(c_, XCB_NONE, atoms_.value("CLIPBOARD"), XCB_CURRENT_TIME);
      xcb_flush(c_);
    });
  }

 private:
  // Runs `step` on the serving thread, before it answers the next request.
  void post(std::function<void()> step) {
    {
      std::lock_guard lock(mutex_);
      steps_.push_back(std::move(step));
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  }
  void serve() {
    while (!stop_) {
      pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(fds, 2, -1);
      if (fds[1].revents & POLLIN) {
        char sink[64];
        [[maybe_unused]] const ssize_t read = ::read(wake_[0], sink, sizeof sink);
        std::vector<std::function<void()>> steps;
        {
          std::lock_guard lock(mutex_);
          steps.swap(steps_);
        }
        for (const auto& step : steps) step();
      }
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
          answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
        std::free(event);
      }
      if (xcb_connection_has_error(c_)) return;
    }
  }
  xcb_atom_t intern(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  }
  void answer(const xcb_selection_request_event_t& request) {
    constexpr xcb_atom_t kNone = XCB_ATOM_NONE;
    const xcb_atom_t property = request.property == kNone ? request.target : request.property;
    bool served = true;
    if (request.target == atoms_.value("TARGETS")) {
      const xcb_atom_t offered[] = {atoms_.value("TARGETS"), atoms_.value("UTF8_STRING"), atoms_.value("STRING"),
                                    atoms_.value("TEXT"), atoms_.value("text/plain;charset=utf-8"),
                                    atoms_.value("text/plain")};
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.value("ATOM"), 32,
                          uint32_t(std::size(offered)), offered);
    } else if (request.target == atoms_.value("UTF8_STRING") || request.target == atoms_.value("STRING") ||
               request.target == atoms_.value("TEXT") || request.target == atoms_.value("text/plain;charset=utf-8") ||
               request.target == atoms_.value("text/plain")) {
      const xcb_atom_t type = request.target == atoms_.value("TEXT") ? atoms_.value("UTF8_STRING") : request.target;
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8, uint32_t(text_.size()),
                          text_.constData());
    } else {
      served = false;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : kNone;
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c_);
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  QHash<QByteArray, xcb_atom_t> atoms_;
  QByteArray text_;  // serving thread
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<std::function<void()>> steps_;
  bool stop_ = false;  // serving thread
  std::thread serving_;
};

// A private home for one keeper.
struct Home {
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  Home() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      const QString path = dir.path() + "/" + name;
      QDir().mkpath(path);
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      env.insert(name, path);
    }
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TMPDIR", dir.path() + "/XDG_RUNTIME_DIR");
    if (::getuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  QString path(const QString& relative) const { return dir.path() + "/" + relative; }
};

// One clipboard keeper: started, asked what it holds, ended.
class Keeper {
 public:
  virtual ~Keeper() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(5000)) process_.kill();
      process_.waitForFinished(2000);
    }
  }
  virtual bool start() = 0;
  // The texts it keeps (none when it cannot be asked).
  virtual std::optional<QSet<QByteArray>> texts() = 0;

 protected:
  Home home_;
  QProcess process_;
};

class KorvelKeeper : public Keeper {
 public:
  bool start() override {
    QDir().mkpath(home_.path("XDG_CONFIG_HOME/Korvel"));
    QFile prefs(home_.path("XDG_CONFIG_HOME/Korvel/preferences.json"));
    if (!prefs.open(QIODevice::WriteOnly)) return false;
    prefs.write(R"({"korvel_first_run_boot": false, "korvel_onboarding_completed": true})");
    prefs.close();
    process_.setProcessEnvironment(home_.env);
    process_.setProgram(qEnvironmentVariable("KORVEL_BENCH_PROGRAM", QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel")));
    process_.setStandardOutputFile(qEnvironmentVariable("KORVEL_BENCH_LOG", QProcess::nullDevice()));
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start();
    return process_.waitForStarted(10000);
  }
  std::optional<QSet<QByteArray>> texts() override {
    const QByteArray file = QFile::encodeName(home_.path("XDG_DATA_HOME/Korvel/korvel_event_log.sqlite"));
    if (!QFile::exists(QString::fromLocal8Bit(file))) return std::nullopt;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return std::nullopt;
    }
    sqlite3_busy_timeout(db, 2000);
    std::optional<QSet<QByteArray>> texts;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT payload FROM clip_events WHERE is_archived = 0", -1, &statement, nullptr) ==
        SQLITE_OK) {
      texts.emplace();
      while (sqlite3_step(statement) == SQLITE_ROW) {
        texts->insert(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                 sqlite3_column_bytes(statement, 0)));
      }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return texts;
  }
};

class CopyqKeeper : public Keeper {
 public:
  static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("copyq")).isEmpty(); }
  bool start() override {
    process_.setProcessEnvironment(home_.env);
    process_.setProgram(QStringLiteral("copyq"));
    process_.setStandardOutputFile(qEnvironmentVariable("KORVEL_BENCH_LOG", QProcess::nullDevice()));
    process_.setStandardErrorFile(qEnvironmentVariable("KORVEL_BENCH_LOG", QProcess::nullDevice()));
    process_.start();
    if (!process_.waitForStarted(10000)) return false;
    return waitUntil([&] { return !run("copyq", {"count"}, home_.env).isEmpty(); }, 20000, 200);
  }
  std::optional<QSet<QByteArray>> texts() override {
    const QByteArray count = run("copyq", {"count"}, home_.env).trimmed();
    if (count.isEmpty()) return std::nullopt;
    QSet<QByteArray> texts;
    for (int i = 0; i < count.toInt(); ++i) texts.insert(run("copyq", {"read", QString::number(i)}, home_.env));
    return texts;
  }
  ~CopyqKeeper() override { run("copyq", {"exit"}, home_.env); }
};

// Another program's window with the keyboard focus, as when the user works elsewhere.
struct OtherWindow {
  QProcess xmessage;
  bool focus() {
    xmessage.start(QStringLiteral("xmessage"), {"-geometry", "300x100+600+400", QStringLiteral("another program")});
    if (!xmessage.waitForStarted(3000)) return false;
    QByteArray id;
    waitUntil(
        [&] {
          id = run("xdotool", {"search", "--onlyvisible", "--class", "Xmessage"}).trimmed().split('\n').value(0);
          return !id.isEmpty();
        },
        5000, 100);
    return !id.isEmpty() && !run("xdotool", {"windowfocus", "--sync", QString::fromLatin1(id)}).isNull();
  }
  ~OtherWindow() {
    if (xmessage.state() == QProcess::NotRunning) return;
    xmessage.kill();
    xmessage.waitForFinished(2000);
  }
};

void BM_QuickCopies(benchmark::State& state, bool copyq) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  if (copyq && !CopyqKeeper::installed()) {
    state.SkipWithError("CopyQ is not installed: the peer is left out");
    return;
  }
  const int intervalMs = int(state.range(0));
  for (auto _ : state) {
    Copier copier;
    if (!copier.ok()) {
      state.SkipWithError("no X connection for the copier");
      return;
    }
    std::unique_ptr<Keeper> keeper;
    if (copyq) {
      keeper = std::make_unique<CopyqKeeper>();
    } else {
      keeper = std::make_unique<KorvelKeeper>();
    }
    if (!keeper->start()) {
      state.SkipWithError("the keeper did not start");
      return;
    }
    // Ready once it keeps a copy: markers copied one after another, 1.5 s
    // apart, until one shows (what the clipboard held at its start it may leave out).
    const QByteArray runTag = QUuid::createUuid().toByteArray(QUuid::Id128).left(8);
    int markers = 0;
    QElapsedTimer sinceMarker;
    const bool ready = waitUntil(
        [&] {
          if (!sinceMarker.isValid() || sinceMarker.elapsed() > 1500) {
            copier.copy("quick copies are about to start, run " + runTag + ", marker " + QByteArray::number(++markers));
            sinceMarker.start();
          }
          const auto kept = keeper->texts();
          if (!kept) return false;
          for (const QByteArray& text : *kept)
            if (text.startsWith("quick copies are about to start, run " + runTag)) return true;
          return false;
        },
        60000, 300);
    if (!ready) {
      state.SkipWithError("the keeper never kept the first copy");
      return;
    }
    OtherWindow other;
    other.focus();
    QThread::msleep(1000);

    QList<QByteArray> copies;
    for (int i = 1; i <= kCopies; ++i)
      copies << QStringLiteral("Quick copy %1 of %2, %3 ms apart, run %4: caf\u00e9 \u05e9\u05dc\u05d5\u05dd \u65e5\u672c")
                    .arg(i)
                    .arg(kCopies)
                    .arg(intervalMs)
                    .arg(QString::fromLatin1(runTag))
                    .toUtf8();
    const auto start = Clock::now();
    for (int i = 0; i < kCopies; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(i * intervalMs));
      copier.copy(copies[i]);
    }
    // The last copy stays on the clipboard a while, as it would.
    QThread::msleep(1000);
    int kept = 0;
    int previous = -1;
    // Done once the count has held still for 2 s (or after 30 s).
    QElapsedTimer settling;
    settling.start();
    QElapsedTimer still;
    still.start();
    while (settling.elapsed() < 30000) {
      QThread::msleep(250);
      const auto texts = keeper->texts();
      kept = 0;
      if (texts)
        for (const QByteArray& copy : copies) kept += texts->contains(copy) ? 1 : 0;
      if (kept != previous) {
        previous = kept;
        still.restart();
      } else if (still.elapsed() > 2000) {
        break;
      }
    }
    copier.release();
    if (const auto texts = keeper->texts(); texts && kept < kCopies)
      for (const QByteArray& copy : copies)
        if (!texts->contains(copy)) std::fprintf(stderr, "not kept: %s\n", copy.constData());
    state.counters["kept"] = kept;
    state.counters["copies"] = kCopies;
    state.SetLabel(QStringLiteral("%1: %2 of %3 kept at %4 ms")
                       .arg(copyq ? "CopyQ" : "Korvel")
                       .arg(kept)
                       .arg(kCopies)
                       .arg(intervalMs)
                       .toStdString());
  }
}

BENCHMARK_CAPTURE(BM_QuickCopies, korvel, false)->Arg(125)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_QuickCopies, copyq, true)->Arg(125)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // One connection held for the whole run: an X server that sees its last
  // client go resets itself, and would refuse the next run's clients meanwhile.
  xcb_connection_t* keepAlive = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : xcb_connect(nullptr, nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (keepAlive) xcb_disconnect(keepAlive);
  return 0;
}
