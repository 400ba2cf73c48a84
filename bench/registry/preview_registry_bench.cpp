// Lookup cost of the preview registry and the file-type rules (run on every
// rebuild of a clip's detail and for every ingested file), and the cost of
// reading a large article page.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "core/services/url_enricher_service.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/preview_registry.h"

namespace {

// The lookup benchmarks below step through this one list, built on the first call and then
// returned by reference. It mixes plain paths with URLs, a query string, double extensions, a
// dotfile, a name without an extension and an unknown one, so the reported time is an average over
// these cases.
const QStringList& samplePaths() {
  static const QStringList paths = {
      "/Users/me/Documents/Q3 report.pdf",       "file:///home/me/My%20Notes.md", "C:\\Work\\budget.xlsx",
      "https://example.com/files/slides.pptx?x=1", "/src/app/types.d.ts",         "/backups/site.tar.gz",
      "/repo/.env.local",                          "/repo/Makefile",              "/tmp/unknown.qqq",
      "/music/track.flac",                         "https://x.org",               "/data/rows.csv"};
  return paths;
}

void BM_PreviewSpecForPath(benchmark::State& state) {
  const QStringList& paths = samplePaths();
  qsizetype i = 0;
  // The index wraps at the list's 12 entries: i = 12 gives the first path again. DoNotOptimize
  // keeps the compiler from dropping the unused result.
  for (auto _ : state) benchmark::DoNotOptimize(korvel::previewSpecForPath(paths[i++ % paths.size()]));
}
BENCHMARK(BM_PreviewSpecForPath);

void BM_ResolveFileSubtype(benchmark::State& state) {
  const QStringList& paths = samplePaths();
  qsizetype i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(korvel::resolveFileSubtype(paths[i++ % paths.size()]));
}
BENCHMARK(BM_ResolveFileSubtype);

void BM_ExtractFromHtml(benchmark::State& state) {
  QString body = "<html><head><title>Long read</title><meta property=\"og:description\" content=\"d\"></head><body>";
  for (int i = 0; i < state.range(0); ++i) {
    // Both %1 markers take the same number, so paragraph 50 repeats paragraph 0.
    body += QStringLiteral("<div class=\"c%1\"><p>Paragraph %1 explains how glaciers carve valleys over many "
                           "thousands of years, with <a href=\"#\">a link</a> or two.</p></div>")
                .arg(i % 50);
  }
  body += "</body></html>";
  const QUrl url("https://example.com/story");
  for (auto _ : state) benchmark::DoNotOptimize(korvel::UrlEnricherService::extractFromHtml(body, url));
  // QString holds UTF-16, two bytes per code unit, hence the factor 2.
  state.SetBytesProcessed(state.iterations() * body.size() * 2);
}
// The arguments are paragraph counts, read through state.range(0).
BENCHMARK(BM_ExtractFromHtml)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
