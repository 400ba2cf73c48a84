// Clip icons and the clip detail at their heaviest:
// - painting 1,000 clip icons (a third links with a cached favicon, the rest
//   files and texts), with the link metadata already held, so the paint does
//   no database or network work: the counter `new_lookups` stays 0;
// - building, opening and painting the analytical and source sections of a
//   clip whose article text is 5 MB (the source is shown cut at 100,000
//   characters).
// Run: build/default/bench/bench_clip_detail_bench
// The library lives in a temporary folder for the run only.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/providers/provider_container.h"
#include "core/widgets/clip_icons.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/accordion_section.h"
#include "features/triage/presentation/widgets/analytical_details_section.h"

using namespace korvel;

namespace {

template <class Pred>
void spinUntil(Pred done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class T>
T await(QFuture<T> future) {
  spinUntil([&] { return future.isFinished(); });
  if constexpr (!std::is_void_v<T>) return future.result();
}

struct Library {
  QTemporaryDir dir;
  std::unique_ptr<ProviderContainer> container;
  Library() {
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    container = std::make_unique<ProviderContainer>();
  }
  KorvelDatabase& db() { return dbProvider(*container); }
};

void BM_PaintThousandClipIcons(benchmark::State& state) {
  Library library;
  QImage favicon(32, 32, QImage::Format_ARGB32);
  favicon.fill(QColor(0xf9, 0x73, 0x16));
  const QString faviconFile = library.dir.filePath("favicon.png");
  favicon.save(faviconFile, "PNG");
  const char* files[] = {"/home/me/report.pdf", "/home/me/main.rs", "/home/me/data.json", "/home/me/book.epub"};
  std::vector<ClipEvent> clips;
  for (int i = 0; i < 1000; ++i) {
    ClipEvent clip;
    clip.id = QStringLiteral("c%1").arg(i);
    if (i % 3 == 0) {
      clip.contentType = QStringLiteral("url");
      clip.payload = QStringLiteral("https://site%1.example.org/page").arg(i % 40);
      await(library.db().insert(ClipEventsCompanion::insert(clip.id, "created", "url", clip.payload, "h" + clip.id)));
      UrlMetadataCompanion row;
      row.clipId = clip.id;
      row.faviconUrl = faviconFile;
      await(library.db().insert(row));
    } else if (i % 3 == 1) {
      clip.contentType = QStringLiteral("filePath");
      clip.payload = QString::fromLatin1(files[i % 4]);
    } else {
      clip.contentType = QStringLiteral("text");
      clip.payload = QStringLiteral("note %1").arg(i);
    }
    clips.push_back(clip);
  }
  int repaints = 0;
  ClipIconPainter painter(*library.container, [&] { ++repaints; });
  // Hold every link's metadata once, as a list does while its rows come into view.
  for (const ClipEvent& clip : clips) painter.clipLook(clip);
  spinUntil([&] {
    for (const ClipEvent& clip : clips)
      if (clip.contentType == "url" && urlMetadataProvider(*library.container, clip.id).state().isLoading()) return false;
    return true;
  });
  QImage canvas(40 * 24, 25 * 24, QImage::Format_ARGB32_Premultiplied);
  const int held = repaints;
  for (auto _ : state) {
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    for (int i = 0; i < 1000; ++i) painter.paintClip(&p, QRectF((i % 40) * 24, (i / 40) * 24, 24, 24), clips[i]);
  }
  // A repaint request would mean a member was still arriving: a lookup made while painting.
  state.counters["new_lookups"] = repaints - held;
}

void BM_DetailWithAFiveMegabyteArticle(benchmark::State& state) {
  Library library;
  QString article;
  const QString sentence = QStringLiteral("Storage prices fell again this quarter across the surveyed markets. ");
  while (article.size() < 5 * 1000 * 1000) article += sentence;
  ClipEventsCompanion row = ClipEventsCompanion::insert("big", "created", "text", "A long report", "hbig");
  row.articleText = article;
  row.extractedKeywords = QStringLiteral(R"(["storage", "prices"])");
  await(library.db().insert(row));
  const ClipEvent clip = *await(library.db().getClipById("big"));
  for (auto _ : state) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* analytical = new AnalyticalDetailsSection(*library.container, clip, &page);
    auto* source = new SourceMaterialSection(*library.container, clip, &page);
    column->addWidget(analytical);
    column->addWidget(source);
    analytical->accordion()->setExpanded(true);
    source->accordion()->setExpanded(true);
    page.resize(760, 1400);
    page.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(page.grab());
  }
}

}  // namespace

BENCHMARK(BM_PaintThousandClipIcons)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_DetailWithAFiveMegabyteArticle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
