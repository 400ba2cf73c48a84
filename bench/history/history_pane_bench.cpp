// The history pane's keyboard and map costs:
// - the command palette's latency per keystroke over a 50,000-clip library:
//   typing "garden notes" one character at a time, the time from each new
//   query until its list (actions and full-text hits) arrives;
// - the re-clusterings a 2 s drag of the map's zoom slider starts (every
//   zoom change restarts the triage stream), at 60 slider moves a second.
// - the clip detail pane after a run of arrow keys: 30 selections 33 ms
//   apart (a held key's repeat) over clips of some length, in a library of
//   that many clips more: how long the run itself takes (990 ms when the UI
//   thread keeps up), then the time until the pane shows the last clip's
//   header and until its sections are all there.
// Run: QT_QPA_PLATFORM=offscreen build/default/bench/bench_history_pane_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/state/clips_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/providers/provider_container.h"
#include "features/history/presentation/providers/command_palette_search.h"
#include "features/history/presentation/views/detail_view.h"
#include "features/history/presentation/widgets/workspace_overlay.h"
#include "features/triage/presentation/providers/clip_providers.h"

using namespace korvel;

namespace {

template <class Pred>
void spinUntil(Pred done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class T>
T await(QFuture<T> future) {
  spinUntil([&] { return future.isFinished(); });
  return future.result();
}

// A private data folder, so the container's database is a fresh file.
std::unique_ptr<QTemporaryDir> privateFolders() {
  auto dir = std::make_unique<QTemporaryDir>();
  qputenv("XDG_DATA_HOME", dir->path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (dir->path() + "/config").toUtf8());
  return dir;
}

void fill(KorvelDatabase& db, int count) {
  const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-count);
  await(db.transaction([count, start](DatabaseConnection& c) {
    const char* words[] = {"garden", "notes", "history", "travel", "recipe", "budget", "meeting", "kernel"};
    for (int i = 0; i < count; ++i) {
      const QString payload = QStringLiteral("%1 %2 entry %3 on topic %4")
                                  .arg(QLatin1String(words[i % 8]), QLatin1String(words[(i / 8) % 8]))
                                  .arg(i)
                                  .arg(i % 211);
      auto row = ClipEventsCompanion::insert(QStringLiteral("c%1").arg(i), "created", "text", payload,
                                             QStringLiteral("h%1").arg(i));
      row.timestamp = start.addSecs(i);
      c.insert(row);
    }
    return 0;
  }));
}

void BM_PaletteKeystrokeLatency(benchmark::State& state) {
  const auto folders = privateFolders();
  auto container = std::make_unique<ProviderContainer>();
  fill(dbProvider(*container), static_cast<int>(state.range(0)));
  const QString typed = QStringLiteral("garden notes");
  std::vector<double> millis;
  for (auto _ : state) {
    // Members of earlier queries go with their handles, as the palette drops them.
    std::shared_ptr<CommandPaletteSearch> shown;
    for (int length = 1; length <= typed.size(); ++length) {
      QElapsedTimer timer;
      timer.start();
      shown = commandPaletteSearchProvider(*container, typed.left(length));
      spinUntil([&] { return !shown->state().isLoading(); });
      millis.push_back(timer.nsecsElapsed() / 1e6);
    }
  }
  std::sort(millis.begin(), millis.end());
  state.counters["keystroke_p50_ms"] = millis[millis.size() / 2];
  state.counters["keystroke_p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  state.counters["keystroke_max_ms"] = millis.back();
  container.reset();
}

void BM_ZoomDragReclusterings(benchmark::State& state) {
  const auto folders = privateFolders();
  auto container = std::make_unique<ProviderContainer>();
  int streams = 0;
  ReviewStateServices services = ReviewStateServices::application();
  services.openTriageStream = [&streams](ProviderContainer&) -> std::optional<QFuture<TriageResult>> {
    ++streams;
    return std::nullopt;
  };
  container->overrideValue(reviewStateServicesProvider, services);
  triageResultProvider(*container);
  HalvexZoomPill pill(*container);
  QSlider* slider = pill.slider();
  for (auto _ : state) {
    streams = 0;
    // 2 s at 60 moves a second, sweeping the track and back.
    for (int frame = 0; frame < 120; ++frame) {
      const int span = slider->maximum() - slider->minimum();
      const int at = frame < 60 ? frame * span / 59 : (119 - frame) * span / 59;
      slider->setValue(slider->minimum() + at);
      QCoreApplication::processEvents();
    }
  }
  state.counters["reclusterings_per_drag"] = streams;
  container.reset();
}

void BM_DetailPaneAfterArrowRun(benchmark::State& state) {
  const auto folders = privateFolders();
  auto container = std::make_unique<ProviderContainer>();
  KorvelDatabase& db = dbProvider(*container);
  fill(db, static_cast<int>(state.range(0)));
  // Clips with a few paragraphs each: their sections have text to read.
  await(db.transaction([](DatabaseConnection& c) {
    for (int i = 0; i < 40; ++i) {
      QString payload;
      for (int p = 0; p < 30; ++p)
        payload += QStringLiteral("Paragraph %1 of note %2 about gardens, budgets and kernels.\n").arg(p).arg(i);
      auto row = ClipEventsCompanion::insert(QStringLiteral("long%1").arg(i), "created", "text", payload,
                                             QStringLiteral("long-h%1").arg(i));
      row.timestamp = QDateTime::currentDateTimeUtc().addSecs(-i * 60);
      c.insert(row);
    }
    return 0;
  }));
  QWidget window;
  auto* view = new DetailView(*container, &window);
  view->setGeometry(0, 0, 900, 700);
  window.resize(900, 700);
  window.show();
  auto& selected = selectedClipIdProvider(*container);
  const auto pane = [&] { return qobject_cast<ClipDetailPane*>(view->front()); };
  std::vector<double> runs;
  std::vector<double> header;
  std::vector<double> full;
  int round = 0;
  for (auto _ : state) {
    const int base = (round++ % 2) * 5;
    selected.setState(QStringLiteral("long%1").arg(base));
    spinUntil([&] { return pane() && pane()->shownState() == QLatin1String("detail"); });
    QString last;
    QElapsedTimer run;
    run.start();
    for (int step = 1; step <= 30; ++step) {
      last = QStringLiteral("long%1").arg((base + step) % 40);
      selected.setState(last);
      QElapsedTimer gap;
      gap.start();
      while (gap.elapsed() < 33) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    runs.push_back(run.nsecsElapsed() / 1e6);
    QElapsedTimer timer;
    timer.start();
    spinUntil([&] { return pane() && pane()->clipId() == last && pane()->shownState() != QLatin1String("loading"); });
    header.push_back(timer.nsecsElapsed() / 1e6);
    spinUntil([&] { return pane() && pane()->clipId() == last && pane()->shownState() == QLatin1String("detail"); });
    full.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(header.begin(), header.end());
  std::sort(full.begin(), full.end());
  // The run's 30 steps take 990 ms when each selection is handled within its 33 ms.
  std::sort(runs.begin(), runs.end());
  state.counters["run_ms"] = runs[runs.size() / 2];
  state.counters["header_after_run_ms"] = header[header.size() / 2];
  state.counters["sections_after_run_ms"] = full[full.size() / 2];
  window.hide();
  delete view;
  container.reset();
}

}  // namespace

BENCHMARK(BM_PaletteKeystrokeLatency)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomDragReclusterings)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetailPaneAfterArrowRun)->Arg(0)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
