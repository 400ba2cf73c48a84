/*
 * Runs the triage service against a real SQLite file in a temporary directory, with time held
 * still and the clustering bus replaced by a closure. Stored clips become a recorded request, the
 * scripted answer goes onto the local signal stream, and the decoded map comes back from the run.
 * The cache write happens later on a workload queue, so a test drains that queue before it reads
 * the cache rows. Further tests use the real bus, build the review state from a provider
 * container, and check the term weights on their own.
 */
#include "features/triage/domain/services/triage_service.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "core/database/korvel_database.h"
#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "core/utils/workload_queue.h"
#include "features/triage/domain/services/idf_service.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "support/app_test_environment.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;

// A fixed "now" on a whole second, so ages come out exact.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'750'000'000);

// Members are destroyed in reverse order, so the request list, the scripted answer and the counter
// go before the service whose closures use them. TearDown therefore drops the service first.
class TriageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseOptions options;
    options.path = dir_.path() + "/clips.sqlite";
    db_ = std::make_unique<KorvelDatabase>(options);
    idf_ = std::make_unique<IdfService>(*db_);
    makeService(15s);
  }
  // The service refers to the database and to closures over this fixture, so it goes before the
  // database closes. The unreadable-library test has already closed the database by then, so
  // close() runs a second time there.
  void TearDown() override {
    service_.reset();
    db_->close();
  }

  // Replaces the service but keeps the database, preferences and queue, which is how a test plays
  // a restart: what the new instance knows of earlier maps has to come from storage.
  void makeService(std::chrono::milliseconds clusterTimeout) {
    TriageService::Options options;
    options.clusterTimeout = clusterTimeout;
    options.queue = &queue_;
    // The counter is raised before use, so the first id is "request-1". It belongs to the fixture,
    // so ids do not repeat after a restart.
    options.newRequestId = [this] { return QStringLiteral("request-%1").arg(++requestCount_); };
    options.preferences = [this]() -> PreferenceStore& { return prefs_; };
    // Records the request, then answers before send returns. With no answer_ set the bus stays
    // silent and the run ends by its timeout.
    options.send = [this](const ClusterRequest& request) {
      requests_.push_back(request);
      if (answer_) ClusterResponse::localSignalStream().add(answer_(request));
    };
    // Settings are read through a closure, so a test can change settings_ between runs without
    // building a new service.
    service_ = std::make_unique<TriageService>(*db_, *idf_, [this] { return settings_; }, options);
  }

  // The hash is made from the id, not the payload, so clips with the same text still have
  // different hashes; the freshness test stores up to ten such clips.
  QString addClip(const QString& id, const QString& payload, QDateTime timestamp,
                  std::optional<QString> tag = std::nullopt, std::optional<QString> article = std::nullopt) {
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "text", payload, "hash-" + id);
    row.timestamp = timestamp;
    row.tag = Value<QString>(tag);
    row.articleText = Value<QString>(article);
    awaitFuture(db_->insert(row));
    return id;
  }
  // Writes a cache row directly, past the service and its queue. The label "CACHED" tells this map
  // from the "FRESH" one that answerWith gives. The row is stored without any mark of the settings
  // it was made with.
  void addCache(QDateTime lastUpdated, std::optional<QDateTime> lastClip, qint64 schema = 1,
                const QString& label = "CACHED") {
    ThematicAtom atom{label, {}, {"cached"}, 0.5};
    OrderedJson list = OrderedJson::array();
    list.push_back(atom.toJson());
    TriageCacheCompanion row = TriageCacheCompanion::insert(dumpJson(list));
    row.lastUpdated = lastUpdated;
    row.lastClipTimestamp = Value<QDateTime>(lastClip);
    row.schemaVersion = schema;
    awaitFuture(db_->insert(row));
  }
  // Ordered by id, so back() is the row inserted last.
  std::vector<TriageCacheData> cacheRows() {
    return awaitFuture(db_->select<TriageCacheTable>({}, {}, "ORDER BY id"));
  }
  TriageResult run() { return awaitFuture(service_->runTriage()); }
  // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
  // checks.
  void settleQueue() { ASSERT_TRUE(test::waitUntil([&] { return queue_.pendingCount() == 0; })); }

  // An answer with one atom holding the given clip ids.
  static std::function<ClusterResponse(const ClusterRequest&)> answerWith(QStringList ids) {
    // The ids are captured by value because the closure outlives this call. The clips carry
    // nothing but an id, so payloads in the result must come from the stored rows, and the request
    // id is echoed so that the answer can be matched to its request.
    return [ids](const ClusterRequest& request) {
      OrderedJson clips = OrderedJson::array();
      for (const QString& id : ids) clips.push_back(OrderedJson{{"id", toStd(id)}});
      OrderedJson atoms = OrderedJson::array();
      atoms.push_back(OrderedJson{{"label", "FRESH"}, {"clips", clips}, {"commonKeywords", {"solar"}}, {"score", 0.8}});
      return ClusterResponse{request.requestId, dumpJson(atoms), QStringLiteral("{\"nodes\":[]}"), std::nullopt};
    };
  }

  // Declared first, so it is in place before the other members are built and outlasts them. Ages
  // in the tests count from its kNow.
  test::FakeClock clock_{kNow};
  QTemporaryDir dir_;
  // The initializer reads dir_, so it must stay below it.
  PreferenceStore prefs_{dir_.path() + "/preferences.json"};
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<IdfService> idf_;
  WorkloadQueue queue_;
  HalvexDnaSettings settings_;
  std::unique_ptr<TriageService> service_;
  std::vector<ClusterRequest> requests_;
  // Empty by default, which stands for a bus that does not answer.
  std::function<ClusterResponse(const ClusterRequest&)> answer_;
  int requestCount_ = 0;
};

// An empty library is not a failure: the result has neither atoms nor an error, and no request is
// sent.
TEST_F(TriageServiceTest, NoCacheAndNoClipsGivesAnEmptyResultAndCachesNothing) {
  test::LogCapture log;
  const TriageResult result = run();
  EXPECT_TRUE(result.atoms.empty());
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(requests_.empty());
  settleQueue();
  EXPECT_TRUE(cacheRows().empty());
  EXPECT_TRUE(log.contains(LogLevel::info, "No clips found for analysis."));
}

// Pins both limits from either side: 9 new clips are served and 10 are not, 239 minutes are served
// and 240 are not. Reaching one limit is enough, as the case with no new clips at 240 minutes
// shows.
TEST_F(TriageServiceTest, FreshnessDecidesBetweenTheCacheAndANewClustering) {
  struct Case {
    int newClips;
    int cacheAgeMinutes;
    bool served;
    QString line;
  };
  const Case cases[] = {
      {9, 180, true, "Workspace Map is fresh (9 new clips, 180m age). serving cache."},
      {10, 180, false, "Regenerating Workspace Map. Reason: 10 new clips."},
      {0, 240, false, "Regenerating Workspace Map. Reason: Triage timeout."},
      {3, 239, true, "Workspace Map is fresh (3 new clips, 239m age). serving cache."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    // The cases share one database, so rows of the previous case would change the count of new
    // clips and the map found.
    awaitFuture(db_->deleteWhere(db_->triageCache(), "1"));
    awaitFuture(db_->deleteWhere(db_->clipEvents(), "1"));
    requests_.clear();
    // The cache row records this same time, so "old" does not count as new, while the clips added
    // at one second steps after it do.
    const QDateTime lastClip = kNow.addDays(-1);
    addClip("old", "an older clip about solar panels", lastClip);
    addCache(kNow.addSecs(-60 * c.cacheAgeMinutes), lastClip);
    for (int i = 0; i < c.newClips; ++i) addClip(QString("n%1").arg(i), "solar storage note", lastClip.addSecs(i + 1));
    // Needed in the served cases too, because the forced refresh further down clusters in each
    // case.
    answer_ = answerWith({"old"});

    test::LogCapture log;
    const TriageResult result = run();
    EXPECT_TRUE(log.contains(LogLevel::info, c.line)) << log.messages().join("\n").toStdString();
    ASSERT_EQ(result.atoms.size(), 1u);
    EXPECT_EQ(result.atoms[0].label, c.served ? "CACHED" : "FRESH");
    EXPECT_EQ(requests_.size(), c.served ? 0u : 1u);
    settleQueue();

    // A refresh clusters again whatever the cache says.
    requests_.clear();
    const TriageResult regenerated = awaitFuture(service_->runTriage(TriageRunMode::regenerate));
    ASSERT_EQ(regenerated.atoms.size(), 1u);
    EXPECT_EQ(regenerated.atoms[0].label, "FRESH");
    EXPECT_EQ(requests_.size(), 1u);
    // A write still queued here could land after the next case has cleared the table and added its
    // own row, and that case would then find the wrong map.
    settleQueue();
  }
}

// Quiet mode holds back the cache write, not the clustering: each of the three runs returns its
// own map at once, while a newer write takes the place of the one waiting.
TEST_F(TriageServiceTest, WhileQuietOnlyTheNewestMapWaitsForItsCacheWrite) {
  addClip("a", "solar panels on the roof", kNow.addSecs(-10));
  queue_.setQuietMode(true);
  for (const char* label : {"FIRST", "SECOND", "THIRD"}) {
    answer_ = [label](const ClusterRequest& request) {
      OrderedJson atoms = OrderedJson::array();
      atoms.push_back(OrderedJson{{"label", label}, {"clips", OrderedJson::array()}, {"score", 0.5}});
      return ClusterResponse{request.requestId, dumpJson(atoms), QStringLiteral("{}"), std::nullopt};
    };
    const TriageResult result = awaitFuture(service_->runTriage(TriageRunMode::regenerate));
    ASSERT_EQ(result.atoms.size(), 1u);
    EXPECT_EQ(result.atoms[0].label, QString::fromLatin1(label));
  }
  // One write waits, holding the newest map; none is written yet.
  EXPECT_EQ(queue_.deferredCount(), 1);
  EXPECT_TRUE(cacheRows().empty());

  // Leaving quiet mode releases the waiting write, so the queue has to drain before the rows are
  // read.
  queue_.setQuietMode(false);
  settleQueue();
  const auto rows = cacheRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].atomsJson.contains("THIRD")) << rows[0].atomsJson.toStdString();
  // The next map is written again.
  answer_ = answerWith({"a"});
  awaitFuture(service_->runTriage(TriageRunMode::regenerate));
  settleQueue();
  ASSERT_FALSE(cacheRows().empty());
  EXPECT_TRUE(cacheRows().back().atomsJson.contains("FRESH"));
}

TEST_F(TriageServiceTest, ACacheWithoutAnyClipIsServed) {
  // Three days is far beyond the 240 minute limit, yet the map is served: with no clip in the
  // library there is nothing to cluster again.
  addCache(kNow.addDays(-3), std::nullopt);
  test::LogCapture log;
  const TriageResult result = run();
  ASSERT_EQ(result.atoms.size(), 1u);
  EXPECT_EQ(result.atoms[0].label, "CACHED");
  EXPECT_TRUE(log.contains(LogLevel::debug, "No new clips, serving cache."));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(TriageServiceTest, ARowOfAnotherSchemaIsIgnoredAndANewClusteringRuns) {
  addClip("a", "solar", kNow.addSecs(-10));
  // Apart from its schema 2 the row is fresh, 60 seconds old and level with the newest clip, so
  // the schema alone causes the new clustering.
  addCache(kNow.addSecs(-60), kNow.addSecs(-10), 2);
  answer_ = answerWith({"a"});
  test::LogCapture log;
  const TriageResult result = run();
  EXPECT_TRUE(log.contains(LogLevel::warning, "Incompatible cache schema version: 2. Invalidating."));
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(result.atoms[0].label, "FRESH");
}

TEST_F(TriageServiceTest, TheRequestCarriesSendableClipsTheSettingsAndTheIdf) {
  // The payload is a link, but the request is expected to carry the article text in its place.
  addClip("article", "https://example.com/post", kNow.addSecs(-30), std::nullopt, QString("the article text"));
  addClip("plain", "plain words", kNow.addSecs(-20), QString("#Untagged"));
  addClip("secret", "4111 1111 1111 1111", kNow.addSecs(-10), QString("#Sensitive"));
  addClip("binary", "/tmp/blob.bin", kNow.addSecs(-5), QString("#Binary"));
  settings_.triageSensitivity = 0.4;
  settings_.minClusterSize = 3;
  // An answer without clips is enough to end the run; without one it would wait out the 15
  // seconds.
  answer_ = answerWith({});

  run();
  ASSERT_EQ(requests_.size(), 1u);
  const ClusterRequest& request = requests_[0];
  EXPECT_EQ(request.requestId, "request-1");
  EXPECT_EQ(request.sensitivity, 0.4);
  EXPECT_EQ(request.minClusterSize, 3);
  // No keyword frequencies: no statistics.
  EXPECT_EQ(request.idfStatsJson, std::nullopt);
  // Newest first; a sensitive or binary clip never goes to the bus.
  EXPECT_EQ(request.clipsJson,
            "[{\"id\":\"plain\",\"payload\":\"plain words\",\"contentType\":\"text\"},"
            "{\"id\":\"article\",\"payload\":\"the article text\",\"contentType\":\"text\"}]");
}

TEST_F(TriageServiceTest, TheAnswerIsDecodedCachedAndServedNextTime) {
  addClip("a", "solar panels on the roof", kNow.addSecs(-20));
  addClip("b", "solar storage batteries", kNow.addSecs(-10));
  answer_ = [](const ClusterRequest& request) {
    // Covers the shapes a clip reference may take: "id", "sourceId", and an id with no stored row.
    // The keywords stand under "keywords" instead of "commonKeywords", the number 7 becomes the
    // text "7", and the score 2 is kept as it is, not cut to 1.
    const char* atoms = R"([{"label":"SOLAR","clips":[{"id":"b"},{"sourceId":"a"},{"id":"ghost","payload":"p"}],)"
                        R"("keywords":["solar",7],"score":2},{"label":"EMPTY","clips":[],"score":0.1}])";
    return ClusterResponse{request.requestId, QString(atoms), QString("{\"g\":1}"), std::nullopt};
  };
  const TriageResult result = run();
  ASSERT_FALSE(result.error);
  ASSERT_EQ(result.atoms.size(), 2u);
  const ThematicAtom& solar = result.atoms[0];
  EXPECT_EQ(solar.commonKeywords, (QStringList{"solar", "7"}));
  EXPECT_EQ(solar.score, 2.0);
  ASSERT_EQ(solar.clips.size(), 3u);
  // The answer named this clip by id alone, so the payload was filled in from its row.
  EXPECT_EQ(solar.clips[0].payload, "solar storage batteries");
  EXPECT_EQ(solar.clips[1].id, "a");
  EXPECT_EQ(solar.clips[2].id, "ghost");
  // With no row for "ghost", a placeholder is built from the answer: it keeps the given payload
  // and falls back to the type "text".
  EXPECT_EQ(solar.clips[2].eventType, "cluster_payload");
  EXPECT_EQ(solar.clips[2].contentType, "text");
  EXPECT_EQ(solar.clips[2].payload, "p");
  // The second atom has neither clips nor keywords and is still kept, with an empty keyword list.
  EXPECT_TRUE(result.atoms[1].commonKeywords.isEmpty());
  EXPECT_EQ(result.graphJson, "{\"g\":1}");

  settleQueue();
  const auto rows = cacheRows();
  ASSERT_EQ(rows.size(), 1u);
  // The newest clip, b at 10 seconds before now and not a at 20, supplies both the id and the
  // timestamp from which later runs count new clips.
  EXPECT_EQ(rows[0].latestClipId, QString("b"));
  EXPECT_EQ(rows[0].lastClipTimestamp, kNow.addSecs(-10));
  EXPECT_EQ(rows[0].lastUpdated, kNow);
  EXPECT_EQ(rows[0].schemaVersion, 1);
  EXPECT_EQ(rows[0].graphJson, QString("{\"g\":1}"));

  // The cache gives back the same map, without a second clustering.
  const TriageResult again = run();
  // Equality covers the whole round trip through storage, including the graph and the placeholder
  // clip.
  EXPECT_EQ(again, result);
  EXPECT_EQ(requests_.size(), 1u);
}

// However often the library changes, the cache holds one map: the newest,
// the only one ever read back. One too large to keep leaves none, so no older
// map is served in its place.
TEST_F(TriageServiceTest, TheCacheHoldsOnlyTheNewestMapAndNoneTooLargeToKeep) {
  addCache(kNow.addDays(-8), std::nullopt);
  addCache(kNow.addSecs(-60), std::nullopt);
  test::LogCapture log;
  // Called directly, the save is finished when its future is, so the queue needs no draining here.
  // Both rows added above are replaced, although one is just a minute old.
  awaitFuture(service_->saveTriage(TriageResult{}, std::nullopt));
  auto rows = cacheRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].latestClipId, std::nullopt);
  EXPECT_EQ(rows[0].atomsJson, "[]");
  EXPECT_TRUE(log.contains(LogLevel::debug, "Replaced 2 older triage cache entries."));
  EXPECT_TRUE(log.contains(LogLevel::info, "Triage results cached successfully."));

  for (int i = 0; i < 20; ++i) awaitFuture(service_->saveTriage(TriageResult{}, std::nullopt));
  EXPECT_EQ(cacheRows().size(), 1u);

  ClipEvent huge;
  huge.id = "huge";
  // A QString takes two bytes a character, so half of kMaxCacheBytes in characters fills the
  // limit, and the JSON around the payload goes over it.
  huge.payload = QString(TriageService::kMaxCacheBytes / 2, QChar('x'));
  awaitFuture(service_->saveTriage(TriageResult{{ThematicAtom{"BIG", {huge}, {}, 1.0}}, {}, std::nullopt},
                                   std::nullopt));
  EXPECT_TRUE(cacheRows().empty());
  EXPECT_EQ(awaitFuture(service_->getCachedTriage()), std::nullopt);
}

TEST_F(TriageServiceTest, AnUnreadableCacheCountsAsNone) {
  // The clip id is a number where text is expected, so the row is found but cannot be decoded.
  TriageCacheCompanion row = TriageCacheCompanion::insert("[{\"label\":\"X\",\"clips\":[{\"id\":1}],\"score\":1}]");
  row.lastUpdated = kNow;
  awaitFuture(db_->insert(row));
  test::LogCapture log;
  EXPECT_EQ(awaitFuture(service_->getCachedTriage()), std::nullopt);
  // The atom's decoder logs first and the cache loader after it. value() gives an empty string for
  // a missing entry, so too few messages fail the check instead of reading past the end.
  EXPECT_EQ(log.messages(LogLevel::error).value(0), "Error decoding atom");
  EXPECT_TRUE(log.messages(LogLevel::error).value(1).startsWith("Error loading cache: "));
}

// The bus's message reaches the result unchanged, and a failed map is not cached, so it cannot be
// served later.
TEST_F(TriageServiceTest, ABusErrorBecomesTheResultsError) {
  addClip("a", "solar", kNow.addSecs(-10));
  answer_ = [](const ClusterRequest& request) {
    return ClusterResponse{request.requestId, std::nullopt, std::nullopt, QString("clipsJson is not valid JSON")};
  };
  const TriageResult result = run();
  EXPECT_TRUE(result.atoms.empty());
  EXPECT_EQ(result.error, QString("clipsJson is not valid JSON"));
  settleQueue();
  EXPECT_TRUE(cacheRows().empty());
}

TEST_F(TriageServiceTest, AnUnreadableLibraryBecomesTheResultsError) {
  // Closed before the run, so reading the library fails. The failure has to come back inside the
  // result, not as an exception, and be logged once.
  db_->close();
  test::LogCapture log;
  const TriageResult result = run();
  EXPECT_TRUE(result.atoms.empty());
  ASSERT_TRUE(result.error);
  EXPECT_EQ(log.messages(LogLevel::error).filter("Outer Triage Error: ").size(), 1);
}

TEST_F(TriageServiceTest, ASilentBusTimesOutAfterFifteenSeconds) {
  addClip("a", "solar", kNow.addSecs(-10));
  test::LogCapture log;
  QElapsedTimer elapsed;
  elapsed.start();
  // The wait of 30 seconds exceeds the service's 15, so the service's own timeout ends the run.
  // Real time passes here, measured apart from the fake clock.
  const TriageResult result = awaitFuture(service_->runTriage(), 30000);
  EXPECT_GE(elapsed.elapsed(), 14000);  // coarse timers may fire a little early
  EXPECT_TRUE(result.atoms.empty());
  ASSERT_TRUE(result.error);
  EXPECT_TRUE(result.error->contains("timed out after 15 seconds")) << result.error->toStdString();
  EXPECT_TRUE(log.contains(LogLevel::error, "ERROR: Clustering timed out."));
  // A late answer is ignored.
  ClusterResponse::localSignalStream().add(answerWith({"a"})(requests_.at(0)));
  QCoreApplication::processEvents();
  settleQueue();
  EXPECT_TRUE(cacheRows().empty());
}

TEST_F(TriageServiceTest, TheStreamGivesTheCachedMapFirstThenTheRun) {
  addClip("a", "solar", kNow.addDays(-1));
  addCache(kNow.addSecs(-60), kNow.addDays(-1));
  // A stream may hold two results, so the test waits for its end and then counts them. The cached
  // map is fresh, so the run serves it again and both results are equal; no answer is set because
  // no clustering is expected.
  QFuture<TriageResult> stream = service_->streamTriage();
  ASSERT_TRUE(test::waitUntil([&] { return stream.isFinished(); }));
  ASSERT_EQ(stream.resultCount(), 2);
  EXPECT_EQ(stream.resultAt(0).atoms.at(0).label, "CACHED");
  EXPECT_EQ(stream.resultAt(1), stream.resultAt(0));

  // Without a cache only the run's result comes.
  awaitFuture(db_->deleteWhere(db_->triageCache(), "1"));
  answer_ = answerWith({"a"});
  QFuture<TriageResult> fresh = service_->streamTriage();
  ASSERT_TRUE(test::waitUntil([&] { return fresh.isFinished(); }));
  ASSERT_EQ(fresh.resultCount(), 1);
  EXPECT_EQ(fresh.resultAt(0).atoms.at(0).label, "FRESH");
}

// Each case starts from a map made with default settings, changes one setting, and expects either
// a new clustering or the cached map. Zoom is the one change here that leaves the map valid.
TEST_F(TriageServiceTest, AMapMadeWithOtherSettingsIsMadeAgainAtOnceAndAfterARestart) {
  struct Case {
    const char* change;
    std::function<void(HalvexDnaSettings&)> apply;
    bool madeAgain;
  };
  const Case cases[] = {
      {"a word newly excluded", [](HalvexDnaSettings& s) { s.exclusionLexicon << "vermutlich"; }, true},
      {"another sensitivity", [](HalvexDnaSettings& s) { s.triageSensitivity = 0.4; }, true},
      {"another minimum size", [](HalvexDnaSettings& s) { s.minClusterSize = 3; }, true},
      {"the adult filter off", [](HalvexDnaSettings& s) { s.nsfwFilterEnabled = false; }, true},
      {"the zoom", [](HalvexDnaSettings& s) { s.zoom = 2.0; }, false},
      {"the lexicon while it does not apply to insights",
       [](HalvexDnaSettings& s) {
         s.applyExclusionToInsights = false;
         s.exclusionLexicon << "vermutlich";
       },
       true},  // leaving the lexicon out changes the themes too
  };
  addClip("a", "vermutlich kommt der Zug spaeter", kNow.addDays(-1));
  answer_ = answerWith({"a"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    settings_ = HalvexDnaSettings{};
    awaitFuture(service_->runTriage(TriageRunMode::regenerate));
    settleQueue();
    requests_.clear();
    run();
    ASSERT_EQ(requests_.size(), 0u) << "the same settings: the cached map";

    c.apply(settings_);
    QFuture<TriageResult> stream = service_->streamTriage();
    ASSERT_TRUE(test::waitUntil([&] { return stream.isFinished(); }));
    // A map that no longer fits gives one result, the new one; a map that still fits gives two,
    // the cached map and then the run's.
    EXPECT_EQ(stream.resultCount(), c.madeAgain ? 1 : 2) << "a map of other settings is never shown first";
    EXPECT_EQ(requests_.size(), c.madeAgain ? 1u : 0u);
    settleQueue();

    // After a restart the map of these settings is served, and one of
    // others is made again.
    makeService(15s);
    requests_.clear();
    run();
    EXPECT_EQ(requests_.size(), 0u);
    // Going back to the defaults makes the map of the changed settings the wrong one, so the same
    // cases cluster again; after the zoom change the cached map still fits.
    settings_ = HalvexDnaSettings{};
    run();
    EXPECT_EQ(requests_.size(), c.madeAgain ? 1u : 0u);
    settleQueue();
  }
  // Equal lexicons in another order are one set of settings.
  HalvexDnaSettings a;
  a.exclusionLexicon = {"eins", "zwei"};
  HalvexDnaSettings b;
  // The repeated "eins" shows that duplicates do not count either: both lists reduce to the same
  // two words.
  b.exclusionLexicon = {"zwei", "eins", "eins"};
  EXPECT_EQ(TriageService::settingsStamp(a), TriageService::settingsStamp(b));
}

TEST_F(TriageServiceTest, TheRealBusClustersTheClips) {
  // No send function is given, so requests go to the service's own bus instead of the fixture's
  // closure, and nothing is added to requests_.
  TriageService::Options options;
  options.queue = &queue_;
  options.preferences = [this]() -> PreferenceStore& { return prefs_; };
  TriageService service(*db_, *idf_, [] { return HalvexDnaSettings{}; }, options);
  addClip("a", "solar panels and solar batteries store energy", kNow.addSecs(-30));
  addClip("b", "solar batteries store energy for the night", kNow.addSecs(-20));
  // Clips a and b share "solar", "batteries", "store" and "energy"; this one has none of these
  // words and must stay out of their theme.
  addClip("c", "a recipe for bread with flour and water", kNow.addSecs(-10));
  const TriageResult result = awaitFuture(service.runTriage());
  // The streamed text is evaluated when the assertion fails, which is when error holds a value to
  // read.
  ASSERT_FALSE(result.error) << result.error->toStdString();
  ASSERT_FALSE(result.atoms.empty());
  QStringList ids;
  for (const ClipEvent& clip : result.atoms[0].clips) ids << clip.id;
  // Sorted because the test is about which clips belong together, not their order within the
  // theme.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"a", "b"}));
  EXPECT_EQ(result.atoms[0].clips[0].eventType, "created");  // the stored rows, not placeholders
}

TEST(TriageServiceApplicationTest, TheReviewStateShowsTheServicesMap) {
  ProviderContainer container;
  KorvelDatabase& db = dbProvider(container);
  // This test uses the container's own database instead of the fixture's, so it clears both tables
  // before adding its clips.
  awaitFuture(db.deleteWhere(db.triageCache(), "1"));
  awaitFuture(db.deleteWhere(db.clipEvents(), "1"));
  int n = 0;
  for (const char* text : {"solar panels and solar batteries store energy", "solar batteries store energy at night"}) {
    const QString id = QString("app%1").arg(++n);
    awaitFuture(db.insert(ClipEventsCompanion::insert(id, "created", "text", text, "hash-" + id)));
  }
  // Asking for the provider starts the triage, so the clips must be stored first. Its state has no
  // value until the first result arrives.
  TriageResultNotifier& review = triageResultProvider(container);
  ASSERT_TRUE(test::waitUntil([&] { return review.state().value().has_value(); }, 20000));
  const TriageResult result = *review.state().value();
  EXPECT_FALSE(result.error);
  ASSERT_FALSE(result.atoms.empty());
  EXPECT_EQ(result.atoms[0].clips.size(), 2u);
  container.dispose();
}

TEST(IdfServiceTest, WeighsEachTermByTheLogOfItsShare) {
  // The zero count is left out. With "solar" at 1 and "bread" at 1 the total is 2, so each weighs
  // log(2 / 1 + 1) = log 3, about 1.0986.
  const auto json = IdfService::idfStatsJson({{"solar", 3}, {"bread", 1}, {"zero", 0}, {"solar", 1}});
  ASSERT_TRUE(json);
  // The later "solar" replaces the earlier one in its place; total = 2.
  const OrderedJson idf = parseJson(*json);
  ASSERT_EQ(idf.size(), 2u);
  // The replaced term keeps its first position, so the order of the output follows the first
  // appearance.
  EXPECT_EQ(idf.begin().key(), "solar");
  EXPECT_DOUBLE_EQ(idf["solar"].get<double>(), std::log(2.0 / 1 + 1));
  EXPECT_DOUBLE_EQ(idf["bread"].get<double>(), std::log(2.0 / 1 + 1));
  // No terms give no JSON at all, not an empty object, which matches the missing statistics in the
  // request test above.
  EXPECT_EQ(IdfService::idfStatsJson({}), std::nullopt);
}

}  // namespace
}  // namespace korvel
