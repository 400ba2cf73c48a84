// The background enrichment as the application runs it.
//
// BM_EnrichOneClip/<kind>: one clip through the seven stages, per kind:
//   0 text   a 2 KB article-like text (summary, tags, the bus's insights)
//   1 link   a page of a local web server (read, icon, article, summary)
//   2 pdf    a long PDF through the engine program of this build
//   3 image  a PNG of an invoice through text recognition
// BM_BurstOfCopies: 200 distinct texts queued at once, as the clipboard
// queues copies, through the real ingest, with the enrichment of each clip
// queued on the enrichment queue. Reports stored clips per second, enriched clips per
// second and the longest time the UI thread could not answer (a 1 ms timer
// measures the gaps).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/database/korvel_database.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/insights/clipboard_enricher.h"
#include "core/platform/preference_store.h"
#include "core/services/background_enrichment_stages.h"
#include "core/services/favicon_service.h"
#include "core/services/isolate_pool.h"
#include "core/services/pipeline_activity.h"
#include "core/services/taxonomy_service.h"
#include "core/providers/provider_container.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/services/dispatcher_file_text_source.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/ingestion/domain/usecases/background_enrichment_run.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"

namespace korvel {
namespace {

// Waits for a future by running the calling thread's event loop, since timers, sockets and queued
// calls of that thread would stand still under a blocking wait. The page server below lives on
// this same thread, so a link clip could not be answered otherwise.
template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // With nothing to handle, processEvents returns at once, so this short sleep keeps the loop
    // from spinning a core. The second check skips the sleep when the events just handled have
    // finished the future.
    if (!future.isFinished()) QThread::usleep(50);
  }
  if constexpr (!std::is_void_v<T>) return future.result();
}

// Answers every request with a small article page, and "/favicon.png" with an icon.
class PageServer {
 public:
  // Serves from the thread that creates it, so requests are answered only while that thread runs
  // its event loop, which await does. The page and icon are loaded before listening starts, so the
  // first request finds both ready.
  PageServer() {
    QFile icon(QStringLiteral(KORVEL_SOURCE_DIR "/app/assets/tray/korvel-bw-logo.png"));
    icon.open(QIODevice::ReadOnly);
    icon_ = icon.readAll();
    page_ = "<html><head><title>Roof Report</title><meta name=\"description\" content=\"Panels in winter.\">"
            "<link rel=\"icon\" href=\"/favicon.png\"></head><body><article><p>" +
            QByteArray("Panels lose a little power in the cold but gain it back in clear light. ").repeated(40) +
            "</p></article></body></html>";
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal can stand for several waiting connections, so the queue is drained until it
      // returns null.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->readAll();
          const bool wantsIcon = request.contains("GET /favicon.png");
          const QByteArray body = wantsIcon ? icon_ : page_;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: " +
                        QByteArray(wantsIcon ? "image/png" : "text/html; charset=utf-8") +
                        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                        body);
          // The close waits until the written bytes have gone out, so the body is not cut short.
          socket->disconnectFromHost();
        });
        // The socket is deleted later rather than here, because it is still emitting this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    // No port is given, so the system picks a free one; url() reads it back and gives a usable
    // address only after this call.
    server_.listen(QHostAddress::LocalHost);
  }
  // Each n gives another path and so another link, although every path except the icon's returns
  // the same page.
  QString url(int n) const { return QStringLiteral("http://127.0.0.1:%1/report-%2").arg(server_.serverPort()).arg(n); }

 private:
  QTcpServer server_;
  QByteArray page_;
  QByteArray icon_;
};

// A text of made-up words, different enough from every other to be its own clip.
QString distinctText(int n) {
  // The same n always gives the same text: n seeds a small generator whose unsigned arithmetic
  // wraps at 32 bits, and 60 words of three syllables are drawn from it.
  static const QStringList syllables = {"ka", "lo", "mi", "ren", "tas", "vo", "zu", "pel", "dri", "nox", "quo", "sar"};
  quint32 state = quint32(n) * 2654435761u + 12345u;
  QStringList words;
  for (int w = 0; w < 60; ++w) {
    QString word;
    for (int k = 0; k < 3; ++k) {
      state = state * 1664525u + 1013904223u;
      // The upper half of the state picks the syllable, because the low bits of such a generator
      // repeat after few steps. For n = 0 the first state is 87628868, shifted to 1337, and 1337 %
      // 12 = 5 gives "vo".
      word += syllables[int((state >> 16) % quint32(syllables.size()))];
    }
    words << word;
  }
  return words.join(' ') + '.';
}

// The note number stands in all 30 sentences, so the payloads of two clips differ throughout.
QString articleText(int n) {
  QString text;
  for (int i = 0; i < 30; ++i)
    text += QStringLiteral("Sentence %1 of note %2 tells how panels, batteries and meters share the load. ").arg(i).arg(n);
  return text;
}

// Builds the services once and then, for each iteration, stores a new clip with the timer paused,
// times only the pipeline's run on it, and reads the row back with the timer paused again. The
// services refer to one another, so they are declared in order of need and destroyed in reverse,
// the pipeline first.
void BM_EnrichOneClip(benchmark::State& state) {
  const int kind = int(state.range(0));
  QTemporaryDir dir;
  EngineClientOptions engineOptions;
  engineOptions.supportDir = dir.filePath("support");
  engineOptions.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
  GravelockEngineClient engine(engineOptions);
  FileExtractorOptions extractorOptions;
  // Holds the engine by reference, which is sound only because the engine is declared before the
  // dispatcher and so outlives it.
  extractorOptions.engineExtract = [&engine](const QString& format, const QString& path) {
    return engine.extract(format, path);
  };
  FileExtractorDispatcher dispatcher(extractorOptions);
  DatabaseOptions databaseOptions;
  databaseOptions.path = dir.filePath("clips.sqlite");
  KorvelDatabase db(databaseOptions);
  AnalyticalEnricher enricher(db);
  FaviconService::Options iconOptions;
  iconOptions.cacheDir = dir.filePath("favicons");
  FaviconService favicons(iconOptions);
  ProviderContainer container;
  PageServer server;
  // The local page server needs the test setting that lets links to this computer be read.
  BackgroundEnrichmentPipeline pipeline(
      db, makeEnrichmentStages({db, std::make_shared<DispatcherFileTextSource>(dispatcher), favicons,
                                makeMediaReportSource(), taxonomyServiceProvider(container), enricher,
                                LinkFetchPolicy{true}, nullptr}));

  const QString fixtures = QStringLiteral(KORVEL_SOURCE_DIR "/tests/fixtures");
  // Counts across iterations, so ids, hashes, links and file names do not repeat within the
  // database.
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++n;
    const QString id = QStringLiteral("clip-%1").arg(n);
    QString type = QStringLiteral("text");
    QString payload = articleText(n);
    if (kind == 1) {
      type = QStringLiteral("url");
      payload = server.url(n);
      QFile::remove(dir.filePath("favicons/127_0_0_1.png"));  // each run fetches its icon
    } else if (kind == 2 || kind == 3) {
      type = kind == 2 ? QStringLiteral("filePath") : QStringLiteral("imagePath");
      payload = dir.filePath(QStringLiteral("file-%1.%2").arg(n).arg(kind == 2 ? "pdf" : "png"));
      // Every clip gets its own copy, so its path is new even though the bytes are the same.
      QFile::copy(fixtures + (kind == 2 ? "/documents/long.pdf" : "/recognition/invoice.png"), payload);
    }
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", type, payload, "hash-" + id);
    row.tag = QStringLiteral("#Processing");
    // The row must be in the database before the run starts, because the pipeline is given the
    // clip's id and its result is read back from that row.
    await(db.insert(row));
    state.ResumeTiming();

    const BackgroundEnrichmentContext context = await(pipeline.execute(payload, id));

    state.PauseTiming();
    // A failed stage marks the benchmark as failed, so a run that skipped work does not pass for a
    // fast one.
    if (!context.stageFailures().isEmpty()) state.SkipWithError(context.stageFailures().join("; ").toStdString().c_str());
    const ClipEvent clip = await(db.getClipById(id)).value();
    // Overwritten on each iteration, so the report shows the last clip's length; a clip without
    // article text counts as 0.
    state.counters["article_chars"] = double(clip.articleText.value_or(QString()).size());
    state.ResumeTiming();
  }
  // Awaited here, while the event loop can still be run and everything the engine client was used
  // with still exists.
  await(engine.dispose());
  db.close();
}
// The count is fixed at five, so the library does not repeat the run to calibrate it. Wall time is
// used because work done in other threads or in the engine process would not show in this thread's
// CPU time.
BENCHMARK(BM_EnrichOneClip)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Sets up a new database and all services for each iteration with the timer paused, queues every
// copy at once, and runs the event loop until both queues are empty.
void BM_BurstOfCopies(benchmark::State& state) {
  const int count = int(state.range(0));
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++run;
    QTemporaryDir data;
    DatabaseOptions options;
    options.path = data.path() + "/bench.sqlite";
    KorvelDatabase db(options);
    ClipRepository repository(db);
    IsolatePool pool(2, std::chrono::seconds(10));
    TriageGate gate(pool, TriageConfig{});
    PreferenceStore store(data.path() + "/preferences.json");
    ContentHashRegistry registry(store);
    PipelineActivityNotifier activity;
    WorkloadQueue queue;            // copies, as the clipboard queues them
    WorkloadQueue enrichmentRuns;  // the runs behind them
    AnalyticalEnricher enricher(db);
    FaviconService favicons;
    ProviderContainer container;
    BackgroundEnrichmentPipeline pipeline(
        db, makeEnrichmentStages({db, nullptr, favicons, makeMediaReportSource(), taxonomyServiceProvider(container),
                                  enricher, {}, nullptr}));
    // The use case needs the enrichment run, and the run's retriage callback needs the use case.
    // The pointer is therefore captured by reference while still empty and filled below, before
    // anything is queued; calling retriage earlier would dereference null.
    std::unique_ptr<IngestClipUseCase> useCase;
    BackgroundEnrichmentRun::Dependencies runDeps;
    runDeps.database = &db;
    // The return type is spelled out because a lambda would otherwise return the pipeline by
    // value.
    runDeps.pipeline = [&pipeline]() -> BackgroundEnrichmentPipeline& { return pipeline; };
    runDeps.retriage = [&useCase](const ClipEvent& clip) { return useCase->retriageUnknownContent(clip); };
    auto enrichment = std::make_shared<BackgroundEnrichmentRun>(runDeps);
    useCase = std::make_unique<IngestClipUseCase>(
        IngestDependencies{&repository, &db, &gate, &registry, &activity, &enrichmentRuns, enrichment});
    // A first query, so that opening the database is not counted in the burst.
    await(db.select<ClipEventsTable>());

    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer probe;
    probe.setInterval(1);
    // restart() returns the time since the last tick and starts anew. On a free thread that is
    // about 1 ms; if a handler holds the thread for 40 ms, the next tick reads about 40.
    QObject::connect(&probe, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    int stored = 0;
    qint64 storedAtNs = 0;
    QElapsedTimer clock;
    state.ResumeTiming();

    clock.start();
    sinceTick.start();
    probe.start();
    for (int i = 0; i < count; ++i) {
      // Run 1 uses numbers 1000 to 1199 and run 2 would start at 2000, so texts stay distinct
      // across runs for counts up to 1000.
      const QString text = distinctText(run * 1000 + i);
      QFuture<std::optional<QString>> ingested = queue.add(
          [&useCase, text] { return useCase->execute(text); }, QStringLiteral("Text Ingestion"),
          WorkloadPriority::interactive);
      // The handler refers to locals of this iteration, so the loop below must not end before it
      // has run for every copy.
      whenFinished(ingested, QCoreApplication::instance(), [&](QFuture<std::optional<QString>>) {
        if (++stored == count) storedAtNs = clock.nsecsElapsed();
      });
    }
    // All three conditions are needed: the enrichment queue can be empty while copies that will
    // add to it still wait, and both queues can be empty before the last completion handler has
    // counted its clip.
    while (queue.pendingCount() > 0 || enrichmentRuns.pendingCount() > 0 || stored < count) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::usleep(50);
    }
    probe.stop();
    // Measured from the same start as the storing, so it covers storing and enrichment together.
    const double enrichedSeconds = double(clock.nsecsElapsed()) / 1e9;

    state.PauseTiming();
    const auto rows = await(db.select<ClipEventsTable>("\"tag\" = '#Untagged'"));
    // 200 clips with the last one stored after 0.5 s give 400 per second. Both rates divide the
    // queued count, so compare "enriched" with that count before relying on them.
    state.counters["stored_clips_per_s"] = double(count) / (double(storedAtNs) / 1e9);
    state.counters["enriched_clips_per_s"] = double(count) / enrichedSeconds;
    state.counters["enriched"] = double(rows.size());
    state.counters["longest_ui_stall_ms"] = double(longestGapMs);
    // The use case holds pointers to the database and the other services, so it goes before the
    // database is closed.
    useCase.reset();
    db.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BurstOfCopies)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace korvel

// The home and XDG folders point into a temporary folder before the application object exists, so
// paths derived from them stay out of the user's own data. The folder is declared first and so is
// removed last.
int main(int argc, char** argv) {
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
    qputenv(name, home.path().toUtf8());
  // Lets the benchmark run without a display, while a platform chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
