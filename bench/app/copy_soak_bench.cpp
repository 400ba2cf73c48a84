// Memory over a long run of copies: the program `korvel` in a private home on
// the X display, on its history view, copying through the real clipboard
// (this process owns the X selection, the program's clipboard service reads
// it and runs the whole ingest). Each copy waits until the program has stored
// it, so the run goes as fast as the program takes copies and no faster.
//
// Prints resident memory (Rss, and the Anonymous part the process allocated
// itself, from /proc/<pid>/smaps_rollup)
//   - after start (once the window shows and start-up has settled),
//   - after the copies,
//   - after the idle time with nothing copied,
// the clips stored, the library file's size and the review cache's size (the
// bytes of `triage_cache`), and beside each figure the resident memory of the
// text recognition program that the program starts for pictures and ends when
// idle (not part of the program's own figure). Target: after the idle time,
// resident memory within 30 MiB of the start figure; the review cache one
// map, not a share of the library that grows with the copies.
//
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24" build/default/bench/bench_copy_soak_bench
//
// The copies are made as a user makes them, in another program: an xmessage
// has the keyboard focus from the start (KORVEL_SOAK_FOCUSED=1 leaves it with
// the program's window, whose map then goes on moving).
//
// KORVEL_SOAK_VOCABULARY=growing copies as users really do, at ten copies a
// second: texts of 50 to 3,000 characters whose words are mostly new (made-up
// words, names, codes, links, numbers, words of other scripts), 5 % pictures
// and 2 % lists of files. The same target holds, and the growth per 1,000
// further copies (printed with every 500) falls toward zero.
//
// KORVEL_SOAK_COPIES (5000), KORVEL_SOAK_IDLE_SECONDS (300) and
// KORVEL_SOAK_SETTLE_SECONDS (10) shorten or lengthen the run;
// KORVEL_BENCH_PROGRAM points at another build's `korvel`.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <vector>

#include "../support/event_loop.h"
#include "../support/growing_vocabulary.h"
#include "../support/other_program.h"
#include "../support/private_home.h"

using namespace korvel;

namespace {

int setting(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value >= 0 ? value : fallback;
}

// A copy as people make them: sentences of everyday words, now and then a
// link or a long passage; never the same twice.
QString copyText(int i, std::mt19937& random) {
  static const QStringList words = QStringLiteral(
      "harbour tide ledger invoice meeting garden planner budget lantern river quarterly draft summary "
      "recipe tomato basil journey ticket station platform engine review notes chapter figure table "
      "diagram network server backup archive photo album winter summer coastal mountain trail weather "
      "forecast market pricing supplier contract clause signature deadline project milestone")
                                       .split(' ');
  if (i % 10 == 7) return QStringLiteral("https://example.org/soak/%1/%2").arg(i).arg(words[random() % words.size()]);
  const int length = i % 25 == 3 ? 600 : 8 + int(random() % 40);
  QStringList sentence{QStringLiteral("Copy %1:").arg(i)};
  for (int w = 0; w < length; ++w) sentence << words[random() % words.size()];
  return sentence.join(' ') + '.';
}

struct Library {
  sqlite3* db = nullptr;
  explicit Library(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 2000);
  }
  ~Library() { sqlite3_close_v2(db); }
  qint64 value(const char* sql) const {
    sqlite3_stmt* stmt = nullptr;
    qint64 result = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      result = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return result;
  }
  qint64 clips() const { return value("SELECT count(*) FROM clip_events"); }
  qint64 reviewCacheBytes() const {
    return value("SELECT coalesce(sum(length(CAST(atoms_json AS BLOB)) + "
                 "length(CAST(coalesce(graph_json, '') AS BLOB))), 0) FROM triage_cache");
  }
};

struct Footprint {
  double rssMib = 0;
  double anonymousMib = 0;
};

Footprint footprintOf(qint64 pid) {
  const QByteArray rollup = bench::smapsRollup(pid);
  return {bench::rollupKb(rollup, "Rss") / 1024.0, bench::rollupKb(rollup, "Anonymous") / 1024.0};
}

// The resident memory of the program's text recognition program, which it
// starts with the first picture and ends when idle; 0 while none runs. Shown
// beside the program's own figure, which it is not part of.
double recognitionProgramRssMib(qint64 pid) {
  QByteArray children;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
    if (list.open(QIODevice::ReadOnly)) children += list.readAll() + ' ';
  }
  double mib = 0;
  for (const QByteArray& child : children.split(' ')) {
    if (child.isEmpty()) continue;
    QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child)));
    if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("korvel-text-rec"))
      mib += bench::rollupKb(bench::smapsRollup(child.toLongLong()), "Rss") / 1024.0;
  }
  return mib;
}

void BM_CopySoak(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display");
    return;
  }
  const int copies = setting("KORVEL_SOAK_COPIES", 5000);
  const int idleSeconds = setting("KORVEL_SOAK_IDLE_SECONDS", 300);
  const int settleSeconds = setting("KORVEL_SOAK_SETTLE_SECONDS", 10);
  const bool growing = qEnvironmentVariable("KORVEL_SOAK_VOCABULARY") == QLatin1String("growing");
  std::printf("%s\n", growing ? "growing vocabulary: most words new, 5 % pictures, 2 % file lists, 10 copies a second"
                               : "fixed vocabulary of everyday words");
  for (auto _ : state) {
    QTemporaryDir home;
    bench::prepareHome(home, 0);
    QProcess korvel;
    korvel.setProcessEnvironment(bench::environmentFor(home));
    korvel.setProgram(qEnvironmentVariable("KORVEL_BENCH_PROGRAM", QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel")));
    korvel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    korvel.start();
    if (!korvel.waitForStarted(10000)) {
      state.SkipWithError("korvel did not start");
      return;
    }
    const qint64 pid = korvel.processId();
    const QString libraryPath = home.path() + "/XDG_DATA_HOME/Korvel/korvel_event_log.sqlite";
    bench::runEventsUntil([&] { return QFileInfo::exists(libraryPath); }, 30000);
    bench::runEventsFor(settleSeconds * 1000);
    QProcess otherProgram;
    if (qEnvironmentVariableIntValue("KORVEL_SOAK_FOCUSED") != 1) {
      const bool focused = bench::focusAnotherProgram(otherProgram);
      std::printf("%s\n", focused ? "another program has the focus" : "no xmessage or xdotool: the program keeps the focus");
      bench::runEventsFor(2000);
    }
    const Footprint atStart = footprintOf(pid);
    std::printf("after start:        rss %.1f MiB, anonymous %.1f MiB\n", atStart.rssMib, atStart.anonymousMib);
    std::fflush(stdout);

    Library library(libraryPath);
    std::mt19937 random(42);
    bench::GrowingVocabulary vocabulary(42);
    const QString copiedFiles = home.path() + "/HOME/copied";
    QDir().mkpath(copiedFiles);
    QElapsedTimer clock;
    clock.start();
    int missed = 0;
    std::vector<double> rssEvery500;
    for (int i = 0; i < copies; ++i) {
      const qint64 before = library.clips();
      const qint64 copyStarted = clock.elapsed();
      if (!growing) {
        QGuiApplication::clipboard()->setText(copyText(i, random));
      } else if (i % 20 == 10) {
        QGuiApplication::clipboard()->setImage(vocabulary.picture(i));
      } else if (i % 50 == 25) {
        QGuiApplication::clipboard()->setMimeData(vocabulary.fileList(copiedFiles, i));
      } else {
        QGuiApplication::clipboard()->setText(vocabulary.text(i));
      }
      // Stored, or given up on after a while (a copy the program let go).
      if (!bench::runEventsUntil([&] { return library.clips() > before; }, 5000)) ++missed;
      if (growing && clock.elapsed() - copyStarted < 100) bench::runEventsFor(int(100 - (clock.elapsed() - copyStarted)));
      if ((i + 1) % 500 == 0) {
        const Footprint now = footprintOf(pid);
        rssEvery500.push_back(now.rssMib);
        // The growth over the last 1,000 copies, once there were that many.
        const QByteArray per1000 =
            rssEvery500.size() >= 3
                ? QByteArray::number(now.rssMib - rssEvery500[rssEvery500.size() - 3], 'f', 1) + " MiB"
                : QByteArray("-");
        std::printf("  %5d copies:      rss %.1f MiB, anonymous %.1f MiB, over the last 1000 copies %s, review "
                    "cache %lld bytes, text recognition program rss %.1f MiB (%.0f s)\n",
                    i + 1, now.rssMib, now.anonymousMib, per1000.constData(),
                    static_cast<long long>(library.reviewCacheBytes()), recognitionProgramRssMib(pid),
                    clock.elapsed() / 1000.0);
        std::fflush(stdout);
      }
    }
    const Footprint afterCopies = footprintOf(pid);
    std::printf("after %d copies: rss %.1f MiB, anonymous %.1f MiB (%d not stored within 5 s); text recognition "
                "program rss %.1f MiB\n",
                copies, afterCopies.rssMib, afterCopies.anonymousMib, missed, recognitionProgramRssMib(pid));
    std::fflush(stdout);

    bench::runEventsFor(idleSeconds * 1000);
    const Footprint afterIdle = footprintOf(pid);
    const qint64 cacheBytes = library.reviewCacheBytes();
    const qint64 libraryBytes = QFileInfo(libraryPath).size() + QFileInfo(libraryPath + "-wal").size();
    std::printf("after %d s idle:    rss %.1f MiB, anonymous %.1f MiB; text recognition program rss %.1f MiB\n",
                idleSeconds, afterIdle.rssMib, afterIdle.anonymousMib, recognitionProgramRssMib(pid));
    std::printf("clips %lld, library %.1f MiB, review cache %lld bytes (%.1f %% of the library)\n",
                static_cast<long long>(library.clips()), libraryBytes / 1048576.0,
                static_cast<long long>(cacheBytes), libraryBytes ? 100.0 * double(cacheBytes) / double(libraryBytes) : 0);
    std::fflush(stdout);

    state.counters["rss_start_mib"] = atStart.rssMib;
    state.counters["rss_copies_mib"] = afterCopies.rssMib;
    state.counters["rss_idle_mib"] = afterIdle.rssMib;
    state.counters["rss_growth_mib"] = afterIdle.rssMib - atStart.rssMib;
    if (rssEvery500.size() >= 3)
      state.counters["rss_last_1000_copies_mib"] = rssEvery500.back() - rssEvery500[rssEvery500.size() - 3];
    state.counters["review_cache_bytes"] = double(cacheBytes);
    state.counters["missed"] = missed;
    otherProgram.kill();
    otherProgram.waitForFinished(3000);
    ::kill(pid_t(pid), SIGTERM);
    if (!korvel.waitForFinished(15000)) korvel.kill();
    korvel.waitForFinished(5000);
  }
}

BENCHMARK(BM_CopySoak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
