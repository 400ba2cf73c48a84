// The discovery controller: keywords drawn from the newest clips, the query
// edited keyword by keyword, saved results loaded back, and a reset.
#include <QJsonDocument>

#include "app/core/state/history_fixture.h"
#include "core/insights/local_signals.h"
#include "core/insights/session_memory.h"
#include "core/state/halvex_dna_settings.h"
#include "features/triage/presentation/providers/discovery_provider.h"

namespace korvel::test {
namespace {

// Only the two texts that keyword extraction chooses between are set. Everything else keeps its
// default, so these clips need no database.
ClipEvent clipWith(const QString& payload, std::optional<QString> articleText = std::nullopt) {
  ClipEvent clip;
  clip.payload = payload;
  clip.articleText = std::move(articleText);
  return clip;
}

// Twelve words, the first most frequent: "alpha" 20 times, "bravo" 19, ...
QString rankedWords(int count) {
  static const QStringList names{"alpha", "bravo", "charlie", "delta", "ember", "foxtrot",
                                 "golf",  "hotel", "india",   "juliet", "koala", "lima"};
  // The word at place i is repeated 20 - i times, so rankedWords(2) gives 20 times "alpha" and 19
  // times "bravo". The order of the pivots within a single clip is thereby fixed. The count must
  // not exceed the twelve names.
  QStringList words;
  for (int i = 0; i < count; ++i)
    for (int n = 0; n < 20 - i; ++n) words << names[i];
  return words.join(' ');
}

// Eighteen clips of one word each.
std::vector<ClipEvent> manyClips() {
  // Each word is in one clip only, so all eighteen tie and the order of first sight decides. With
  // a limit of fifteen, "papa", "quebec" and "romeo" fall away.
  std::vector<ClipEvent> clips;
  for (const char* word : {"alpha", "bravo", "charlie", "delta", "ember", "foxtrot", "golf", "hotel", "india",
                           "juliet", "koala", "lima", "mike", "nougat", "oscar", "papa", "quebec", "romeo"})
    clips.push_back(clipWith(QString::fromLatin1(word)));
  return clips;
}

// A clip's pivots are its keywords: the words it is about, not every word it
// repeats; they rank by the number of clips they are a keyword of.
TEST(DiscoveryKeywords, WordsOfFourOrMoreByCountFromArticleTextElsePayload) {
  struct Case {
    const char* name;
    std::vector<ClipEvent> clips;
    QStringList keywords;
  };
  // Ranking is by clips, not by repeats. In the tie case "omega" is in 3 clips, "zeta" in 2 and
  // "theta" in 1. In the log case "request" and "omega" are both in 2 clips, and "request" leads
  // because it was seen first, although it stands five times in one clip.
  const std::vector<Case> cases{
      {"accented words stay whole", {clipWith(QString::fromUtf8("Café Übersicht"))}, {"café", "übersicht"}},
      {"every script", {clipWith(QString::fromUtf8("Привет из Москвы! Москва — столица"))}, {"привет", "москвы", "москва", "столица"}},
      // dictionary words of two characters and more, hiragana alone and "。" left out
      {"japanese", {clipWith(QString::fromUtf8("東京都の天気予報。明日の天気"))}, {"東京", "天気", "予報", "明日"}},
      {"stop words and short words", {clipWith("The agents which were FROM the agents with data; they will")},
       {"agents", "data"}},
      // ("dont" that "don't" gives is a French function word, and goes)
      {"punctuation joins what it split", {clipWith("don't e-mail re-use!")}, {"email", "reuse"}},
      {"article text only", {clipWith("payloadword", QString("articleword"))}, {"articleword"}},
      {"every white space splits", {clipWith(QString::fromUtf8("alpha\u00a0bravo\tcharlie\u3000delta"))},
       {"alpha", "bravo", "charlie", "delta"}},
      // Lower-casing comes first: the Kelvin sign becomes an ASCII "k".
      {"lower-cased before filtering", {clipWith(QString::fromUtf8("\u212Aelvin"))}, {"kelvin"}},
      {"counts across clips, ties keep the first seen order",
       {clipWith("zeta omega"), clipWith("omega theta"), clipWith("zeta omega")}, {"omega", "zeta", "theta"}},
      // A log repeats its words on every line: a clip counts a word once.
      {"a clip counts a word once",
       {clipWith("request request request request worker0 request"), clipWith("omega request"),
        clipWith("omega theta")},
       {"request", "omega", "worker0", "theta"}},
      {"a log's dates and numbers are no pivots",
       {clipWith("20261210 rsync snapshot 20261210 rsync 20261210 20261210 0042 0042 0042")}, {"rsync", "snapshot"}},
      {"at most fifteen", manyClips(), {"alpha", "bravo", "charlie", "delta", "ember", "foxtrot", "golf", "hotel",
                                        "india", "juliet", "koala", "lima", "mike", "nougat", "oscar"}},
      {"nothing long enough", {clipWith("a an the of to in at")}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DiscoveryNotifier::extractKeywordsFromClips(c.clips), c.keywords) << c.name;
}

class DiscoveryControllerTest : public HistoryFixture {
 protected:
  // The notifier was built on the fixture's container, so it has to go before the base class tears
  // that down.
  void TearDown() override {
    notifier_.reset();
    HistoryFixture::TearDown();
  }
  // The notifier is made on first use and then shared by the whole test. A test can thus store its
  // clips and settings before it exists.
  DiscoveryNotifier& discovery() {
    if (!notifier_) {
      DiscoveryOptions options;
      // Requests are recorded and nothing answers them, so a search that has been started stays in
      // its searching phase until the test ends.
      options.send = [this](const WebDiscoveryRequest& request) { sent << request; };
      notifier_ = std::make_unique<DiscoveryNotifier>(*container, options);
    }
    return *notifier_;
  }
  // The age in seconds decides which clips count as newest: 0 is the newest, and larger numbers
  // are older. The hash is built from the id, so clips with equal texts stay distinct.
  void addText(const QString& id, const QString& payload, qint64 secondsAgo, bool archived = false,
               std::optional<QString> articleText = std::nullopt) {
    auto row = ClipEventsCompanion::insert(id, "created", "text", payload, "hash-" + id);
    row.timestamp = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    if (archived) row.isArchived = true;
    if (articleText) row.articleText = *articleText;
    awaitFuture(db().insert(row));
  }
  // Waits for the run and then handles the events still queued, so that late state changes are in
  // before the checks.
  void finish(QFuture<void> run) {
    awaitFuture(run);
    QCoreApplication::processEvents();
  }
  SavedSearch saved(const QString& query, std::optional<QString> results) {
    SavedSearch search;
    search.id = 4;
    search.query = query;
    // A fixed moment, so that the time of the last discovery can be compared exactly after
    // loading.
    search.timestamp = QDateTime::fromSecsSinceEpoch(1'760'000'000);
    search.resultsJson = std::move(results);
    return search;
  }

  QList<WebDiscoveryRequest> sent;
  std::unique_ptr<DiscoveryNotifier> notifier_;
};

TEST_F(DiscoveryControllerTest, AnEmptyLibraryEndsInAnError) {
  DiscoveryNotifier& notifier = discovery();
  // The future is kept and not awaited at once, because the phase and the message of the running
  // analysis must be visible as soon as discover() returns.
  QFuture<void> run = notifier.discover();
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::refining);
  EXPECT_EQ(notifier.state().statusMessage, QString::fromUtf8("Analyzing your graph for discovery seeds\u2026"));
  finish(run);
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::error);
  EXPECT_EQ(notifier.state().error, "No content ingested yet. Ingest some clips first!");
}

TEST_F(DiscoveryControllerTest, TheNewestClipsArchivedOnesTooGiveSuggestionsAndAQueryOfFive) {
  addText("old", "obsolete obsolete obsolete", 1000);
  addText("archived", "archive archive", 1, /*archived=*/true);
  addText("article", "ignored payload words", 2, false, QString("agents agents planning memory tools retrieval"));
  std::vector<ClipSpec> fillers;
  // The fillers are 100 to 149 seconds old, newer than "old" at 1000 and older than the other two.
  // Of the 50 places, two go to the archived clip and the article, so 48 fillers fit.
  for (int i = 0; i < 50; ++i) fillers.push_back({QStringLiteral("filler-%1").arg(i), "filler", std::nullopt, 100 + i});
  addClips(fillers);
  DiscoveryNotifier& notifier = discovery();
  // An error is planted first, so that the check below shows the analysis clearing it.
  notifier.setState(notifier.state().copyWith({.error = QString("shown")}));
  finish(notifier.discover());
  const DiscoveryState& state = notifier.state();
  EXPECT_EQ(state.phase, DiscoveryPhase::refining);
  EXPECT_FALSE(state.error);
  EXPECT_TRUE(state.statusMessage.isEmpty());
  // The 50 newest, newest first: the archived clip, the article's text, 48
  // fillers; "old" is past the limit and the article's payload is not read.
  EXPECT_EQ(state.suggestedKeywords,
            (QStringList{"filler", "archive", "agents", "planning", "memory", "tools", "retrieval"}));
  // "filler" leads with 48 clips, and the other words have one each and keep the order in which
  // they were seen. The query takes the first five of the seven suggestions.
  EXPECT_EQ(state.activeKeywords, (QStringList{"filler", "archive", "agents", "planning", "memory"}));
  // The analysis only proposes a query; nothing is sent until a search is confirmed.
  EXPECT_TRUE(sent.isEmpty());
}

TEST_F(DiscoveryControllerTest, AnExcludedWordIsNeverSuggestedAndLeavesTheQueryAtOnce) {
  addText("bake", "flour flour flour starter starter crumb", 0);
  HalvexDnaSettingsNotifier& settings = halvexDnaSettingsProvider(*container);
  // The stored settings are loaded first, so that a late load cannot replace the word excluded
  // below.
  awaitFuture(settings.loading());
  DiscoveryNotifier& notifier = discovery();
  finish(notifier.discover());
  ASSERT_EQ(notifier.state().suggestedKeywords, (QStringList{"flour", "starter", "crumb"}));

  settings.addExcludedWord("flour");
  // There is no wait between the exclusion and this check: the suggestions and the query must both
  // lose the word within the call.
  EXPECT_EQ(notifier.state().suggestedKeywords, (QStringList{"starter", "crumb"}));
  EXPECT_EQ(notifier.state().activeKeywords, (QStringList{"starter", "crumb"}));
  // The clip still holds "flour" three times, so a new analysis would bring it back if the
  // exclusion applied only to the lists already shown.
  finish(notifier.discover());
  EXPECT_EQ(notifier.state().suggestedKeywords, (QStringList{"starter", "crumb"}));
}

TEST_F(DiscoveryControllerTest, AnExploredFirstFiveRotateToTheNextOnes) {
  struct Case {
    int keywords;
    QStringList active;
  };
  const QStringList first{"alpha", "bravo", "charlie", "delta", "ember"};
  // With five keywords there is nothing to rotate to, so the explored five stay. With six the
  // query moves on by one word, and with eight by two, from "charlie" to "golf".
  const std::vector<Case> cases{
      {5, first},
      {6, {"bravo", "charlie", "delta", "ember", "foxtrot"}},
      {8, {"charlie", "delta", "ember", "foxtrot", "golf"}},
  };
  // The five words are marked as explored together, joined into one query in their order.
  sessionMemoryProvider(*container).markExplored(first.join(' '));
  for (const Case& c : cases) {
    // The table is emptied for each case, so that the one clip stored next is the only source of
    // keywords.
    awaitFuture(db().run([](DatabaseConnection& conn) { return conn.execute("DELETE FROM clip_events"); }));
    addText("words", rankedWords(c.keywords), 0);
    // A query that is not empty would survive the next analysis, and the rotation would not be
    // seen. Clearing the results empties it.
    discovery().clearResults();
    finish(discovery().discover());
    EXPECT_EQ(discovery().state().suggestedKeywords.size(), c.keywords);
    EXPECT_EQ(discovery().state().activeKeywords, c.active) << c.keywords << " keywords";
  }
  // Not explored: the first five stay.
  sessionMemoryProvider(*container).purgeVariable("session_memory_explored_atom_keys");
  // The eight-word clip of the last case is still stored, so the only thing that differs from that
  // case is the forgotten exploration.
  discovery().clearResults();
  finish(discovery().discover());
  EXPECT_EQ(discovery().state().activeKeywords, first);
}

// Analysing the library again suggests anew and keeps the query the user
// shaped; an empty query takes the first five pivots.
TEST_F(DiscoveryControllerTest, TheUsersQueryStaysWhenTheLibraryIsAnalysedAgain) {
  addText("words", rankedWords(6), 0);
  DiscoveryNotifier& notifier = discovery();
  // "solar" is not in the library at all and "alpha" is its first pivot. Both must stay in the
  // order they were added, without being filled up to five.
  notifier.addKeyword("solar");
  notifier.addKeyword("alpha");
  finish(notifier.discover());
  EXPECT_EQ(notifier.state().activeKeywords, (QStringList{"solar", "alpha"}));
  EXPECT_EQ(notifier.state().suggestedKeywords.size(), 6);
  // Removing both words by hand leaves an empty query, and only then does the analysis choose one
  // itself.
  notifier.removeKeyword("solar");
  notifier.removeKeyword("alpha");
  finish(notifier.discover());
  EXPECT_EQ(notifier.state().activeKeywords, (QStringList{"alpha", "bravo", "charlie", "delta", "ember"}));
}

TEST_F(DiscoveryControllerTest, ASearchStartedDuringTheAnalysisKeepsItsPhase) {
  addText("words", rankedWords(6), 0);
  DiscoveryNotifier& notifier = discovery();
  QFuture<void> analysis = notifier.discover();
  // The search is confirmed while the analysis is still under way, so the analysis finishes with
  // the phase already changed under it.
  notifier.confirmDiscovery({"solar"});
  ASSERT_EQ(notifier.state().phase, DiscoveryPhase::searching);
  finish(analysis);
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::searching);
  EXPECT_EQ(notifier.state().activeKeywords, QStringList{"solar"});
  // The late analysis may still deliver its suggestions, but it must not set the phase back or
  // touch the confirmed query.
  EXPECT_EQ(notifier.state().suggestedKeywords.size(), 6);
  // And while a search runs, an analysis does not start.
  const DiscoveryState before = notifier.state();
  finish(notifier.discover());
  // The whole state is compared, so even a passing status message left behind by a refused
  // analysis would be noticed.
  EXPECT_EQ(notifier.state(), before);
}

TEST_F(DiscoveryControllerTest, KeywordsAreAddedOnceTrimmedAndLowerCaseAndRemovedByWord) {
  DiscoveryNotifier& notifier = discovery();
  notifier.setState(notifier.state().copyWith({.phase = DiscoveryPhase::error, .error = QString("Failed")}));
  // The word is trimmed and lower-cased before it is stored. The change clears the error text but
  // leaves the phase alone.
  notifier.addKeyword("  Agents ");
  EXPECT_EQ(notifier.state().activeKeywords, QStringList{"agents"});
  EXPECT_FALSE(notifier.state().error);
  EXPECT_EQ(notifier.state().phase, DiscoveryPhase::error);

  notifier.setState(notifier.state().copyWith({.error = QString("Failed")}));
  // Each of these comes to a word already present or to nothing once trimmed and lower-cased, so
  // the call must leave the state as it is.
  for (const char* same : {"agents", "AGENTS", "   ", ""}) notifier.addKeyword(same);
  EXPECT_EQ(notifier.state().activeKeywords, QStringList{"agents"});
  EXPECT_EQ(notifier.state().error, "Failed") << "nothing changed, so the error stays";

  notifier.removeKeyword("memory");
  EXPECT_EQ(notifier.state().activeKeywords, QStringList{"agents"});
  EXPECT_FALSE(notifier.state().error) << "a removal clears the error even when nothing was removed";
  // addKeyword would not let "ai" in twice, so the state is set directly. The removal must take
  // out every match and not just the first.
  notifier.setState(notifier.state().copyWith({.activeKeywords = QStringList{"ai", "tools", "ai"}}));
  notifier.removeKeyword("ai");
  EXPECT_EQ(notifier.state().activeKeywords, QStringList{"tools"});
}

TEST_F(DiscoveryControllerTest, ASavedSearchBringsItsResultsAndQueryWordsBack) {
  const QString sites = R"([{"url":"https://a.example","title":"A","similarityScore":0.5,"domain":"a.example"}])";
  struct Case {
    QString query;
    QStringList keywords;
  };
  // The query is split at white space and commas, lower-cased, and empty parts are dropped. Other
  // punctuation stays, so "Discovery:" becomes "discovery:" with its colon.
  const std::vector<Case> cases{
      {"Discovery: ai agents", {"discovery:", "ai", "agents"}},
      {"ai, agents", {"ai", "agents"}},
      {"  AI ,, agents  ", {"ai", "agents"}},
  };
  DiscoveryNotifier& notifier = discovery();
  // These values are planted to tell what a load replaces from what it keeps: the error must go,
  // while the crawled count and the suggestions stay.
  notifier.setState(notifier.state().copyWith(
      {.error = QString("Failed"), .crawledCount = 7, .suggestedKeywords = QStringList{"memory"}}));
  for (const Case& c : cases) {
    awaitFuture(notifier.loadSavedSearch(saved(c.query, sites)));
    const DiscoveryState& state = notifier.state();
    EXPECT_EQ(state.phase, DiscoveryPhase::results);
    EXPECT_EQ(state.activeKeywords, c.keywords) << c.query.toStdString();
    // The message quotes the query as it was saved, with its spaces and capitals, and not the
    // words made from it.
    EXPECT_EQ(state.statusMessage, "Loaded saved results for: " + c.query);
    ASSERT_EQ(state.results.size(), 1u);
    EXPECT_EQ(state.results[0].title, "A");
    EXPECT_EQ(state.lastDiscoveredAt, QDateTime::fromSecsSinceEpoch(1'760'000'000));
    EXPECT_EQ(state.crawledCount, 7);
    EXPECT_EQ(state.suggestedKeywords, QStringList{"memory"});
    EXPECT_FALSE(state.error);
  }

  // No results: nothing changes. Results that are no list of site objects fail and change nothing.
  const DiscoveryState before = notifier.state();
  awaitFuture(notifier.loadSavedSearch(saved("old", std::nullopt)));
  EXPECT_EQ(notifier.state(), before);
  // The four fail in different ways: an object in place of a list, a list of numbers, text that is
  // no JSON, and a site whose url is a number.
  for (const char* bad : {"{}", "[1]", "not json", R"([{"url": 3}])"}) {
    QFuture<void> loading = notifier.loadSavedSearch(saved("bad", QString(bad)));
    // The failure travels in the future and is thrown only on waiting. The state is equal
    // afterwards, so the results must be read in full before anything is changed.
    EXPECT_THROW(awaitFuture(loading), std::exception) << bad;
    EXPECT_EQ(notifier.state(), before) << bad;
  }

  notifier.clearResults();
  // The reset gives back the default state as a whole, including the suggestions and the count
  // that the loads had kept.
  EXPECT_EQ(notifier.state(), DiscoveryState{});
  awaitFuture(notifier.loadSavedSearch(saved("ai", sites)));
  EXPECT_EQ(notifier.state().crawledCount, 0) << "the reset's count";
}

}  // namespace
}  // namespace korvel::test
