// The subtitle readers: SubRip blocks (any line ends), WebVTT cues after the
// header, ASS dialogue lines in the events section, the 500-cue cut, and the
// messages of the load.
#include "features/triage/domain/previews/subtitle_parsing.h"

#include <gtest/gtest.h>

#include "scratch_files.h"

namespace korvel::subtitle {
namespace {

QByteArray srtCues(int count, const QByteArray& lineEnd = "\n") {
  QByteArray out;
  for (int i = 1; i <= count; ++i)
    out += QByteArray::number(i) + lineEnd + "00:00:0" + QByteArray::number(i % 10) + ",000 --> 00:00:0" +
           QByteArray::number(i % 10) + ",500" + lineEnd + "Cue " + QByteArray::number(i) + lineEnd + lineEnd;
  return out;
}

TEST(SrtSubtitles, Blocks) {
  const SubtitleResult result = parseSrt(QString::fromUtf8(
      "1\n00:00:01,000 --> 00:00:02,500\nHello\n  there  \n\n"
      "intro\n00:00:03,000 --> 00:00:04,000\nSecond\n\n"       // not a number: its position
      "3\n00:00:05,000 00:00:06,000\nNo arrow\n\n"               // skipped
      "4\n00:00:05 --> 00:00:06 --> 00:00:07\nTwo arrows\n\n"   // skipped
      "5\n00:00:07,000 --> 00:00:08,000\n\n"                    // two lines: skipped
      "\n\n   \n\n"
      "6\n00:00:09,000 --> 00:00:10,000\nA\n \nB\n"));          // a blank line inside the block is dropped
  EXPECT_EQ(result.format, "SRT");
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(result.entries, (QList<SubtitleEntry>{{1, "00:00:01,000", "00:00:02,500", "Hello\n  there  "},
                                                  {2, "00:00:03,000", "00:00:04,000", "Second"},
                                                  {6, "00:00:09,000", "00:00:10,000", "A\nB"}}));
}

// Cues as files in the wild write them: a number line left out, no empty
// line between two cues, an arrow inside a cue's words.
TEST(SrtSubtitles, CuesWithoutTheirNumberOrTheirEmptyLine) {
  struct Case {
    const char* name;
    const char* text;
    QList<SubtitleEntry> entries;
  };
  const Case cases[] = {
      {"a cue without its number line between #3 and #5",
       "3\n00:00:05,000 --> 00:00:07,000\nThird\n\n00:00:08,000 --> 00:00:09,000\nFourth\n\n"
       "5\n00:00:10,000 --> 00:00:11,000\nFifth\n",
       {{3, "00:00:05,000", "00:00:07,000", "Third"},
        {4, "00:00:08,000", "00:00:09,000", "Fourth"},
        {5, "00:00:10,000", "00:00:11,000", "Fifth"}}},
      {"the first cue without a number",
       "00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n",
       {{1, "00:00:01,000", "00:00:02,000", "One"}, {2, "00:00:03,000", "00:00:04,000", "Two"}}},
      {"no empty line before the next cue's number",
       "1\n00:00:01,000 --> 00:00:02,000\nOne\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n",
       {{1, "00:00:01,000", "00:00:02,000", "One"}, {2, "00:00:03,000", "00:00:04,000", "Two"}}},
      {"no empty line and no number",
       "7\n00:00:01,000 --> 00:00:02,000\nOne\n00:00:03,000 --> 00:00:04,000\nTwo\n",
       {{7, "00:00:01,000", "00:00:02,000", "One"}, {8, "00:00:03,000", "00:00:04,000", "Two"}}},
      {"an arrow in the words is no timing",
       "1\n00:00:01,000 --> 00:00:02,000\nTurn left --> then right\n",
       {{1, "00:00:01,000", "00:00:02,000", "Turn left --> then right"}}},
  };
  for (const Case& c : cases) {
    const SubtitleResult result = parseSrt(QString::fromUtf8(c.text));
    EXPECT_EQ(result.entries, c.entries) << c.name;
    EXPECT_EQ(result.totalEntries, c.entries.size()) << c.name;
  }
}

TEST(SrtSubtitles, EveryLineEndSeparatesCues) {
  for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
    const SubtitleResult result = parseSrt(QString::fromUtf8(srtCues(3, lineEnd)));
    ASSERT_EQ(result.entries.size(), 3) << lineEnd.toHex().constData();
    EXPECT_EQ(result.entries[2], (SubtitleEntry{3, "00:00:03,000", "00:00:03,500", "Cue 3"}));
  }
}

TEST(VttSubtitles, CuesAfterTheHeader) {
  const SubtitleResult result = parseVtt(QString::fromUtf8(
      "WEBVTT - Title\n\nNOTE a note\n\nSTYLE\n::cue { color: red }\n\n"
      "intro\n00:00:01.000 --> 00:00:02.000 align:start position:10%\n  Hello  \nworld\n\n"
      "00:00:03.000 --> 00:00:04.000\n\n"  // no text: dropped, uses no number
      "00:00:05.000 --> 00:00:06.000\nRuns on\n00:00:07.000 --> 00:00:08.000\nswallowed\n\n"
      "a --> b --> c\nnot a cue\n\n"
      "00:00:09.000 --> 00:00:10.000\n<v Ada>Last"));
  EXPECT_EQ(result.format, "VTT");
  // A cue whose text runs into the next timing line ends there: the next cue is its own.
  EXPECT_EQ(result.entries,
            (QList<SubtitleEntry>{{1, "00:00:01.000", "00:00:02.000 align:start position:10%", "Hello\nworld"},
                                  {2, "00:00:05.000", "00:00:06.000", "Runs on"},
                                  {3, "00:00:07.000", "00:00:08.000", "swallowed"},
                                  {4, "00:00:09.000", "00:00:10.000", "Last"}}));
  // Numbers as identifiers (files made from SubRip) are the cues' numbers.
  EXPECT_EQ(parseVtt(u"WEBVTT\n\n3\n00:01.000 --> 00:02.000\nThree\n\n00:03.000 --> 00:04.000\nFour\n\n"
                     u"9\n00:05.000 --> 00:06.000\nNine\n")
                .entries,
            (QList<SubtitleEntry>{{3, "00:01.000", "00:02.000", "Three"},
                                  {4, "00:03.000", "00:04.000", "Four"},
                                  {9, "00:05.000", "00:06.000", "Nine"}}));
}

// The events' Format line says where the times are; without one the usual order holds.
TEST(AssSubtitles, FieldsInTheOrderOfTheFormatLine) {
  const SubtitleResult result = parseAss(QString::fromUtf8(
      "[Events]\nFormat: Start, End, Style, Text\n"
      "Dialogue: 0:00:01.00,0:00:02.00,Default,Short, and with a comma\n"
      "Dialogue: 0:00:03.00,0:00:04.00\n"));  // too few fields: skipped
  EXPECT_EQ(result.entries,
            (QList<SubtitleEntry>{{1, "0:00:01.00", "0:00:02.00", "Short, and with a comma"}}));
  // SubStation Alpha v4 names its first field Marked; the times are where they always were.
  EXPECT_EQ(parseAss(u"[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                     u"Dialogue: Marked=0,0:00:05.00,0:00:06.00,Default,,0000,0000,0000,,Old style\n")
                .entries,
            (QList<SubtitleEntry>{{1, "0:00:05.00", "0:00:06.00", "Old style"}}));
}

TEST(AssSubtitles, DialogueLinesOfTheEvents) {
  const SubtitleResult result = parseAss(QString::fromUtf8(
      "[Script Info]\nTitle: Demo\nDialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Before events\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Well, yes, {\\i1}commas{\\i0} stay\\Nhere \n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0\n"         // eight commas: skipped
      "  Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,Indented\n"
      "Comment: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,A comment\n"
      "Dialogue: 0,0:00:07.00,0:00:08.00,Default,,0,0,0,,   \n"   // no text: skipped
      "[Fonts]\n"
      "Dialogue: 0, 0:00:09.00 , 0:00:10.00 ,Default,,0,0,0,,After fonts\r\n"));
  EXPECT_EQ(result.format, "ASS/SSA");
  EXPECT_EQ(result.entries,
            (QList<SubtitleEntry>{{1, "0:00:01.00", "0:00:02.50", "Well, yes, commas stay\nhere"},
                                  {2, "0:00:09.00", "0:00:10.00", "After fonts"}}));
}

// Cues show their words, not the markup of their format.
TEST(Subtitles, MarkupIsRemovedFromCueText) {
  const struct {
    const char* text;
    CueMarkup markup;
    const char* shown;
  } cases[] = {
      {"<i>Where are you?</i>", CueMarkup::subRip, "Where are you?"},
      {"<font color=\"#ffff00\">- Yes.</font>\n<b>- No.</b>", CueMarkup::subRip, "- Yes.\n- No."},
      {"{\\an8}<u>Top</u>", CueMarkup::subRip, "Top"},
      {"if a < b and c > d", CueMarkup::subRip, "if a < b and c > d"},
      {"<v Roger Bingham><c.yellow>We're</c> <00:00:01.500>here &amp; &lt;now&gt;", CueMarkup::webVtt,
       "We're here & <now>"},
      {"AT&T", CueMarkup::webVtt, "AT&T"},
      {"{\\i1}Run{\\i0}!\\NNow{comment}\\hgo", CueMarkup::substationAlpha, "Run!\nNow\u00a0go"},
      {"<i></i>\nOnly", CueMarkup::subRip, "Only"},
      // Ruby text in brackets after its base, whether or not "</rt>" is written.
      {"<ruby>漢<rt>kan</rt></ruby><ruby>字<rt>ji</ruby>です", CueMarkup::webVtt, "漢(kan)字(ji)です"},
      {"<ruby>東<rt>とう</rt>京<rt>きょう</rt></ruby>", CueMarkup::webVtt, "東(とう)京(きょう)"},
      // SubRip players decode references as WebVTT ones do; a bare "&" or a broken one stays.
      {"Tom &amp; Jerry &quot;live&quot; &#233;t&#xE9; &#x1F600;", CueMarkup::subRip,
       "Tom & Jerry \"live\" été \U0001F600"},
      {"R&D &#xZZ; &#; &amp", CueMarkup::subRip, "R&D &#xZZ; &#; &amp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cueDisplayText(QString::fromUtf8(c.text), c.markup), QString::fromUtf8(c.shown)) << c.text;
}

TEST(Subtitles, NothingFound) {
  for (const SubtitleResult& result :
       {parseSrt(u"just text\n\nmore"), parseVtt(u"WEBVTT\n\nno cues"), parseAss(u"[Script Info]\nTitle: x")}) {
    EXPECT_EQ(result, SubtitleResult::failure("No subtitles found in file."));
  }
}

TEST(SubtitleLoad, ByExtensionCutAt500AndCountedWhole) {
  test::ScratchFiles files;
  const SubtitleResult many = loadSubtitles(files.write("long.srt", srtCues(600)));
  EXPECT_EQ(many.format, "SRT");
  ASSERT_EQ(many.entries.size(), 500);
  EXPECT_EQ(many.entries.last().text, "Cue 500");
  EXPECT_EQ(many.totalEntries, 600);

  const SubtitleResult crlf = loadSubtitles(files.write("windows.SRT", srtCues(4, "\r\n")));
  EXPECT_EQ(crlf.entries.size(), 4);
  EXPECT_EQ(crlf.totalEntries, 4);

  // Past the cut, a cue counts as it would be kept: WebVTT cues need text,
  // SubRip blocks a number, a timing and a text line.
  QByteArray vtt = "WEBVTT\n\n";
  for (int i = 0; i < 700; ++i) vtt += "00:00.000 --> 00:01.000\ncue " + QByteArray::number(i) + "\n\n";
  vtt += "00:02.000 --> 00:03.000\n\n";
  const SubtitleResult longVtt = loadSubtitles(files.write("long.vtt", vtt));
  EXPECT_EQ(longVtt.entries.size(), 500);
  EXPECT_EQ(longVtt.totalEntries, 700);
  QByteArray ass = "[Events]\n";
  for (int i = 0; i < 700; ++i) ass += "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,line\n";
  const SubtitleResult longAss = loadSubtitles(files.write("long.ssa", ass));
  EXPECT_EQ(longAss.entries.size(), 500);
  EXPECT_EQ(longAss.totalEntries, 700);
  const SubtitleResult tail =
      loadSubtitles(files.write("tail.srt", srtCues(501) + "502\n00:01:00,000 --> 00:01:01,000\n\n" +
                                               QByteArray(300000, 'x') + "\xff"));
  EXPECT_EQ(tail.entries.size(), 500);
  EXPECT_EQ(tail.totalEntries, 501);
}

TEST(SubtitleLoad, Messages) {
  test::ScratchFiles files;
  const struct {
    QString path;
    QString error;
  } cases[] = {
      {files.path("gone.srt"), "File not found."},
      {files.write("empty.srt", ""), "File is empty."},
      {files.write("movie.sub", "{0}{25}Hello"), "Unknown subtitle format: sub"},
      {files.write("movie.subs", "x"), "Unknown subtitle format: subs"},
      {files.write("binary.srt", QByteArray("1\n00:00 --> 00:01\n\0\xe9\n", 22)),
       "Failed to parse subtitles: Invalid UTF-8 data at byte 19."},
      {files.write("none.ass", "[Events]\n"), "No subtitles found in file."},
  };
  for (const auto& c : cases) {
    const SubtitleResult result = loadSubtitles(c.path);
    EXPECT_EQ(result.error, c.error) << c.path.toStdString();
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_TRUE(result.format.isEmpty());
  }
}

}  // namespace
}  // namespace korvel::subtitle
