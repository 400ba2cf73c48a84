// One rebuild of the studio's composer area as the screen does it on every
// change: the brief composed with compact export on, and the characters that
// compact export saves. 50 sections of about 2 KB each (100 KB) and 500.
#include <benchmark/benchmark.h>

#include <vector>

#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_studio_rules.h"

namespace korvel {
namespace {

BriefSectionModel section(int i) {
  BriefSectionModel s;
  s.id = QString::number(i);
  s.type = static_cast<BriefSectionType>(i % 3);
  s.title = QStringLiteral("Section %1 for {{client}}").arg(i);
  // About 2 KB with the loose spacing and blank lines pasted text has.
  s.content = QStringLiteral("Paragraph %1 about {{topic}}  with\treference text.\r\n\r\n").arg(i).repeated(40).left(2048);
  s.outlineOrder = i;
  s.metadata = OrderedJson{{"sourceKind", "clipboard"}, {"contentType", "text"}, {"sourceLabel", "Browser"}};
  return s;
}

void BM_ComposerAreaRebuild(benchmark::State& state) {
  std::vector<BriefSectionModel> sections;
  for (int i = 0; i < state.range(0); ++i) sections.push_back(section(i));
  BriefDocumentModel brief;
  brief.title = QStringLiteral("Launch brief");
  BriefComposerOptions options;
  options.minifyContext = true;
  qint64 bytes = 0;
  for (const BriefSectionModel& s : sections) bytes += s.content.size() * 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BriefComposer::compileDocument(brief, sections, options));
    benchmark::DoNotOptimize(estimatedMinifySavings(sections));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

BENCHMARK(BM_ComposerAreaRebuild)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace korvel

BENCHMARK_MAIN();
