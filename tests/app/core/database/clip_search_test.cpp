// Full-text clip search: match text, ranking, snippets, archived clips and folder scope.
#include "database_fixture.h"

#include "core/database/trigram_search_index.h"

namespace korvel::test {
namespace {

class ClipSearchTest : public DatabaseTest {
 protected:
  // The clips `query` finds, in the history and in `folder` (which holds `inFolder`).
  void expectFound(const QString& query, QStringList found, qint64 folder, const QStringList& inFolder) {
    auto watch = db->watchSearchClipsFts(query);
    QStringList got = ids(waitFor(*watch));
    got.sort();
    found.sort();
    EXPECT_EQ(got, found) << query.toStdString();
    auto scoped = db->watchClipsInCollectionSearchFts(folder, query, 50, std::nullopt);
    QStringList gotInFolder = ids(waitFor(*scoped));
    gotInFolder.sort();
    QStringList expected;
    for (const QString& id : found)
      if (inFolder.contains(id)) expected << id;
    EXPECT_EQ(gotInFolder, expected) << "in a folder: " << query.toStdString();
  }
};

TEST(MatchTextTest, WhatIsTypedBecomesTheWordIndexsMatch) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"garden, tools", R"(("garden"* AND "tools"*))"},
      {"snake_case 42", R"(("snake_case"* AND "42"*))"},
      {"café", R"("café"*)"},
      {"", ""},
      {" ,.;!? ", ""},
      {"Москва λόγος", R"(("Москва"* AND "λόγος"*))"},
      // words of scripts written without spaces go to the trigram index
      {"Tokyo 天気", R"("Tokyo"*)"},
      // words joined by signs are one term, as typed; "+" and "#" after a word end it
      {"  node.js tips ", R"(("node.js"* AND "tips"*))"},
      {"a--b", R"("a--b"*)"},
      {"C++ templates", R"(("C++" AND "templates"*))"},
      {"c#, f#", R"(("c#" AND "f#"))"},
      {"a+b c++11 (g++)", R"(("a+b"* AND "c++11"* AND "g++"))"},
      // OR joins the words beside it; AND says what a space says
      {"dog OR fox", R"(("dog"* OR "fox"*))"},
      {"brown dog OR fox", R"(("brown"* AND ("dog"* OR "fox"*)))"},
      {"(brown dog) OR fox", R"((("brown"* AND "dog"*) OR "fox"*))"},
      {"dog AND cat", R"(("dog"* AND "cat"*))"},
      // phrases are whole words in a row; one still being typed goes on
      {R"("new york" pizza)", R"(("new york" AND "pizza"*))"},
      {R"("new yo*")", R"("new yo"*)"},
      {R"("new yo)", R"("new yo"*)"},
      // exclusions leave out the whole word
      {"rm -rf", R"(("rm"* NOT "rf"))"},
      {"dog NOT cat*", R"(("dog"* NOT "cat"*))"},
      // nothing but exclusions: what was typed
      {"-rf", R"("-rf"*)"},
      {"NOT cat", R"(("NOT"* AND "cat"*))"},
      // the engine's syntax is text
      {"OR", R"("OR"*)"},
      {"x OR", R"("x"*)"},
      {"OR kitten", R"("kitten"*)"},
      {"NEAR(a b) ^c title:x", R"(("NEAR"* AND "a"* AND "b"* AND "c"* AND "title:x"*))"},
      {R"(say "hi"" there)", R"(("say"* AND "hi" AND "there"*))"},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(KorvelDatabase::buildMatchText(query), expected) << query.toStdString();
}

TEST_F(ClipSearchTest, BlankQueryYieldsOneEmptyListWithoutSql) {
  int statements = 0;
  open({.onStatement = [&statements](const QString&) { ++statements; }});
  for (const QString& query : {QString("   "), QString("--"), QString::fromUtf16(u"\u2713 \u00b7 \u2014")}) {
    auto watch = db->watchSearchClipsFts(query);
    EXPECT_TRUE(waitFor(*watch).empty());
    EXPECT_TRUE(watch->isDone());
    auto scoped = db->watchClipsInCollectionSearchFts(1, query, 50, QString("x"));
    EXPECT_TRUE(waitFor(*scoped).empty());
  }
  EXPECT_EQ(statements, 0);  // the file was not even opened
}

TEST_F(ClipSearchTest, EveryTermMustMatchAsAPrefix) {
  addClip("both", "gardening with toolsets");
  addClip("one", "garden party");
  addClip("other", "power tools");
  auto watch = db->watchSearchClipsFts("garden, tools");
  EXPECT_EQ(ids(waitFor(*watch)), QStringList{"both"});
}

// "c++" finds the clips that say c++, not every word that begins with c, in
// the history and in a folder, alone or beside other words.
TEST_F(ClipSearchTest, AWordWithSignsIsFoundAsWritten) {
  addClip("cpp", "Learning C++ templates");
  addClip("cpp11", "the c++11 move semantics");
  addClip("csharp", "C# and templates");
  addClip("words", "cats, cars and a vitamin c tablet");
  addClip("more", "c+++ is no language");
  addClip("inside", "abc++ is a name");
  addClip("tagged", "compiler notes", "c++");
  const struct {
    QString query;
    QStringList found;
  } cases[] = {
      {"c++", {"cpp", "cpp11", "tagged"}},
      {"C++ templates", {"cpp"}},
      {"c#", {"csharp"}},
      {"c", {"cpp", "cpp11", "csharp", "more", "tagged", "words"}},  // a prefix as before
  };
  const qint64 folder = awaitFuture(db->createCollection("Code", 1));
  const QStringList inFolder = {"cpp", "csharp", "words", "tagged"};
  for (const QString& id : inFolder) awaitFuture(db->addClipToCollection(id, folder));
  for (const auto& c : cases) expectFound(c.query, c.found, folder, inFolder);
  // The snippet marks the term whole, as written.
  auto cpp = db->watchSearchClipsFts("c++");
  for (const ClipSearchResult& result : waitFor(*cpp)) {
    if (result.clip.id == "cpp") {
      EXPECT_EQ(result.snippet.value_or(""), "Learning [[C++]] templates");
    }
  }
  auto scoped = db->watchClipsInCollectionSearchFts(folder, "c++", 50, std::nullopt);
  for (const ClipSearchResult& result : waitFor(*scoped)) {
    if (result.clip.id == "cpp") {
      EXPECT_EQ(result.snippet.value_or(""), "Learning [[C++]] templates");
    }
  }
  // Beside a word of a script written without spaces.
  addClip("mixed", QString::fromUtf16(u"東京 C++ meetup"));
  addClip("mixedc", QString::fromUtf16(u"東京 cats"));
  auto mixed = db->watchSearchClipsFts(QString::fromUtf16(u"東京 c++"));
  EXPECT_EQ(ids(waitFor(*mixed)), QStringList{"mixed"});
}

// What users type in search fields finds what they mean, in the history and
// in a folder, and nothing they type makes the search fail.
TEST_F(ClipSearchTest, SearchSyntaxFindsWhatUsersMean) {
  addClip("joined", "set a--b in the config");
  addClip("spaced", "a b c");
  addClip("bwords", "about bananas and books");
  addClip("dog", "the lazy dog sleeps");
  addClip("fox", "a quick brown fox");
  addClip("dogcat", "dog and cat food");
  addClip("lazyorder", "dog is lazy");
  addClip("rmrf", "rm -rf /tmp/build");
  addClip("rm", "rm old.txt");
  addClip("time", "meet at 12:30 today");
  addClip("numbers", "12 apples and 30 pears");
  addClip("cafe", QString::fromUtf16(u"Café-Bar opens"));
  addClip("quote", QString::fromUtf16(u"I don\u2019t know"));
  addClip("jp", QString::fromUtf16(u"東京の天気"));
  addClip("en", "Tokyo weather");
  addClip("orword", "this or that");
  const struct {
    QString query;
    QStringList found;
  } cases[] = {
      {"a--b", {"joined"}},
      {"a--", {"bwords", "dogcat", "fox", "joined", "numbers", "spaced", "time"}},  // the word alone, as a prefix
      {"dog OR fox", {"dog", "dogcat", "fox", "lazyorder"}},
      {"lazy dog OR fox", {"dog", "lazyorder"}},
      {"(lazy dog) OR fox", {"dog", "fox", "lazyorder"}},
      {"dog AND cat", {"dogcat"}},
      {R"("lazy dog")", {"dog"}},
      {R"("dog is laz)", {"lazyorder"}},
      {"dog -cat", {"dog", "lazyorder"}},
      {"dog NOT lazy", {"dogcat"}},
      {"rm -rf", {"rm"}},
      {R"(rm "-rf")", {"rmrf"}},
      {"-rf", {"rmrf"}},
      {"12:30", {"time"}},
      {"cafe-bar", {"cafe"}},
      {"don't", {"quote"}},
      {"rm -tmp/build", {"rm"}},
      {"OR", {"orword"}},
      {QString::fromUtf16(u"東京 OR tokyo"), {"en", "jp"}},
      {QString::fromUtf16(u"天気 -tokyo"), {"jp"}},
      {"dog -c++", {"dog", "dogcat", "lazyorder"}},
  };
  const qint64 folder = awaitFuture(db->createCollection("Pets", 1));
  const QStringList inFolder = {"dog", "fox", "dogcat", "rmrf", "jp"};
  for (const QString& id : inFolder) awaitFuture(db->addClipToCollection(id, folder));
  for (const auto& c : cases) expectFound(c.query, c.found, folder, inFolder);
  // The engine's own syntax typed as text never fails a search.
  for (const QString& query :
       {QString("OR"), QString("or NOT"), QString("\"unbalanced"), QString("NEAR"), QString("NEAR(dog fox, 2)"),
        QString("*"), QString("dog*"), QString("^dog"), QString("payload:dog"), QString("(dog"), QString("dog)"),
        QString("((("), QString("OR OR OR"), QString("NOT NOT"), QString("AND"), QString("\"\""), QString("-"),
        QString("- -dog"), QString("dog + fox"), QString("{dog fox}"), QString("dog:*"), QString("'dog'"),
        QString::fromUtf16(u"\u201Clazy dog\u201D"), QString::fromUtf16(u"東京 -(dog OR 天気)")}) {
    auto watch = db->watchSearchClipsFts(query);
    waitFor(*watch);
    EXPECT_FALSE(watch->state().hasError()) << query.toStdString();
    auto scoped = db->watchClipsInCollectionSearchFts(folder, query, 50, QString("Pets"));
    waitFor(*scoped);
    EXPECT_FALSE(scoped->state().hasError()) << query.toStdString();
  }
  auto curly = db->watchSearchClipsFts(QString::fromUtf16(u"\u201Clazy dog\u201D"));
  EXPECT_EQ(ids(waitFor(*curly)), QStringList{"dog"});
  // Snippets mark the term as typed, and the words of an OR.
  auto joined = db->watchSearchClipsFts("a--b");
  EXPECT_EQ(waitFor(*joined).at(0).snippet.value_or(""), "set [[a--b]] in the config");
  auto either = db->watchSearchClipsFts("sleeps OR quick");
  for (const ClipSearchResult& result : waitFor(*either))
    EXPECT_TRUE(result.snippet.value_or("").contains("[[")) << result.clip.id.toStdString();
  auto mixed = db->watchSearchClipsFts(QString::fromUtf16(u"東京 OR weather"));
  for (const ClipSearchResult& result : waitFor(*mixed))
    EXPECT_TRUE(result.snippet.value_or("").contains("[[")) << result.clip.id.toStdString();
}

TEST_F(ClipSearchTest, TagHitOutranksPayloadHitAndSnippetsMarkMatches) {
  addClip("payload", "a note about kayaks and other boats");
  addClip("tagged", "a note about boats", "kayak");
  auto watch = db->watchSearchClipsFts("kayak");
  const auto results = waitFor(*watch);
  ASSERT_EQ(ids(results), (QStringList{"tagged", "payload"}));
  const QString snippet = results[1].snippet.value_or("");
  EXPECT_TRUE(snippet.contains("[[kayaks]]")) << snippet.toStdString();

  addClip("long", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                  "sixteen seventeen eighteen nineteen twenty zebra twentyone twentytwo twentythree twentyfour "
                  "twentyfive twentysix twentyseven twentyeight");
  auto zebra = db->watchSearchClipsFts("zebra");
  const QString cut = waitFor(*zebra).at(0).snippet.value_or("");
  EXPECT_TRUE(cut.contains("[[zebra]]"));
  EXPECT_TRUE(cut.startsWith("...") || cut.endsWith("...")) << cut.toStdString();
}

TEST_F(ClipSearchTest, IndexFollowsClipChangesAndArchivedClipsStayHiddenUntilRestored) {
  addClip("a", "plain words");
  auto watch = db->watchSearchClipsFts("photosynthesis");
  EXPECT_TRUE(waitFor(*watch).empty());

  awaitFuture(db->updateClipArticleText("a", QString("notes on photosynthesis")));
  EXPECT_EQ(ids(waitFor(*watch, 2)), QStringList{"a"});

  ClipEventsCompanion archived;
  archived.isArchived = true;
  awaitFuture(db->update(archived, "id = ?", {QString("a")}));
  EXPECT_TRUE(waitFor(*watch, 3).empty());
  archived.isArchived = false;
  awaitFuture(db->update(archived, "id = ?", {QString("a")}));
  EXPECT_EQ(ids(waitFor(*watch, 4)), QStringList{"a"});

  // The id column is indexed too.
  auto byId = db->watchSearchClipsFts("a");
  EXPECT_EQ(ids(waitFor(*byId)), QStringList{"a"});

  awaitFuture(db->deleteWhere(db->clipEvents(), "id = ?", {QString("a")}));
  EXPECT_TRUE(waitFor(*watch, 5).empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search"), 0);
}

// The triggers reach a clip's index row by the clip's rowid. Index rows that
// sit elsewhere (a file renumbered by another program) are still found by id,
// and a rowid held by another row never overwrites it.
TEST_F(ClipSearchTest, TriggersKeepTheIndexRightWhenRowsAreNotWhereExpected) {
  const auto rowidOf = [this](const QString& id) {
    return scalar("SELECT rowid FROM clip_events WHERE id = ?", {id});
  };
  const auto search = [this](const QString& query) {
    auto watch = db->watchSearchClipsFts(query);
    return ids(waitFor(*watch));
  };
  const auto exec = [this](const QString& sql, SqlArgs args = {}) {
    awaitFuture(db->run([sql, args](DatabaseConnection& c) { return c.execute(sql, args); }));
  };

  addClip("moved", "alpha words");
  exec("UPDATE clip_search SET rowid = 5000 WHERE id = 'moved'");
  awaitFuture(db->updateClipArticleText("moved", QString("bravo")));
  EXPECT_EQ(search("bravo"), QStringList{"moved"});
  EXPECT_EQ(column("SELECT rowid FROM clip_search WHERE id = 'moved'"), QStringList{"5000"});

  // The next clip's rowid is already taken by a row of no clip.
  const qint64 next = rowidOf("moved") + 1;
  exec("INSERT INTO clip_search (rowid, id, payload) VALUES (?, 'ghost', 'ghostly words')", {next});
  addClip("fresh", "charlie words");
  EXPECT_EQ(search("charlie"), QStringList{"fresh"});
  EXPECT_EQ(rowidOf("fresh"), next);
  EXPECT_EQ(column("SELECT id FROM clip_search WHERE rowid = ?", {next}), QStringList{"ghost"});

  awaitFuture(db->updateClipArticleText("fresh", QString("delta")));
  EXPECT_EQ(search("delta"), QStringList{"fresh"});
  EXPECT_EQ(column("SELECT payload FROM clip_search WHERE id = 'ghost'"), QStringList{"ghostly words"});

  awaitFuture(db->deleteWhere(db->clipEvents(), "id IN (?, ?)", {QString("moved"), QString("fresh")}));
  EXPECT_EQ(column("SELECT id FROM clip_search"), QStringList{"ghost"});
}

// A change of any indexed column reaches the index; other columns (a repeated
// copy moves only the time) leave it as it is.
TEST_F(ClipSearchTest, EveryIndexedColumnFollowsItsClip) {
  addClip("a", "first payload", QString("firsttag"));
  const std::vector<std::pair<QString, QString>> columns = {
      {"payload", "payloadword"},           {"tag", "tagword"},
      {"source_app", "appword"},            {"extracted_keywords", "keywordword"},
      {"generated_summary", "summaryword"}, {"article_text", "articleword"},
  };
  for (const auto& [name, word] : columns) {
    awaitFuture(db->run([name = name, word = word](DatabaseConnection& c) {
      return c.execute("UPDATE clip_events SET " + name + " = ? WHERE id = 'a'", {word});
    }));
    EXPECT_EQ(column("SELECT " + name + " FROM clip_search WHERE id = 'a'"), QStringList{word}) << name.toStdString();
  }
  ClipEventsCompanion touch;
  touch.timestamp = timeFromSeconds(1900000000);
  awaitFuture(db->update(touch, "id = ?", {QString("a")}));
  auto watch = db->watchSearchClipsFts("articleword");
  EXPECT_EQ(ids(waitFor(*watch)), QStringList{"a"});
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search"), 1);
}

TEST_F(ClipSearchTest, FolderSearchUsesMembershipAndListsEachClipOnce) {
  const qint64 work = awaitFuture(db->createCollection("Work", 1));
  const qint64 other = awaitFuture(db->createCollection("Other", 2));
  addClip("linked", "budget report");
  addClip("prefixed", "budget draft", "workshop");
  addClip("both", "budget final", "work");
  addClip("outside", "budget outside");
  awaitFuture(db->addClipToCollection("linked", work));
  awaitFuture(db->addClipToCollection("both", work));
  awaitFuture(db->addClipToCollection("both", other));

  auto withPrefix = db->watchClipsInCollectionSearchFts(work, "budget", 50, QString("Work"));
  QStringList got = ids(waitFor(*withPrefix));
  got.sort();
  EXPECT_EQ(got, (QStringList{"both", "linked", "prefixed"}));

  auto linkedOnly = db->watchClipsInCollectionSearchFts(work, "budget", 50, std::nullopt);
  got = ids(waitFor(*linkedOnly));
  got.sort();
  EXPECT_EQ(got, (QStringList{"both", "linked"}));

  awaitFuture(db->addClipToCollection("outside", work));
  EXPECT_EQ(waitFor(*linkedOnly, 2).size(), 3u);
}


// Words inside text written without spaces come from the trigram index.
TEST_F(ClipSearchTest, WordsInsideTextWrittenWithoutSpacesAreFound) {
  addClip("ja", QString::fromUtf16(u"東京都の天気予報"));
  addClip("zh", QString::fromUtf16(u"我们今天去北京大学参观图书馆"));
  addClip("th", QString::fromUtf16(u"ภาษาไทยง่ายนิดเดียว"));
  addClip("mixed", QString::fromUtf16(u"Tokyo 天気 report"));
  addClip("en", "Tokyo weather report");
  const std::vector<std::pair<const char16_t*, QStringList>> cases = {
      {u"天気", {"ja", "mixed"}},
      {u"予報", {"ja"}},  // two characters at the very end
      {u"報", {"ja"}},
      {u"東京都の天気", {"ja"}},
      {u"北京大学", {"zh"}},
      {u"ไทย", {"th"}},
      {u"Tokyo 天気", {"mixed"}},  // the Latin word in the word index, the other in the trigrams
      {u"report 天気", {"mixed"}},
      {u"天気 nowhere", {}},
      {u"気天", {}},
      {u"大阪", {}},
      // Several words of one or two characters, each standing for the
      // trigrams that begin with it, all of which must occur.
      {u"天気 予報", {"ja"}},
      {u"東京 天気", {"ja"}},
      {u"報 東京都", {"ja"}},
      {u"北京 大学", {"zh"}},
      {u"天気 北京", {}},
  };
  for (const auto& [query, expected] : cases) {
    auto watch = db->watchSearchClipsFts(QString::fromUtf16(query));
    QStringList got = ids(waitFor(*watch));
    got.sort();
    EXPECT_EQ(got, expected) << QString::fromUtf16(query).toStdString();
    EXPECT_FALSE(watch->state().hasError());
  }

  auto weather = db->watchSearchClipsFts(QString::fromUtf16(u"予報"));
  const QString snippet = waitFor(*weather).at(0).snippet.value_or("");
  EXPECT_TRUE(snippet.contains(QString::fromUtf16(u"[[予"))) << snippet.toStdString();
  EXPECT_FALSE(snippet.contains(u'\n')) << "the column ends stay out of snippets";
  // A word of two characters is found through a longer trigram; the snippet
  // marks the word itself.
  auto shortWord = db->watchSearchClipsFts(QString::fromUtf16(u"天気"));
  for (const ClipSearchResult& result : waitFor(*shortWord)) {
    const QString marked = result.snippet.value_or("");
    EXPECT_TRUE(marked.contains(QString::fromUtf16(u"[[天気]]"))) << marked.toStdString();
  }
  // Hits side by side show the text once, each word marked.
  auto sideBySide = db->watchSearchClipsFts(QString::fromUtf16(u"天気 予報"));
  const auto pairHits = waitFor(*sideBySide);
  ASSERT_EQ(ids(pairHits), QStringList{"ja"});
  EXPECT_EQ(pairHits.front().snippet.value_or(""), QString::fromUtf16(u"東京都の[[天気]][[予報]]"));

  // The index follows the clips: a new text, a changed one, a deleted one.
  addClip("osaka", QString::fromUtf16(u"大阪の天気"));
  auto osaka = db->watchSearchClipsFts(QString::fromUtf16(u"大阪"));
  EXPECT_EQ(ids(waitFor(*osaka)), QStringList{"osaka"});
  awaitFuture(db->updateClipArticleText("en", QString::fromUtf16(u"大阪城の写真")));
  auto castle = db->watchSearchClipsFts(QString::fromUtf16(u"大阪城"));
  EXPECT_EQ(ids(waitFor(*castle)), QStringList{"en"});
  awaitFuture(db->deleteWhere(db->clipEvents(), "id = ?", {QString("ja")}));
  auto gone = db->watchSearchClipsFts(QString::fromUtf16(u"予報"));
  EXPECT_TRUE(waitFor(*gone).empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search_trigram WHERE id = 'ja'"), 0);
  // Texts without such characters never reach the trigram index.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search_trigram WHERE id = 'en' AND payload IS NULL"), 1);
  addClip("latin", "Crème brûlée");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search_trigram WHERE id = 'latin'"), 0);

  // Folder searches use the same index.
  addClip("kyoto", QString::fromUtf16(u"京都の天気"), "Travel/Japan");
  auto travel = db->watchClipsInCollectionSearchFts(999, QString::fromUtf16(u"天気"), 50, QString("Travel"));
  const auto inFolder = waitFor(*travel);
  EXPECT_EQ(ids(inFolder), QStringList{"kyoto"});
  EXPECT_FALSE(inFolder.at(0).snippet.value_or("").contains(u'\n'));
  auto pair = db->watchClipsInCollectionSearchFts(999, QString::fromUtf16(u"京都 天気"), 50, QString("Travel"));
  EXPECT_EQ(ids(waitFor(*pair)), QStringList{"kyoto"});
}

// A snippet comes from the clip's own text when a searched word is there,
// not from its keywords; in scripts written without spaces it holds about as
// much text as a snippet of words, not fifteen characters.
TEST_F(ClipSearchTest, SnippetsShowTheClipsOwnText) {
  const QString chinese = QString::fromUtf16(
      u"今天我们在北京大学的图书馆里读了很多关于人工智能和自然语言处理的书，然后去食堂吃了午饭，下午继续学习。");
  addClip("zh", chinese);
  addClip("en", "A long note about the garden where tomatoes grow next to the old fence by the river bank");
  addClip("kw", "A note without the word");
  for (const char* id : {"zh", "en", "kw"}) {
    const QString keywords = QString::fromUtf16(id == QString("zh") ? u"[\"图书馆\", \"北京\"]" : u"[\"garden\", \"tomatoes\"]");
    awaitFuture(db->updateClipInsights(id, keywords, std::nullopt, std::nullopt));
  }
  const auto snippetOf = [this](const char16_t* query, const QString& id) {
    auto watch = db->watchSearchClipsFts(QString::fromUtf16(query));
    for (const ClipSearchResult& result : waitFor(*watch))
      if (result.clip.id == id) return result.snippet.value_or(QString());
    return QString();
  };
  const QString garden = snippetOf(u"garden", "en");
  EXPECT_TRUE(garden.contains("the [[garden]] where")) << garden.toStdString();
  // Only the keywords hold it: the snippet shows them.
  EXPECT_TRUE(snippetOf(u"garden", "kw").contains("[[garden]]"));
  const QString library = snippetOf(u"图书馆", "zh");
  EXPECT_TRUE(library.contains(QString::fromUtf16(u"大学的[[图书馆]]里"))) << library.toStdString();
  EXPECT_GE(library.size(), 36) << library.toStdString();
}

// The engine's window counts only the characters of the scripts this index
// serves, so a word of Chinese inside an English text came with all the text
// around it: the snippet is cut to a few words before the first hit and about
// a snippet's length in all, between words, "..." where it is cut.
TEST(TrigramSnippetTest, ALongTextIsCutAroundItsFirstHitBetweenWords) {
  const QStringList tokyo{QString::fromUtf16(u"東京"), QString::fromUtf16(u"东京")};
  const struct {
    const char16_t* snippet;
    const char16_t* shown;
  } cases[] = {
      // The cut before the hit skips the comma it lands on.
      {u"We met the client today to review the quarterly roadmap, the budget and the plan for the 東京 office.",
       u"...the budget and the plan for the [[東京]] office."},
      // Cut on both sides.
      {u"We met the client today to review the quarterly roadmap, the budget and the plan for the 東京 office, and "
       u"the team agreed that the contract goes out on Friday after the legal review is done by the lawyers.",
       u"...the budget and the plan for the [[東京]] office, and the team agreed that the contract goes out on "
       u"Friday after the legal..."},
      // A cut inside a word moves on to the next word.
      {u"Notes: internationalisation and localisation of the product for the 東京 market",
       u"...and localisation of the product for the [[東京]] market"},
      // Text without spaces is cut between characters.
      {u"今天我们在北京大学的图书馆里读了很多关于人工智能和自然语言处理的书，然后去食堂吃了午饭，下午继续学习东京的天气。",
       u"...图书馆里读了很多关于人工智能和自然语言处理的书，然后去食堂吃了午饭，下午继续学习[[东京]]的天气。"},
      // A hit at the start keeps the start; the later hit past the cut goes.
      {u"The 東京 office: we met the client today to review the quarterly roadmap, the budget and the plan, and the "
       u"team agreed that the 東京 contract goes out.",
       u"The [[東京]] office: we met the client today to review the quarterly roadmap, the budget and the plan, and "
       u"the team agreed..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trigramSnippet(QString::fromUtf16(c.snippet), tokyo), QString::fromUtf16(c.shown))
        << QString::fromUtf16(c.snippet).toStdString();
  }
}

TEST(TrigramSnippetTest, EveryOccurrenceOfTheSearchedWordsIsMarkedWhole) {
  const struct {
    const char16_t* snippet;
    QStringList words;
    const char16_t* shown;
  } cases[] = {
      // The engine marks the characters its trigrams begin at; the words are marked instead.
      {u"東京都の[[天]][[気]]予報", {QString::fromUtf16(u"天気")}, u"東京都の[[天気]]予報"},
      {u"[[天]]気は晴れ、明日の天気も", {QString::fromUtf16(u"天気")}, u"[[天気]]は晴れ、明日の[[天気]]も"},
      // Two words in one run, the longer one first where both begin.
      {u"[[北]]京大学", {QString::fromUtf16(u"北京"), QString::fromUtf16(u"北京大学")}, u"[[北京大学]]"},
      {u"東京天気", {QString::fromUtf16(u"東京"), QString::fromUtf16(u"天気")}, u"[[東京]][[天気]]"},
      // A mark of no searched word goes; a mark left open too.
      {u"[[予報]]と[[天気", {QString::fromUtf16(u"天気")}, u"予報と[[天気]]"},
      // The line feeds that end each column in the earlier form go.
      {u"[[天気予]]\n\n", {QString::fromUtf16(u"天気")}, u"[[天気]]予"},
      // Words compare as folded; a mark ends after the marks of its last character.
      {u"ｶﾀｶﾅ表", {QString::fromUtf16(u"カタカナ")}, u"[[ｶﾀｶﾅ]]表"},
      {u"ก่อน", {QString::fromUtf16(u"ก")}, u"[[ก่]]อน"},
      {u"...の天気予報は", {QString::fromUtf16(u"天気")}, u"...の[[天気]]予報は"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trigramSnippet(QString::fromUtf16(c.snippet), c.words), QString::fromUtf16(c.shown))
        << QString::fromUtf16(c.snippet).toStdString();
  }
}

}  // namespace
}  // namespace korvel::test
