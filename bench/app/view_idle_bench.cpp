// What each view costs while the user does nothing: the real root application
// on the X display, with a library of 1,500 clips in 16 themes (so the review
// finds 16 topics and the history view's map shows its largest size, 78
// words), 50 nudges on the review and 48 stored term connections (the
// discovery graph's 24 pills and its 30 strongest links), one view after the
// other left idle,
// first with the window focused, then with another program's window
// (xmessage) focused. CPU is this process's CPU time (/proc/self/stat, user +
// system) over 30 s, in % of one core; it counts only what the application
// runs, so it holds on a machine busy with other work. Wake-ups are the
// context switches of all its threads per second (/proc/self/task/*/status),
// the firmer figure when the CPU share is near zero.
//
//   History          the history view with its keyword map at its largest
//   History word     the same with one word of the map selected (its orbit turns)
//   History grid     the history list as a grid of tiles
//   Review           the insight hub with its 50 nudge cards
//   Discovery, Folders, Brief Studio, Settings
//   Help             the help window over the history view
//
// Targets: every view at most 3 % of a core focused and under 100 wake-ups a
// second, 0 % with another program's window focused. The load average of the
// machine is printed before and after (the figures are this process's own,
// but a loaded machine delays its wake-ups).
//
// Run under an X server with a session bus, e.g.
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24" build/default/bench/bench_view_idle_bench
// KORVEL_IDLE_SECONDS changes the 30 s, KORVEL_IDLE_CLIPS the 1,500 clips,
// KORVEL_IDLE_THEMES the 16 themes (0: clips of loose words, no themes),
// KORVEL_IDLE_NUDGES the 50 nudges (0: the review's own), KORVEL_IDLE_PULSING=1
// puts the most confident nudges first (the cards in sight pulse), KORVEL_IDLE_LINKS=0
// leaves the term connections out (the discovery graph shows its empty state),
// KORVEL_IDLE_VIEWS picks views by name ("Review,Help"), KORVEL_IDLE_PAINTS=1
// also lists the widgets that painted most while focused (how often, how
// many pixels), to find what still repaints, and KORVEL_IDLE_WAKES=1 the
// timer, paint and posted events of the main thread while unfocused (what
// wakes the application), announcing that phase first so a tracer such as
// `strace -f -p <pid>` can watch the other threads; KORVEL_IDLE_WAKES=2
// lists them while focused too; either also splits the wake-ups by thread
// (the main thread, the X connection's reader, the thread pool's workers).

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <QPaintEvent>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "../support/in_process_app.h"
#include "core/help_ui/help_center.h"
#include "core/services/shell_services.h"
#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/insight_state.h"
#include "core/state/settings_state.h"
#include "core/state/halvex_dna_settings.h"
#include "features/triage/presentation/widgets/context_discovery_visualization.h"
#include "features/triage/presentation/widgets/nudge_card.h"

using namespace korvel;
using bench::cpuSeconds;
using bench::InProcessApp;
using bench::runEventsFor;
using bench::runEventsUntil;
using bench::shownMap;

namespace {

struct View {
  const char* name;
  ViewType view;
  bool help = false;        // the help window over the view
  bool selectWord = false;  // a word of the history map selected
  bool grid = false;        // the history list as a grid
};

// `count` nudges of every kind, a few of them confident enough to pulse, as
// the review shows after a long session; `pulsingFirst`: the most confident
// first, so the cards in sight pulse.
std::vector<Nudge> manyNudges(int count, bool pulsingFirst) {
  const NudgeKind kinds[] = {NudgeKind::standard, NudgeKind::insight,        NudgeKind::tagPulse,
                             NudgeKind::discovery, NudgeKind::synthesis,     NudgeKind::thematicBridge,
                             NudgeKind::humanistic, NudgeKind::temporal,     NudgeKind::contradiction};
  const char* routines[] = {"tag_pulse", "summarizer", "pivot", "humanistic", "temporal", "housekeeping"};
  std::vector<Nudge> out;
  for (int i = 0; i < count; ++i) {
    Nudge n;
    n.id = QStringLiteral("bench-nudge-%1").arg(i);
    n.atom.label = QStringLiteral("Theme %1").arg(i + 1);
    n.atom.commonKeywords = {QStringLiteral("topic%1").arg(i), QStringLiteral("notes")};
    n.message = QStringLiteral("Clips about theme %1 keep coming back; a summary would gather them.").arg(i + 1);
    n.createdAt = QDateTime::currentDateTime();
    n.routineType = QString::fromLatin1(routines[i % 6]);
    n.title = n.routineType;
    const double rank = double(i % 10) / 9.0;
    n.confidence = pulsingFirst ? 0.95 - 0.6 * rank : 0.35 + 0.6 * rank;
    n.kind = kinds[i % 9];
    n.triggerLabel = QStringLiteral("Trigger");
    out.push_back(std::move(n));
  }
  return out;
}

// Stored connections between 24 terms, each linked to the next and to the
// fifth after it, of strengths from 0.35 to 0.95: the discovery graph's pills.
std::vector<HalvexConnection> manyConnections() {
  const char* terms[] = {"tram",    "alfama",  "harbour", "ferry",   "tiles",    "fado",    "sardine", "castle",
                         "miradouro", "bakery", "azulejo", "river",   "bridge",   "market",  "chapel",  "garden",
                         "library", "museum",  "station", "lighthouse", "vineyard", "cork",  "cloister", "plaza"};
  const int count = int(std::size(terms));
  std::vector<HalvexConnection> out;
  for (int i = 0; i < count; ++i)
    for (const int step : {1, 5}) {
      HalvexConnection c;
      c.termA = QString::fromLatin1(terms[i]);
      c.termB = QString::fromLatin1(terms[(i + step) % count]);
      c.similarity = 0.35 + 0.6 * double((i * 7 + step) % 13) / 12.0;
      c.createdAt = QDateTime::currentDateTimeUtc();
      out.push_back(std::move(c));
    }
  return out;
}

// The machine's load average over the last minute.
QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
}

// Timer and posted events by receiver while installed on the application
// (objects of the main thread only): what wakes the event loop.
class WakeCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::Timer ||
        type == QEvent::MetaCall || type == QEvent::DeferredDelete || type >= QEvent::User ||
        type == QEvent::LayoutRequest || type == QEvent::Move || type == QEvent::Resize) {
      QString name = QString::fromUtf8(watched->metaObject()->className()) + QLatin1Char(' ') + watched->objectName();
      if (QObject* parent = watched->parent())
        name += QStringLiteral(" in ") + QString::fromUtf8(parent->metaObject()->className()) + QLatin1Char(' ') +
                parent->objectName();
      if (type == QEvent::Timer) name += QStringLiteral(" #%1").arg(static_cast<QTimerEvent*>(event)->timerId());
      ++counts_[QStringLiteral("%1 %2").arg(int(type), 5).arg(name)];
    }
    return false;
  }
  void print(int seconds) const {
    std::vector<std::pair<QString, int>> sorted(counts_.begin(), counts_.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (size_t i = 0; i < sorted.size() && i < 25; ++i)
      std::printf("    %-90s %7.2f /s\n", qPrintable(sorted[i].first), sorted[i].second / double(seconds));
  }

 private:
  std::map<QString, int> counts_;
};

// Paint events by widget while installed on the application.
class PaintCounter : public QObject {
 public:
  struct Count {
    int paints = 0;
    qint64 pixels = 0;
  };
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      const QString name = QString::fromUtf8(watched->metaObject()->className()) + QLatin1Char(' ') + watched->objectName();
      Count& count = counts_[name];
      ++count.paints;
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) count.pixels += qint64(r.width()) * r.height();
    }
    return false;
  }
  void print(int seconds) const {
    std::vector<std::pair<QString, Count>> sorted(counts_.begin(), counts_.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.pixels > b.second.pixels; });
    for (size_t i = 0; i < sorted.size() && i < 8; ++i)
      std::printf("    %-60s %6.1f paints/s %9lld px/s\n", qPrintable(sorted[i].first),
                  sorted[i].second.paints / double(seconds), sorted[i].second.pixels / seconds);
  }

 private:
  std::map<QString, Count> counts_;
};

// Times each thread of this process was switched in (each wake-up of a
// thread that slept, and each preemption), from /proc/self/task/*/status,
// with the thread's name.
struct ThreadSwitches {
  QString name;
  qint64 count = 0;
};
std::map<QString, ThreadSwitches> contextSwitches() {
  std::map<QString, ThreadSwitches> byThread;
  const QString main = QString::number(QCoreApplication::applicationPid());
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
    if (!status.open(QIODevice::ReadOnly)) continue;
    ThreadSwitches& thread = byThread[task];
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("Name:"))
        thread.name = task == main ? QStringLiteral("main") : QString::fromUtf8(line.mid(5).trimmed());
      if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
        thread.count += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
  }
  return byThread;
}

// The switches since `before` of the threads there now (one that ended
// meanwhile takes its count with it; one that started counts from zero), in
// all and by thread name.
qint64 switchesSince(const std::map<QString, ThreadSwitches>& before, std::map<QString, qint64>* byName) {
  qint64 total = 0;
  for (const auto& [task, thread] : contextSwitches()) {
    const auto it = before.find(task);
    const qint64 switches = thread.count - (it == before.end() ? 0 : it->second.count);
    total += switches;
    if (byName) (*byName)[thread.name] += switches;
  }
  return total;
}

struct Idle {
  double cpuShare;   // % of one core
  double wakesPerS;  // context switches of all threads per second
  std::map<QString, double> wakesByThread;  // the same by thread name
};

// What this process does over `seconds` of idling.
Idle idleFor(int seconds) {
  // The threads' counts first: reading them (a file per thread) is not the idle cost.
  const std::map<QString, ThreadSwitches> switchesBefore = contextSwitches();
  const double before = cpuSeconds(QStringLiteral("/proc/self/stat"));
  QElapsedTimer wall;
  wall.start();
  runEventsFor(seconds * 1000);
  const double elapsed = wall.nsecsElapsed() / 1e9;
  const double cpu = cpuSeconds(QStringLiteral("/proc/self/stat"));
  std::map<QString, qint64> byName;
  const qint64 switches = switchesSince(switchesBefore, &byName);
  Idle idle{100.0 * (cpu - before) / elapsed, double(switches) / elapsed, {}};
  for (const auto& [name, count] : byName)
    if (count > 0) idle.wakesByThread[name] = double(count) / elapsed;
  return idle;
}

// "main 18.2, QXcbEventQueue 6.1": the threads that woke, busiest first.
QString byThread(const Idle& idle) {
  std::vector<std::pair<QString, double>> sorted(idle.wakesByThread.begin(), idle.wakesByThread.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList parts;
  for (const auto& [name, perS] : sorted) parts << QStringLiteral("%1 %2").arg(name).arg(perS, 0, 'f', 1);
  return parts.join(QStringLiteral(", "));
}

// The help window, if one shows.
QWidget* helpWindow(QWidget* main) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != main && top->isVisible() && dynamic_cast<HelpCenterDialog*>(top)) return top;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  if (!bench::hasDisplay()) {
    std::fprintf(stderr, "needs an X display (run under xvfb-run)\n");
    return 1;
  }
  const int seconds = qEnvironmentVariableIntValue("KORVEL_IDLE_SECONDS") > 0
                          ? qEnvironmentVariableIntValue("KORVEL_IDLE_SECONDS")
                          : 30;
  const int clips = qEnvironmentVariableIsSet("KORVEL_IDLE_CLIPS") ? qEnvironmentVariableIntValue("KORVEL_IDLE_CLIPS")
                                                                     : 1500;
  const int nudges = qEnvironmentVariableIsSet("KORVEL_IDLE_NUDGES") ? qEnvironmentVariableIntValue("KORVEL_IDLE_NUDGES")
                                                                       : 50;
  const int themes = qEnvironmentVariableIsSet("KORVEL_IDLE_THEMES") ? qEnvironmentVariableIntValue("KORVEL_IDLE_THEMES")
                                                                       : 16;
  const QStringList picked =
      qEnvironmentVariable("KORVEL_IDLE_VIEWS").split(QLatin1Char(','), Qt::SkipEmptyParts);
  const View views[] = {{"History", ViewType::clipboard},
                        {"History word", ViewType::clipboard, false, true},
                        {"History grid", ViewType::clipboard, false, false, true},
                        {"Review", ViewType::triage},
                        {"Discovery", ViewType::discovery},
                        {"Folders", ViewType::folders},
                        {"Brief Studio", ViewType::briefStudio},
                        {"Settings", ViewType::settings},
                        {"Help", ViewType::clipboard, true}};

  InProcessApp run(clips, {}, themes);
  if (!run.app) {
    std::fprintf(stderr, "the application did not start\n");
    return 1;
  }
  halvexDnaSettingsProvider(run.container).setGraphScale(HalvexGraphScale::large);
  KorvelMainWindow* window = run.app->window();
  // The first frames, the library's themes and the review's nudges.
  runEventsFor(8000);
  const bool pulsingFirst = qEnvironmentVariableIntValue("KORVEL_IDLE_PULSING") > 0;
  if (nudges > 0) nudgeProvider(run.container).setState(manyNudges(nudges, pulsingFirst));
  const bool links = !qEnvironmentVariableIsSet("KORVEL_IDLE_LINKS") || qEnvironmentVariableIntValue("KORVEL_IDLE_LINKS") > 0;
  if (links)
    for (HalvexConnection& c : manyConnections())
      fireAndForget(dbProvider(run.container).insert(std::move(c)), QStringLiteral("Term connection"));

  std::printf("%d clips in %d themes, %d nudges, %d s idle per case, CPU in %% of one core; load average %s\n", clips,
              themes, nudges, seconds, qPrintable(loadAverage()));
  std::printf("%-13s %10s %12s %10s %12s  %s\n", "view", "focused %", "unfocused %", "wakes/s", "unf. wakes/s",
              "shown");
  std::fflush(stdout);
  for (const View& v : views) {
    if (!picked.isEmpty() && !picked.contains(QString::fromUtf8(v.name))) continue;
    selectedViewProvider(run.container).select(v.view);
    QString shown;
    if (v.grid) fireAndForget(historyLayoutProvider(run.container).setLayout(HistoryLayoutMode::grid), "Grid");
    if (v.view == ViewType::clipboard && !v.help) {
      runEventsUntil([&] { return shownMap(run) != nullptr; }, 60'000);
      const ContextVisualization* map = shownMap(run);
      shown = QStringLiteral("%1 map words").arg(map ? map->model().words.size() : 0);
      if (v.selectWord && map && !map->model().words.empty()) {
        // As a click on the word does: the word joins the search.
        const QString word = map->model().words.front().keyword;
        searchQueryProvider(run.container)
            .set(toggleHistoryKeywordInQuery(word, historyHalvexQueryStateProvider(run.container).state()));
        runEventsUntil([&] { return historyHalvexQueryStateProvider(run.container).state().keywords.contains(word); },
                       5000);
        shown += QStringLiteral(", \"%1\" selected").arg(word);
      }
      if (v.grid) shown += QStringLiteral(", grid");
    }
    if (v.help) {
      if (const auto& open = shellServices().showHelpCenter) open(run.container, window, v.view);
      runEventsUntil([&] { return helpWindow(window) != nullptr; }, 5000);
      shown = helpWindow(window) ? QStringLiteral("help window") : QStringLiteral("no help window");
    }
    runEventsFor(4000);  // the view's entrance and first layout
    if (v.view == ViewType::triage)
      shown = QStringLiteral("%1 nudge cards").arg(window->findChildren<NudgeCard*>().size());
    if (v.view == ViewType::discovery) {
      // (Not a QObject class of its own: found by its name.)
      const auto* graph = dynamic_cast<const ContextDiscoveryVisualization*>(
          window->findChild<QWidget*>(QStringLiteral("contextDiscoveryVisualization")));
      shown = graph && graph->mode() == ContextDiscoveryVisualization::Mode::graph
                  ? QStringLiteral("%1 pills, %2 links")
                        .arg(graph->layoutData().nodes.size())
                        .arg(graph->layoutData().edges.size())
                  : QStringLiteral("no graph");
    }
    // Focused: the help window when it shows, else the main window.
    if (QWidget* help = helpWindow(window)) {
      InProcessApp::activate(help);
    } else {
      run.activateApp();
    }
    runEventsFor(1000);
    const bool focused = QGuiApplication::applicationState() == Qt::ApplicationActive;
    PaintCounter paints;
    const bool countPaints = qEnvironmentVariableIntValue("KORVEL_IDLE_PAINTS") > 0;
    if (countPaints) application.installEventFilter(&paints);
    const ContextVisualization* map = v.view == ViewType::clipboard && !v.help ? shownMap(run) : nullptr;
    const int pillsBefore = map ? map->canvasPainter().pillPicturesDrawn() : 0;
    const int glowsBefore = map ? map->canvasPainter().glowsDrawn() : 0;
    const int composedBefore = map ? map->canvasPainter().pillsComposed() : 0;
    const int backgroundsBefore = map ? map->backgroundLayers().drawn() : 0;
    // KORVEL_IDLE_WAKES=2: what wakes the main thread while focused, too.
    WakeCounter focusedWakes;
    const bool countFocusedWakes = qEnvironmentVariableIntValue("KORVEL_IDLE_WAKES") > 1;
    if (countFocusedWakes) application.installEventFilter(&focusedWakes);
    const Idle focusedIdle = idleFor(seconds);
    application.removeEventFilter(&focusedWakes);
    const double pillsDrawn = map ? (map->canvasPainter().pillPicturesDrawn() - pillsBefore) / double(seconds) : 0;
    const double glowsDrawn = map ? (map->canvasPainter().glowsDrawn() - glowsBefore) / double(seconds) : 0;
    const double pillsComposed = map ? (map->canvasPainter().pillsComposed() - composedBefore) / double(seconds) : 0;
    const double backgroundsDrawn = map ? (map->backgroundLayers().drawn() - backgroundsBefore) / double(seconds) : 0;
    application.removeEventFilter(&paints);
    const bool otherProgram = run.activateOther();
    runEventsFor(1000);
    WakeCounter wakes;
    const bool countWakes = qEnvironmentVariableIntValue("KORVEL_IDLE_WAKES") > 0;
    if (countWakes) {
      // For a tracer of the whole process (strace -f -p) to attach for this phase.
      std::printf("  %s unfocused from now, pid %lld\n", v.name, QCoreApplication::applicationPid());
      std::fflush(stdout);
      application.installEventFilter(&wakes);
    }
    const Idle unfocusedIdle = idleFor(seconds);
    application.removeEventFilter(&wakes);
    run.closeOther();
    if (QWidget* help = helpWindow(window)) help->close();
    if (v.selectWord) searchQueryProvider(run.container).set(QString());
    if (v.grid) fireAndForget(historyLayoutProvider(run.container).setLayout(HistoryLayoutMode::list), "List");
    std::printf("%-13s %10.1f %12.1f %10.1f %12.2f  %s%s%s\n", v.name, focusedIdle.cpuShare, unfocusedIdle.cpuShare,
                focusedIdle.wakesPerS, unfocusedIdle.wakesPerS, qPrintable(shown),
                focused ? "" : " (window not focused)", otherProgram ? "" : " (no xmessage: own window focused)");
    if (countPaints) {
      paints.print(seconds);
      if (map) {
        const CanvasPainter& canvas = map->canvasPainter();
        std::printf("    map pictures drawn afresh: %.1f pill parts/s, %.1f pills laid from them/s, %.1f backgrounds/s, %.1f glows/s; kept: %d pills (%lld KiB), %d texts (%lld KiB), %d shapes (%lld KiB), %d glows (%lld KiB)\n",
                    pillsDrawn, pillsComposed, backgroundsDrawn, glowsDrawn, canvas.pillPictures().size(), canvas.pillPictures().bytes() >> 10, canvas.pillTextPictures().size(),
                    canvas.pillTextPictures().bytes() >> 10, canvas.pillShapePictures().size(),
                    canvas.pillShapePictures().bytes() >> 10, canvas.glowPictures().size(),
                    canvas.glowPictures().bytes() >> 10);
      }
    }
    if (countWakes || countFocusedWakes)
      std::printf("    wake-ups a second by thread, focused: %s; unfocused: %s\n", qPrintable(byThread(focusedIdle)),
                  qPrintable(byThread(unfocusedIdle)));
    if (countFocusedWakes) {
      std::printf("  focused:\n");
      focusedWakes.print(seconds);
    }
    if (countWakes) {
      std::printf("  unfocused:\n");
      wakes.print(seconds);
    }
    std::fflush(stdout);
  }
  std::printf("load average %s at the end\n", qPrintable(loadAverage()));
  return 0;
}
