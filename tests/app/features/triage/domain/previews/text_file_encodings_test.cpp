// The readers of text formats that do not fix their encoding (JSON, logs,
// subtitles, contacts and calendars, SQL dumps) all decode a file the same
// way: by byte order mark, then UTF-16 by its zero bytes, then UTF-8, then
// Windows-1252, and say which. A
// file whose first malformed byte comes after lines were read is read again
// from its start, so nothing is counted twice.
#include <gtest/gtest.h>

#include <functional>

#include "features/triage/domain/previews/contact_parsing.h"
#include "features/triage/domain/previews/database_schema_reading.h"
#include "features/triage/domain/previews/json_preview_tree.h"
#include "features/triage/domain/previews/log_preview_parsing.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/subtitle_parsing.h"
#include "scratch_files.h"

namespace korvel {
namespace {

// é, ü and ï have the same value in Windows-1252 as in Unicode, but € and — do not, so a reader
// that took the bytes for Latin-1 would get those two wrong. The ASCII characters give UTF-16 its
// zero bytes, the only sign to go by when there is no mark.
const QString kText = QStringLiteral("Café für 5 € — naïve");

// Characters other than the two named keep just their low byte, which is right for ASCII and for
// U+00A0 to U+00FF: é, U+00E9, becomes E9. € is U+20AC and would be cut to AC, so it needs its own
// branch, as would further characters above U+00FF if kText gained them.
QByteArray inWindows1252(const QString& text) {
  QByteArray bytes;
  for (QChar c : text) {
    if (c == u'€') bytes += '\x80';
    else if (c == u'—') bytes += '\x97';
    else bytes += char(c.unicode());
  }
  return bytes;
}

// Splits each code unit by shift and mask, so the result does not depend on the machine's byte
// order: € (20AC) becomes AC 20 when little is set and 20 AC when it is not.
QByteArray inUtf16(const QString& text, bool little, bool marked) {
  QByteArray bytes;
  if (marked) bytes = little ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
  for (QChar c : text) {
    const char low = char(c.unicode() & 0xff);
    const char high = char(c.unicode() >> 8);
    bytes += little ? low : high;
    bytes += little ? high : low;
  }
  return bytes;
}

// The common form into which the readers' different results are brought, so that one loop can
// check them all. When error is set, the other two fields keep their defaults and say nothing
// about the file.
struct Shown {
  std::optional<QString> error;
  QString text;  // what the reader made of kText
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
};

Shown failed(const std::optional<QString>& error) {
  Shown shown;
  shown.error = error;
  return shown;
}

struct Reader {
  const char* name;
  QString file;
  QString content;  // kText in the format
  std::function<Shown(const QString& path)> read;
};

// Each read function fetches the one field that kText was put into. Where it uses value(0), an
// empty list yields a default entry, so a reader that finds nothing fails the text check instead
// of indexing out of range.
std::vector<Reader> readers() {
  return {
      {"json", "note.json", "{\"note\": \"" + kText + "\"}",
       [](const QString& path) {
         // This parser takes bytes, not a path, so the file is read first. The first child of the
         // root object is the value of "note".
         const JsonPreviewResult r = parseJsonPreview(readPreviewFileBytes(path));
         if (r.error) return failed(r.error);
         return Shown{std::nullopt, jsonValuePreview(r.nodes[size_t(r.root()->firstChild)]), r.encoding};
       }},
      {"log", "app.log", "INFO " + kText + "\n",
       [](const QString& path) {
         const log_preview::LogLoad r = log_preview::loadLog(path);
         if (r.error) return failed(r.error);
         return Shown{std::nullopt, r.entries.value(0).line, r.encoding};
       }},
      {"subtitles", "film.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + kText + "\n",
       [](const QString& path) {
         const subtitle::SubtitleResult r = subtitle::loadSubtitles(path);
         if (r.error) return failed(r.error);
         return Shown{std::nullopt, r.entries.value(0).text, r.encoding};
       }},
      {"vcard", "people.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + kText + "\r\nEND:VCARD\r\n",
       [](const QString& path) {
         const contact::ContactResult r = contact::loadContacts(path);
         if (r.error) return failed(r.error);
         return Shown{std::nullopt, r.entries.value(0).title, r.encoding};
       }},
      {"calendar", "plans.ics",
       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:" + kText + "\r\nDTSTART:20240315T093000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       [](const QString& path) {
         const contact::ContactResult r = contact::loadContacts(path);
         if (r.error) return failed(r.error);
         return Shown{std::nullopt, r.entries.value(0).title, r.encoding};
       }},
      {"sql dump", "shop.sql", "CREATE TABLE \"" + kText + "\" (id INTEGER);\n",
       [](const QString& path) {
         const database_preview::DatabaseResult r = database_preview::loadDatabase(path);
         if (r.error) return failed(r.error);
         // The encoding is optional in this result; an unset one is shown as utf8 and so fails the
         // cases in other encodings.
         return Shown{std::nullopt, r.tables.value(0).name, r.encoding.value_or(PreviewTextEncoding::utf8)};
       }},
  };
}

// Runs six readers against seven encodings, 42 files in all.
TEST(TextFileEncodings, EveryReaderDecodesByMarkUnmarkedUtf16Utf8OrWindows1252) {
  test::ScratchFiles files;
  const struct {
    const char* name;
    std::function<QByteArray(const QString&)> encode;
    PreviewTextEncoding encoding;
  } encodings[] = {
      {"utf8", [](const QString& t) { return t.toUtf8(); }, PreviewTextEncoding::utf8},
      {"utf8bom", [](const QString& t) { return "\xef\xbb\xbf" + t.toUtf8(); }, PreviewTextEncoding::utf8WithBom},
      {"utf16le", [](const QString& t) { return inUtf16(t, true, true); }, PreviewTextEncoding::utf16le},
      {"utf16le-unmarked", [](const QString& t) { return inUtf16(t, true, false); }, PreviewTextEncoding::utf16le},
      {"utf16be-unmarked", [](const QString& t) { return inUtf16(t, false, false); }, PreviewTextEncoding::utf16be},
      {"utf32le",
       [](const QString& t) {
         // The UTF-32 mark starts with the two bytes of the little-endian UTF-16 mark, so a reader
         // has to look for the longer one first. The explicit length keeps the zero bytes, at
         // which a plain C string would end.
         QByteArray bytes("\xff\xfe\0\0", 4);
         // Four bytes for each code point, lowest first: € becomes AC 20 00 00.
         for (const char32_t point : t.toUcs4())
           for (int shift = 0; shift < 32; shift += 8) bytes += char((point >> shift) & 0xff);
         return bytes;
       },
       PreviewTextEncoding::utf32le},
      {"cp1252", inWindows1252, PreviewTextEncoding::windows1252},
  };
  for (const Reader& reader : readers()) {
    for (const auto& encoding : encodings) {
      SCOPED_TRACE(std::string(reader.name) + " in " + encoding.name);
      // The encoding's name goes in front so that the extension stays last; loadSubtitles, for
      // one, chooses its parser by it.
      const QString path = files.write(QString::fromLatin1(encoding.name) + "-" + reader.file, encoding.encode(reader.content));
      const Shown shown = reader.read(path);
      // The message is built only when the assertion fails, and then error holds a value to
      // dereference.
      ASSERT_FALSE(shown.error) << shown.error->toStdString();
      // The text is searched, not compared whole, because a log entry keeps its full line with
      // "INFO " in front.
      EXPECT_TRUE(shown.text.contains(kText)) << shown.text.toStdString();
      EXPECT_EQ(shown.encoding, encoding.encoding);
    }
  }
}

// Lines are handed over as UTF-8 until a byte that is not; the reader then
// starts again in Windows-1252 and must forget what it had.
TEST(TextFileEncodings, AMalformedByteFarInRestartsWithoutCountingTwice) {
  test::ScratchFiles files;

  // The 300 lines come to 88,090 bytes, so over 200 of them are read before the malformed byte is
  // met. If those were kept on the restart, the count would be far above 301.
  QByteArray log;
  for (int i = 0; i < 300; ++i) log += "INFO step " + QByteArray::number(i) + QByteArray(280, '.') + "\n";
  log += "WARN caf\xe9\n";  // past the first 64 KiB piece
  const log_preview::LogLoad logLoad = log_preview::loadLog(files.write("late.log", log));
  ASSERT_FALSE(logLoad.error);
  EXPECT_EQ(logLoad.entries.size(), 301);
  EXPECT_EQ(logLoad.entries.last().line, QStringLiteral("WARN café"));
  EXPECT_EQ(logLoad.encoding, PreviewTextEncoding::windows1252);

  // About 294,000 bytes of well-formed cues come before the malformed one. The count of 401 stays
  // under the cut at 500 entries, so the last cue is still in the list to be checked.
  QByteArray srt;
  for (int i = 1; i <= 400; ++i)
    srt += QByteArray::number(i) + "\n00:00:01,000 --> 00:00:02,000\n" + QByteArray(700, 'x') + "\n\n";
  srt += "401\n00:00:03,000 --> 00:00:04,000\ncaf\xe9\n";  // past the first 256 KiB piece
  const subtitle::SubtitleResult cues = subtitle::loadSubtitles(files.write("late.srt", srt));
  ASSERT_FALSE(cues.error);
  EXPECT_EQ(cues.entries.size(), 401);
  EXPECT_EQ(cues.entries.last().text, QStringLiteral("café"));
  EXPECT_EQ(cues.encoding, PreviewTextEncoding::windows1252);

  // Each INSERT line is 117 bytes, 1,404,000 in all. Rows of the first piece counted twice would
  // add nearly 9,000 to the expected 12,001, and a table kept from the first pass could show up as
  // a second t.
  QByteArray dump = "CREATE TABLE t (name TEXT);\n";
  for (int i = 0; i < 12000; ++i) dump += "INSERT INTO t VALUES ('" + QByteArray(90, 'n') + "');\n";
  dump += "INSERT INTO t VALUES ('caf\xe9');\n";  // past the first 1 MiB piece
  const database_preview::DatabaseResult tables = database_preview::loadDatabase(files.write("late.sql", dump));
  ASSERT_FALSE(tables.error);
  ASSERT_EQ(tables.tables.size(), 1);
  EXPECT_EQ(tables.tables[0].rowCount, 12001);
  EXPECT_EQ(tables.encoding, PreviewTextEncoding::windows1252);
}

// Zero bytes are binary data, not Windows-1252 text.
TEST(TextFileEncodings, BinaryDataIsStillRefused) {
  test::ScratchFiles files;
  const QByteArray binary("\x00\x01\xff\xfe\x00garbage\x80\n", 16);
  // FF FE is a byte order mark only at the start of a file; here other bytes come before it, so it
  // does not make the data UTF-16.
  EXPECT_TRUE(subtitle::loadSubtitles(files.write("binary.srt", QByteArray("1\n") + binary)).error);
  EXPECT_TRUE(database_preview::loadDatabase(files.write("binary.sql", QByteArray("x") + binary)).error);
}

}  // namespace
}  // namespace korvel
