// PDF text extraction: the engine's in-process reader against the pdftotext
// program on the same 50-page document, in pages per second.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "binary_parser/binary_parser.h"

extern char** environ;

namespace {

constexpr int kPages = 50;

std::string document() { return std::string(KORVEL_SOURCE_DIR) + "/tests/fixtures/documents/fifty-pages.pdf"; }

void BM_EngineExtractPdf(benchmark::State& state) {
  const std::string path = document();
  for (auto _ : state) {
    auto outcome = hub::binary_parser::extract_text(path, "pdf");
    if (!outcome.is_text()) {
      state.SkipWithError(outcome.value().c_str());
      break;
    }
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineExtractPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// pdftotext in its default (reading order) mode, writing to /dev/null; the
// process start is part of what a caller of the program pays.
void BM_PdftotextProgram(benchmark::State& state) {
  const std::string path = document();
  std::string program = "pdftotext", quiet = "-q", out = "/dev/null";
  char* argv[] = {program.data(), quiet.data(), const_cast<char*>(path.c_str()), out.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("pdftotext is not installed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("pdftotext failed");
      break;
    }
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdftotextProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
