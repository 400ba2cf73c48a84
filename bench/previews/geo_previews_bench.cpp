// The geodata and 3-D model previews on large files: reading a 200 MB
// GeoJSON file (its time and the peak memory it added to the process) and
// counting a 2 GB OBJ file, whose memory must not grow with its size.
// Run: build/default/bench/bench_geo_previews_bench
// The files are written to a temporary folder for the run (about 2.2 GB on disk).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "features/triage/domain/previews/geo_parsing.h"
#include "features/triage/domain/previews/model3d_parsing.h"

#include "../support/peak_memory.h"

using namespace korvel;
using bench::peakRiseMiB;
using bench::startPeak;

namespace {

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

// Writes `block` again and again until the file holds `size` bytes, between `head` and `tail`.
QString writeRepeated(const QString& name, const QByteArray& head, const QByteArray& block, const QByteArray& tail,
                      qint64 size) {
  const QString path = scratch().filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(head);
  while (file.size() + block.size() + tail.size() < size) file.write(block);
  file.write(tail);
  return path;
}

// A FeatureCollection of line strings, each with properties and 100 positions.
const QString& bigGeoJson() {
  static const QString path = [] {
    QByteArray block;
    for (int f = 0; f < 20; ++f) {
      block += R"({"type":"Feature","properties":{"name":"segment )" + QByteArray::number(f) +
               R"(","kind":"road"},"geometry":{"type":"LineString","coordinates":[)";
      for (int i = 0; i < 100; ++i) {
        if (i) block += ',';
        block += '[' + QByteArray::number(2.29 + i * 0.0001 + f * 0.001, 'f', 6) + ',' +
                 QByteArray::number(48.85 + i * 0.0002, 'f', 6) + ']';
      }
      block += "]}},";
    }
    const QByteArray last = R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[0,0]}}]})";
    return writeRepeated("big.geojson", R"({"type":"FeatureCollection","features":[)", block, last,
                         200LL * 1000 * 1000);
  }();
  return path;
}

const QString& bigObj() {
  static const QString path = [] {
    QByteArray block;
    for (int i = 0; i < 2000; ++i) {
      block += "v " + QByteArray::number(i * 0.5, 'f', 6) + " 1.250000 -3.500000\n";
      block += "vn 0.000000 0.000000 1.000000\nvt 0.250000 0.750000\n";
      if (i % 2) block += "f " + QByteArray::number(i) + "/1/1 " + QByteArray::number(i + 1) + "/1/1 1/1/1\n";
    }
    return writeRepeated("big.obj", "# generated\no big\n", block, "", 2LL * 1024 * 1024 * 1024);
  }();
  return path;
}

void BM_ReadA200MbGeoJson(benchmark::State& state) {
  const QString& path = bigGeoJson();
  double peak = 0;
  qint64 points = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    const geo::GeoResult result = geo::loadGeo(path);
    peak = peakRiseMiB(start);
    points = result.error ? -1 : result.pointCount;
  }
  state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
  state.counters["points"] = double(points);
  state.counters["peak_rise_MiB"] = peak;
}

void BM_CountA2GbObj(benchmark::State& state) {
  const QString& path = bigObj();
  double peak = 0;
  qint64 vertices = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    const model3d::Model3dLoad load = model3d::loadModel3d(path);
    peak = peakRiseMiB(start);
    vertices = load.info ? load.info->vertexCount.value_or(-1) : -1;
  }
  state.counters["file_GB"] = double(QFile(path).size()) / (1024.0 * 1024 * 1024);
  state.counters["vertices"] = double(vertices);
  state.counters["peak_rise_MiB"] = peak;
}

}  // namespace

BENCHMARK(BM_ReadA200MbGeoJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CountA2GbObj)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
