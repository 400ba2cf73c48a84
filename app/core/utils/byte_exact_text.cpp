#include "core/utils/byte_exact_text.h"

namespace korvel {
namespace {

// Adding 0xFF gives U+10FFFF, the last Unicode code point, so the range cannot move up.
constexpr char32_t kStandInBase = 0x10FF00;
// Stand-ins exist for the bytes 0x80 to 0xFF only: an ASCII byte always decodes.
constexpr char32_t kFirstStandIn = kStandInBase + 0x80;
constexpr char32_t kLastStandIn = kStandInBase + 0xFF;

bool isStandIn(char32_t c) { return c >= kFirstStandIn && c <= kLastStandIn; }

void appendCodePoint(QString& out, char32_t c) {
  if (c < 0x10000) {
    out.append(QChar(char16_t(c)));
  } else {
    out.append(QChar::highSurrogate(c));
    out.append(QChar::lowSurrogate(c));
  }
}

// The length of the valid UTF-8 sequence at `i` and its code point, or 0.
qsizetype validSequence(const unsigned char* s, qsizetype size, qsizetype i, char32_t& c) {
  const unsigned char b = s[i];
  qsizetype length = 0;
  char32_t min = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    // The bytes 0xC0 and 0xC1 fall through to the refusal, since they could only begin overlong
    // forms of ASCII.
    length = 2;
    c = b & 0x1F;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    c = b & 0x0F;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    c = b & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is refused before any byte past the end is read.
  if (i + length > size) return 0;
  for (qsizetype k = 1; k < length; ++k) {
    const unsigned char next = s[i + k];
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are not UTF-8.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString textOfBytes(QByteArrayView bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype size = bytes.size();
  QString out;
  out.reserve(size);
  qsizetype i = 0;
  while (i < size) {
    // ASCII runs go in a piece.
    qsizetype run = i;
    while (run < size && s[run] < 0x80) ++run;
    if (run > i) {
      out.append(QLatin1String(bytes.data() + i, run - i));
      i = run;
      continue;
    }
    char32_t c = 0;
    const qsizetype length = validSequence(s, size, i, c);
    if (length == 0 || isStandIn(c)) {
      // The byte alone, or each byte of a character that reads as a stand-in.
      const qsizetype count = length == 0 ? 1 : length;
      for (qsizetype k = 0; k < count; ++k) appendCodePoint(out, kStandInBase + s[i + k]);
      i += count;
      continue;
    }
    appendCodePoint(out, c);
    i += length;
  }
  return out;
}

QByteArray bytesOfText(QStringView text) {
  if (!holdsByteStandIns(text)) return text.toUtf8();
  QByteArray out;
  out.reserve(text.size() * 2);
  qsizetype start = 0;
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate()) continue;
    const char32_t c = QChar::surrogateToUcs4(text[i], text[i + 1]);
    if (!isStandIn(c)) continue;
    out.append(text.mid(start, i - start).toUtf8());
    out.append(char(c - kStandInBase));
    start = i + 2;
    // Together with the loop's own step this passes both halves of the pair.
    ++i;
  }
  out.append(text.mid(start).toUtf8());
  return out;
}

bool holdsByteStandIns(QStringView text) {
  // Every stand-in begins with the high surrogate of U+10FF00..U+10FFFF.
  const char16_t high = QChar::highSurrogate(kStandInBase);
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i].unicode() != high || !text[i + 1].isLowSurrogate()) continue;
    if (isStandIn(QChar::surrogateToUcs4(text[i], text[i + 1]))) return true;
  }
  return false;
}

qsizetype byteSizeOfText(QStringView text) {
  qsizetype size = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
      size += 1;
    } else if (u < 0x800) {
      size += 2;
    } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      size += isStandIn(QChar::surrogateToUcs4(text[i], text[i + 1])) ? 1 : 4;
      ++i;
    } else {
      // A lone surrogate goes out as U+FFFD, three bytes.
      size += 3;
    }
  }
  return size;
}

int keepUnpairedSurrogatesAsBytes(QString& text) {
  // Looks at the neighbours in `text`, which therefore stays unchanged until the result is moved
  // in at the end.
  const auto unpaired = [&](qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate()) return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate()) return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
  };
  qsizetype first = 0;
  while (first < text.size() && !unpaired(first)) ++first;
  if (first == text.size()) return 0;
  QString out = text.left(first);
  int count = 0;
  for (qsizetype i = first; i < text.size(); ++i) {
    if (!unpaired(i)) {
      out.append(text[i]);
      continue;
    }
    // For the unit 0xD800 the three bytes are 0xED, 0xA0 and 0x80.
    const char16_t unit = text[i].unicode();
    for (const unsigned char byte : {static_cast<unsigned char>(0xE0 | (unit >> 12)),
                                     static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F)),
                                     static_cast<unsigned char>(0x80 | (unit & 0x3F))})
      appendCodePoint(out, kStandInBase + byte);
    ++count;
  }
  text = std::move(out);
  return count;
}

}  // namespace korvel
