// Site discovery on a bus the test answers itself, and the ingest of a found site.
#include "features/triage/presentation/providers/discovery_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "app/core/state/history_fixture.h"
#include "core/insights/local_signals.h"
#include "core/insights/session_memory.h"
#include "core/insights/signal_stream.h"
#include "support/log_capture.h"

namespace korvel::test {
namespace {

using namespace std::chrono_literals;

// Drives a real discovery notifier through whole runs, with the test playing the other end of the
// bus. A run puts its request into `sent`; the test takes the request's id from there and pushes
// answers carrying that id onto the response stream, and the notifier turns them into results or
// an error. Checks then read the notifier's state, the session memory, captured log lines and the
// saved searches table. An answer needs the id of a sent request, so tests wait for the request
// before they answer. The sites below go from fully filled to a bare url, to exercise the
// defaults.
const QString kSolarSites =
    R"([{"url":"https://a.example","title":"a.example","description":"Referenced in local clipboard history","similarityScore":0.75,"domain":"a.example"},{"url":"https://b.example","title":"b.example"},{"url":"https://c.example"}])";

class DiscoveryTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
  }
  void TearDown() override {
    // The notifier was built on the container and its callbacks write into this fixture, so it
    // goes before the base class takes its part down.
    notifier_.reset();
    HistoryFixture::TearDown();
  }

  // Builds a notifier whose request and ingest callbacks end in this fixture. A second call
  // destroys the earlier notifier, so references from before must not be used again; `sent`, the
  // container and its session memory carry over.
  DiscoveryNotifier& discovery(std::chrono::milliseconds limit = 120s) {
    DiscoveryOptions options;
    options.send = [this](const WebDiscoveryRequest& request) { sent << request; };
    options.ingest = [this](const QString& content) -> QFuture<std::optional<QString>> {
      ingested << content;
      // Content containing "refused" gets an empty answer, which stands for a failed ingest. Other
      // content becomes a real clip row under a fixed id, so that the folder query has a clip to
      // return.
      if (content.contains("refused")) return QtFuture::makeReadyFuture(std::optional<QString>());
      addClips({{"site-clip", content, std::nullopt, 0, "url"}});
      return QtFuture::makeReadyFuture(std::optional<QString>("site-clip"));
    };
    // One value sets both the wait allowed between answers and the length of the whole run, so a
    // test that sends progress must still finish within it.
    options.answerGap = limit;
    options.answerLimit = limit;
    notifier_ = std::make_unique<DiscoveryNotifier>(*container, options);
    return *notifier_;
  }

  // The stream is reached through a static function, not through the container, so the request id
  // is what ties an answer to a run.
  void answer(const WebDiscoveryResponse& response) { WebDiscoveryResponse::localSignalStream().add(response); }
  // A progress answer, then the complete one.
  void answerWith(const QString& id, std::optional<QString> sites, int count, std::optional<QString> error = {}) {
    // In order: request id, sites as JSON, crawled count, status text, whether this is the last
    // answer, error, matching clips.
    answer({id, std::nullopt, 0, QStringLiteral("Scanning local links"), false, std::nullopt, 0});
    answer({id, std::move(sites), count, std::nullopt, true, std::move(error), 0});
  }
  // Waits until the run has sent its request.
  const WebDiscoveryRequest& request(int index = 0) {
    EXPECT_TRUE(eventually([&] { return sent.size() > index; })) << "no request was sent";
    // The reference points into `sent` and holds only until that list grows or is cleared; copy
    // what must last longer.
    return sent.at(index);
  }
  bool finished(const QFuture<void>& run) {
    return eventually([&] { return run.isFinished(); });
  }
  std::vector<SavedSearch> savedSearches() { return awaitFuture(db().select<SavedSearchesTable>()); }
  SessionMemory& memory() { return sessionMemoryProvider(*container); }

  QList<WebDiscoveryRequest> sent;
  QStringList ingested;
  std::unique_ptr<DiscoveryNotifier> notifier_;
};

TEST_F(DiscoveryTest, ASearchSendsTheNewestClipsAndSavesTheSitesItFinds) {
  std::vector<ClipSpec> clips;
  // The fourth field is an age: c0 is newest at 0, c1 follows at 60, up to c54. The archived clip
  // at 1 falls between c0 and c1. That makes 56 clips for a request that carries 50, so the six
  // oldest, c49 to c54, stay out.
  for (int i = 0; i < 55; ++i) clips.push_back({QStringLiteral("c%1").arg(i), "text", std::nullopt, qint64{i} * 60});
  clips.push_back({"archived", "https://a.example/x", std::nullopt, 1, "url", true});
  addClips(clips);
  DiscoveryNotifier& notifier = discovery();
  LogCapture logs;

  QFuture<void> run = notifier.confirmDiscovery({"solar", "storage"});
  // Read without waiting: the phase, the status text, the active keywords and the remembered
  // keywords are all set before confirmDiscovery returns, while the request itself may follow
  // later.
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::searching);
  EXPECT_EQ(notifier.state().statusMessage, QString::fromUtf8("Preparing search context\u2026"));
  EXPECT_EQ(notifier.state().activeKeywords, (QStringList{"solar", "storage"}));
  EXPECT_EQ(memory().state().lastDiscoveryKeywords, (QStringList{"solar", "storage"}));
  // A second run while searching is ignored.
  notifier.confirmDiscovery({"other"});

  const WebDiscoveryRequest& sentRequest = request();
  EXPECT_EQ(sentRequest.maxSites, 10);
  // The search is for what was asked.
  EXPECT_EQ(sentRequest.keywords, (QStringList{"solar", "storage"}));
  // A string that is no UUID parses to a null one, whose version is not Random, so this checks the
  // format as well.
  EXPECT_EQ(QUuid(sentRequest.requestId).version(), QUuid::Random);
  const QJsonArray records = QJsonDocument::fromJson(sentRequest.clipsJson.toUtf8()).array();
  ASSERT_EQ(records.size(), 50);
  EXPECT_EQ(records[0].toObject().value("id").toString(), "c0");
  EXPECT_EQ(records[1].toObject().value("id").toString(), "archived");  // archived clips count too
  // Compared as raw text because a parsed object no longer shows the order of its fields. It also
  // pins that a missing article text is written as null, not left out.
  EXPECT_TRUE(sentRequest.clipsJson.startsWith(R"([{"id":"c0","payload":"text","contentType":"text","articleText":null})"));

  // A complete answer with another run's id. Were it taken, the run would end here with no sites;
  // the wait for the next status and the phase check after it show that the search goes on.
  answer({"someone-else", QStringLiteral("[]"), 0, QStringLiteral("Not ours"), true, std::nullopt, 0});
  answer({sentRequest.requestId, std::nullopt, 0, QStringLiteral("Scanning local links"), false, std::nullopt, 0});
  ASSERT_TRUE(eventually([&] { return notifier.state().statusMessage == "Scanning local links"; }));
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::searching);
  // 7 is the crawled count and 4 the matching clips; both turn up unchanged in the state below.
  answer({sentRequest.requestId, kSolarSites, 7, std::nullopt, true, std::nullopt, 4});
  ASSERT_TRUE(finished(run));
  settle();

  const DiscoveryState& state = notifier.state();
  EXPECT_EQ(state.phase, DiscoveryPhase::results);
  ASSERT_EQ(state.results.size(), 3u);
  // Only the url was given. The other fields fall back to empty strings and 0.0, and the domain is
  // not worked out from the url.
  EXPECT_EQ(state.results[2], (DiscoveredSite{"https://c.example", "", "", 0.0, ""}));
  EXPECT_EQ(state.crawledCount, 7);
  // Counts the clips sent with the request, not the 56 in the history.
  EXPECT_EQ(state.clipsSearched, 50);
  EXPECT_EQ(state.matchingClips, 4);
  EXPECT_EQ(state.searchedKeywords, (QStringList{"solar", "storage"}));
  EXPECT_TRUE(state.statusMessage.isEmpty());
  EXPECT_FALSE(state.error);
  EXPECT_TRUE(state.lastDiscoveredAt);
  EXPECT_EQ(sent.size(), 1);
  // The key is the keywords joined by a space in the order given, which is why the same words in
  // another order count as a new query.
  EXPECT_TRUE(memory().state().exploredAtomKeys.contains("solar storage"));
  EXPECT_TRUE(logs.contains(LogLevel::info, "Discovery complete: 3 sites from 4 of 50 clips"));
  const auto searches = savedSearches();
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].query, "Discovery: solar storage");
  // The saved text is the JSON exactly as the bus sent it, without the defaults filled in.
  EXPECT_EQ(searches[0].resultsJson, kSolarSites);
  EXPECT_FALSE(searches[0].collectionId);
}

TEST_F(DiscoveryTest, AnExploredQueryIsRefusedWithoutARequestButAnotherOrderRuns) {
  DiscoveryNotifier& notifier = discovery();
  QFuture<void> first = notifier.confirmDiscovery({"solar", "storage"});
  answerWith(request().requestId, QStringLiteral("[]"), 0);
  ASSERT_TRUE(finished(first));
  // No sites: results, explored, nothing saved.
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::results);
  EXPECT_TRUE(notifier.state().results.empty());
  EXPECT_TRUE(savedSearches().empty());

  LogCapture logs;
  // The refusal is no exception: the future finishes normally and the reason is found only in the
  // state. The count of sent requests stays at 1.
  QFuture<void> again = notifier.confirmDiscovery({"solar", "storage"});
  ASSERT_TRUE(finished(again));
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::error);
  EXPECT_EQ(notifier.state().error,
            "This specific combination has already been explored this session. Try adding new keywords for a fresh "
            "perspective.");
  EXPECT_TRUE(notifier.state().statusMessage.isEmpty());
  EXPECT_EQ(sent.size(), 1);
  EXPECT_TRUE(logs.contains(LogLevel::info, "DiscoveryNotifier: Skipping already explored keyword set: solar storage"));

  // "storage solar" is another key than "solar storage", so this one goes out as the second
  // request, index 1, and clears the earlier error.
  notifier.confirmDiscovery({"storage", "solar"});
  EXPECT_EQ(request(1).requestId.isEmpty(), false);
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::searching);
  EXPECT_FALSE(notifier.state().error);

  // No keywords: nothing at all.
  const DiscoveryState before = notifier.state();
  notifier.confirmDiscovery({});
  EXPECT_EQ(notifier.state(), before);
}

// Each case ends the run by another path: an error reported by the bus, or sites that cannot be
// read. The first case sends a valid empty list along with its error, so the error must win over
// the sites.
TEST_F(DiscoveryTest, FailuresEndInTheErrorStateAndLeaveTheQueryUnexplored) {
  struct Case {
    const char* name;
    std::optional<QString> sites;
    std::optional<QString> error;
    QString expected;
    // Whether the failure is also written to the error log. It is compared both ways, so the bus
    // error must stay out of the log.
    bool logged;
  };
  const std::vector<Case> cases{
      {"bus error", QStringLiteral("[]"), QStringLiteral("clipsJson is not valid JSON"), "clipsJson is not valid JSON",
       false},
      {"not a list", QStringLiteral(R"({"url":"x"})"), std::nullopt, "The discovery results are not a JSON list", true},
      {"not JSON", QStringLiteral("[{"), std::nullopt, "The discovery results are not valid JSON", true},
      {"wrong type", QStringLiteral(R"([{"url":5}])"), std::nullopt, "DiscoveredSite: url is not a string", true},
  };
  int index = 0;
  for (const Case& c : cases) {
    DiscoveryNotifier& notifier = discovery();
    LogCapture logs;
    const QString keyword = QStringLiteral("case%1").arg(index);
    QFuture<void> run = notifier.confirmDiscovery({keyword});
    // `sent` is not cleared between cases, so the index moves on with them: case 2 answers the
    // third request even though its notifier is new.
    answerWith(request(index++).requestId, c.sites, 0, c.error);
    ASSERT_TRUE(finished(run)) << c.name;
    EXPECT_EQ(notifier.state().phase, DiscoveryPhase::error) << c.name;
    EXPECT_EQ(notifier.state().error, c.expected) << c.name;
    EXPECT_TRUE(notifier.state().statusMessage.isEmpty()) << c.name;
    // With a single keyword the key is the keyword itself. Leaving it out of the explored keys is
    // what lets a user try a failed search again.
    EXPECT_FALSE(memory().state().exploredAtomKeys.contains(keyword)) << c.name;
    EXPECT_EQ(logs.contains(LogLevel::error, "Discovery error: " + c.expected), c.logged) << c.name;
  }
  EXPECT_TRUE(savedSearches().empty());
}

TEST_F(DiscoveryTest, ASilentBusTimesOut) {
  DiscoveryNotifier& notifier = discovery(150ms);
  LogCapture logs;
  QFuture<void> run = notifier.confirmDiscovery({"quiet"});
  request();
  ASSERT_TRUE(finished(run));
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::error);
  // The text is fixed and does not follow the 150 ms given above.
  EXPECT_EQ(notifier.state().error, "Discovery timed out after 120s");
  EXPECT_TRUE(notifier.state().statusMessage.isEmpty());
  // A late answer changes nothing.
  answerWith(sent[0].requestId, kSolarSites, 3);
  // Gives the late answer time to be handled; without this the checks below could pass simply
  // because nothing had run yet.
  settle();
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::error);
  EXPECT_TRUE(savedSearches().empty());
}

TEST_F(DiscoveryTest, AnswersKeepTheSearchAliveWhileTheyComeWithinTheGap) {
  DiscoveryNotifier& notifier = discovery(300ms);
  QFuture<void> run = notifier.confirmDiscovery({"slow"});
  const QString id = request().requestId;
  // Progress every 100 ms keeps the gap from running out; the whole still ends by the limit.
  for (int i = 0; i < 2; ++i) {
    answer({id, std::nullopt, 0, QStringLiteral("step %1").arg(i), false, std::nullopt, 0});
    // The condition is never true, so this is just a pause of about 100 ms. Two rounds take some
    // 200 ms, which leaves room under the 300 ms limit for the final answer.
    eventually([] { return false; }, 100);
  }
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::searching);
  answer({id, QStringLiteral("[]"), 0, std::nullopt, true, std::nullopt, 0});
  ASSERT_TRUE(finished(run));
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::results);
}

TEST_F(DiscoveryTest, AFoundSiteBecomesAClipWithItsLinkMetadataInTheFolder) {
  DiscoveryNotifier& notifier = discovery();
  const qint64 folder = awaitFuture(db().createCollection("Reading", 1));
  const DiscoveredSite site{"https://a.example", "A site", "About a", 0.75, "a.example"};
  EXPECT_EQ(awaitFuture(notifier.ingestDiscoveredSite(site, folder)), "site-clip");
  const auto metadata = awaitFuture(db().getUrlMetadataForClip("site-clip"));
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->title, "A site");
  EXPECT_EQ(metadata->description, "About a");
  EXPECT_EQ(metadata->siteName, "a.example");
  // A discovered site has no image field, so none may be made up.
  EXPECT_FALSE(metadata->imageUrl);
  auto inFolder = db().watchClipsInCollection(folder, std::nullopt);
  // The watched value is empty until the first query result arrives, so it is tested before its
  // size is read.
  EXPECT_TRUE(eventually([&] { return inFolder->value() && inFolder->value()->size() == 1; }));

  QFuture<QString> refused = notifier.ingestDiscoveredSite({"https://refused.example", "R", "", 0, "refused.example"});
  EXPECT_TRUE(eventually([&] { return refused.isFinished(); }));
  try {
    // The future is already finished here, so this does not block; it rethrows the exception
    // stored in the future, which is what the test is after.
    refused.waitForFinished();
    ADD_FAILURE() << "a refused site went through";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Failed to ingest discovered site");
  }
  // The one row belongs to the accepted site: the refused one left no metadata behind.
  EXPECT_EQ(awaitFuture(db().run([](DatabaseConnection& c) {
              return readInteger(c.selectValue("SELECT COUNT(*) FROM url_metadata"));
            })),
            1);
}

}  // namespace
}  // namespace korvel::test
