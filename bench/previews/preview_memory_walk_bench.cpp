// What opening and closing previews leaves behind in the application.
//
// The real root application on the X display (the history view, an empty
// library), in this process. Real files of 25 kinds are written at run time
// by bench/previews/make_preview_walk_files.sh (LibreOffice headless, ffmpeg,
// ImageMagick, openssl, sqlite3, zip, and texts written by the script); two
// clips of each kind are stored through the application's database, then each
// clip is opened the way the user opens it (selected in the history view, its
// preview's frame opened, until the pane shows its content: no spinner left
// for a moment) and closed again ("Back to Map"), 50 openings in all.
//
// Printed: resident and private memory (/proc/self/smaps_rollup: Rss,
// Private_Clean + Private_Dirty; and Anonymous, the heaps without the code of
// the libraries a first preview of a kind loads) before the walk, the peak during it (VmHWM,
// set back before the walk), and after it, once the closed panes are gone
// and the application had the time it gives itself to hand memory back; per
// kind, what the resident set grew by over each of its two openings, from
// before opening to right after closing; and what the second 25 openings
// added, when the libraries a kind loads on first use are loaded already.
// Target: after within 60 MB of before.
//
// Also: the 55.7 MB notebook opened alone (BM_LargeNotebookInApp): the time
// until its cells show and the memory it adds while shown and after closing.
//
// Also: big files opened and closed twice each (BM_BigFilePreviewMemory), and
// beside them what the sound and web libraries leave on their own
// (BM_PreviewLibraryResidue: a second of sound, a short page; in a process of
// its own, as the libraries stay loaded).
//
// Run under an X server:
//   xvfb-run -a -s "-screen 0 1440x900x24" build/default/bench/bench_preview_memory_walk_bench
// A kind whose tool is missing is left out, and the output says so.
// KORVEL_WALK_FILES=<folder> keeps the files between runs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

#include "../support/event_loop.h"
#include "../support/preview_opening.h"
#include "core/database/korvel_database.h"
#include "core/services/insight_services.h"
#include "core/platform/method_channel.h"
#include "core/platform/preference_store.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/providers/provider_container.h"
#include "core/widgets/busy_spinner.h"
#include "features/history/presentation/views/detail_view.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "main.h"
#include "root_application.h"

using namespace korvel;

namespace {

struct WalkKind {
  const char* kind;
  const char* file;  // as the script names it
  const char* contentType;
};

// clang-format off
const WalkKind kKinds[] = {
    {"image-jpeg",   "harbour-photo.jpg", "imagePath"},
    {"image-png",    "chart-export.png",  "imagePath"},
    {"image-svg",    "station-map.svg",   "filePath"},
    {"audio-mp3",    "tone.mp3",          "filePath"},
    {"video-mp4",    "pier-clip.mp4",     "videoPath"},
    {"pdf",          "report.pdf",        "filePath"},
    {"office-docx",  "report.docx",       "filePath"},
    {"sheet-xlsx",   "readings.xlsx",     "filePath"},
    {"slides-pptx",  "talk.pptx",         "filePath"},
    {"ebook-epub",   "report.epub",       "filePath"},
    {"table-csv",    "stations.csv",      "filePath"},
    {"json",         "survey.json",       "filePath"},
    {"markdown",     "notes.md",          "filePath"},
    {"html",         "tide-table.html",   "filePath"},
    {"code-python",  "stations_tool.py",  "filePath"},
    {"notebook",     "analysis.ipynb",    "filePath"},
    {"subtitle-srt", "field-day.srt",     "filePath"},
    {"contact-vcf",  "team.vcf",          "filePath"},
    {"geo-geojson",  "buoys.geojson",     "filePath"},
    {"model-stl",    "hull.stl",          "filePath"},
    {"log",          "harbour.log",       "filePath"},
    {"cert-pem",     "station.pem",       "filePath"},
    {"font-ttf",     "DejaVuSans.ttf",    "filePath"},
    {"sqlite",       "stations.sqlite",   "filePath"},
    {"archive-zip",  "backup.zip",        "filePath"},
};
// clang-format on

using bench::runEventsFor;
using bench::runEventsUntil;

struct Memory {
  double rssMiB = 0;
  double privateMiB = 0;
  double anonymousMiB = 0;  // the heaps, apart from the code of libraries loaded on first use
};

qint64 rollupKb(const QByteArray& rollup, const QByteArray& field) {
  for (const QByteArray& line : rollup.split('\n'))
    if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
  return 0;
}

Memory memoryNow() {
  QFile file(QStringLiteral("/proc/self/smaps_rollup"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray rollup = file.readAll();
  return {rollupKb(rollup, "Rss") / 1024.0,
          (rollupKb(rollup, "Private_Clean") + rollupKb(rollup, "Private_Dirty")) / 1024.0,
          rollupKb(rollup, "Anonymous") / 1024.0};
}

// The resident set of the processes this one started, and theirs (the web
// engine's renderers, the text recogniser): memory the user sees the
// application take too.
double childrenRssMiB() {
  QHash<qint64, qint64> parentOf;
  QHash<qint64, qint64> rssKbOf;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool isPid = false;
    const qint64 pid = entry.toLongLong(&isPid);
    if (!isPid) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) continue;
    // The parent is the second field after the name, which ends at the last ')'.
    const QByteArray line = stat.readAll();
    parentOf[pid] = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
    for (const QByteArray& field : status.readAll().split('\n'))
      if (field.startsWith("VmRSS:")) rssKbOf[pid] = field.mid(6).trimmed().split(' ').first().toLongLong();
  }
  const qint64 self = QCoreApplication::applicationPid();
  qint64 kb = 0;
  for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
    qint64 up = it.value();
    for (int depth = 0; depth < 16 && up > 1 && up != self; ++depth) up = parentOf.value(up);
    if (up == self) kb += rssKbOf.value(it.key());
  }
  return kb / 1024.0;
}

double peakRssMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024.0;
  return 0;
}

// With KORVEL_WALK_SMAPS=<folder>, the process's mappings at a moment of the
// walk, for a closer look (the big walks save them before and after each
// opening). Reading them grows the heap by megabytes: the figures of such a
// run are not the walk's own.
void saveMappings(const char* name) {
  const QString folder = qEnvironmentVariable("KORVEL_WALK_SMAPS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QFile in(QStringLiteral("/proc/self/smaps"));
  QFile out(folder + "/" + QString::fromLatin1(name) + ".smaps");
  if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
}

void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The files of the walk, written once per run (or kept in the folder named by
// KORVEL_WALK_FILES, and written there only while it is empty).
QString walkFiles(QStringList& skipped) {
  static QTemporaryDir temporary;
  static const QString folder =
      qEnvironmentVariableIsEmpty("KORVEL_WALK_FILES") ? temporary.path() : qEnvironmentVariable("KORVEL_WALK_FILES");
  static QStringList skippedOnce;
  static bool made = false;
  if (!made) {
    made = true;
    QDir().mkpath(folder);
    if (!QDir(folder).isEmpty()) {
      skipped = skippedOnce;
      return folder;
    }
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("bash"), {QStringLiteral(KORVEL_SOURCE_DIR "/bench/previews/make_preview_walk_files.sh"),
                                          folder});
    script.waitForFinished(10 * 60 * 1000);
    for (const QByteArray& line : script.readAllStandardOutput().split('\n'))
      if (line.startsWith("skipped ")) skippedOnce << QString::fromUtf8(line);
  }
  skipped = skippedOnce;
  return folder;
}

// The real application in this process, with a private home and an empty library.
using WalkApp = bench::InProcessApp;

// The history view in a full-size window; false (and the round marked as
// skipped) when the application did not start.
bool showHistory(WalkApp& run, benchmark::State& state) {
  if (bench::showHistory(run)) return true;
  state.SkipWithError("the application did not start");
  return false;
}

// A web server on this computer for the walk's links: each GET gets the file
// of the walk's folder that the address names, as an HTML page or a JPEG
// picture.
class WalkWebServer : public QTcpServer {
 public:
  explicit WalkWebServer(QString folder) : folder_(std::move(folder)) {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
      }
    });
  }
  QString address(const QString& file) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(file);
  }

 private:
  void answer(QTcpSocket* socket) {
    request_[socket] += socket->readAll();
    const QByteArray& head = request_[socket];
    if (!head.contains("\r\n\r\n")) return;
    const QString name = QFileInfo(QString::fromUtf8(head.split(' ').value(1))).fileName();
    request_.remove(socket);
    QFile file(folder_ + "/" + name);
    const bool found = !name.isEmpty() && file.open(QIODevice::ReadOnly);
    const QByteArray body = found ? file.readAll() : QByteArray();
    const QByteArray type = name.endsWith(QLatin1String(".jpg")) ? "image/jpeg" : "text/html; charset=utf-8";
    // Kept for an hour, as a site's pictures are: the engine's memory cache takes them.
    socket->write(found ? "HTTP/1.1 200 OK\r\nCache-Control: max-age=3600\r\nContent-Type: " + type + "\r\n"
                        : QByteArray("HTTP/1.1 404 Not Found\r\n"));
    socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
    socket->write(body);
    socket->disconnectFromHost();
  }

  QString folder_;
  QHash<QTcpSocket*, QByteArray> request_;
};

using bench::closePreview;
using bench::openPreview;

void BM_PreviewMemoryWalk(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  QStringList skipped;
  const QString files = walkFiles(skipped);
  for (const QString& line : skipped) std::fprintf(stderr, "%s\n", qPrintable(line));

  for (auto _ : state) {
    WalkApp run(0);
    if (!showHistory(run, state)) return;

    // Two clips per kind, stored as the application stores a copied file.
    struct Clip {
      const WalkKind* kind;
      QString id;
    };
    QList<Clip> first;
    QList<Clip> second;
    KorvelDatabase& db = dbProvider(run.container);
    // KORVEL_WALK_KINDS=video-mp4,html walks only those kinds (to look at one closely).
    const QStringList only = qEnvironmentVariable("KORVEL_WALK_KINDS").split(',', Qt::SkipEmptyParts);
    for (const WalkKind& kind : kKinds) {
      if (!only.isEmpty() && !only.contains(QString::fromLatin1(kind.kind))) continue;
      const QString path = files + "/" + kind.file;
      if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "left out %s: %s was not made\n", kind.kind, kind.file);
        continue;
      }
      const QFileInfo info(path);
      const QString copy = files + "/" + info.completeBaseName() + "-2." + info.suffix();
      if (!QFileInfo::exists(copy)) QFile::copy(path, copy);
      int n = 0;
      for (const QString& file : {path, copy}) {
        const QString id = QStringLiteral("walk-%1-%2").arg(QString::fromLatin1(kind.kind)).arg(++n);
        db.insert(ClipEventsCompanion::insert(id, "created", kind.contentType, file, "h-" + id)).waitForFinished();
        (n == 1 ? first : second).append({&kind, id});
      }
    }
    // Start-up settles and the application hands back what start-up left.
    runEventsFor(8000);

    const Memory before = memoryNow();
    saveMappings("before");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    // What each opening left behind: the resident set after closing it less before opening it.
    QHash<const WalkKind*, QList<double>> leftByKind;
    int opened = 0;
    int failed = 0;
    // The resident set once the first 25 are closed: the second 25 open kinds
    // whose libraries (web engine, media framework, PDF renderer) are loaded
    // already, so what they add is what previews keep.
    double rssAfterFirstPass = 0;
    for (const QList<Clip>* pass : {&first, &second}) {
      if (pass == &second) rssAfterFirstPass = memoryNow().rssMiB;
      for (const Clip& clip : *pass) {
        const double rssBefore = memoryNow().rssMiB;
        if (openPreview(run, clip.id)) {
          ++opened;
        } else {
          ++failed;
          std::fprintf(stderr, "%s did not finish loading\n", qPrintable(clip.id));
        }
        closePreview(run);
        leftByKind[clip.kind] << memoryNow().rssMiB - rssBefore;
      }
    }
    const double walkSeconds = clock.elapsed() / 1000.0;
    const double peak = peakRssMiB();
    // What a user sees a little later: the closed panes are gone, and the
    // application had its time to hand memory back.
    runEventsFor(6000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runEventsFor(500);
    const Memory after = memoryNow();
    saveMappings("after");

    std::fprintf(stderr, "\n%-14s %12s %12s   (resident MiB left after closing, first and second clip)\n", "kind",
                 "first", "second");
    for (const Clip& clip : first) {
      const QList<double> left = leftByKind.value(clip.kind);
      std::fprintf(stderr, "%-14s %+12.1f %+12.1f\n", clip.kind->kind, left.value(0), left.value(1));
    }
    std::fprintf(stderr,
                 "\nopened %d previews (%d did not finish) of %d kinds in %.1f s\n"
                 "before: rss %.1f MiB, private %.1f MiB (anonymous %.1f)\n"
                 "peak:   rss %.1f MiB\n"
                 "after:  rss %.1f MiB, private %.1f MiB (anonymous %.1f)\n"
                 "grew:   rss %+.1f MiB, private %+.1f MiB (anonymous %+.1f) (target: within 60 MB)\n"
                 "second 25 previews (libraries already loaded): rss %+.1f MiB\n\n",
                 opened, failed, int(first.size()), walkSeconds, before.rssMiB, before.privateMiB, before.anonymousMiB,
                 peak, after.rssMiB, after.privateMiB, after.anonymousMiB, after.rssMiB - before.rssMiB,
                 after.privateMiB - before.privateMiB, after.anonymousMiB - before.anonymousMiB,
                 after.rssMiB - rssAfterFirstPass);

    state.SetIterationTime(walkSeconds);
    state.counters["kinds"] = double(first.size());
    state.counters["opened"] = opened;
    state.counters["rss_before_MiB"] = before.rssMiB;
    state.counters["private_before_MiB"] = before.privateMiB;
    state.counters["rss_peak_MiB"] = peak;
    state.counters["rss_after_MiB"] = after.rssMiB;
    state.counters["private_after_MiB"] = after.privateMiB;
    state.counters["rss_grew_MiB"] = after.rssMiB - before.rssMiB;
    state.counters["private_grew_MiB"] = after.privateMiB - before.privateMiB;
    state.counters["anonymous_grew_MiB"] = after.anonymousMiB - before.anonymousMiB;
    state.counters["second_pass_grew_MiB"] = after.rssMiB - rssAfterFirstPass;
  }
}

// The 55.7 MB notebook (plots, long printed logs, HTML tables) opened in the
// application: the time from the click until its cells show, and what it adds
// to the resident set while shown and after it is closed.
void BM_LargeNotebookInApp(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  QStringList skipped;
  const QString path = walkFiles(skipped) + "/big-analysis.ipynb";
  if (!QFileInfo(path).isFile()) {
    state.SkipWithError("the large notebook was not made (python3 missing)");
    return;
  }
  for (auto _ : state) {
    WalkApp run(0);
    if (!showHistory(run, state)) return;
    dbProvider(run.container)
        .insert(ClipEventsCompanion::insert("big-notebook", "created", "filePath", path, "h-big-notebook"))
        .waitForFinished();
    runEventsFor(8000);
    const Memory before = memoryNow();
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    const bool shown = openPreview(run, QStringLiteral("big-notebook"));
    // (openPreview waits 300 ms without a spinner to call it shown.)
    const double shownMs = std::max<qint64>(0, clock.elapsed() - 300);
    const Memory open = memoryNow();
    const double peak = peakRssMiB();
    closePreview(run);
    runEventsFor(6000);
    const Memory after = memoryNow();
    std::fprintf(stderr,
                 "\nlarge notebook (%.1f MB): shown after %.0f ms%s\n"
                 "before: rss %.1f MiB; shown: rss %.1f MiB (peak %.1f); after closing: rss %.1f MiB\n\n",
                 QFileInfo(path).size() / 1e6, shownMs, shown ? "" : " (did not finish)", before.rssMiB, open.rssMiB,
                 peak, after.rssMiB);
    state.SetIterationTime(shownMs / 1e3);
    state.counters["shown_ms"] = shownMs;
    state.counters["rss_added_MiB"] = open.rssMiB - before.rssMiB;
    state.counters["rss_peak_added_MiB"] = peak - before.rssMiB;
    state.counters["rss_after_close_MiB"] = after.rssMiB - before.rssMiB;
  }
}

// Files opened and closed twice each, the way the user does. Printed per
// file: what the resident set held while it was shown, the peak, and what each
// of its openings left after closing (and of that, the heaps: the rest is the
// code and data of the libraries a first opening loads); then what the whole
// walk and its second round left. The first opening of a kind loads its
// libraries for good; the second round shows what closed previews keep.
// Target: the second round leaves at most 8 MiB.
void walkFilesTwice(benchmark::State& state, const QList<WalkKind>& walked) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  QStringList skipped;
  const QString files = walkFiles(skipped);
  for (auto _ : state) {
    WalkApp run(0);
    if (!showHistory(run, state)) return;
    KorvelDatabase& db = dbProvider(run.container);
    WalkWebServer server(files);
    QList<const WalkKind*> kinds;
    const QStringList only = qEnvironmentVariable("KORVEL_WALK_KINDS").split(',', Qt::SkipEmptyParts);
    for (const WalkKind& kind : walked) {
      if (!only.isEmpty() && !only.contains(QString::fromLatin1(kind.kind))) continue;
      const QString path = files + "/" + kind.file;
      if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "left out %s: %s was not made\n", kind.kind, kind.file);
        continue;
      }
      kinds << &kind;
      // A link clip holds the page's address on the walk's server.
      const bool link = QLatin1String(kind.contentType) == QLatin1String("url");
      const QString content = link ? server.address(QString::fromLatin1(kind.file)) : path;
      for (int n = 1; n <= 2; ++n) {
        const QString id = QStringLiteral("big-%1-%2").arg(QString::fromLatin1(kind.kind)).arg(n);
        db.insert(ClipEventsCompanion::insert(id, "created", kind.contentType, content, "h-" + id)).waitForFinished();
      }
    }
    runEventsFor(8000);
    const Memory before = memoryNow();
    resetPeak();
    struct Opening {
      double shown = 0, peak = 0, left = 0;
      double leftAnonymous = 0;  // of what it left, the heaps (the rest: code and data of libraries it loaded)
      double childrenLeft = 0;   // what the processes it started still hold after closing
    };
    QHash<const WalkKind*, QList<Opening>> openings;
    double afterFirstRound = 0;
    for (int n = 1; n <= 2; ++n) {
      if (n == 2) afterFirstRound = memoryNow().rssMiB;
      for (const WalkKind* kind : kinds) {
        const QString id = QStringLiteral("big-%1-%2").arg(QString::fromLatin1(kind->kind)).arg(n);
        saveMappings(qPrintable(id + "-before"));
        const Memory memoryBefore = memoryNow();
        const double rssBefore = memoryBefore.rssMiB;
        const double childrenBefore = childrenRssMiB();
        resetPeak();
        Opening opening;
        if (!openPreview(run, id)) std::fprintf(stderr, "%s did not finish loading\n", qPrintable(id));
        opening.shown = memoryNow().rssMiB - rssBefore;
        opening.peak = peakRssMiB() - rssBefore;
        closePreview(run);
        // The time the application gives itself to hand memory back.
        runEventsFor(3000);
        const Memory memoryAfter = memoryNow();
        opening.left = memoryAfter.rssMiB - rssBefore;
        opening.leftAnonymous = memoryAfter.anonymousMiB - memoryBefore.anonymousMiB;
        opening.childrenLeft = childrenRssMiB() - childrenBefore;
        saveMappings(qPrintable(id + "-after"));
        openings[kind] << opening;
      }
    }
    runEventsFor(3000);
    const Memory after = memoryNow();
    std::fprintf(stderr,
                 "\n%-14s %45s %45s\n(resident MiB over before opening; of what was left, the heaps; what the "
                 "processes it started still held)\n",
                 "file", "first: shown / peak / left (heaps) [children]", "second: shown / peak / left (heaps) [children]");
    for (const WalkKind* kind : kinds) {
      const QList<Opening>& o = openings.value(kind);
      std::fprintf(stderr, "%-14s %+8.1f %+8.1f %+8.1f (%+6.1f) [%+6.1f]   %+8.1f %+8.1f %+8.1f (%+6.1f) [%+6.1f]\n",
                   kind->kind, o.value(0).shown, o.value(0).peak, o.value(0).left, o.value(0).leftAnonymous,
                   o.value(0).childrenLeft, o.value(1).shown, o.value(1).peak, o.value(1).left,
                   o.value(1).leftAnonymous, o.value(1).childrenLeft);
    }
    std::fprintf(stderr,
                 "\nwalk: before rss %.1f MiB, after rss %.1f MiB (grew %+.1f); "
                 "second round left %+.1f MiB (target: at most 8 MiB)\n\n",
                 before.rssMiB, after.rssMiB, after.rssMiB - before.rssMiB, after.rssMiB - afterFirstRound);
    state.SetIterationTime(1);
    state.counters["rss_before_MiB"] = before.rssMiB;
    state.counters["rss_after_MiB"] = after.rssMiB;
    state.counters["second_round_left_MiB"] = after.rssMiB - afterFirstRound;
  }
}


// Big files: a minute of music, a web page (as a file, and as a link to a
// server on this computer), a linked page of eight pictures, 20 MB of JSON,
// 1 MB of prose, 5 MB of one line and 100 MB of log.
void BM_BigFilePreviewMemory(benchmark::State& state) {
  walkFilesTwice(state, {
                            {"audio-mp3", "tone.mp3", "filePath"},
                            {"html", "tide-table.html", "filePath"},
                            {"web-link", "tide-table.html", "url"},
                            {"web-pictures", "picture-page.html", "url"},
                            {"json-20mb", "big-survey.json", "filePath"},
                            {"text-1mb", "big-notes.txt", "filePath"},
                            {"text-one-line", "one-line.txt", "filePath"},
                            {"log-100mb", "big-harbour.log", "filePath"},
                        });
}

// What the libraries of the big walk's sound and web page leave on their
// own: a second of sound and a page of a few lines (a file, then a link),
// opened first in a fresh
// process (run it alone: --benchmark_filter=LibraryResidue). The big walk's
// first openings of those kinds should leave no more than this and a few MiB.
void BM_PreviewLibraryResidue(benchmark::State& state) {
  walkFilesTwice(state, {
                            {"audio-second", "tone-second.mp3", "filePath"},
                            {"html-small", "small-page.html", "filePath"},
                            {"web-link-small", "small-page.html", "url"},
                        });
}

BENCHMARK(BM_PreviewMemoryWalk)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LargeNotebookInApp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BigFilePreviewMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PreviewLibraryResidue)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // The web engine's sandbox refuses to run as root (as scripts/run does for the app).
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
