#include "core/insights/term_vectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvel::analysis {
namespace {

TokenFilter noFilter() { return TokenFilter{{}, false}; }

TEST(TokensTest, CutsLowerCasedTextIntoWordRuns) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case cases[] = {
      {"Don't -x-1- re-route the Café's API--", {"don't", "x-1", "re-route", "café", "api"}},
      {"--word-- 'quokka'", {"word", "quokka"}},
      {"ab ab-- go-", {}},                             // two letters, also with hyphens after
      {"naïve résumé", {"naïve", "résumé"}},           // accented letters stay in the word
      {"L'hôtel à Montréal, qu'il neige", {"hôtel", "montréal", "neige"}},  // elided articles go
      {"123abc 9lives _tokio", {"abc", "lives", "tokio"}},  // a token begins with a letter
      {"the and with THIS www HTTPS", {}},             // stop words, any case
      {"Data DATA data", {"data", "data", "data"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(QString::fromUtf8(c.text), noFilter()), c.expected) << c.text;
}

TEST(TokensTest, NumberLiteralsAndAPagesMarkupLeaveNoWords) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case cases[] = {
      // hex, binary, durations, exponents, colours and digests; names with digits stay
      {"0xFFFF 0x8000 0b1010 1h30m 6.67E-11 #ff00aa a3f9c2e1 deadbeef x86 mp3 B12 A320 3d-model",
       {"deadbeef", "x86", "mp3", "b12", "a320", "d-model"}},
      // a hardware description's sized numbers
      {"16'hFFFF 8'b1010 4'sd9 32'o17 harbour", {"harbour"}},
      {"<p class=\"lead\">Harvest <b>lanterns</b></p> <a href=\"/fair.html\" accesskey=\"h\">Lanterns</a>",
       {"harvest", "lanterns", "lanterns"}},
      {"<TD VALIGN=TOP>Harvest</TD><TD><!-- banner -->lanterns</TD><script>var quokka = 1;</script>",
       {"harvest", "lanterns"}},
      {"&amp;quot;Harvest&amp;quot; &amp;amp; lanterns", {"harvest", "lanterns"}},
      // without closing tags a text is no markup: generics, comparisons
      {"Ledger<Invoice> beside Archive<Region, Harbour>", {"ledger", "invoice", "archive", "region", "harbour"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(QString::fromUtf8(c.text), noFilter()), c.expected) << c.text;
}

TEST(TokensTest, WordsOfEveryScript) {
  struct Case {
    const char16_t* text;
    QStringList expected;
  };
  const Case cases[] = {
      {u"Москва — столица России", {"москва", "столица", "россии"}},
      {u"Καλημέρα κόσμε", {"καλημέρα", "κόσμε"}},
      {u"שלום עולם ומלואו", {"שלום", "עולם", "ומלואו"}},
      {u"مرحبا بالعالم", {"مرحبا", "بالعالم"}},
      {u"नमस्ते दुनिया", {"नमस्ते", "दुनिया"}},
      // dictionary words; one-character words and words in hiragana alone say nothing
      {u"東京都の天気予報", {"東京", "天気", "予報"}},
      {u"これはペンです", {"ペン"}},
      {u"我们今天去北京大学", {"北京", "大学"}},
      // function words of other languages go like the English ones
      {u"Le chat et les souris dans la maison", {"chat", "souris", "maison"}},
      {u"Der Hund und die Katze", {"hund", "katze"}},
      {u"кот и собака это друзья", {"кот", "собака", "друзья"}},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(tokens(text, noFilter()), c.expected) << text.toStdString();
  }
}

TEST(TokensTest, KeywordCaseAndWordsThatSayNothingInEveryScript) {
  struct Case {
    const char16_t* text;
    QStringList expected;
  };
  const Case cases[] = {
      // a sigma ending a word is the final one; a capital dotted I a plain i
      {u"ΟΔΟΣ ΠΑΝΕΠΙΣΤΗΜΙΟΥ", {"οδος", "πανεπιστημιου"}},
      {u"İstanbul Boğazı", {"istanbul", "boğazı"}},
      // function words written with marks or in capitals
      {u"מָה הַמַּתְכּוֹן לְחַלָּה", {"המתכון", "לחלה"}},
      // one word, one keyword: Hebrew points and Arabic vowel marks are the
      // writer's choice, a Turkish capital I is dotless, an unaccented Greek
      // capital is the accented word of the same text
      {u"המתכון הַמַּתְכּוֹן كِتَاب كتاب", {"המתכון", "המתכון", "كتاب", "كتاب"}},
      {u"IŞIKLI ışıklı Işık Internet", {"ışıklı", "ışıklı", "ışık", "internet"}},
      {u"ΕΛΛΑΔΑ Ελλάδα", {"ελλάδα", "ελλάδα"}},
      {u"Η ΘΑΛΑΣΣΑ ΕΊΝΑΙ ΓΑΛΑΖΙΑ", {"θαλασσα", "γαλαζια"}},
      {u"मैं दिल्ली में हूँ और यह शहर बड़ा है", {"दिल्ली", "शहर", "बड़ा"}},
      // a German text's words written in lower case are no nouns
      {u"Die Kündigung erscheint wegen Eigenbedarf schriftlich.", {"kündigung", "eigenbedarf"}},
      // filler of any text
      {u"Blight recorded tonight; it typically appears in the weekend checklist", {"blight", "checklist"}},
      {u"πολύ θάλασσα, trotz Regen, เพราะ แม้ว่า มาก ทะเล, 很高 新的 好了 山峰 目的", {"θάλασσα", "regen", "ทะเล", "山峰", "目的"}},
      // a character reference of a page's source is markup
      {u"&quot;Harvest&quot; &rsquo;lanterns&#8217;", {"harvest", "lanterns"}},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(tokens(text, noFilter()).join(' ').toStdString(), c.expected.join(' ').toStdString());
  }
}

TEST(TopTermsTest, AClipsRareWordsLeadItsKeywords) {
  // Weighed by length alone, the everyday "government" leads.
  const TermVector vector = tfidfVector("Government notice: blight on the haulms", noFilter());
  EXPECT_EQ(topTerms(vector).first(), "government");
  const QStringList keywords = clipKeywords(vector);
  ASSERT_GE(keywords.size(), 3);
  EXPECT_EQ(keywords.mid(0, 3), (QStringList{"blight", "haulms", "government"}));
}

// In a text of another language its verb forms, adverbs and month names say
// nothing, and its adjectives do not weigh as rare words: the rental's rooms
// and the listing's garden lead, not "available" or "September".
TEST(TopTermsTest, AnotherLanguagesFillerNeverLeads) {
  struct Case {
    const char16_t* text;
    QStringList leading;     // one of them among the first three keywords
    QStringList notLeading;  // none of them among the first five
    QStringList never;       // none of them among the keywords
  };
  const Case cases[] = {
      {u"Se alquila piso reformado, disponible desde septiembre: tres dormitorios, dos baños, terraza y "
       u"piscina comunitaria. Comunidad tranquila.",
       {"dormitorios"}, {"disponible", "tranquila"}, {"reformado", "septiembre", "desde"}},
      {u"Vendesi appartamento con giardino privato, tre camere e due bagni; spese condominiali contenute, "
       u"classe energetica B, prezzo trattabile, zona tranquilla. Disponibile da settembre.",
       {"giardino", "camere", "appartamento"}, {"disponibile", "tranquilla", "trattabile", "energetica"},
       {"vendesi", "settembre"}},
      {u"A professora recomenda paciência: a turma começou ontem o estudo da fotossíntese e das plantas.",
       {"fotossíntese"}, {}, {"recomenda", "começou", "ontem"}},
      {u"Le 14 juillet 1789, la prise de la Bastille marque symboliquement le début de la Révolution française.",
       {"bastille"}, {}, {"juillet", "symboliquement"}},
  };
  for (const Case& c : cases) {
    const QStringList keywords = clipKeywords(tfidfVector(QString::fromUtf16(c.text), noFilter()));
    const std::string shown = keywords.join(", ").toStdString();
    EXPECT_TRUE(std::any_of(c.leading.begin(), c.leading.end(),
                            [&](const QString& word) { return keywords.mid(0, 3).contains(word); }))
        << shown;
    for (const QString& word : c.notLeading) EXPECT_FALSE(keywords.mid(0, 5).contains(word)) << shown;
    for (const QString& word : c.never) EXPECT_FALSE(keywords.contains(word)) << shown;
  }
}

// Prose in languages whose words no frequency data of ours lists: their
// function words ("een", "och", "için", "pentru") never lead its keywords,
// and what it is about does.
TEST(TopTermsTest, FunctionWordsOfEveryLanguageNeverLead) {
  struct Case {
    const char16_t* text;
    QStringList subject;  // one of them among the first five keywords
    QStringList never;    // none of them among the first five
  };
  const Case cases[] = {
      {u"Ik heb een lekke band bij het station gehad en de fietsenmaker zegt dat het ventiel kapot is, maar "
       u"het wiel is nog goed.",
       {"fietsenmaker", "ventiel"}, {"een", "bij", "het", "maar", "dat"}},
      {u"Kot jest bardzo chory, weterynarz mówi że to pchły, ale szczepienie było w porządku i karma też.",
       {"weterynarz", "pchły", "szczepienie"}, {"bardzo", "jest", "było", "też", "ale"}},
      {u"Tåget till Göteborg var försenat och vi fick vänta med biljetten i handen på perrongen.",
       {"göteborg", "biljetten", "perrongen"}, {"med", "och", "till", "fick"}},
      {u"Mercimek çorbası için soğan ve havuç gerekiyor, kimyon nedeniyle tadı çok güzel oluyor.",
       {"mercimek", "çorbası", "havuç", "kimyon"}, {"için", "nedeniyle", "çok"}},
      {u"Rumah ini disewakan karena pemilik pindah ke Surabaya, listrik dan air sudah termasuk.",
       {"rumah", "pemilik", "surabaya", "listrik"}, {"ini", "karena", "dan", "sudah"}},
      {u"Auto neprošlo technickou kontrolou kvůli brzdám, mechanik říká, že kotouče jsou opotřebené.",
       {"brzdám", "mechanik", "kotouče"}, {"kvůli", "jsou"}},
      {u"Dacă fiica mea plânge la grădiniță, educatoarea spune că pentru adaptare este nevoie de timp.",
       {"grădiniță", "educatoarea", "adaptare"}, {"dacă", "pentru", "este", "mea"}},
  };
  for (const Case& c : cases) {
    const QStringList keywords = clipKeywords(tfidfVector(QString::fromUtf16(c.text), noFilter())).mid(0, 5);
    const std::string shown = keywords.join(", ").toStdString();
    EXPECT_TRUE(std::any_of(c.subject.begin(), c.subject.end(),
                            [&](const QString& word) { return keywords.contains(word); }))
        << shown;
    for (const QString& word : c.never) EXPECT_FALSE(keywords.contains(word)) << shown;
  }
}

// A short text names its subject as a pair of words it says more than once
// ("rock art", "vin nature"): the pair's words lead, short as they are,
// before the longer words it says once.
TEST(TopTermsTest, AWordPairTheTextRepeatsLeadsItsKeywords) {
  struct Case {
    const char16_t* text;
    QStringList pair;  // the first two keywords, in any order
  };
  const Case cases[] = {
      {u"Rock art of desert canyons. Petroglyphs are still catalogued by hand; we propose a framework that "
       u"matches rock art motifs automatically across thousands of archaeological photographs.",
       {"rock", "art"}},
      {u"Le vin nature se vinifie sans sulfites ajoutés. Un vin nature mal conservé peut développer des "
       u"arômes de souris.",
       {"vin", "nature"}},
      {u"Graph kernels for molecule classification. We compare graph kernels on benchmark datasets of "
       u"mutagenic compounds and proteins.",
       {"graph", "kernels"}},
      {u"Tide pools at dawn: anemones, hermit crabs and periwinkles. Visit tide pools on a falling spring "
       u"tide and never turn boulders over.",
       {"tide", "pools"}},
  };
  for (const Case& c : cases) {
    QStringList leading = clipKeywords(tfidfVector(QString::fromUtf16(c.text), noFilter())).mid(0, 2);
    leading.sort();
    QStringList pair = c.pair;
    pair.sort();
    EXPECT_EQ(leading.join(", ").toStdString(), pair.join(", ").toStdString());
  }
}

TEST(TokensTest, LowerCasesFullUnicodeBeforeMatching) {
  // The Kelvin sign lower-cases to an ASCII "k", so it joins the word.
  EXPECT_EQ(tokens(QString::fromUtf8("\u212Aelvin"), noFilter()), QStringList{"kelvin"});
}

TEST(TokensTest, DropsExcludedAndAdultWordsOnlyWhenAsked) {
  TokenFilter filter{{"tokio"}, true};
  EXPECT_EQ(tokens("tokio porn-site runtime", filter), QStringList{"runtime"});
  filter.nsfwFilterEnabled = false;
  EXPECT_EQ(tokens("tokio porn-site runtime", filter), (QStringList{"porn-site", "runtime"}));
}

TEST(TfidfVectorTest, WeighsByRelativeCountAndLength) {
  const TermVector vector = tfidfVector("data data science", noFilter());
  ASSERT_EQ(vector.terms(), (QStringList{"data", "science"}));
  EXPECT_NEAR(vector.weight("data"), 2.609438, 1e-6);
  EXPECT_NEAR(vector.weight("science"), 1.539721, 1e-6);
  EXPECT_TRUE(tfidfVector("a an the of", noFilter()).isEmpty());
}

TEST(TfidfVectorTest, UsesTheIdfTableForTheTermsItHolds) {
  const auto stats = decodeIdfStats(QStringLiteral(R"({"data": 0.5, "unused": 3})"));
  ASSERT_TRUE(stats.has_value());
  const TermVector vector = tfidfVector("data science", noFilter(), stats);
  EXPECT_DOUBLE_EQ(vector.weight("data"), 0.5);
  EXPECT_DOUBLE_EQ(vector.weight("science"), 1.0 + std::log(8.0));
}

TEST(DecodeIdfStatsTest, DropsTheWholeTableForAnyUnusableInput) {
  const char* unusable[] = {"", "   ", "{not json", "[1, 2]", R"({"data": 0.5, "science": "high"})"};
  for (const char* text : unusable) EXPECT_FALSE(decodeIdfStats(QString::fromUtf8(text)).has_value()) << text;
  EXPECT_FALSE(decodeIdfStats(std::nullopt).has_value());
}

TEST(CosineTest, MeasuresSharedWeightAndIsZeroForEmptyVectors) {
  const TermVector a = tfidfVector("rust async runtime", noFilter());
  const TermVector b = tfidfVector("banana bread", noFilter());
  EXPECT_NEAR(cosine(a, a), 1.0, 1e-12);
  EXPECT_EQ(cosine(a, b), 0.0);
  EXPECT_EQ(cosine(a, TermVector{}), 0.0);
  EXPECT_EQ(cosine(TermVector{}, a), 0.0);
}

TEST(TopTermsTest, KeepsTheEightHeaviestWithEqualWeightsInTextOrder) {
  TermVector vector;
  const QStringList terms{"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "iii", "jjj"};
  for (const QString& term : terms) vector.add(term, 1.0);
  vector.add("jjj", 1.0);
  EXPECT_EQ(topTerms(vector), (QStringList{"jjj", "aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg"}));
}

TEST(ClassifyTextTest, NamesCategoriesInFixedOrder) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case cases[] = {
      {"Project deadline: pay the invoice for the python class", {"Development", "Finance", "Work"}},
      // a programming name alone is no programming
      {"Rust on the sills: wire-brush back to bare metal", {}},
      {"The Meiji Restoration ended the samurai class and its stipends", {}},
      {"Ground floor unit, Use class E, available now", {}},
      {"Learning Rust: the compiler explains every borrow error", {"Development"}},
      {"fn main() {\n    let widget = Widget::new();\n    widget.show();\n}", {"Development"}},
      {"visit https://www.example.com today", {}},  // link words are stop words
      {"renew the domain", {"Web"}},
      {"nothing to see", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyText(c.text, noFilter()), c.expected) << c.text;
}

TEST(DecodeClipPayloadsTest, ReadsTextAndIdAndSkipsNonObjects) {
  const QList<ClipPayload> clips = decodeClipPayloads(
      QStringLiteral(R"([{"id": "a", "payload": "text"}, 3, {"sourceId": "s", "payload": 42}, {"contentType": "text"}])"));
  ASSERT_EQ(clips.size(), 3);
  EXPECT_EQ(clips[0].id, "a");
  EXPECT_EQ(clips[0].text, "text");
  EXPECT_EQ(clips[1].id, "s");
  EXPECT_EQ(clips[1].text, "42");
  EXPECT_EQ(clips[2].id, "");
  EXPECT_EQ(clips[2].text, "");
  EXPECT_TRUE(decodeClipPayloads(QStringLiteral(R"({"id": "a"})")).isEmpty());
}

TEST(DecodeClipPayloadsTest, MalformedJsonFailsWithoutQuotingIt) {
  try {
    decodeClipPayloads(QStringLiteral("[{\"payload\": \"secret words"));
    FAIL() << "expected a failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains("secret"));
  }
}

}  // namespace
}  // namespace korvel::analysis
