// What one clipboard snapshot costs the host's UI thread: the text preview of
// a long copy, and a copied full-screen picture (PNG encoding and its digest),
// written once per change and re-encoded when asked again without a change.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include "pasteboard_snapshot.h"

namespace {

QImage screenshot(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < height; y += 24) {
    painter.fillRect(0, y, width, 12, QColor::fromHsv((y / 24 * 37) % 360, 60, 230));
    painter.drawText(8, y + 20, QStringLiteral("Line %1 of a window with some text in it").arg(y / 24));
  }
  return image;
}

void BM_TextSnapshot(benchmark::State& state) {
  QMimeData data;
  data.setText(QStringLiteral("word \u00e9\u0301 ").repeated(int(state.range(0)) / 8));
  for (auto _ : state) benchmark::DoNotOptimize(korvel::host::readClipboardSnapshot(&data, 1, QString()));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_TextSnapshot)->Arg(64)->Arg(51200)->Arg(1 << 20);

void BM_ImageSnapshot(benchmark::State& state) {
  const bool newChange = state.range(0) != 0;
  QTemporaryDir folder;
  QMimeData data;
  data.setImageData(screenshot(1920, 1080));
  qint64 count = 0;
  for (auto _ : state) {
    if (newChange) ++count;
    benchmark::DoNotOptimize(korvel::host::readClipboardSnapshot(&data, count, folder.path()));
  }
  state.SetLabel(newChange ? "new change: encode, hash, write" : "same change: encode, hash");
}
BENCHMARK(BM_ImageSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
