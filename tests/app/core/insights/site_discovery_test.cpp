/*
 * Checks how links in clips become a list of sites, first through the analysis bus and then by
 * calling the discovery functions directly. A bus request is answered twice under its own id: a
 * progress answer, then a complete one that carries the sites as JSON or an error. The tests wait
 * on isComplete to pass over the first. The direct tests cover how a link is cut and normalised,
 * how the limit applies, and how asked keywords choose clips and score sites.
 */
#include "core/insights/site_discovery.h"

#include <gtest/gtest.h>

#include "core/insights/local_analysis_bus.h"
#include "core/insights/local_signal_request.h"
#include "signal_recorder.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// Keeps the order of the list, so comparing the result also checks the ranking of the sites. An
// entry without a string url makes get() throw, which fails the test.
QStringList urls(const OrderedJson& sites) {
  QStringList out;
  for (const auto& site : sites) out << fromStd(site["url"].get<std::string>());
  return out;
}

TEST(SiteDiscoveryTest, ReportsProgressThenOneSitePerHost) {
  // The recorder has to listen before the request is sent, or the progress answer could pass
  // unrecorded.
  test::SignalRecorder<WebDiscoveryResponse> answers(WebDiscoveryResponse::localSignalStream());
  const WebDiscoveryResponse final = test::awaitFuture(requestLocalSignal<WebDiscoveryResponse>(
      WebDiscoveryRequest{"d1", R"([{"id":"1","payload":"see https://Example.com/a?b=1, and https://example.com."}])",
                          10, {}},
      5s, [](const WebDiscoveryResponse& r) { return r.isComplete; }));
  // The awaited result does not prove that the recorder has seen both events, so the test waits
  // for two before it reads the first.
  ASSERT_TRUE(answers.waitFor("d1", 2));
  const WebDiscoveryResponse progress = answers.forRequest("d1")[0];
  EXPECT_EQ(progress.status, "Scanning local links");
  EXPECT_FALSE(progress.isComplete);
  EXPECT_FALSE(progress.sitesJson.has_value());
  EXPECT_EQ(progress.crawledCount, 0);

  EXPECT_EQ(final.sitesJson,
            R"([{"url":"https://example.com","title":"example.com","description":"Referenced in local clipboard history","similarityScore":0.75,"domain":"example.com"}])");
  // Counts sites, not links: two links to one host give 1.
  EXPECT_EQ(final.crawledCount, 1);
  EXPECT_FALSE(final.status.has_value());
  EXPECT_FALSE(final.error.has_value());
}

TEST(SiteDiscoveryTest, SearchesPayloadAndArticleTextOfEachClipInOrder) {
  const WebDiscoveryResponse final = test::awaitFuture(requestLocalSignal<WebDiscoveryResponse>(
      WebDiscoveryRequest{"d2",
                          R"([{"payload":"no links"},{"payload":"http://b.org","articleText":"https://a.net/x"},
                              7,{"payload":"https://b.org/again","articleText":null}])",
                          10, {}},
      5s, [](const WebDiscoveryResponse& r) { return r.isComplete; }));
  // The host b.org keeps the http form in which it was first seen, and the later https link adds
  // nothing. The bare number 7 and the null article text are skipped without failing the request.
  EXPECT_EQ(urls(parseJson(*final.sitesJson)), (QStringList{"http://b.org", "https://a.net"}));
  EXPECT_EQ(final.crawledCount, 2);
}

TEST(SiteDiscoveryTest, BadInputGivesTheFailureAnswerAfterTheProgress) {
  struct Case {
    const char* id;
    const char* clips;
    int maxSites;
  };
  // The first input is JSON cut off inside a string; the second is well formed but has a negative
  // limit. Both have to end in the same kind of answer.
  const Case cases[] = {{"malformed", "[{\"payload\": \"https://private.example", 10},
                        {"negative", R"([{"payload":"https://a.net"}])", -1}};
  for (const Case& c : cases) {
    test::SignalRecorder<WebDiscoveryResponse> answers(WebDiscoveryResponse::localSignalStream());
    test::SignalRecorder<ErrorSignal> errors(ErrorSignal::localSignalStream());
    WebDiscoveryRequest{c.id, c.clips, c.maxSites, {}}.sendLocalSignal();
    ASSERT_TRUE(answers.waitFor(c.id, 2)) << c.id;
    // Index 1 is the second answer, since the progress answer goes out before the input turns out
    // to be bad.
    const WebDiscoveryResponse failure = answers.forRequest(c.id)[1];
    EXPECT_EQ(failure.sitesJson, "[]") << c.id;
    EXPECT_EQ(failure.crawledCount, 0);
    EXPECT_TRUE(failure.isComplete);
    ASSERT_TRUE(failure.error.has_value());
    // The malformed clips contain the word "private", so this shows that the error text does not
    // quote the user's clips.
    EXPECT_FALSE(failure.error->contains("private"));
    // The failure is also reported on the separate error stream, which may deliver later than the
    // answer and so needs its own wait.
    ASSERT_TRUE(errors.waitFor(c.id));
    EXPECT_EQ(errors.forRequest(c.id).size(), 1);
    EXPECT_EQ(errors.forRequest(c.id)[0].operation, "web_discovery");
  }
}

TEST(DiscoverSitesTest, LinksEndAtDelimitersAndLoseTrailingPunctuation) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  // A default port is dropped, 443 for https and 80 for http, while 8443 stays. User details and
  // IPv6 brackets are kept, and an international name takes its ASCII form. The last row has no
  // usable host in any of its links and gives nothing.
  const Case cases[] = {
      {"(https://a.net/x) \"https://b.net\" <https://c.net>", {"https://a.net", "https://b.net", "https://c.net"}},
      {"https://a.net;;. HTTPS://upper.net", {"https://a.net"}},  // the scheme must be lower case
      {"https://a.net:443/x http://b.net:80 https://c.net:8443", {"https://a.net", "http://b.net", "https://c.net:8443"}},
      {"https://user:pw@a.net/x", {"https://user:pw@a.net"}},
      {"https://B\u00FCcher.de/x", {"https://xn--bcher-kva.de"}},
      {"https://[::1]:8080/x", {"https://[::1]:8080"}},
      {"https://. https:///path https://a..b", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(urls(analysis::discoverSites({QString::fromUtf8(c.text)}, 10)), c.expected) << c.text;
}

TEST(DiscoverSitesTest, KeepsTheFirstHostsUpToTheLimit) {
  QString many;
  // Makes host0 to host11, two more than the limit of ten, so the last site kept is host9.
  for (int i = 0; i < 12; ++i) many += QStringLiteral("https://host%1.net ").arg(i);
  const OrderedJson ten = analysis::discoverSites({many}, 10);
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten[9]["domain"], "host9.net");
  // A limit of zero is valid and gives an empty list; a negative one throws, which the bus turns
  // into its failure answer.
  EXPECT_TRUE(analysis::discoverSites({many}, 0).empty());
  // The limit holds across the texts together, not for each text.
  EXPECT_EQ(analysis::discoverSites({"https://a.net", "https://b.net https://a.net"}, 1).size(), 1u);
  EXPECT_THROW(analysis::discoverSites({many}, -1), std::invalid_argument);
}

TEST(DiscoverSitesTest, OnlyClipsThatMentionWhatWasAskedAreSearchedAndSitesScoreByTheShareMentioned) {
  // Three copied links: a solar page, a page on Rust that mentions solar too,
  // and a recipe. A word found in no clip finds nothing.
  const QList<QString> clips{"Solar panels on a north roof: https://solar.example/guide",
                             "Don't miss this: Rust on microcontrollers for SOLAR trackers https://rust.example",
                             "Banana bread https://bake.example/loaf, and https://solar.example/again"};
  struct Case {
    QStringList asked;
    QStringList urls;
    QList<double> scores;
    int matching;
  };
  // For banana and solar, solar.example has solar from the first clip and banana from the third, 2
  // of 2 or 1.0. The hosts rust.example and bake.example each have one of the two, 0.5, and stay
  // in clip order. An asked phrase counts as one item, so "banana pudding" finds nothing although
  // banana occurs.
  const Case cases[] = {
      {{"zzqqxx"}, {}, {}, 0},
      {{"solar"}, {"https://solar.example", "https://rust.example"}, {1.0, 1.0}, 2},
      // Best matched first; a host keeps what all its clips mention.
      {{"solar", "rust"}, {"https://rust.example", "https://solar.example"}, {1.0, 0.5}, 2},
      {{"banana", "solar"}, {"https://solar.example", "https://rust.example", "https://bake.example"}, {1.0, 0.5, 0.5}, 3},
      // Words as the suggestions write them: "dont", several words at once.
      {{"dont"}, {"https://rust.example"}, {1.0}, 1},
      {{"banana bread"}, {"https://bake.example", "https://solar.example"}, {1.0, 1.0}, 1},
      {{"banana pudding"}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    const analysis::KeywordSites found = analysis::discoverSitesFor(clips, 10, c.asked);
    EXPECT_EQ(urls(found.sites), c.urls) << qPrintable(c.asked.join(' '));
    QList<double> scores;
    for (const auto& site : found.sites) scores << site["similarityScore"].get<double>();
    EXPECT_EQ(scores, c.scores) << qPrintable(c.asked.join(' '));
    // This counts clips and not sites: "banana bread" matches one clip, which yields two sites.
    EXPECT_EQ(found.matchingTexts, c.matching) << qPrintable(c.asked.join(' '));
  }
  EXPECT_EQ(analysis::discoverSitesFor(clips, 1, {"solar"}).sites.size(), 1u);
  EXPECT_THROW(analysis::discoverSitesFor(clips, -1, {"solar"}), std::invalid_argument);
  // Nothing asked: every clip, as before.
  EXPECT_EQ(urls(analysis::discoverSitesFor(clips, 10, {}).sites),
            (QStringList{"https://solar.example", "https://rust.example", "https://bake.example"}));
}

TEST(SiteDiscoveryTest, TheBusSearchesForTheKeywordsOfTheRequest) {
  WebDiscoveryRequest request{"d3", R"([{"payload":"links https://a.net"},{"payload":"kites https://k.net"}])", 10,
                              {"kites"}};
  const WebDiscoveryResponse final = test::awaitFuture(requestLocalSignal<WebDiscoveryResponse>(
      request, 5s, [](const WebDiscoveryResponse& r) { return r.isComplete; }));
  EXPECT_EQ(urls(parseJson(*final.sitesJson)), (QStringList{"https://k.net"}));
  EXPECT_EQ(final.crawledCount, 1);
  EXPECT_EQ(final.matchingClips, 1);
  // A new id keeps the answers to the second request apart from those to the first.
  request.requestId = "d4";
  request.keywords = {"zzqqxx"};
  const WebDiscoveryResponse none = test::awaitFuture(requestLocalSignal<WebDiscoveryResponse>(
      request, 5s, [](const WebDiscoveryResponse& r) { return r.isComplete; }));
  // Finding nothing gives the same "[]" as a failure; the absent error is what tells the two
  // apart.
  EXPECT_EQ(none.sitesJson, "[]");
  EXPECT_EQ(none.matchingClips, 0);
  EXPECT_FALSE(none.error.has_value());
}

}  // namespace
}  // namespace korvel
