// Mends the glyph names of the exported PDF (see the header).
#include "features/brief_studio/domain/services/brief_pdf_text_layer.h"

#include <QGlyphRun>
#include <QMap>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <vector>

namespace korvel {

namespace {

// A read outside the data gives 0, so a missing or short font table shows up as zero counts and
// offsets.
quint16 readU16(const QByteArray& bytes, qsizetype at) {
  if (at < 0 || at + 2 > bytes.size()) return 0;
  return qFromBigEndian<quint16>(bytes.constData() + at);
}

// Gives 0, the index of the missing glyph, also when the character does not come out as exactly
// one glyph.
quint32 glyphOf(const QRawFont& font, char32_t c) {
  const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
  return glyphs.size() == 1 ? glyphs.front() : 0;
}

// The code point `text` is, or none when it is not exactly one.
std::optional<char32_t> onlyCharacter(const QString& text) {
  // Counting in UCS-4 makes a surrogate pair one character, while "fi" counts as two and gives
  // none.
  const QList<uint> ucs4 = text.toUcs4();
  if (ucs4.size() != 1) return std::nullopt;
  return static_cast<char32_t>(ucs4.front());
}

// A ToUnicode CMap as the glyph names it gives: CID to text.
struct CMapToken {
  enum Kind { hex, open, close, word } kind = word;
  QByteArray bytes;  // the decoded bytes of a hex string, the text of a word
};

// Splits the map into hex strings, square brackets and words; names, numbers and operators are all
// words. An unclosed string ends the scan, and the tokens found so far are still returned.
std::vector<CMapToken> tokenize(const QByteArray& cmap) {
  std::vector<CMapToken> tokens;
  qsizetype i = 0;
  const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
  while (i < cmap.size()) {
    const char c = cmap.at(i);
    if (isSpace(c)) {
      ++i;
    } else if (c == '%') {
      while (i < cmap.size() && cmap.at(i) != '\n' && cmap.at(i) != '\r') ++i;
    } else if (c == '<' && i + 1 < cmap.size() && cmap.at(i + 1) == '<') {
      // Tested before the hex string below, which would otherwise take a dictionary's opening for
      // the start of its digits.
      tokens.push_back({CMapToken::word, QByteArrayLiteral("<<")});
      i += 2;
    } else if (c == '<') {
      const qsizetype end = cmap.indexOf('>', i);
      if (end < 0) break;
      QByteArray digits = cmap.mid(i + 1, end - i - 1);
      digits.replace(' ', QByteArray()).replace('\n', QByteArray()).replace('\r', QByteArray());
      tokens.push_back({CMapToken::hex, QByteArray::fromHex(digits)});
      i = end + 1;
    } else if (c == '[' || c == ']') {
      tokens.push_back({c == '[' ? CMapToken::open : CMapToken::close, {}});
      ++i;
    } else if (c == '(') {
      const qsizetype end = cmap.indexOf(')', i);
      if (end < 0) break;
      tokens.push_back({CMapToken::word, cmap.mid(i, end - i + 1)});
      i = end + 1;
    } else {
      const qsizetype start = i;
      while (i < cmap.size() && !isSpace(cmap.at(i)) && !QByteArrayView("<>[]()%").contains(cmap.at(i))) ++i;
      // Without this step a lone ">" would leave i where it is and the loop would never end. The
      // ">>" closing a dictionary becomes two such words.
      if (i == start) ++i;  // a stray delimiter
      tokens.push_back({CMapToken::word, cmap.mid(start, i - start)});
    }
  }
  return tokens;
}

// Reads the bytes with the highest first: <0041> gives 0x41, or 65.
uint codeOf(const QByteArray& bytes) {
  uint code = 0;
  for (const char b : bytes) code = (code << 8) | static_cast<uchar>(b);
  return code;
}

// Surrogate pairs arrive as two units and stay in order; an odd last byte is dropped.
QString utf16be(const QByteArray& bytes) {
  QString text;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) text.append(QChar(readU16(bytes, i)));
  return text;
}

// The bfchar and bfrange entries of `cmap`; false when it holds none or
// cannot be read.
bool readNames(const QByteArray& cmap, QMap<uint, QString>& names) {
  const std::vector<CMapToken> tokens = tokenize(cmap);
  enum { none, chars, ranges } mode = none;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const CMapToken& token = tokens[i];
    if (token.kind == CMapToken::word) {
      if (token.bytes == "beginbfchar") mode = chars;
      else if (token.bytes == "beginbfrange") mode = ranges;
      else if (token.bytes == "endbfchar" || token.bytes == "endbfrange") mode = none;
      // Operands outside the two kinds of block, such as the code space limits, pass through while
      // mode is none and are ignored.
      continue;
    }
    if (mode == chars) {
      if (i + 1 >= tokens.size() || token.kind != CMapToken::hex || tokens[i + 1].kind != CMapToken::hex) return false;
      names.insert(codeOf(token.bytes), utf16be(tokens[i + 1].bytes));
      ++i;
    } else if (mode == ranges) {
      if (i + 2 >= tokens.size() || token.kind != CMapToken::hex || tokens[i + 1].kind != CMapToken::hex) return false;
      const uint low = codeOf(token.bytes);
      const uint high = codeOf(tokens[i + 1].bytes);
      // A reversed range is refused, and so is one of more than 65,536 codes.
      if (high < low || high - low > 0xFFFF) return false;
      if (tokens[i + 2].kind == CMapToken::hex) {
        // Consecutive codes name consecutive texts: the last code unit counts up.
        QString text = utf16be(tokens[i + 2].bytes);
        if (text.isEmpty()) return false;
        // For <0003> <0005> <0041>, code 3 becomes "A", 4 becomes "B" and 5 becomes "C".
        for (uint code = low; code <= high; ++code) {
          names.insert(code, text);
          text.back() = QChar(static_cast<char16_t>(text.back().unicode() + 1));
        }
        i += 2;
      } else if (tokens[i + 2].kind == CMapToken::open) {
        size_t j = i + 3;
        // The array form gives each code its own text, counting from low. Texts beyond high are
        // stepped over but not stored, so that j still reaches the closing bracket.
        for (uint code = low; j < tokens.size() && tokens[j].kind == CMapToken::hex; ++j, ++code)
          if (code <= high) names.insert(code, utf16be(tokens[j].bytes));
        if (j >= tokens.size() || tokens[j].kind != CMapToken::close) return false;
        // Leaves i on the closing bracket; the loop's own increment then moves past it.
        i = j;
      } else {
        return false;
      }
    }
  }
  return !names.isEmpty();
}

// Pads to four digits to match the two-byte code space written below: 65 becomes "0041".
QByteArray hexDigits(uint value) {
  return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// Writes the whole map anew, with ranges spelled out as single entries in ascending code order.
// 250 names make blocks of 100, 100 and 50.
QByteArray writeNames(const QMap<uint, QString>& names) {
  QByteArray out =
      "/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\n"
      "begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n"
      "/CMapType 2 def\n"
      "1 begincodespacerange\n"
      "<0000> <FFFF>\n"
      "endcodespacerange\n";
  // A CMap block holds at most 100 entries.
  auto it = names.cbegin();
  while (it != names.cend()) {
    QByteArray block;
    int count = 0;
    for (; it != names.cend() && count < 100; ++it, ++count) {
      QByteArray text;
      for (const QChar unit : it.value()) text += hexDigits(unit.unicode());
      block += '<' + hexDigits(it.key()) + "> <" + text + ">\n";
    }
    out += QByteArray::number(count) + " beginbfchar\n" + block + "endbfchar\n";
  }
  out +=
      "endcmap\n"
      "CMapName currentdict /CMap defineresource pop\n"
      "end\n"
      "end\n";
  return out;
}

}  // namespace

// Walks the font's "name" table: the record count is at byte 2, the start of the string storage at
// byte 4, and 12-byte records follow from byte 6, so record 2 starts at byte 30. A Unicode or
// Windows name is returned as soon as it is found; a Macintosh one is only the fallback.
QByteArray pdfFontName(const QRawFont& font) {
  const QByteArray table = font.fontTable("name");
  const quint16 count = readU16(table, 2);
  const quint16 storage = readU16(table, 4);
  QByteArray mac;
  for (quint16 i = 0; i < count; ++i) {
    const qsizetype record = 6 + 12 * qsizetype(i);
    if (record + 12 > table.size()) break;
    const quint16 platform = readU16(table, record);
    if (readU16(table, record + 6) != 6) continue;  // the PostScript name
    const quint16 length = readU16(table, record + 8);
    // A record's string offset counts from the storage area, not from the start of the table.
    const qsizetype start = qsizetype(storage) + readU16(table, record + 10);
    // A string that runs past the table is passed over, and later records may still supply the
    // name.
    if (start + length > table.size()) continue;
    const QByteArray bytes = table.mid(start, length);
    if (platform == 0 || platform == 3) {
      QByteArray name = utf16be(bytes).toLatin1();
      if (!name.isEmpty()) return name.replace(' ', '_');
    } else if (platform == 1 && mac.isEmpty()) {
      mac = bytes;
    }
  }
  return mac.replace(' ', '_');
}

void PdfGlyphNames::addText(const QString& text) {
  for (const uint c : text.toUcs4()) characters_.insert(static_cast<char32_t>(c));
}

void PdfGlyphNames::addGlyphRuns(const QList<QGlyphRun>& runs) {
  for (const QGlyphRun& run : runs) {
    const QRawFont font = run.rawFont();
    if (!font.isValid()) continue;
    const QByteArray name = pdfFontName(font);
    // The first font seen under a name is kept. Other sizes of the same font can share it, since
    // glyph indexes do not depend on size.
    if (!name.isEmpty() && !fonts_.contains(name)) fonts_.insert(name, font);
  }
}

// Relies on addText and addGlyphRuns having run for the whole document first. A code is not taken
// as a glyph index; the glyph is looked up from the character the map names. If the map says
// U+2F47 and the text holds only U+65E5 on that glyph, the entry becomes U+65E5.
QByteArray PdfGlyphNames::mendToUnicode(const QByteArray& postscriptName, const QByteArray& cmap) const {
  const auto font = fonts_.constFind(postscriptName);
  if (font == fonts_.cend()) return cmap;
  QMap<uint, QString> names;
  if (!readNames(cmap, names)) return cmap;

  // Each glyph the text's characters take in this font, by the lowest such
  // character (two characters of the text on one glyph cannot be told apart).
  std::vector<char32_t> characters(characters_.cbegin(), characters_.cend());
  // A QSet has no fixed order; sorting lets the lowest character claim a shared glyph, with the
  // same result on every run.
  std::sort(characters.begin(), characters.end());
  QHash<quint32, char32_t> byGlyph;
  for (const char32_t c : characters)
    if (const quint32 glyph = glyphOf(*font, c); glyph != 0 && !byGlyph.contains(glyph)) byGlyph.insert(glyph, c);

  bool changed = false;
  for (auto it = names.begin(); it != names.end(); ++it) {
    const std::optional<char32_t> named = onlyCharacter(it.value());
    // Names of several characters, and names the text really contains, stay as they are.
    if (!named || characters_.contains(*named)) continue;
    const quint32 glyph = glyphOf(*font, *named);
    const auto written = byGlyph.constFind(glyph);
    // Without a glyph, or with one that no character of the text uses, there is nothing better to
    // put in.
    if (glyph == 0 || written == byGlyph.cend()) continue;
    it.value() = QString::fromUcs4(&written.value(), 1);
    changed = true;
  }
  // Returning the original bytes when nothing changed lets mendGlyphNames see them as equal and
  // leave the stream alone.
  return changed ? writeNames(names) : cmap;
}

}  // namespace korvel
