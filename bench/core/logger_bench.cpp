// What a log call costs: discarded levels must stay near free, because
// callers log at debug and info level on hot paths.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "core/utils/logger.h"

namespace {

void BM_DiscardedDebug(benchmark::State& state) {
  const QString message = QStringLiteral("a debug line that nobody will see");
  for (auto _ : state) korvel::logger().debug(message);
}
BENCHMARK(BM_DiscardedDebug);

void BM_DiscardedInfoWithError(benchmark::State& state) {
  const QString message = QStringLiteral("an info line");
  const QString error = QStringLiteral("some error");
  for (auto _ : state) korvel::logger().info(message, error);
}
BENCHMARK(BM_DiscardedInfoWithError);

void BM_PrintedWarning(benchmark::State& state) {
  korvel::logger().setConsoleWriter([](const QString& line) { benchmark::DoNotOptimize(line.size()); });
  const QString message = QStringLiteral("a warning line");
  for (auto _ : state) korvel::logger().warning(message);
  korvel::logger().setConsoleWriter({});
}
BENCHMARK(BM_PrintedWarning);

}  // namespace

BENCHMARK_MAIN();
