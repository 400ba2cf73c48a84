// Time and peak memory of the readers on their heaviest inputs: the workbook
// fixtures that describe gigabytes of text or millions of cells, and a source
// file of 50,000 characters through the code path (text read and summary).
// Each iteration runs in a child process, so peak_rss_mb is that run's own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "binary_parser/binary_parser.h"
#include "code/code_summary.h"
#include "extraction/text_reading.h"

namespace {

// Runs `work` in a child; its peak resident memory in KiB, or -1 on failure.
long run_in_child(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void measure(benchmark::State& state, const std::function<bool()>& work) {
  long peak = 0;
  for (auto _ : state) {
    const long kib = run_in_child(work);
    if (kib < 0) {
      state.SkipWithError("the run failed");
      return;
    }
    peak = std::max(peak, kib);
  }
  state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024.0;
}

const char* const kWorkbooks[] = {
    "inline-strings.xlsx",           // 600,000 inline strings: the largest part to walk
    "shared-string-2000-cells.xlsx", // a 1 MiB shared string in 2000 cells
    "repeated-text.ods",             // a 1 MiB cell over every column of 1000 rows
    "shared-string-cells.xls",       // a 64 KiB shared string in 3000 cells
};

void BM_HostileWorkbook(benchmark::State& state) {
  const std::string name = kWorkbooks[state.range(0)];
  const std::string path = KORVEL_SOURCE_DIR "/tests/fixtures/documents/" + name;
  state.SetLabel(name);
  const std::string hint = name.ends_with(".xls") ? "xls" : "xlsx";
  measure(state, [&] { return hub::binary_parser::extract_text(path, hint).is_text(); });
}
BENCHMARK(BM_HostileWorkbook)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);

// A Python module of 50,000 characters: classes, methods, imports and prose.
std::string code_file() {
  static const std::string path = [] {
    const auto file = std::filesystem::temp_directory_path() / "korvel-bench-module.py";
    std::string source = "import os\nimport sys\nfrom collections import defaultdict\n\n";
    for (int i = 0; source.size() < 50000; ++i) {
      source += "class Widget" + std::to_string(i) + "(object):\n"
                "    \"\"\"Keeps the state of one widget and its children.\"\"\"\n"
                "    def __init__(self, name, children=None):\n"
                "        self.name = name\n"
                "        self.children = children or []\n\n"
                "    def total(self):\n"
                "        return sum(child.total() for child in self.children) + len(self.name)\n\n";
    }
    source.resize(50000);
    std::ofstream(file) << source;
    return file.string();
  }();
  return path;
}

void BM_CodeFileOf50000Characters(benchmark::State& state) {
  const std::string path = code_file();
  measure(state, [&] {
    const std::string text = hub::read_text_limited(path);
    return text.size() == 50000 && hub::summarize_code("py", text).has_value();
  });
}
BENCHMARK(BM_CodeFileOf50000Characters)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
