// The keyword context map: a model rebuild from 500 atoms, the paint time of
// one frame at 78 words in every theme (background and word layer, dark), and
// the process CPU time over 60 s of a shown, ticking map at 78 words.
// Run: QT_QPA_PLATFORM=offscreen build/default/bench/bench_context_map_bench
// (the 60 s run: --benchmark_filter=Cpu).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>

#include "core/state/provider_container.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme.h"
#include "features/triage/presentation/widgets/context_map/context_visualization.h"

using namespace korvel;

namespace {

// 500 atoms of 8 keywords from a vocabulary of 300, some more frequent than others.
std::vector<ThematicAtom> atoms(int count) {
  std::vector<ThematicAtom> out;
  for (int i = 0; i < count; ++i) {
    ThematicAtom atom;
    for (int k = 0; k < 8; ++k) atom.commonKeywords << QStringLiteral("term%1").arg((i * 7 + k * k * 13) % 300);
    out.push_back(std::move(atom));
  }
  return out;
}

HalvexDnaSettings largeMap() { return HalvexDnaSettings{}.copyWith({.graphScale = HalvexGraphScale::large}); }

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_RebuildFrom500Atoms(benchmark::State& state) {
  const auto input = atoms(500);
  const HalvexDnaSettings settings = largeMap();
  size_t words = 0;
  for (auto _ : state) {
    ContextMapModel model = ContextMapModel::build(QSizeF(1200, 800), input, settings);
    words = model.words.size();
    benchmark::DoNotOptimize(model.contentHash);
  }
  state.counters["words"] = double(words);
}

void BM_PaintFrameAt78Words(benchmark::State& state) {
  const auto variant = ThemeVariant(state.range(0));
  ContextMapModel model = ContextMapModel::build(QSizeF(1200, 800), atoms(500), largeMap());
  CanvasPainter canvas;
  MatrixRainPainter rain;
  BackgroundLayerCache layers;  // as the view keeps them
  QImage frame(1200, 800, QImage::Format_ARGB32_Premultiplied);
  StaticHalvexBackground background;
  background.cues = {true, QColor("#22D3EE"), 0.4, 0.2, 1, 0.1, 3.0};
  background.intensity = 0.3;
  background.helixRadius = ContextMapModel::helixRadius(model.size, largeMap());
  background.themeVariant = variant;
  CanvasPaintInput input;
  input.words = &model.words;
  input.connections = &model.connections;
  input.accent = QColor("#22D3EE");
  input.currentSelection = {model.words[0].keyword, model.words[5].keyword};
  input.previousSelection = input.currentSelection;
  input.themeVariant = variant;
  double phase = 0;
  for (auto _ : state) {
    phase += 0.008;
    rotateAll(model.words, 0.004, 0.0005);
    background.cues.phase = phase;
    input.orbitPhase = phase;
    frame.fill(Qt::black);
    QPainter p(&frame);
    background.paint(p, frame.size(), rain, 0, layers, QStringLiteral("grid"),
                     [&](QPainter& still) { canvas.paintStill(still, frame.size(), true, input.accent); });
    input.stillLayerDrawn = true;
    canvas.paint(p, frame.size(), input);
  }
  state.SetLabel(themeVariantName(variant).toStdString());
  state.counters["words"] = double(model.words.size());
}

void BM_CpuOver60sAt78Words(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  for (auto _ : state) {
    ProviderContainer container;
    halvexDnaSettingsProvider(container).setState(largeMap());
    ContextVisualizationConfig config;
    config.atoms = atoms(500);
    config.selectedKeywords = {"term7"};
    ContextVisualization map(container, config);
    map.resize(1200, 800);
    map.show();
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    // The event loop waits for events, as the application's does (no polling of our own).
    QEventLoop loop;
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = cpuSeconds() - before;
    state.counters["cpu_percent"] = 100.0 * used / (wall.elapsed() / 1000.0);
    state.counters["words"] = double(map.model().words.size());
    state.counters["frames"] = double(map.motion().backgroundRepaint);
  }
}

}  // namespace

BENCHMARK(BM_RebuildFrom500Atoms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameAt78Words)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuOver60sAt78Words)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
