// /v1/extract throughput over a PDF and a DOCX corpus, and /health latency
// (p50/p99) while four extractions run at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "../../tests/native/hub/support/unix_http_client.h"
#include "in_process_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// One engine served in-process on a private socket, with a corpus of copies
// of the committed document fixtures.
struct Engine {
  // Members are initialised in the order they are declared, so `served` has to stay before `dir`
  // and `socket`, which are copied from it. The corpus lies in the engine's own directory and is
  // removed with it by the InProcessEngine destructor.
  Engine() : served("extract-bench"), dir(served.dir), socket(served.socket) {
    for (int i = 0; i < 20; ++i) {
      const auto pdf = dir / ("doc" + std::to_string(i) + ".pdf");
      const auto docx = dir / ("doc" + std::to_string(i) + ".docx");
      std::filesystem::copy_file(KORVEL_SOURCE_DIR "/tests/fixtures/documents/fifty-pages.pdf", pdf);
      std::filesystem::copy_file(KORVEL_SOURCE_DIR "/tests/fixtures/documents/document.docx", docx);
      pdfs.push_back(pdf.string());
      docxs.push_back(docx.string());
    }
  }
  // The path goes into the JSON text without escaping, so it must hold no quote or backslash; the
  // names made in the constructor keep to that. A 200 status alone is not success: the body must
  // also contain "error":null, so an answer that reports an extraction error counts as a failure.
  bool extract(const std::string& path, int id) const {
    const std::string body = R"({"requestId":"r","fileId":"id)" + std::to_string(id) + R"(","path":")" + path + R"("})";
    auto response = hub_test::request(
        socket, hub_test::build_request("POST", "/v1/extract", {{"Content-Type", "application/json"}, {"Brain_Token", "T"}}, body),
        false, 60000);
    return response && response->status == 200 && response->body.find(R"("error":null)") != std::string::npos;
  }

  InProcessEngine served;
  std::filesystem::path dir;
  std::string socket;
  std::vector<std::string> pdfs, docxs;
};

// Built on the first call and then shared by the three benchmarks. The corpus benchmarks make that
// call while passing their file list, before the timing loop starts, so the engine's start and the
// copying are not measured.
Engine& engine() {
  static Engine instance;
  return instance;
}

void run_corpus(benchmark::State& state, const std::vector<std::string>& files) {
  // Counts on across iterations, so each request of a run has its own file id: three passes over
  // 20 files use 0 to 59. The same number is the total of files behind the rate.
  int id = 0;
  for (auto _ : state) {
    for (const auto& file : files) {
      if (!engine().extract(file, id++)) state.SkipWithError("extraction failed");
    }
  }
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(id), benchmark::Counter::kIsRate);
}

void BM_ExtractPdfCorpus(benchmark::State& state) { run_corpus(state, engine().pdfs); }
void BM_ExtractDocxCorpus(benchmark::State& state) { run_corpus(state, engine().docxs); }

void BM_HealthWhileFourExtractionsRun(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  for (int t = 0; t < 4; ++t) {
    load.emplace_back([&, t] {
      int i = 0;
      while (!stop) {
        // The 20 is the number of PDFs the Engine constructor makes. With t = 2 and i = 21 the
        // thread sends doc1.pdf under id 2021.
        engine().extract(engine().pdfs[static_cast<std::size_t>(i % 20)], 1000 * t + i);
        ++i;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<double> samples;
  const std::string health = hub_test::build_request("GET", "/health");
  for (auto _ : state) {
    const auto start = Clock::now();
    auto response = hub_test::request(engine().socket, health);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!response || response->status != 200) state.SkipWithError("health failed");
  }
  // The threads look at the flag only between requests, so each join waits for an extraction still
  // running. They must be joined before `stop` and `load` go out of scope.
  stop = true;
  for (auto& t : load) t.join();
  std::sort(samples.begin(), samples.end());
  // With the 1000 samples of the registration below, the sorted positions are 500 for p50 and 990
  // for p99; the min keeps the second inside the vector for small counts.
  state.counters["p50_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

}  // namespace

BENCHMARK(BM_ExtractPdfCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractDocxCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HealthWhileFourExtractionsRun)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
