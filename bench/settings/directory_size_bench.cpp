// The favicon cache walk of the data settings over 10,000 files in 100
// folders: the page counts it at each build, off the UI thread.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/settings/domain/cache_stats.h"

namespace {

// 10,000 files of 1 KiB to 4 KiB in 100 folders.
const QString& cacheFolder() {
  static QTemporaryDir dir;
  static const QString root = [] {
    const QString path = dir.filePath(QStringLiteral("favicon_cache"));
    for (int folder = 0; folder < 100; ++folder) {
      const QString sub = QStringLiteral("%1/host-%2").arg(path).arg(folder);
      QDir().mkpath(sub);
      for (int file = 0; file < 100; ++file) {
        QFile f(QStringLiteral("%1/icon-%2.png").arg(sub).arg(file));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(1024 * (1 + file % 4), 'x'));
      }
    }
    return path;
  }();
  return root;
}

void BM_DirectorySize10kFiles(benchmark::State& state) {
  const QString folder = cacheFolder();
  qint64 total = 0;
  for (auto _ : state) {
    total = korvel::directorySizeNow(folder);
    benchmark::DoNotOptimize(total);
  }
  state.counters["files"] = 10000;
  state.counters["bytes"] = double(total);
}
BENCHMARK(BM_DirectorySize10kFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
