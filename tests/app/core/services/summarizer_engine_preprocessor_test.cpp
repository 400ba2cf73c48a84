/*
 * Checks how raw text, HTML included, becomes the list of sentences that a summary is built from.
 * Tables of input and expected output run through TextPreprocessor::process, the whole path from
 * markup, entities and list markers to finished sentences without repeats. Entity decoding,
 * shortening and splitting are also called on their own, so that a failure there points at one
 * step. The cases share no state, so their order is free.
 */
#include "core/services/summarizer_engine_preprocessor.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// The first added letter changes fastest: word 0 is "wordaa", word 1 "wordba" and word 26
// "wordab". Beyond 676 words the second added character leaves the alphabet.
QString words(int count, const QString& stem = QStringLiteral("word")) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << stem + QString(QChar(u'a' + i % 26)) + QString(QChar(u'a' + i / 26));
  return out.join(u' ');
}

TEST(TextPreprocessorTest, PreparesSentences) {
  struct Case {
    QString text;
    QStringList expected;
  };
  // An item whose list marker is removed gets a capital and, where it has no end mark, a full
  // stop; text without a marker keeps its form, as "e.g. this" shows. A dash alone on its line
  // counts as text and runs on into the next item.
  const Case cases[] = {
      {"<p>Hello&nbsp;world</p>", {"Hello world"}},
      {"a < b and c > d", {"a d"}},  // a comparison looks like a tag
      {"<div\nclass=\"x\">Across lines</div>", {"Across lines"}},
      {"Dr. Smith arrived. He left.", {"Dr. Smith arrived.", "He left."}},
      // One sentence; its leading initial reads as a list marker, like "A." below.
      {"J. R. Smith wrote it.", {"R. Smith wrote it."}},
      {"Met J. R. Smith there.", {"Met J. R. Smith there."}},
      {"It costs 3.50 today.", {"It costs 3.50 today."}},
      {"Wait... what?", {"Wait...", "what?"}},
      {"Stop! Really? Yes.", {"Stop!", "Really?", "Yes."}},
      {"e.g. this", {"e.g. this"}},
      {"(Dr. Who)", {"(Dr.", "Who)"}},
      {"the file report.txt was saved", {"the file report.txt was saved"}},  // a file name is one word
      {"- buy milk", {"Buy milk."}},
      {"1) first\n2) second", {"First.", "Second."}},
      {"A. Smith said so", {"Smith said so."}},
      {"* done!\n\u2022 ok\n-\n10. tenth item?", {"Done!", "Ok.", "- Tenth item?"}},
      {"-no marker without a blank", {"-no marker without a blank"}},
      {"Hello world! hello, WORLD.", {"Hello world!"}},  // differs only in case and punctuation
      {"\u201CQuoted\u201D \u2018text\u2019 \u2013 and\u2014more\u2026 end\u200Bless", {"\"Quoted\" 'text' - and - more...", "endless"}},
      {"A! B! C?", {}},  // nothing longer than 2 units
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextPreprocessor::process(c.text), c.expected) << c.text.toStdString();
}

TEST(TextPreprocessorTest, DecodesReferencesOneKindAfterTheOther) {
  struct Case {
    QString text;
    QString expected;
  };
  // &amp; is decoded before &lt; and the numeric references, so "&amp;lt;" turns into "&lt;" and
  // then into "<". Code points end at 1114111; a larger number, or a reference without digits or
  // semicolon, stays as written.
  const Case cases[] = {
      {"&amp;lt;", "<"},
      {"&amp;#65;", "A"},
      {"&#65;&#x42;&#x1F600;&#128512;", QString::fromUtf8("AB\U0001F600\U0001F600")},
      {"&#38;#65;", "&#65;"},  // one pass: the decoded "&" starts no new reference
      {"&quot;&#39;&apos;&gt;", "\"''>"},
      {"&#1114112; &#x110000; &#99999999999999999999;", "&#1114112; &#x110000; &#99999999999999999999;"},
      {"&#1114111;", QString::fromUcs4(U"\U0010FFFF")},
      {"&#; &#x; &#12 &#X41;", "&#; &#x; &#12 &#X41;"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextPreprocessor::decodeHtmlEntities(c.text), c.expected) << c.text.toStdString();
}

TEST(TextPreprocessorTest, ShortensSentencesPastSixtyWords) {
  const QString sixty = words(60);
  // No clause break: the first 60 words and a full stop.
  EXPECT_EQ(TextPreprocessor::truncateLongSentences({sixty + " extra"}), QStringList{sixty + "."});
  // Exactly 60 words is still allowed: the sentence comes back untouched, without an added full
  // stop.
  EXPECT_EQ(TextPreprocessor::truncateLongSentences({sixty}), QStringList{sixty});
  // Cut before the last break among the first 60 words.
  const QString withComma = words(30) + ", " + words(35, "more");
  EXPECT_EQ(TextPreprocessor::truncateLongSentences({withComma}), QStringList{words(30) + "."});
  for (const char* joiner : {" and ", " However ", " which "}) {
    // Each joiner is word 41 of 71, within the first 60, so the cut leaves 40 words and drops the
    // joiner itself. " However " shows that capitals do not matter.
    const QString withWord = words(40) + joiner + words(30, "late");
    EXPECT_EQ(TextPreprocessor::truncateLongSentences({withWord}), QStringList{words(40) + "."}) << joiner;
  }
  // Inside a word is no break: "android" holds "and".
  const QString insideWord = words(40) + " android " + words(30, "late");
  EXPECT_EQ(TextPreprocessor::truncateLongSentences({insideWord}),
            QStringList{(words(40) + " android " + words(30, "late")).section(u' ', 0, 59) + "."});
}

// Titles, headings and their underlines as READMEs, licences and package
// descriptions write them: a paragraph's last line ends its sentence, a
// drawn line is no text.
TEST(TextPreprocessorTest, TitlesAndHeadingsEndTheirSentence) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  // A line holding a single word in capitals, such as NAME, disappears as a heading, while GNU at
  // the end of a running line stays. "Features:" gets no full stop after its colon, so the list
  // item joins its sentence.
  const Case cases[] = {
      {"Mozilla Public License Version 2.0\n==================================\n\n1. Definitions",
       {"Mozilla Public License Version 2.0.", "Definitions."}},
      {"MIT Kerberos runtime libraries\n\nKerberos is a system for\nauthenticating users.",
       {"MIT Kerberos runtime libraries.", "Kerberos is a system for authenticating users."}},
      {"## Usage\n\nRun it (twice)\n\nThen * * * stop.\n\n* * *\n", {"Usage.", "Run it (twice).", "Then * * * stop."}},
      {"Features:\n\n- fast", {"Features: Fast."}},
      {"One line that wraps\nin the middle.", {"One line that wraps in the middle."}},
      {"NAME\n       tar - an archiving utility\n\nDESCRIPTION\n       GNU tar saves many files.",
       {"tar - an archiving utility.", "GNU tar saves many files."}},
      {"USA is short. GNU\ntar", {"USA is short.", "GNU tar"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextPreprocessor::process(c.text), c.expected) << c.text;
}

TEST(TextPreprocessorTest, LinksPathsNamesNumbersAndAbbreviationsStayInOneSentence) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case cases[] = {
      {"Read https://www.example.org/a?b=1&c=2!x first. Then stop.",
       {"Read https://www.example.org/a?b=1&c=2!x first.", "Then stop."}},
      {"The unit lives in /usr/lib/systemd/system/foo.service now. Reload it.",
       {"The unit lives in /usr/lib/systemd/system/foo.service now.", "Reload it."}},
      {"Open README.md and config.v2.json. Done.", {"Open README.md and config.v2.json.", "Done."}},
      {"It costs 3.14 or 1.5e3 euros. Cheap.", {"It costs 3.14 or 1.5e3 euros.", "Cheap."}},
      {"See e.g. the docs, cf. the FAQ, approx. twice, Dr. Who at 5 p.m. today.",
       {"See e.g. the docs, cf. the FAQ, approx. twice, Dr. Who at 5 p.m. today."}},
      {"He said \"go.\" Then left. (Really.) Yes!", {"He said \"go.\"", "Then left.", "(Really.)", "Yes!"}},
      {"A link at the end: https://example.org/x.", {"A link at the end: https://example.org/x."}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextPreprocessor::splitSentences(c.text), c.expected) << c.text;
}

TEST(TextPreprocessorTest, ALongTextOfInitialsStaysFast) {
  // Each period looks back only at the last word, not at the whole buffer.
  QString text;
  // Builds 120,000 units in which no period ends a sentence, since a single letter reads as an
  // initial. Looking back over the whole buffer, 60,000 units on average, at 40,000 periods would
  // take about 2.4 billion steps. The test sets no time limit, so such a slowdown shows only in
  // its running time.
  for (int i = 0; i < 40000; ++i) text += QStringLiteral("a. ");
  EXPECT_EQ(TextPreprocessor::splitSentences(text).size(), 1);
}

}  // namespace
}  // namespace korvel
