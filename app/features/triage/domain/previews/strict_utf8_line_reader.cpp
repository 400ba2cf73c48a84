/*
 * Turns UTF-8 bytes that arrive in pieces into text lines for a sink, refusing ill-formed input
 * instead of replacing it. Each piece is joined to the bytes held back from the one before,
 * checked, decoded up to the last whole character and split at line breaks, while an unfinished
 * line waits for more text. A format error or a sink returning false is final: later feeds return
 * false at once. The end must be announced, since that is when the last unterminated line goes out
 * and a half character counts as an error.
 */
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

#include <QStringDecoder>

namespace korvel {
namespace {

enum class Scan { complete, incomplete, malformed };

// Checks `bytes` from the start. `valid` receives the length of the prefix
// made of whole, well-formed characters; the result says what follows it.
Scan scanUtf8(QByteArrayView bytes, qsizetype& valid) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype size = bytes.size();
  qsizetype i = 0;
  while (i < size) {
    const unsigned char lead = data[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead == 0xE0) {
      // A smaller second byte would spell a character below U+0800 in three bytes, an overlong
      // form; 0x90 after 0xF0 guards four-byte forms likewise.
      extra = 2, low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      extra = 2;
    } else if (lead == 0xED) {
      extra = 2, high = 0x9F;  // no surrogates
    } else if (lead == 0xF0) {
      extra = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      extra = 3;
    } else if (lead == 0xF4) {
      extra = 3, high = 0x8F;  // nothing past U+10FFFF
    } else {
      valid = i;
      return Scan::malformed;
    }
    for (int k = 1; k <= extra; ++k) {
      // Bytes that are present are checked before a missing one is reported: E0 80 at the end is
      // malformed, E0 A0 incomplete.
      if (i + k >= size) {
        valid = i;
        return Scan::incomplete;
      }
      const unsigned char next = data[i + k];
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (next < lo || next > hi) {
        valid = i;
        return Scan::malformed;
      }
    }
    i += extra + 1;
  }
  valid = size;
  return Scan::complete;
}

// Well-formed bytes as text; a byte order mark stays a character wherever it
// stands (the default decoding would drop one at the start of every piece).
QString toText(QByteArrayView bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

}  // namespace

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
  if (!isWellFormedUtf8(bytes)) return std::nullopt;
  return toText(bytes);
}

bool isWellFormedUtf8(QByteArrayView bytes) {
  qsizetype valid = 0;
  return scanUtf8(bytes, valid) == Scan::complete;
}

// A final break adds no empty line: "a\r\nb\n" gives "a" and "b", "\n\n" gives two empty lines,
// and empty text gives none.
QStringList splitTextLines(QStringView text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
    lines << text.mid(start, i - start).toString();
    if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < size) lines << text.mid(start).toString();
  return lines;
}

bool StrictUtf8LineReader::feed(QByteArrayView bytes, const LineSink& sink) {
  if (failed_ || stopped_) return false;
  QByteArray joined;
  QByteArrayView input = bytes;
  // Offset in the whole input of the first byte checked here. With 10 bytes consumed and 2 held
  // back it is 8, so a bad character starting in the held bytes is reported at 8.
  const qint64 inputStart = consumed_ - pending_.size();
  if (!pending_.isEmpty()) {
    joined = pending_ + bytes.toByteArray();
    input = joined;
    pending_.clear();
  }
  consumed_ += bytes.size();
  qsizetype valid = 0;
  const Scan scan = scanUtf8(input, valid);
  // The check precedes any delivery, so a malformed piece yields none of its lines, not even those
  // before the error.
  if (scan == Scan::malformed) {
    failed_ = true;
    errorOffset_ = inputStart + valid;
    return false;
  }
  if (scan == Scan::incomplete) pending_ = input.sliced(valid).toByteArray();
  const QString text = toText(input.first(valid));
  return emitText(text, sink);
}

// With `cutShort` a half character at the end is dropped instead of failing. A stop by the sink
// still counts as success.
bool StrictUtf8LineReader::finish(const LineSink& sink, bool cutShort) {
  if (failed_) return false;
  if (stopped_) return true;
  if (!pending_.isEmpty()) {
    if (!cutShort) {
      failed_ = true;
      errorOffset_ = consumed_ - pending_.size();
      return false;
    }
    pending_.clear();
  }
  if (!line_.isEmpty()) {
    const QString last = std::exchange(line_, QString());
    deliver(last, sink);
  }
  return true;
}

bool StrictUtf8LineReader::feedText(QStringView text, const LineSink& sink) {
  if (failed_ || stopped_) return false;
  return emitText(text, sink);
}

bool StrictUtf8LineReader::emitText(QStringView text, const LineSink& sink) {
  qsizetype start = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    // The flag outlives the call, so "\r" ending one piece and "\n" opening the next make one
    // break.
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (c == QLatin1Char('\n')) {
        start = i + 1;
        continue;
      }
    }
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
    append(text.mid(start, i - start));
    const QString line = std::exchange(line_, QString());
    if (!deliver(line, sink)) return false;
    afterCarriageReturn_ = c == QLatin1Char('\r');
    start = i + 1;
  }
  append(text.mid(start));
  return true;
}

void StrictUtf8LineReader::append(QStringView text) {
  // Text past the limit is dropped, not carried into another line: with a limit of 5 and 3 held, 4
  // more add 2. Zero or less means no limit.
  if (maxLineLength_ > 0) text = text.first(qMin(text.size(), qMax<qsizetype>(0, maxLineLength_ - line_.size())));
  line_ += text;
}

bool StrictUtf8LineReader::deliver(QStringView line, const LineSink& sink) {
  if (!sink(line)) {
    stopped_ = true;
    return false;
  }
  return true;
}

}  // namespace korvel
