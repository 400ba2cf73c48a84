/*
 * Tests the clip history from its text rules up to the providers that show it. The first half
 * calls pure functions on hand-made rows: splitting and composing queries, sorting results,
 * ranking suggestions and folding statistics. The second half stores clips in a database through
 * HistoryFixture, changes an input such as the query, page limit, sort option, view or folder, and
 * waits for the providers that depend on it to settle. Those results arrive asynchronously, so the
 * tests poll with eventually() or listWhen() instead of reading the state straight after a change.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <QTimeZone>

#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "history_fixture.h"

namespace korvel {
namespace {

using test::ClipSpec;

// ---- query parsing, composing and toggling ----

TEST(HistoryQuery, ParsesKeywordsOnceAndKeepsRepeatedFreeWords) {
  const QSet<QString> vocabulary{"ai", "ml"};
  // Commas and white space both separate words, and words are lowercased before they are looked
  // up. The second "ai" is dropped as a repeated keyword, while "notes" is not in the vocabulary
  // and stays twice.
  const auto state = parseHistoryHalvexQuery("AI, notes ml notes ai", vocabulary);
  EXPECT_EQ(state.keywords, (QStringList{"ai", "ml"}));
  EXPECT_EQ(state.freeText, "notes notes");
  EXPECT_TRUE(state.hasKeywords);
  EXPECT_TRUE(state.hasFreeText);
  // Keywords are written before the free text, so composing does not restore the typed order.
  EXPECT_EQ(composeHistorySearchQuery(state.freeText, state.keywords), "ai ml notes notes");

  // Separators alone yield neither keywords nor free text, so this counts as no query.
  const auto blank = parseHistoryHalvexQuery(" ,, \t ", vocabulary);
  EXPECT_FALSE(blank.hasQuery());
  EXPECT_EQ(blank.freeText, "");

  // The search's operators keep their capitals, so taking a pill away leaves
  // the OR of the words beside it an OR.
  const auto either = parseHistoryHalvexQuery("ml Kitten OR Puppy", vocabulary);
  EXPECT_EQ(either.freeText, "kitten OR puppy");
  EXPECT_EQ(toggleHistoryKeywordInQuery("ml", either), "kitten OR puppy");
}

TEST(HistoryQuery, ToggleRemovesOrAppendsLowercasedKeyword) {
  const HistoryHalvexQueryState state({"ai", "ml"}, "notes");
  // "AI" is lowercased before the lookup, so it matches the keyword "ai" and removes it. "Rust"
  // matches none and is added as "rust" after the other keywords, ahead of the free text.
  EXPECT_EQ(toggleHistoryKeywordInQuery("AI", state), "ml notes");
  EXPECT_EQ(toggleHistoryKeywordInQuery("Rust", state), "ai ml rust notes");
  EXPECT_EQ(toggleHistoryKeywordInQuery("ai", HistoryHalvexQueryState({"ai"}, "")), "");
  // Composing trims the ends but keeps capitals; the lowercasing seen above belongs to parsing.
  EXPECT_EQ(composeHistorySearchQuery("  Mixed Case ", {}), "Mixed Case");
}

// ---- sorting ----

ClipSearchResult result(const QString& id, qint64 minutesAgo, const QString& payload, std::optional<QString> tag,
                        const QString& type = "text") {
  ClipEvent clip;
  clip.id = id;
  // Times count back from a fixed instant, so a larger minutesAgo means an older clip and the
  // order does not depend on when the test runs.
  clip.timestamp = QDateTime::fromSecsSinceEpoch(1'700'000'000 - minutesAgo * 60, QTimeZone::utc());
  clip.payload = payload;
  clip.tag = std::move(tag);
  clip.contentType = type;
  return {clip, std::nullopt};
}

QStringList idsOf(const std::vector<ClipSearchResult>& results) {
  QStringList out;
  for (const auto& r : results) out << r.clip.id;
  return out;
}

TEST(HistorySort, OrdersByEachOption) {
  // A search's ranking order: b, a, c, d.
  const std::vector<ClipSearchResult> ranked{
      result("b", 5, "  beta", std::nullopt, "url"),
      result("a", 1, "zulu", QString(" Alpha "), "text"),
      result("c", 9, "Charlie", QString("apple"), "imagePath"),
      result("d", 3, "delta", QString(""), "filePath"),
  };
  struct Case {
    HistorySortOption option;
    bool keepOrder;
    QStringList expected;
  };
  // The flag matters for relevance: true keeps the ranking, false falls back to newest first (1,
  // 3, 5, 9 minutes: a, d, b, c). Newest sorts by time even with the flag set. Rows b and d tie on
  // an empty source and stay in input order both ascending and descending, so a descending sort
  // must not simply reverse the ascending one. Types compare as filePath, imagePath, text, url.
  const std::vector<Case> cases{
      {HistorySortOption::relevance, true, {"b", "a", "c", "d"}},
      {HistorySortOption::relevance, false, {"a", "d", "b", "c"}},
      {HistorySortOption::newest, true, {"a", "d", "b", "c"}},
      {HistorySortOption::oldest, false, {"c", "b", "d", "a"}},
      // Title: trimmed tag, else trimmed payload, lowercased: alpha, apple, beta, delta.
      {HistorySortOption::titleAsc, false, {"a", "c", "b", "d"}},
      {HistorySortOption::titleDesc, false, {"d", "b", "c", "a"}},
      // Source compares the tag as stored, case-sensitively: "" (b, d), " Alpha ", "apple".
      {HistorySortOption::tagAsc, false, {"b", "d", "a", "c"}},
      {HistorySortOption::tagDesc, false, {"c", "a", "b", "d"}},
      {HistorySortOption::contentTypeAsc, false, {"d", "c", "a", "b"}},
      {HistorySortOption::contentTypeDesc, false, {"b", "a", "c", "d"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(idsOf(sortClipSearchResults(ranked, c.keepOrder, c.option)), c.expected)
        << "option " << static_cast<int>(c.option) << " keep " << c.keepOrder;
  }
  EXPECT_EQ(idsOf(ranked), (QStringList{"b", "a", "c", "d"})) << "the input list is left as it was";
}

TEST(HistorySort, UppercaseSortsBeforeLowercaseForTypeAndSource) {
  const std::vector<ClipSearchResult> rows{result("x", 0, "p", QString("beta")), result("y", 0, "p", QString("Zeta"))};
  // By source "Zeta" comes first, because an uppercase Z has a lower code than a lowercase b.
  // Titles are lowercased before comparing, which puts "beta" first.
  EXPECT_EQ(idsOf(sortClipSearchResults(rows, false, HistorySortOption::tagAsc)), (QStringList{"y", "x"}));
  EXPECT_EQ(idsOf(sortClipSearchResults(rows, false, HistorySortOption::titleAsc)), (QStringList{"x", "y"}));
}

// ---- suggestions and statistics ----

std::vector<ClipEvent> tagged(const QStringList& tags) {
  std::vector<ClipEvent> rows;
  for (const QString& tag : tags) {
    ClipEvent clip;
    if (tag != "<none>") clip.tag = tag;
    rows.push_back(clip);
  }
  return rows;
}

TEST(HistorySuggestions, ExactThenPrefixShortestFirstThenTheRest) {
  // "ap" is the exact match, "Apple" (5 letters) precedes "Apricot" (7) among the prefixes, and
  // "grape" merely contains the needle. Case is ignored when matching.
  EXPECT_EQ(rankSearchSuggestions(tagged({"Apple", "ap", "grape", "Apricot"}), "ap"),
            (QStringList{"ap", "Apple", "Apricot", "grape"}));
  // The needle is trimmed, and missing and empty tags are skipped. The repeated "ap" appears once,
  // but "AP" stays because duplicates are compared with case.
  EXPECT_EQ(rankSearchSuggestions(tagged({"ap", "<none>", "", "ap", "AP"}), " AP "), (QStringList{"ap", "AP"}));
  EXPECT_TRUE(rankSearchSuggestions(tagged({"apple"}), "  ").isEmpty());
  // Seven tags start with "a" and the list stops at six, so "ba", which only contains the letter,
  // finds no room.
  const auto many = rankSearchSuggestions(tagged({"a1", "a22", "a333", "a4444", "a5", "a6", "a7", "ba"}), "a");
  EXPECT_EQ(many.size(), 6);
  EXPECT_FALSE(many.contains("ba"));
}

TEST(HistoryStats, TrimsTagsAndEarliestTagWinsTies) {
  using Row = std::pair<QString, std::optional<QString>>;
  // " news" and "news " trim to the same tag and count as two. The row without a tag still adds to
  // the total and to its content type.
  const auto stats = foldRepositoryStats(
      {Row{"text", QString(" news")}, Row{"url", QString("news ")}, Row{"text", QString("misc")}, Row{"url", {}}});
  EXPECT_EQ(stats.totalClips, 4);
  EXPECT_EQ(stats.topTag, QString("news"));
  EXPECT_EQ(stats.topTagCount, 2);
  EXPECT_EQ(stats.contentTypeCounts, (std::vector<std::pair<QString, qint64>>{{"text", 2}, {"url", 2}}));
  EXPECT_EQ(stats.subtypeCount(), 2);

  // Both tags occur once; "b" wins because it was met first, not by alphabet.
  const auto tie = foldRepositoryStats({Row{"text", QString("b")}, Row{"text", QString("a")}});
  EXPECT_EQ(tie.topTag, QString("b"));
  // A tag of white space alone trims to nothing and is not counted as a tag.
  const auto untagged = foldRepositoryStats({Row{"text", QString("  ")}});
  EXPECT_FALSE(untagged.topTag.has_value());
  EXPECT_EQ(untagged.topTagCount, 0);
  EXPECT_EQ(foldRepositoryStats({}), HistoryRepositoryStats::empty());
}

// ---- providers over a database ----

class ClipsStateTest : public test::HistoryFixture {
 protected:
  std::vector<ClipSearchResult> list() {
    // Accepts whatever data the list has, so it suits a first read. After changing an input use
    // listWhen(), which can tell the new list from the one before.
    EXPECT_TRUE(eventually([&] { return clipsProvider(*container).state().hasData(); }));
    return clipsProvider(*container).state().value().value_or(std::vector<ClipSearchResult>{});
  }
  // Waits until the list settles on a value that satisfies `done`.
  template <class Pred>
  std::vector<ClipSearchResult> listWhen(Pred done) {
    // The predicate runs on each value seen while polling, including lists from before the change,
    // so it has to describe something only the awaited list has. On a timeout the expectation
    // fails and the caller gets the current value, or an empty list if there is none.
    EXPECT_TRUE(eventually([&] {
      const auto v = clipsProvider(*container).state().value();
      return v && done(*v);
    })) << "list never matched";
    return clipsProvider(*container).state().value().value_or(std::vector<ClipSearchResult>{});
  }
};

TEST_F(ClipsStateTest, PagesByFiftyAndTypingResetsThePage) {
  addNumberedClips(120);
  auto& limit = searchLimitProvider(*container);
  EXPECT_EQ(list().size(), 50u);
  // The count covers all 120 clips although the list holds one page of 50.
  EXPECT_TRUE(eventually([&] { return clipsCountProvider(*container).state().value() == 120; }));

  EXPECT_EQ(limit.increment(), 100);
  EXPECT_EQ(listWhen([](const auto& v) { return v.size() == 100; }).front().clip.id, "clip-0");
  // The limit is now 150, more than there are clips, so the list ends at the oldest, clip-119.
  limit.increment();
  EXPECT_EQ(listWhen([](const auto& v) { return v.size() == 120; }).back().clip.id, "clip-119");

  auto& query = searchQueryProvider(*container);
  query.set("number");
  // The limit falls from 150 to 50 as soon as the text changes, before the new results arrive.
  EXPECT_EQ(limit.state(), 50);
  // Waiting for a snippet as well as the size makes sure this is a page of search results, not a
  // plain page of 50.
  EXPECT_EQ(listWhen([](const auto& v) { return v.size() == 50 && v.front().snippet.has_value(); }).size(), 50u);
  // With a search the count is the length of the list.
  EXPECT_TRUE(eventually([&] { return clipsCountProvider(*container).state().value() == 50; }));
  limit.increment();
  query.set("number");
  EXPECT_EQ(limit.state(), 100) << "the same text keeps the page size";
}

// The history search finds text of every script by any of its words, with
// and without accents, also a word inside Japanese or Chinese written without
// spaces.
TEST_F(ClipsStateTest, SearchFindsTextInEveryScript) {
  addClips({{"fr", QString::fromUtf16(u"Crème brûlée au caramel")},
            {"he", QString::fromUtf16(u"שלום לכולם, מה נשמע"), std::nullopt, 10},
            {"ja", QString::fromUtf16(u"東京都の天気予報は晴れです"), std::nullopt, 20},
            {"ru", QString::fromUtf16(u"Привет из Москвы"), std::nullopt, 30},
            {"ar", QString::fromUtf16(u"مرحبا بالعالم العربي"), std::nullopt, 40},
            {"el", QString::fromUtf16(u"Καλημέρα κόσμε"), std::nullopt, 50},
            {"zh", QString::fromUtf16(u"我们今天去北京大学参观"), std::nullopt, 60},
            {"th", QString::fromUtf16(u"ภาษาไทยง่ายนิดเดียว"), std::nullopt, 70},
            {"en", QStringLiteral("plain garden notes"), std::nullopt, 80}});
  // The last case joins a word of "ja" to a word of "en". No single clip holds both, so nothing is
  // found: every word has to occur in the same clip.
  const std::vector<std::pair<const char16_t*, QStringList>> cases = {
      {u"crème", {"fr"}},   {u"creme", {"fr"}},     {u"CRÈME", {"fr"}},   {u"brulee", {"fr"}},
      {u"שלום", {"he"}},    {u"天気", {"ja"}},       {u"晴れ", {"ja"}},     {u"東京都", {"ja"}},
      {u"Привет", {"ru"}},  {u"москвы", {"ru"}},    {u"بالعالم", {"ar"}}, {u"Καλημέρα", {"el"}},
      {u"北京", {"zh"}},     {u"ไทย", {"th"}},        {u"garden", {"en"}},  {u"天気 garden", {}},
  };
  auto& query = searchQueryProvider(*container);
  for (const auto& [text, expected] : cases) {
    query.set(QString::fromUtf16(text));
    const auto shown = listWhen([&](const auto& v) { return ids(v) == expected; });
    EXPECT_EQ(ids(shown), expected) << QString::fromUtf16(text).toStdString();
  }
}

// Every language found as its writers spell it: with and without accents
// and vowel marks, in upper case, by several words (Chinese and Japanese
// pairs of one- and two-character words too), Korean inside a longer word,
// emoji; the snippet marks the whole word with its marks.
TEST_F(ClipsStateTest, EveryLanguageIsFoundHoweverItsWordsAreSpelled) {
  // Each row is a clip with the queries that must find it and no other. Several queries give the
  // words in another order than the text. When marked is set, it is what the snippet must contain
  // for the first query of the row, so that query has to be the one it belongs to.
  const struct {
    const char* id;
    const char16_t* text;
    std::vector<const char16_t*> queries;
    const char16_t* marked = nullptr;  // a hit the snippet shows whole
  } languages[] = {
      {"en", u"The quick brown fox jumps over the lazy dog", {u"quick", u"QUICK", u"jump", u"Lazy Dog"}},
      {"fr", u"Crème brûlée et œuvre d'art à Noël",
       {u"crème", u"creme", u"CRÈME", u"brulee", u"oeuvre", u"ŒUVRE", u"noel creme"}, u"[[Crème]]"},
      {"de", u"Die Straße nach München ist über Gebühr lang",
       {u"Straße", u"strasse", u"STRASSE", u"munchen", u"MÜNCHEN", u"gebuhr strasse"}},
      {"es", u"El niño comió jalapeños en Año Nuevo", {u"niño", u"nino", u"NIÑO", u"jalapenos", u"ano nuevo"}},
      {"cs", u"Příliš žluťoučký kůň úpěl ďábelské ódy", {u"příliš", u"prilis", u"ZLUTOUCKY", u"kun upel"}},
      {"pl", u"Zażółć gęślą jaźń w Łodzi", {u"łodzi", u"lodzi", u"ŁODZI", u"zazolc", u"gesla jazn"}},
      {"tr", u"Ilık bir rüzgâr İstanbul'da esti", {u"ılık", u"ilik", u"ILIK", u"istanbul", u"İSTANBUL", u"ruzgar"}},
      {"vi", u"Phở bò Hà Nội rất ngon", {u"phở", u"pho", u"ha noi", u"HÀ NỘI", u"ngon pho"}},
      {"el", u"Η οδός προς την Αθήνα", {u"οδός", u"οδος", u"ΟΔΟΣ", u"αθηνα", u"ΑΘΉΝΑ", u"οδος αθηνα"}},
      {"ru", u"Отчёт о ёлочных игрушках", {u"Отчёт", u"отчет", u"ОТЧЁТ", u"елочных", u"ёлочных игрушках"}},
      {"ar", u"اَلْكِتَابُ على الطاولة", {u"اَلْكِتَابُ", u"الكتاب", u"الطاولة الكتاب"}, u"[[اَلْكِتَابُ]]"},
      {"he", u"שָׁלוֹם עֲלֵיכֶם חברים", {u"שָׁלוֹם", u"שלום", u"עליכם שלום"}, u"[[שָׁלוֹם]]"},
      {"hi", u"नमस्ते दुनिया, आप कैसे हैं", {u"नमस्ते", u"दुनिया", u"नमस्ते दुनिया"}, u"[[नमस्ते]]"},
      {"th", u"ภาษาไทยง่ายนิดเดียว", {u"ไทย", u"ภาษา", u"ง่าย ไทย"}, u"[[ไทย]]"},
      {"zh", u"北京是中国的首都", {u"北京", u"首都", u"北京 首都", u"京 首都", u"中国的首都"}},
      {"zh-ai", u"人工智能在医疗中的应用", {u"人工智能", u"人工智能 医疗", u"医 应用"}},
      {"ja", u"東京都の天気予報は晴れ、ｶﾀｶﾅで書く",
       {u"天気", u"天気 予報", u"東京 天気", u"晴 天気", u"カタカナ", u"東京都の天気"}, u"[[天気]]"},
      {"ko", u"서울특별시입니다", {u"특별시", u"서울", u"서울 특별시", u"특별시입니다"}, u"[[특별시]]"},
      {"emoji", u"Party time 🎉 with friends 👍🏽", {u"🎉", u"👍", u"party 🎉"}, u"[[🎉]]"},
  };
  std::vector<ClipSpec> clips;
  qint64 age = 0;
  // The age grows by 10 per row, so no two clips share one.
  for (const auto& language : languages)
    clips.push_back({QString::fromLatin1(language.id), QString::fromUtf16(language.text), std::nullopt, age += 10});
  // All languages are stored before the first query, so a query must also leave out the other
  // clips. For example "京 首都" has to find "zh" and not "ja", whose text contains 東京都 but not 首都.
  addClips(clips);

  auto& query = searchQueryProvider(*container);
  for (const auto& language : languages) {
    const QStringList expected{QString::fromLatin1(language.id)};
    for (const char16_t* text : language.queries) {
      query.set(QString::fromUtf16(text));
      const auto shown = listWhen([&](const auto& v) { return ids(v) == expected; });
      EXPECT_EQ(ids(shown), expected) << language.id << ": " << QString::fromUtf16(text).toStdString();
    }
    if (language.marked) {
      // The loop above ended on the last query, so the first is run again to get the snippet that
      // marked describes.
      query.set(QString::fromUtf16(language.queries.front()));
      const auto shown = listWhen([&](const auto& v) { return ids(v) == expected; });
      // After a failed wait the list may be empty; this guard lets the test report a missing
      // snippet instead of reading a front element that does not exist.
      const QString snippet = shown.empty() ? QString() : shown.front().snippet.value_or(QString());
      EXPECT_TRUE(snippet.contains(QString::fromUtf16(language.marked)))
          << language.id << ": " << snippet.toStdString();
    }
  }
  // Words that occur in no clip, alone or beside words that do.
  for (const char16_t* text : {u"北京 大阪", u"天気 首都", u"straße zebra", u"🎈"}) {
    // In "天気 首都" both words are stored, but one is in "ja" and the other in "zh", so the pair
    // still finds nothing.
    query.set(QString::fromUtf16(text));
    EXPECT_TRUE(listWhen([](const auto& v) { return v.empty(); }).empty()) << QString::fromUtf16(text).toStdString();
  }
}

TEST_F(ClipsStateTest, OldestFirstReordersOnlyTheNewestPage) {
  addNumberedClips(300);
  historySortOptionProvider(*container).setState(HistorySortOption::oldest);
  const auto shown = listWhen([](const auto& v) { return v.size() == 50; });
  // The page is chosen first, as the 50 newest of 300 clips, and sorted afterwards. It therefore
  // opens with clip-49, not with clip-299, the oldest in the database.
  EXPECT_EQ(shown.front().clip.id, "clip-49");
  EXPECT_EQ(shown.back().clip.id, "clip-0");
  historySortOptionProvider(*container).setState(HistorySortOption::relevance);
  // Both orders give 50 rows, so the wait looks at the first clip instead of the size.
  EXPECT_EQ(listWhen([](const auto& v) { return v.front().clip.id == "clip-0"; }).size(), 50u)
      << "relevance without a search is newest first";
}

TEST_F(ClipsStateTest, BlankAndPunctuationSearches) {
  addClips({{"a", "alpha"}, {"b", "beta", std::nullopt, 60}, {"gone", "alpha archived", std::nullopt, 5, "text", true}});
  auto& query = searchQueryProvider(*container);
  // Spaces alone count as no search, so the list and the count both cover the two clips that are
  // not archived.
  query.set("   ");
  EXPECT_EQ(ids(listWhen([](const auto& v) { return v.size() == 2; })), (QStringList{"a", "b"}));
  EXPECT_TRUE(eventually([&] { return clipsCountProvider(*container).state().value() == 2; }));
  // Punctuation is not blank, so this is a search, but it contains no word to find and lists
  // nothing.
  query.set("?!");
  EXPECT_TRUE(listWhen([](const auto& v) { return v.empty(); }).empty());
  // "gone" contains the word as well, but archived clips stay out of the results.
  query.set("alpha");
  EXPECT_EQ(ids(listWhen([](const auto& v) { return v.size() == 1; })), (QStringList{"a"}));
}

TEST_F(ClipsStateTest, FolderViewListsLinkedAndPrefixedClips) {
  // The clips reach the folder in different ways: "linked" has no tag and is added to the
  // collection below, while "prefixed" belongs through its tag, which starts with the folder's
  // name and a slash.
  addClips({{"linked", "linked text"}, {"prefixed", "by tag", QString("Work/notes"), 60}, {"other", "elsewhere", QString("Home"), 120}});
  const qint64 folder = test::awaitFuture(db().createCollection("Work", 0));
  test::awaitFuture(db().addClipToCollection("linked", folder));
  selectedViewProvider(*container).select(ViewType::folders);
  EXPECT_EQ(list().size(), 3u) << "no folder selected: the whole history";
  selectedCollectionIdProvider(*container).setState(folder);
  auto shown = ids(listWhen([](const auto& v) { return v.size() == 2; }));
  // The test is about which clips are in the folder, so their order is taken out of the
  // comparison.
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"linked", "prefixed"}));
  EXPECT_TRUE(eventually([&] { return clipsCountProvider(*container).state().value() == 2; }));
  // The folder id stays as the test set it; leaving the folders view is enough to bring back the
  // whole history.
  selectedViewProvider(*container).select(ViewType::clipboard);
  EXPECT_EQ(listWhen([](const auto& v) { return v.size() == 3; }).size(), 3u);
}

// A search whose statement fails shows the failure, in the history and in a
// folder alike: never an empty list that reads as "nothing matches".
TEST_F(ClipsStateTest, AFailedSearchReachesTheListAsAnError) {
  addClips({{"ja", QString::fromUtf16(u"東京都の天気予報"), QString("Travel")}, {"en", "garden notes"}});
  const qint64 folder = test::awaitFuture(db().createCollection("Travel", 0));
  // The indexes go missing under the search.
  test::awaitFuture(db().run([](DatabaseConnection& c) {
    // Only the search tables are dropped. The clips remain, so the list without a search keeps
    // working.
    c.execute("DROP TABLE clip_search_trigram");
    c.execute("DROP TABLE clip_search");
    return 0;
  }));
  auto& query = searchQueryProvider(*container);
  const auto fails = [&](const char* where, const char16_t* text) {
    query.set(QString::fromUtf16(text));
    EXPECT_TRUE(eventually([&] { return clipsProvider(*container).state().hasError(); }))
        << where << ": " << QString::fromUtf16(text).toStdString();
    EXPECT_TRUE(eventually([&] { return clipsCountProvider(*container).state().hasError(); })) << where;
    // Clearing the query brings data back before the next text is tried. Otherwise the error left
    // by one text would satisfy the wait for the next.
    query.set(QString());
    EXPECT_TRUE(eventually([&] { return clipsProvider(*container).state().hasData(); }));
  };
  for (const char16_t* text : {u"garden", u"天気", u"天気 予報", u"garden 天気"}) fails("history", text);
  selectedViewProvider(*container).select(ViewType::folders);
  selectedCollectionIdProvider(*container).setState(folder);
  for (const char16_t* text : {u"garden", u"天気 予報"}) fails("folder", text);
}

TEST_F(ClipsStateTest, NewClipsReachListCountAndStatistics) {
  addClips({{"a", "first", QString("news")}});
  auto& stats = historyRepositoryStatsProvider(*container);
  // The statistics must have data before more clips are added, so that the wait below sees an
  // update and not a first load.
  EXPECT_TRUE(eventually([&] { return stats.state().hasData(); }));
  addClips({{"b", "second", QString("news"), 0, "url"}, {"old", "archived", QString("misc"), 9, "text", true}});
  // Archived clips count in the statistics, giving 3 here, whereas the list and the overall clip
  // count below stop at 2.
  EXPECT_TRUE(eventually([&] { return stats.state().value() && stats.state().value()->totalClips == 3; }));
  EXPECT_EQ(stats.state().value()->topTag, QString("news"));
  EXPECT_EQ(listWhen([](const auto& v) { return v.size() == 2; }).front().clip.id, "b");
  EXPECT_TRUE(eventually([&] { return allClipsCountProvider(*container).state().value() == 2; }));
}

TEST_F(ClipsStateTest, GroupedStatisticsEqualTheRowByRowFold) {
  // Tags that differ only by white space, ties, archived rows, missing tags.
  const std::vector<ClipSpec> clips{
      {"1", "a", QString("b"), 0, "text"},        {"2", "b", QString(" news"), 0, "url"},
      {"3", "c", QString("news\t"), 0, "text"},  {"4", "d", QString("b "), 0, "imagePath", true},
      {"5", "e", std::nullopt, 0, "url"},         {"6", "f", QString("  "), 0, "text"},
      {"7", "g", QString("Zed"), 0, "filePath"},
  };
  addClips(clips);
  std::vector<std::pair<QString, std::optional<QString>>> rows;
  // The rows keep the order of the clips, because the fold gives a tie to the tag it meets first.
  for (const ClipSpec& c : clips) rows.emplace_back(c.contentType, c.tag);
  auto& stats = historyRepositoryStatsProvider(*container);
  EXPECT_TRUE(eventually([&] { return stats.state().hasData(); }));
  EXPECT_EQ(*stats.state().value(), foldRepositoryStats(rows));
  // Row 4 is archived, and "b" reaches 2 only if it is counted; "news" gets its 2 from rows whose
  // tags differ in white space.
  EXPECT_EQ(stats.state().value()->topTag, QString("b")) << "b and news tie at 2; b came first";
}

TEST_F(ClipsStateTest, SuggestionsFollowTheFreeText) {
  addClips({{"1", "x", QString("Apple")}, {"2", "x", QString("ap"), 60}, {"3", "x", QString("grape"), 120},
            {"4", "x", QString("Apricot"), 180}, {"5", "x", QString("banana"), 240}});
  auto& suggestions = searchSuggestionsProvider(*container);
  EXPECT_EQ(suggestions.state().value(), QStringList()) << "an empty needle answers at once";
  searchQueryProvider(*container).set("ap");
  EXPECT_TRUE(eventually([&] { return suggestions.state().hasData(); }));
  // The order comes from the ranking, not from age: "Apple" was stored ahead of "ap" but follows
  // the exact match. "banana" does not contain the needle.
  EXPECT_EQ(*suggestions.state().value(), (QStringList{"ap", "Apple", "Apricot", "grape"}));
}

TEST_F(ClipsStateTest, KeywordsComeFromTheTriageThemes) {
  auto& queryState = historyHalvexQueryStateProvider(*container);
  searchQueryProvider(*container).set("ai notes");
  EXPECT_EQ(queryState.state().freeText, "ai notes") << "no themes: every word is free text";
  ThematicAtom atom;
  atom.commonKeywords = {" AI ", ""};
  // The query is not set again. The new themes change the vocabulary, and the same text is split
  // afresh into a keyword and free text. " AI " is trimmed and lowercased for the vocabulary, and
  // the empty keyword is left out.
  triageResultProvider(*container).setState(AsyncValue<TriageResult>::data(TriageResult{{atom}}));
  EXPECT_EQ(historyHalvexVocabularyProvider(*container).state(), QSet<QString>{"ai"});
  EXPECT_EQ(queryState.state().keywords, QStringList{"ai"});
  EXPECT_EQ(queryState.state().freeText, "notes");
}

TEST_F(ClipsStateTest, SelectionFollowsTheRowAndKeepsItWhenArchived) {
  addClips({{"a", "alpha"}});
  auto& id = selectedClipIdProvider(*container);
  auto& active = activeClipProvider(*container);
  EXPECT_FALSE(active.state().has_value());
  id.setState(QString("a"));
  EXPECT_TRUE(eventually([&] { return active.state().has_value(); }));
  // The active clip is followed by its id, so it shows the changed row and does not vanish when
  // the clip is archived.
  test::awaitFuture(db().update(ClipEventsCompanion{.isArchived = true}, "id = ?", {QString("a")}));
  EXPECT_TRUE(eventually([&] { return active.state() && active.state()->isArchived; }));
  // An id with no row behind it gives no active clip, the same as having no selection.
  id.setState(QString("missing"));
  EXPECT_TRUE(eventually([&] { return !active.state().has_value(); }));
}

// A search that leaves the selected clip out takes the selection with it,
// so the detail never shows a clip the list does not; clearing the search,
// opening a clip from elsewhere and a search that keeps the clip leave it.
TEST_F(ClipsStateTest, ASearchThatLeavesTheSelectedClipOutDeselectsIt) {
  addClips({{"tram", "Lisbon tram 28 timetable"}, {"metro", "Porto metro map", std::nullopt, 60}});
  auto& query = searchQueryProvider(*container);
  auto& selected = selectedClipIdProvider(*container);
  list();
  selected.setState(QString("tram"));

  query.set("Lisbon");
  listWhen([](const auto& v) { return v.size() == 1; });
  // Nothing is supposed to change here, so there is no condition to wait for. Running the pending
  // events first gives a wrongly triggered deselection the chance to happen before the check.
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(selected.state(), QString("tram")) << "the search still lists it";

  query.set("zeppelin");
  EXPECT_TRUE(listWhen([](const auto& v) { return v.empty(); }).empty());
  EXPECT_TRUE(eventually([&] { return !selected.state().has_value(); })) << "0 items found, no detail";

  // A clip opened from elsewhere (the palette) under the same search stays.
  selected.setState(QString("metro"));
  // The list is still empty, so "metro" is not in it, yet the selection holds: a selection made
  // after the search has settled is not checked against the list.
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(selected.state(), QString("metro"));
  query.set("");
  listWhen([](const auto& v) { return v.size() == 2; });
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(selected.state(), QString("metro")) << "without a search nothing is taken away";
}

}  // namespace
}  // namespace korvel
