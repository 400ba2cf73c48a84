/*
 * Feeds short literal texts in many scripts to words() and wordSpans() and compares what comes
 * back with pieces written out by hand. The first gives the pieces as strings, the second gives
 * their place in the text and whether they are in an unspaced script. The same options steer both:
 * joiners kept inside words, unspaced runs cut or left whole. The tests share no state, so their
 * order does not matter.
 */
#include "core/utils/text_words.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace korvel::text {
namespace {

struct WordCase {
  const char16_t* text;
  QStringList expected;
};

TEST(TextWords, RunsOfLettersAndDigitsInEveryScriptWithTheirMarks) {
  const std::vector<WordCase> cases = {
      {u"Crème brûlée, s'il vous plaît", {"Crème", "brûlée", "s", "il", "vous", "plaît"}},
      // "é" written as "e" and a combining accent stays one word
      {u"e\u0301cole publique", {"e\u0301cole", "publique"}},
      {u"Привет, мир!", {"Привет", "мир"}},
      {u"Ελλάδα 2024", {"Ελλάδα", "2024"}},
      {u"שלום עולם", {"שלום", "עולם"}},
      // Arabic vowel marks and Hindi vowel signs are marks inside the word
      {u"مَرْحَبًا بِكُم", {"مَرْحَبًا", "بِكُم"}},
      {u"नमस्ते दुनिया", {"नमस्ते", "दुनिया"}},
      // Persian writes a zero-width non-joiner inside words
      {u"می\u200cخواهم", {"می\u200cخواهم"}},
      {u"서울에서 만나요", {"서울에서", "만나요"}},
      // pictures and symbols are no words
      {u"I \u2764\ufe0f \U0001f363 £5 — ok", {"I", "5", "ok"}},
      {u"", {}},
      {u" .,;!? ", {}},
  };
  for (const WordCase& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    // The lists must agree in order and count, so a mark taken for a break fails here by adding a
    // piece.
    EXPECT_EQ(words(text), c.expected) << text.toStdString();
  }
}

TEST(TextWords, JoinersStayInsideAWordOnlyWhenAsked) {
  const QString text = QStringLiteral("don't x-1 snake_case l’été end- -start 'quoted' a--b");
  EXPECT_EQ(words(text), (QStringList{"don", "t", "x", "1", "snake", "case", "l", "été", "end", "start", "quoted",
                                      "a", "b"}));
  // A joiner stays when it has a letter or digit on both sides: "x-1" is whole, "end-" and
  // "-start" lose their hyphen, and "a--b" splits because neither hyphen touches both letters.
  EXPECT_EQ(words(text, {.keepApostrophesAndHyphens = true, .keepUnderscores = true}),
            (QStringList{"don't", "x-1", "snake_case", "l’été", "end", "start", "quoted", "a", "b"}));
}

TEST(TextWords, UnspacedScriptsAreCutIntoDictionaryWords) {
  const QString japanese = QString::fromUtf16(u"東京都の天気予報");
  const QStringList cut = words(japanese);
  // Just these two words are demanded, so a different cut of the rest still passes.
  EXPECT_TRUE(cut.contains(QString::fromUtf16(u"天気"))) << cut.join(u'|').toStdString();
  EXPECT_TRUE(cut.contains(QString::fromUtf16(u"予報"))) << cut.join(u'|').toStdString();
  EXPECT_EQ(cut.join(QString()), japanese);  // nothing lost, nothing added

  const QString chinese = QString::fromUtf16(u"我们今天去北京大学");
  EXPECT_TRUE(words(chinese).contains(QString::fromUtf16(u"北京")));
  const QString thai = QString::fromUtf16(u"ภาษาไทยง่ายนิดเดียว");
  EXPECT_TRUE(words(thai).contains(QString::fromUtf16(u"ไทย")));

  // Latin letters beside the Japanese become a word of their own
  const QList<WordSpan> spans = wordSpans(QString::fromUtf16(u"iPhone用ケース"));
  // Stops before front() and back() could meet an empty list; how many pieces follow "iPhone" is
  // left open.
  ASSERT_GE(spans.size(), 2);
  EXPECT_EQ(spans.front().length, 6);
  EXPECT_FALSE(spans.front().unspaced);
  EXPECT_TRUE(spans.back().unspaced);
}

TEST(TextWords, AnUnspacedRunStaysWholeWhenNotSegmented) {
  const QString text = QString::fromUtf16(u"Tokyo 東京都の天気予報 today");
  const QList<WordSpan> spans = wordSpans(text, {.segmentUnspaced = false});
  ASSERT_EQ(spans.size(), 3);
  // Start and length count UTF-16 units of the whole text: here 6, after "Tokyo ", and 8.
  EXPECT_EQ(text.mid(spans[1].start, spans[1].length), QString::fromUtf16(u"東京都の天気予報"));
  EXPECT_EQ(spans[0].unspaced, false);
  EXPECT_EQ(spans[1].unspaced, true);
  EXPECT_EQ(spans[2].unspaced, false);
}

TEST(TextWords, ScriptsAndLengths) {
  EXPECT_TRUE(hasUnspacedScript(QString::fromUtf16(u"abc漢")));
  EXPECT_TRUE(hasUnspacedScript(QString::fromUtf16(u"カタカナ")));
  EXPECT_TRUE(hasUnspacedScript(QString::fromUtf16(u"ไทย")));
  // Korean puts spaces between words, so Hangul does not count as unspaced.
  EXPECT_FALSE(hasUnspacedScript(QString::fromUtf16(u"한국어 Ελλάδα עברית")));
  EXPECT_TRUE(isHiragana(U'の'));
  EXPECT_FALSE(isHiragana(U'ノ'));
  // a character beyond the first plane counts once
  EXPECT_EQ(codePointCount(QString::fromUtf16(u"\U00020000a")), 2);
  // Each of these ideographs is a surrogate pair; however they are cut, all four units must come
  // back.
  EXPECT_EQ(words(QString::fromUtf16(u"\U00020000\U00020001")).join(QString()),
            QString::fromUtf16(u"\U00020000\U00020001"));
}

}  // namespace
}  // namespace korvel::text
