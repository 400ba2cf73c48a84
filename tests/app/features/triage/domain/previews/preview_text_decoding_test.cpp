// How text files are decoded for their previews: by byte order mark, as
// UTF-32 or UTF-16 when their zero bytes say so, as UTF-8 when well-formed,
// else in the legacy encoding the bytes read as (Windows-1252 when none);
// line ends kept; a character
// cut by a read limit dropped. And the text of a file as its pane shows it.
#include "features/triage/domain/previews/preview_text_decoding.h"

#include <gtest/gtest.h>

#include <QFile>

#include "features/triage/domain/previews/legacy_text_encodings.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_file_text.h"
#include "scratch_files.h"

namespace korvel {
namespace {

TEST(PreviewTextDecoding, MarkThenUnmarkedUtf16ThenUtf8ThenWindows1252) {
  const struct {
    const char* name;
    QByteArray bytes;
    bool cutShort;
    QByteArray text;  // UTF-8
    PreviewTextEncoding encoding;
  } cases[] = {
      {"UTF-8 keeps its line ends", "caf\xc3\xa9\r\nline\rend\n", false, "café\r\nline\rend\n", PreviewTextEncoding::utf8},
      {"UTF-8 mark", "\xef\xbb\xbfmarked", false, "marked", PreviewTextEncoding::utf8WithBom},
      {"UTF-16 LE mark", QByteArray("\xff\xfeG\0r\0\xfc\0\xdf\0", 10), false, "Grüß", PreviewTextEncoding::utf16le},
      {"UTF-16 BE mark", QByteArray("\xfe\xff\0G\0\xe9", 6), false, "Gé", PreviewTextEncoding::utf16be},
      {"Latin-1 text", "caf\xe9 na\xefve", false, "café naïve", PreviewTextEncoding::windows1252},
      {"Windows-1252's own signs", "\x80 \x93q\x94 \x85 \x99", false, "€ “q” … ™", PreviewTextEncoding::windows1252},
      {"undefined bytes stay controls", "a\x81" "b", false, "a\xc2\x81" "b", PreviewTextEncoding::windows1252},
      {"a wrong UTF-8 mark", "\xef\xbb\xbf" "caf\xe9", false, "ï»¿café", PreviewTextEncoding::windows1252},
      {"a character cut at the file's end is malformed", "a\xe2\x82", false, "a\xc3\xa2\xe2\x80\x9a",
       PreviewTextEncoding::windows1252},
      {"a character cut by the read limit is dropped", "a\xe2\x82", true, "a", PreviewTextEncoding::utf8},
      {"a UTF-16 unit cut by the read limit is dropped", QByteArray("\xff\xfe" "A\0B", 5), true, "A",
       PreviewTextEncoding::utf16le},
      {"empty", "", false, "", PreviewTextEncoding::utf8},
      // UTF-16 without a mark, told by where its zero bytes stand.
      {"UTF-16 LE without a mark", QByteArray("G\0r\0\xfc\0\xdf\0\n\0", 10), false, "Grüß\n", PreviewTextEncoding::utf16le},
      {"UTF-16 BE without a mark", QByteArray("\0G\0r\0\xfc\0\xdf", 8), false, "Grüß", PreviewTextEncoding::utf16be},
      {"a unit cut by the read limit", QByteArray("A\0B\0C", 5), true, "AB", PreviewTextEncoding::utf16le},
      // Zero bytes on both sides, or a zero unit, are no UTF-16 text.
      {"zero bytes on both sides", QByteArray("a\0\0b\0\0c\0\0", 9), false, QByteArray("a\0\0b\0\0c\0\0", 9),
       PreviewTextEncoding::utf8},
      {"a lone surrogate", QByteArray("a\0b\0\0\xdc" "c\0d\0e\0", 12), false,
       QByteArray("a\0b\0\0\xc3\x9c" "c\0d\0e\0", 13), PreviewTextEncoding::windows1252},
      {"a zero unit", QByteArray("a\0b\0\0\0c\0d\0e\0", 12), false, QByteArray("a\0b\0\0\0c\0d\0e\0", 12),
       PreviewTextEncoding::utf8},
  };
  for (const auto& c : cases) {
    const DecodedPreviewText decoded = decodePreviewText(c.bytes, c.cutShort);
    EXPECT_EQ(decoded.text, QString::fromUtf8(c.text)) << c.name;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
  }
  // Unmarked UTF-16 of text in other scripts, with Latin blanks and line ends between.
  QByteArray memo;
  for (const QChar c : QStringLiteral("Memo: \u05e9\u05dc\u05d5\u05dd \u65e5\u672c\u8a9e \u0100\u0100 ok\r\n")) {
    memo += char(c.unicode() & 0xff);
    memo += char(c.unicode() >> 8);
  }
  const DecodedPreviewText other = decodePreviewText(memo);
  EXPECT_EQ(other.encoding, PreviewTextEncoding::utf16le);
  EXPECT_EQ(other.text, QStringLiteral("Memo: \u05e9\u05dc\u05d5\u05dd \u65e5\u672c\u8a9e \u0100\u0100 ok\r\n"));
  EXPECT_EQ(previewEncodingName(PreviewTextEncoding::windows1252), "Windows-1252");
}

QByteArray utf16Bytes(const QString& text, bool little) {
  QByteArray bytes;
  for (const QChar c : text) {
    const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
    bytes += little ? low : high;
    bytes += little ? high : low;
  }
  return bytes;
}

// Text mostly in other scripts has zero bytes only where it has Latin
// letters, blanks and line ends (and in the odd ideograph): still UTF-16
// when every unit reads as a character. UTF-32 is read by its mark, before
// UTF-16 LE's mark, which its own begins with.
QByteArray readAsWritten(const QString& name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/read_as_written/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// The files iconv wrote from these texts (tests/fixtures/make_read_as_written.sh).
struct WrittenText {
  const char* file;
  PreviewTextEncoding encoding;
  const char* name;
  QString text;
};

const QString kJapanese = QStringLiteral("港の灯台守が記録を書きました。東京の天気は晴れです。嵐の夜に灯台の明かりを守りました。\n");
const QString kRussian = QStringLiteral("Смотритель маяка записал в журнал: ночью был сильный шторм, но огонь горел.\n");
const QString kCzech = QStringLiteral("Strážce majáku zapsal do deníku: v noci byla silná bouře, ale světlo hořelo.\n");

const WrittenText kWrittenTexts[] = {
    {"shift-jis.txt", PreviewTextEncoding::shiftJis, "Shift_JIS", kJapanese},
    {"gb18030.txt", PreviewTextEncoding::gb18030, "GB18030",
     QStringLiteral("港口的灯塔看守写下了记录。北京今天天气晴朗，我们去公园散步。\n")},
    {"big5.txt", PreviewTextEncoding::big5, "Big5", QStringLiteral("港口的燈塔看守寫下了紀錄。臺北今天天氣晴朗，我們去公園散步。\n")},
    {"euc-kr.txt", PreviewTextEncoding::eucKr, "EUC-KR",
     QStringLiteral("항구의 등대지기가 기록을 남겼습니다. 오늘 서울의 날씨는 맑습니다.\n")},
    {"koi8-r.txt", PreviewTextEncoding::koi8r, "KOI8-R", kRussian},
    {"windows-1251.txt", PreviewTextEncoding::windows1251, "Windows-1251", kRussian},
    {"iso-8859-7.txt", PreviewTextEncoding::iso88597, "ISO-8859-7",
     QStringLiteral("Ο φαροφύλακας έγραψε στο ημερολόγιο: η καταιγίδα κράτησε όλη τη νύχτα.\n")},
    {"iso-8859-2.txt", PreviewTextEncoding::iso88592, "ISO-8859-2", kCzech},
    {"windows-1250.txt", PreviewTextEncoding::windows1250, "Windows-1250", kCzech},
    {"utf-16be-nomark.txt", PreviewTextEncoding::utf16be, "UTF-16 BE", kJapanese},
    {"utf-32le-nomark.txt", PreviewTextEncoding::utf32le, "UTF-32 LE",
     QStringLiteral("Harbour log: the keeper kept the lamp lit through the gale. Señal café.\n")},
};

TEST(PreviewTextDecoding, LegacyEncodingsAreToldFromTheBytesAndNamed) {
  for (const WrittenText& c : kWrittenTexts) {
    const QByteArray bytes = readAsWritten(QString::fromLatin1(c.file));
    const DecodedPreviewText decoded = decodePreviewText(bytes);
    EXPECT_EQ(decoded.text, c.text) << c.file;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.file;
    EXPECT_EQ(previewEncodingName(decoded.encoding), QString::fromLatin1(c.name)) << c.file;
    // Cut inside its last character, the start still reads the same, less that character.
    if (!isLegacyEncoding(c.encoding)) continue;
    const DecodedPreviewText start = decodePreviewText(QByteArrayView(bytes).chopped(2), true);
    EXPECT_EQ(start.encoding, c.encoding) << c.file;
    EXPECT_TRUE(c.text.startsWith(start.text.left(c.text.size() - 3))) << c.file;
  }
  // Western text with a few accented letters is still Windows-1252, whatever
  // Central European encoding would read its letters the same.
  EXPECT_EQ(decodePreviewText("caf\xe9 au lait\n").encoding, PreviewTextEncoding::windows1252);
  EXPECT_EQ(decodePreviewText("na\xefve r\xe9sum\xe9 \x80 5\n").text, QStringLiteral("naïve résumé € 5\n"));
}

TEST(PreviewTextDecoding, UnmarkedUtf16InOtherScriptsAndMarkedUtf32) {
  const QString japanese = QStringLiteral("港の観測メモ\n潮位は正午に最も高くなります。\n一二三 北の桟橋で測定しました。\n");
  const QString russian = QStringLiteral("Отчёт о приливе\nУровень воды растёт.\n");
  const QString emoji = QStringLiteral("潮位 😀 高い\n");
  for (const QString& text : {japanese, russian, emoji}) {
    for (const bool little : {true, false}) {
      const DecodedPreviewText decoded = decodePreviewText(utf16Bytes(text, little));
      EXPECT_EQ(decoded.text, text) << little;
      EXPECT_EQ(decoded.encoding, little ? PreviewTextEncoding::utf16le : PreviewTextEncoding::utf16be);
    }
  }
  // A read limit that cuts a character leaves the rest UTF-16 all the same.
  const QByteArray cut = utf16Bytes(japanese, true).left(41);
  EXPECT_EQ(decodePreviewText(cut, true).encoding, PreviewTextEncoding::utf16le);

  // Bytes with few zeros whose units are no characters stay binary data.
  QByteArray privateUse = utf16Bytes(QStringLiteral("\ue000\ue001\ue002\ue003\ue004\ue005\ue006\n"), true);
  EXPECT_NE(decodePreviewText(privateUse).encoding, PreviewTextEncoding::utf16le);
  const QByteArray lone = utf16Bytes(QStringLiteral("港の観測メモ\n"), true) + QByteArray("\x01\xdc\x0a\x00", 4);
  EXPECT_NE(decodePreviewText(lone).encoding, PreviewTextEncoding::utf16le);
  EXPECT_NE(decodePreviewText(QByteArray("\x89\x50\x00\x47\x0d", 5)).encoding, PreviewTextEncoding::utf16le)
      << "a handful of bytes tells too little";

  const QString mixed = QStringLiteral("Grüße — 日本語 😀\n");
  QByteArray utf32le("\xff\xfe\0\0", 4), utf32be("\0\0\xfe\xff", 4);
  for (const char32_t point : mixed.toUcs4()) {
    for (int shift = 0; shift < 32; shift += 8) utf32le += char((point >> shift) & 0xff);
    for (int shift = 24; shift >= 0; shift -= 8) utf32be += char((point >> shift) & 0xff);
  }
  const struct {
    const char* name;
    QByteArray bytes;
    bool cutShort;
    QString text;
    PreviewTextEncoding encoding;
  } marked[] = {
      {"UTF-32 LE", utf32le, false, mixed, PreviewTextEncoding::utf32le},
      {"UTF-32 BE", utf32be, false, mixed, PreviewTextEncoding::utf32be},
      {"UTF-32 LE cut inside a character", utf32le.left(utf32le.size() - 2), true, mixed.chopped(1),
       PreviewTextEncoding::utf32le},
      {"UTF-16 LE mark before a letter", QByteArray("\xff\xfe" "A\0", 4), false, "A", PreviewTextEncoding::utf16le},
  };
  for (const auto& c : marked) {
    const DecodedPreviewText decoded = decodePreviewText(c.bytes, c.cutShort);
    EXPECT_EQ(decoded.text, c.text) << c.name;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
  }
  EXPECT_EQ(previewEncodingName(PreviewTextEncoding::utf32le), "UTF-32 LE");
  EXPECT_EQ(previewTextAsUtf8(utf32be).bytes, mixed.toUtf8());
}

TEST(PreviewFileTextReading, TheWholeFileUpToTheCapThenItsStart) {
  test::ScratchFiles files;
  QByteArray source;
  while (source.size() < 200 * 1024) source += "def tide(h):\r\n    return h * 2  # \xe2\x86\x92 metres\r\n";
  const PreviewFileTextRead whole = readPreviewFileText(files.write("tide.py", source));
  EXPECT_EQ(whole.text.toUtf8(), source) << "byte for byte, line ends and all";
  EXPECT_EQ(whole.info, (PreviewFileText{PreviewTextEncoding::utf8, source.size(), source.size()}));
  EXPECT_FALSE(whole.info.isCut());

  // Past the cap: the start, cut at a whole character, and how much that is.
  QByteArray euros;
  for (int i = 0; i < 1000; ++i) euros += "\xe2\x82\xac";
  const PreviewFileTextRead cut = readPreviewFileText(files.write("euros.txt", euros), 1000);
  EXPECT_EQ(cut.text, QString(333, QChar(0x20AC)));
  EXPECT_TRUE(cut.info.isCut());
  EXPECT_EQ(cut.info.fileSize, 3000);

  EXPECT_EQ(fileTextCutNote({PreviewTextEncoding::utf8, 5557453, 2 * 1024 * 1024}), "Showing the first 2 MB of 5.3 MB");
  EXPECT_THROW(readPreviewFileText(files.path("gone.txt")), PreviewFileError);
}

}  // namespace
}  // namespace korvel
