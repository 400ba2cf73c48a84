// Recognition throughput against `file --mime-type -b` on the same generated
// corpus, in process and over the engine's socket by one client; the ratio
// (engine files/s over file(1) files/s) is printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../../tests/native/hub/support/unix_http_client.h"
#include "in_process_engine.h"
#include "recognition/file_recognition.h"

// POSIX leaves this declaration to the program; it hands the benchmark's own environment to the
// spawned file command.
extern char** environ;

namespace {

struct Corpus {
  std::filesystem::path dir;
  std::vector<std::string> files;
};

// A mix of kinds the magic table knows, text with and without signatures,
// and unknown binaries, each a few kilobytes.
const Corpus& corpus() {
  // Built once, on the first call, so the in-process run, the socket run and the file command all
  // read the same files. Callers fetch it before starting their clocks, which keeps the writing
  // out of the figures.
  static const Corpus built = [] {
    Corpus c;
    char pattern[] = "/tmp/korvel-recognition-bench-XXXXXX";
    c.dir = ::mkdtemp(pattern);
    // The fixed seed gives the same bytes on every run, so results can be compared between runs.
    std::mt19937 random(7);
    const std::vector<std::pair<std::string, std::string>> heads = {
        {"pdf", "%PDF-1.7\n"},       {"png", "\x89PNG\r\n\x1A\n"}, {"jpg", "\xFF\xD8\xFF\xE0"},
        {"zip", "PK\x03\x04"},       {"gz", "\x1F\x8B\x08"},       {"mp3", "ID3\x03"},
        {"exe", "MZ\x90"},           {"html", "<!DOCTYPE html>"},  {"txt", "Plain notes\n"},
        {"vcf", "BEGIN:VCARD\n"},    {"bin", ""},
    };
    // The kinds take turns: with 11 heads, file 13 gets head 2 and becomes file13.jpg. Since 400
    // is 36 times 11 plus 4, the first four kinds have 37 files and the others 36.
    for (int i = 0; i < 400; ++i) {
      const auto& [extension, head] = heads[static_cast<std::size_t>(i) % heads.size()];
      std::string bytes = head;
      const bool text = extension == "txt" || extension == "vcf" || extension == "html";
      for (int k = 0; k < 8192; ++k) {
        bytes += text ? static_cast<char>('a' + random() % 26) : static_cast<char>(random() % 256);
        // A line break follows every 60 letters, 136 in all, so a txt file is 12 + 8192 + 136 =
        // 8340 bytes long.
        if (text && k % 60 == 59) bytes += '\n';
      }
      const auto path = c.dir / ("file" + std::to_string(i) + "." + extension);
      // The temporary stream is closed at the end of this statement, so the bytes are on file
      // before a reader opens the path.
      std::ofstream(path, std::ios::binary) << bytes;
      c.files.push_back(path.string());
    }
    return c;
  }();
  return built;
}

// One process gets all the paths as arguments, so its start is spread over 400 files. The result
// is 0 when the program cannot be spawned, which the callers turn into a ratio of 0.
double files_per_second_with_file_command() {
  const Corpus& c = corpus();
  std::vector<std::string> args = {"file", "--mime-type", "-b"};
  args.insert(args.end(), c.files.begin(), c.files.end());
  // These pointers refer to the strings in `args`, which must not be changed or destroyed before
  // the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Started before the spawn and read after the wait, so the program's start and exit count too.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "file", &actions, nullptr, argv.data(), environ) != 0) return 0;
  int status = 0;
  ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(c.files.size()) / seconds;
}

void BM_RecognizeCorpus(benchmark::State& state) {
  const Corpus& c = corpus();
  std::size_t recognised = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const auto& file : c.files) {
      benchmark::DoNotOptimize(hub::recognize_file(file, false));
      ++recognised;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double engine_rate = static_cast<double>(recognised) / seconds;
  double file_rate = 0;
  // The fastest of three runs is the one compared, so a single slow start of the program does not
  // flatter the engine.
  for (int i = 0; i < 3; ++i) file_rate = std::max(file_rate, files_per_second_with_file_command());
  state.counters["engine_files_per_s"] = engine_rate;
  state.counters["file_cmd_files_per_s"] = file_rate;
  state.counters["ratio"] = file_rate > 0 ? engine_rate / file_rate : 0;
}

// GET /v1/recognize for every file of the corpus by one client, waiting for
// each answer before the next request: on one kept connection (argument 1)
// or on a new connection per file (0).
void BM_RecognizeOverSocket(benchmark::State& state) {
  // Static, so both argument values and repeated calls by the library use one running engine,
  // started before the clock.
  static InProcessEngine engine("recognition-socket");
  const Corpus& c = corpus();
  const bool keep_alive = state.range(0) == 1;
  std::vector<std::string> requests;
  for (const auto& file : c.files) {
    // The path enters the query without percent-encoding, which works because the generated names
    // hold only letters, digits, dots, hyphens and slashes.
    requests.push_back(hub_test::build_request("GET", "/v1/recognize?path=" + file, {{"Brain_Token", "T"}}, "", keep_alive));
  }
  std::size_t recognised = 0;
  int fd = -1;
  std::string data;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const auto& raw : requests) {
      if (fd < 0) fd = hub_test::connect_unix(engine.socket);
      hub_test::send_all(fd, raw);
      std::optional<hub_test::Response> answer;
      // Bytes already in `data` are tried first, and the socket is read only while they form no
      // full answer. The loop ends with an answer or when a read fails. On a kept connection
      // `data` is not cleared between files, so this relies on parse_response taking the answer
      // out of it.
      while (!(answer = hub_test::parse_response(data)) && hub_test::read_some(fd, data, 10000)) {
      }
      if (!answer || answer->status != 200) {
        state.SkipWithError("recognition failed");
        return;
      }
      ++recognised;
      if (!keep_alive) {
        ::close(fd);
        // A negative descriptor makes the next file connect again, and the empty buffer keeps
        // bytes of the old connection out of its answer.
        fd = -1;
        data.clear();
      }
    }
  }
  if (fd >= 0) ::close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double engine_rate = static_cast<double>(recognised) / seconds;
  double file_rate = 0;
  for (int i = 0; i < 3; ++i) file_rate = std::max(file_rate, files_per_second_with_file_command());
  state.counters["files_per_s"] = engine_rate;
  // The inverse of the rate in microseconds: 20,000 files per second are 50 us per file.
  state.counters["us_per_file"] = 1e6 / engine_rate;
  state.counters["file_cmd_files_per_s"] = file_rate;
  state.counters["ratio"] = file_rate > 0 ? engine_rate / file_rate : 0;
  state.SetLabel(keep_alive ? "one kept connection" : "a connection per file");
}

}  // namespace

BENCHMARK(BM_RecognizeCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecognizeOverSocket)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
