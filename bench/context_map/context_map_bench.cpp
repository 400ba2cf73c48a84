// The keyword context map: a model rebuild from 500 atoms, the paint time of
// one frame at 78 words in every theme (background and word layer, dark), the
// cost of one step of the heartbeat's kept background at three pixel ratios
// and how much such a step changes its pixels in every theme,
// the process CPU time over 60 s of a shown, ticking map at 78 words (with
// one word selected and without), the layer of the links alone, the words
// of a drifting map, and the speed of the idle drift.
// Run: QT_QPA_PLATFORM=offscreen build/default/bench/bench_context_map_bench
// (the 60 s run: --benchmark_filter=Cpu).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_colors.h"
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
  const bool selection = state.range(1) != 0;
  ContextMapModel model = ContextMapModel::build(QSizeF(1200, 800), atoms(500), largeMap());
  CanvasPainter canvas;
  MatrixRainPainter rain;
  BackgroundLayerCache layers;  // as the view keeps them
  HairlineLayer hairlines;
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
  if (selection) input.currentSelection = {model.words[0].keyword, model.words[5].keyword};
  input.previousSelection = input.currentSelection;
  input.hairlines = &hairlines;
  input.themeVariant = variant;
  double phase = 0;
  for (auto _ : state) {
    phase += 0.008;
    rotateAll(model.words, 0.004, 0.0005);
    background.cues.phase = phase;
    input.orbitPhase = phase;
    frame.fill(Qt::black);
    QPainter p(&frame);
    background.paint(
        p, frame.size(), rain, 0, layers, QStringLiteral("grid"),
        [&](QPainter& still) { canvas.paintStill(still, frame.size(), true, input.accent); }, &hairlines);
    input.stillLayerDrawn = true;
    canvas.paint(p, frame.size(), input);
  }
  state.SetLabel(themeVariantName(variant).toStdString() + (selection ? " with a selection" : " no selection"));
  state.counters["words"] = double(model.words.size());
  state.counters["parts_drawn_per_frame"] = double(canvas.pillPicturesDrawn()) / double(state.iterations());
  state.counters["pills_made_per_frame"] = double(canvas.pillsComposed()) / double(state.iterations());
}

// One step of the heartbeat: the kept background (an opaque underlay as the
// history view lays one, the glow, the vignette, the grid and the particles)
// at a new step of intensity, 1200 × 800 at the pixel ratio of the argument
// in hundredths. The map takes a few such steps a second.
void BM_BackgroundHeartbeatStep(benchmark::State& state) {
  const qreal dpr = state.range(0) / 100.0;
  const QSizeF size(1200, 800);
  CanvasPainter canvas;
  BackgroundLayerCache layers;
  QImage under((size * dpr).toSize(), QImage::Format_RGB32);
  under.setDevicePixelRatio(dpr);
  {
    under.fill(QColor("#0B101A"));
    QPainter p(&under);
    QRadialGradient glow(QPointF(600, 360), 720);
    glow.setColorAt(0, QColor(34, 211, 238, 36));
    glow.setColorAt(1, QColor(34, 211, 238, 0));
    p.fillRect(QRectF(QPointF(0, 0), size), glow);
  }
  layers.setUnderlay([&] { return MapUnderlay{under, QPoint(0, 0)}; });
  StaticHalvexBackground background;
  background.cues = {true, QColor("#22D3EE"), 0.4, 0.0, 1, 0.0, 3.0};
  background.helixRadius = ContextMapModel::helixRadius(size, largeMap());
  int step = 0;
  for (auto _ : state) {
    background.intensity = (++step % 20) / 20.0;
    const QImage& picture = layers.still(background, size, 0, dpr, QStringLiteral("grid"),
                                         [&](QPainter& p) { canvas.paintStill(p, size, true, QColor("#22D3EE")); });
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.counters["drawn"] = double(layers.drawn());
}

// How much one step of the heartbeat's intensity (1/20) changes the kept
// background's pixels, over the idle heartbeat's range (0 to 0.6), in the
// theme of the first argument, light (0) or dark (1), over the history
// view's backdrop (1100 × 800): the most levels of 255 a step moves any
// channel of any pixel, and the share of pixels a step moves by a level or
// more and by two or more, the least of the steps (each step that moves
// next to nothing would be a picture made for nothing).
void BM_HeartbeatStepChange(benchmark::State& state) {
  const auto variant = ThemeVariant(state.range(0));
  const bool dark = state.range(1) != 0;
  const QSizeF size(1100, 800);
  const KorvelColors colors = KorvelTheme::colorsFor(KorvelTheme::spec(variant, dark ? Brightness::dark : Brightness::light));
  QImage under(size.toSize(), QImage::Format_RGB32);
  under.fill(colors.background);
  {
    QPainter p(&under);
    QRadialGradient glow(QPointF(size.width() * 0.5, size.height() * 0.45), std::max(size.width(), size.height()) * 0.6);
    glow.setColorAt(0, withOpacity(colors.accent, 0.14));
    glow.setColorAt(1, withOpacity(colors.accent, 0.0));
    p.fillRect(QRectF(QPointF(0, 0), size), glow);
  }
  int most = 0;
  double leastMoved = 1, leastMovedTwo = 1;
  for (auto _ : state) {
    CanvasPainter canvas;
    BackgroundLayerCache layers;
    layers.setUnderlay([&] { return MapUnderlay{under, QPoint(0, 0)}; });
    StaticHalvexBackground background;
    background.cues = {dark, colors.accent, 0, 0, 1, 0, 0};
    background.helixRadius = ContextMapModel::helixRadius(size, largeMap());
    background.themeVariant = variant;
    QImage last;
    for (int step = 0; step <= 12; ++step) {
      background.intensity = step / double(BackgroundLayerCache::kLevels);
      const QImage picture = layers.still(background, size, 0, 1, QStringLiteral("grid"), [&](QPainter& p) {
        canvas.paintStill(p, size, dark, colors.accent);
      });
      if (!last.isNull()) {
        qint64 moved = 0, movedTwo = 0;
        for (int y = 0; y < picture.height(); ++y) {
          const QRgb* a = reinterpret_cast<const QRgb*>(last.constScanLine(y));
          const QRgb* b = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
          for (int x = 0; x < picture.width(); ++x) {
            const int levels = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                         std::abs(qBlue(a[x]) - qBlue(b[x]))});
            most = std::max(most, levels);
            moved += levels >= 1;
            movedTwo += levels >= 2;
          }
        }
        const double pixels = double(picture.width()) * picture.height();
        leastMoved = std::min(leastMoved, moved / pixels);
        leastMovedTwo = std::min(leastMovedTwo, movedTwo / pixels);
      }
      last = picture.copy();
    }
  }
  state.SetLabel(themeVariantName(variant).toStdString() + (dark ? " dark" : " light"));
  state.counters["most_levels"] = most;
  state.counters["least_moved_pct"] = 100 * leastMoved;
  state.counters["least_moved_2_pct"] = 100 * leastMovedTwo;
}

// The layer under the words of one frame at 78 words (1200 × 800 logical
// pixels, the argument's pixel ratio in tenths): the kept background, the
// links as the idle map draws them (stepped and faint; the second argument
// draws them smooth, as a selection's emphasis does) and laying it all on
// the window's picture. The third argument 0 lays the links alone, without
// the copy of the background under them.
void BM_LinksLayerAt78Words(benchmark::State& state) {
  const double dpr = state.range(0) / 10.0;
  const bool smooth = state.range(1) != 0;
  const bool withBase = state.range(2) != 0;
  const QSizeF size(1200, 800);
  ContextMapModel model = ContextMapModel::build(size, atoms(500), largeMap());
  const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
  QImage base(pixels, QImage::Format_ARGB32_Premultiplied);
  base.fill(QColor(0x0B, 0x10, 0x1A));
  base.setDevicePixelRatio(dpr);
  QImage frame(pixels, QImage::Format_RGB32);
  frame.fill(Qt::black);
  frame.setDevicePixelRatio(dpr);
  const QImage none;
  HairlineLayer hairlines;
  const QPointF centre(size.width() / 2, size.height() / 2);
  for (auto _ : state) {
    rotateAll(model.words, 0.004, 0.0005);
    QPainter p(&frame);
    hairlines.beginFrame(size, dpr, withBase ? base : none, 1, withBase);
    for (const WordConnection& link : model.connections) {
      const CanvasWord& a = model.words[size_t(link.from)];
      const CanvasWord& b = model.words[size_t(link.to)];
      const auto pa = projectWordPosition(a, centre);
      const auto pb = projectWordPosition(b, centre);
      if (!pa || !pb) continue;
      // The painter's ink for a link of no emphasis, or of full emphasis.
      const double v = std::clamp(((a.z + b.z) / 2 + 250) / 500, 0.0, 1.0);
      const double s = std::clamp(link.strength, 0.0, 1.0);
      const double f = std::lerp(0.008, 0.18, v);
      const double o = smooth ? (0.15 * s + 0.35) * f * 4 : (0.22 * s + 0.12) * f * (0.55 * s + 0.4);
      const QColor ink = QColor::fromRgbF(0.38f, 0.65f, 0.98f, float(std::min(o, 1.0)));
      if (ink.alpha() < 2) continue;
      hairlines.quad(*pa, connectionControlPoint(*pa, *pb, a, b), *pb, ink, ink, smooth);
    }
    hairlines.paintOnto(p);
  }
  state.SetLabel(std::string(smooth ? "smooth" : "stepped") + " at pixel ratio " + std::to_string(dpr).substr(0, 3) +
                 (withBase ? ", over the background" : ", the links alone"));
}

// How fast the idle drift moves what shows (a 1200 × 800 map, 78 words, no
// input): the fastest word's speed per tick, its points taken as the paint
// pacing takes them (ContextMapFrame: a word far off the view counts by its
// direction), over one whole swing of the spin (70 s of ticks at 33 ms): the
// peak, the mean and the 90th percentile.
void BM_IdleDriftAt78Words(benchmark::State& state) {
  for (auto _ : state) {
    ContextMapModel model = ContextMapModel::build(QSizeF(1200, 800), atoms(500), largeMap());
    ContextMapMotion motion;
    const auto points = [&] { return ContextMapFrame::capture(model.size, model.words, 0, 0, 0, false).points; };
    std::vector<double> speeds;
    std::vector<std::optional<QPointF>> before = points();
    for (qint64 at = 33'000; at <= 70'000'000; at += 33'000) {
      motion.onTick(at, model.words, true, false);
      const std::vector<std::optional<QPointF>> after = points();
      double fastest = 0;
      for (size_t i = 0; i < after.size(); ++i)
        if (before[i] && after[i])
          fastest = std::max(fastest, std::hypot(after[i]->x() - before[i]->x(), after[i]->y() - before[i]->y()));
      speeds.push_back(fastest / 0.033);
      before = after;
    }
    double sum = 0;
    for (double v : speeds) sum += v;
    std::vector<double> sorted = speeds;
    std::sort(sorted.begin(), sorted.end());
    state.counters["px_per_s_peak"] = sorted.back();
    state.counters["px_per_s_p90"] = sorted[sorted.size() * 9 / 10];
    state.counters["px_per_s_mean"] = sum / double(speeds.size());
  }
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
    if (state.range(0) != 0) config.selectedKeywords = {"term7"};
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
    state.SetLabel(state.range(0) != 0 ? "with a selection" : "no selection");
  }
}

// The words of a map left to drift (1200 × 800, 78 words, dark, no links):
// 60 s of the idle spin ticked every 33 ms and painted every eighth tick
// (about 4 times a second), as the view paces it. Says what a frame of the
// words costs (their first frame, which makes every picture, included), how
// many pill parts are drawn and pills laid from them a second, and what the
// kept pictures hold at the end.
void BM_WordsOfAnIdleDriftAt78Words(benchmark::State& state) {
  const ContextMapModel built = ContextMapModel::build(QSizeF(1200, 800), atoms(500), largeMap());
  QImage frame(1200, 800, QImage::Format_RGB32);
  double seconds = 0, parts = 0, pills = 0;
  int frames = 0;
  qint64 painting = 0;  // ns
  qint64 kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ContextMapModel model = built;
    ContextMapMotion motion;
    CanvasPainter canvas;
    CanvasPaintInput input;
    input.words = &model.words;
    input.accent = QColor("#22D3EE");
    input.backdrop = QColor(0x0B, 0x10, 0x1A);
    input.stillLayerDrawn = true;
    state.ResumeTiming();
    int tick = 0;
    for (qint64 at = 33'000; at <= 60'000'000; at += 33'000) {
      motion.onTick(at, model.words, true, false);
      if (++tick % 8 != 0) continue;
      ++frames;
      QElapsedTimer timer;
      timer.start();
      QPainter p(&frame);
      canvas.paint(p, frame.size(), input);
      p.end();
      painting += timer.nsecsElapsed();
    }
    seconds += 60;
    parts += canvas.pillPicturesDrawn();
    pills += canvas.pillsComposed();
    kept = canvas.pillPictures().bytes() + canvas.pillTextPictures().bytes() + canvas.pillShapePictures().bytes();
  }
  state.counters["ms_per_frame"] = double(painting) / 1e6 / std::max(1, frames);
  state.counters["parts_per_s"] = parts / seconds;
  state.counters["pills_per_s"] = pills / seconds;
  state.counters["kept_KiB"] = double(kept >> 10);
}

}  // namespace

BENCHMARK(BM_RebuildFrom500Atoms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameAt78Words)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundHeartbeatStep)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeartbeatStepChange)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinksLayerAt78Words)->ArgsProduct({{10, 15, 20}, {0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordsOfAnIdleDriftAt78Words)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleDriftAt78Words)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuOver60sAt78Words)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
