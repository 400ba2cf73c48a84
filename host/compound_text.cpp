#include "compound_text.h"

#include <QStringDecoder>

namespace korvel::host {
namespace {

constexpr char kEsc = 0x1b;
constexpr unsigned char kCsi = 0x9b;

// How the bytes of one designated set become characters.
enum class SetKind {
  ascii,     // ISO 646 (ASCII)
  jisRoman,  // JIS X 0201 Roman: ASCII but for the yen sign and the overline
  single,    // one byte a character, in `decoder` once the high bit is set
  twoByte,   // two bytes a character, in `decoder` once both high bits are set (EUC)
};

struct CharacterSet {
  SetKind kind = SetKind::ascii;
  const char* decoder = nullptr;
  // Put before each character (JIS X 0212 in EUC-JP).
  const char* prefix = nullptr;
};

constexpr CharacterSet kAscii{SetKind::ascii};

// The 96-character sets of ISO 8859 (ESC - F), by their final byte.
std::optional<CharacterSet> ninetySixSet(char final) {
  switch (final) {
    case 'A': return CharacterSet{SetKind::single, "ISO-8859-1"};
    case 'B': return CharacterSet{SetKind::single, "ISO-8859-2"};
    case 'C': return CharacterSet{SetKind::single, "ISO-8859-3"};
    case 'D': return CharacterSet{SetKind::single, "ISO-8859-4"};
    case 'F': return CharacterSet{SetKind::single, "ISO-8859-7"};
    case 'G': return CharacterSet{SetKind::single, "ISO-8859-6"};
    case 'H': return CharacterSet{SetKind::single, "ISO-8859-8"};
    case 'L': return CharacterSet{SetKind::single, "ISO-8859-5"};
    case 'M': return CharacterSet{SetKind::single, "ISO-8859-9"};
    case 'T': return CharacterSet{SetKind::single, "TIS-620"};
    case 'V': return CharacterSet{SetKind::single, "ISO-8859-10"};
    case 'Y': return CharacterSet{SetKind::single, "ISO-8859-13"};
    case '_': return CharacterSet{SetKind::single, "ISO-8859-14"};
    case 'b': return CharacterSet{SetKind::single, "ISO-8859-15"};
    case 'f': return CharacterSet{SetKind::single, "ISO-8859-16"};
    default: return std::nullopt;
  }
}

// The 94-character sets (ESC ( F into the left half, ESC ) F into the right).
std::optional<CharacterSet> ninetyFourSet(char final) {
  switch (final) {
    case 'B': return kAscii;
    case 'J': return CharacterSet{SetKind::jisRoman};
    // JIS X 0201 Katakana: the single-byte katakana of Shift_JIS.
    case 'I': return CharacterSet{SetKind::single, "Shift_JIS"};
    default: return std::nullopt;
  }
}

// The 94x94 sets (ESC $ ( F, ESC $ ) F, or the older ESC $ F).
std::optional<CharacterSet> doubleByteSet(char final) {
  switch (final) {
    case 'A': return CharacterSet{SetKind::twoByte, "GB2312"};
    case '@':
    case 'B': return CharacterSet{SetKind::twoByte, "EUC-JP"};
    case 'C': return CharacterSet{SetKind::twoByte, "EUC-KR"};
    case 'D': return CharacterSet{SetKind::twoByte, "EUC-JP", "\x8f"};
    default: return std::nullopt;
  }
}

// The decoder for an extended segment's encoding name ("big5-0", "iso8859-15", "koi8-r").
QByteArray decoderForSegmentName(QByteArray name) {
  name = name.toLower();
  if (name.endsWith("-0")) name.chop(2);
  if (name.startsWith("iso8859-")) return "ISO-8859-" + name.mid(8);
  if (name.startsWith("microsoft-cp")) return "windows-" + name.mid(12);
  if (name == "iso10646-1") return "UTF-16BE";
  return name;
}

// Decodes `bytes` strictly; none when the decoder is unknown or meets bytes it does not hold.
std::optional<QString> decodeStrictly(const char* decoderName, const QByteArray& bytes) {
  QStringDecoder decoder(decoderName, QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) return std::nullopt;
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

class Decoder {
 public:
  explicit Decoder(const QByteArray& bytes) : bytes_(bytes) {}

  std::optional<QString> run() {
    while (at_ < bytes_.size()) {
      const auto b = static_cast<unsigned char>(bytes_[at_]);
      if (b == static_cast<unsigned char>(kEsc)) {
        if (!escape()) return std::nullopt;
      } else if (b == kCsi) {
        if (!skipDirection()) return std::nullopt;
      } else if (b < 0x20 || b == 0x7f) {
        // Tab and line ends as they are; the other controls have no place in it.
        if (b != '\t' && b != '\n' && b != '\r') return std::nullopt;
        if (!flush()) return std::nullopt;
        text_ += QChar(b);
        ++at_;
      } else if (b < 0x80) {
        if (!graphic(gl_, false)) return std::nullopt;
      } else if (b < 0xa0) {
        return std::nullopt;  // C1 controls, but for the direction sequences
      } else {
        if (!graphic(gr_, true)) return std::nullopt;
      }
    }
    if (!flush()) return std::nullopt;
    return text_;
  }

 private:
  // One character of `set` at the current byte, from the left half or the right.
  bool graphic(const CharacterSet& set, bool rightHalf) {
    const auto b = static_cast<unsigned char>(bytes_[at_]);
    // The space is the space in either half's 94-character set.
    if (!rightHalf && b == 0x20) {
      if (!flush()) return false;
      text_ += QLatin1Char(' ');
      ++at_;
      return true;
    }
    switch (set.kind) {
      case SetKind::ascii:
        if (!flush()) return false;
        if (rightHalf) return false;
        text_ += QLatin1Char(char(b));
        ++at_;
        return true;
      case SetKind::jisRoman:
        if (!flush()) return false;
        if (rightHalf) return false;
        text_ += b == 0x5c ? QChar(0x00a5) : b == 0x7e ? QChar(0x203e) : QChar(b);
        ++at_;
        return true;
      case SetKind::single:
        take(set, QByteArray(1, char(b | 0x80)));
        ++at_;
        return true;
      case SetKind::twoByte: {
        if (at_ + 1 >= bytes_.size()) return false;
        const auto second = static_cast<unsigned char>(bytes_[at_ + 1]);
        // Both bytes come from the same half.
        if ((second >= 0x80) != rightHalf || (second & 0x7f) < 0x21 || (second & 0x7f) > 0x7e) return false;
        QByteArray character = set.prefix ? QByteArray(set.prefix) : QByteArray();
        character += char(b | 0x80);
        character += char(second | 0x80);
        take(set, character);
        at_ += 2;
        return true;
      }
    }
    return false;
  }

  // Collects bytes of one set, decoded together.
  void take(const CharacterSet& set, const QByteArray& bytes) {
    if (pendingDecoder_ && qstrcmp(pendingDecoder_, set.decoder) != 0) flush();
    pendingDecoder_ = set.decoder;
    pending_ += bytes;
  }

  bool flush() {
    if (!pendingDecoder_ || pending_.isEmpty()) return true;
    const std::optional<QString> decoded = decodeStrictly(pendingDecoder_, pending_);
    pending_.clear();
    pendingDecoder_ = nullptr;
    if (!decoded) return false;
    text_ += *decoded;
    return true;
  }

  // A designation, a UTF-8 segment or an extended segment; false for a
  // sequence that is none of these.
  bool escape() {
    const qsizetype left = bytes_.size() - at_;
    const auto byteAt = [&](qsizetype i) { return i < left ? bytes_[at_ + i] : '\0'; };
    const char first = byteAt(1);
    if (first == '(' || first == ')' || first == '-') {
      const char final = byteAt(2);
      const std::optional<CharacterSet> set = first == '-' ? ninetySixSet(final) : ninetyFourSet(final);
      if (!set) return false;
      // ESC ( into the left half; ESC ) and ESC - (a 96-character set) into the right.
      (first == '(' ? gl_ : gr_) = *set;
      at_ += 3;
      return true;
    }
    if (first == '$') {
      char where = byteAt(2);
      char final = byteAt(3);
      qsizetype length = 4;
      if (where != '(' && where != ')') {
        // The older form, ESC $ F, into the left half.
        final = where;
        where = '(';
        length = 3;
      }
      const std::optional<CharacterSet> set = doubleByteSet(final);
      if (!set) return false;
      (where == '(' ? gl_ : gr_) = *set;
      at_ += length;
      return true;
    }
    if (first == '%' && byteAt(2) == 'G') return utf8Segment();
    if (first == '%' && byteAt(2) == '/') return extendedSegment();
    return false;
  }

  // ESC % G, UTF-8 up to ESC % @ (or the end).
  bool utf8Segment() {
    if (!flush()) return false;
    at_ += 3;
    qsizetype end = bytes_.indexOf("\x1b%@", at_);
    const qsizetype stop = end < 0 ? bytes_.size() : end;
    const std::optional<QString> decoded = decodeStrictly("UTF-8", bytes_.mid(at_, stop - at_));
    if (!decoded) return false;
    text_ += *decoded;
    at_ = end < 0 ? bytes_.size() : end + 3;
    return true;
  }

  // ESC % / F M L, the encoding's name up to STX, then its bytes: M and L
  // count the name, the STX and the bytes together.
  bool extendedSegment() {
    if (!flush()) return false;
    if (at_ + 6 > bytes_.size()) return false;
    const auto m = static_cast<unsigned char>(bytes_[at_ + 4]);
    const auto l = static_cast<unsigned char>(bytes_[at_ + 5]);
    if (m < 0x80 || l < 0x80) return false;
    const qsizetype length = qsizetype(m - 0x80) * 0x80 + (l - 0x80);
    const qsizetype start = at_ + 6;
    if (start + length > bytes_.size()) return false;
    const QByteArray segment = bytes_.mid(start, length);
    const qsizetype stx = segment.indexOf('\x02');
    if (stx <= 0) return false;
    const QByteArray decoderName = decoderForSegmentName(segment.left(stx));
    const std::optional<QString> decoded = decodeStrictly(decoderName.constData(), segment.mid(stx + 1));
    if (!decoded) return false;
    text_ += *decoded;
    at_ = start + length;
    return true;
  }

  // CSI 1 ], CSI 2 ], CSI ]: the direction of the text, which leaves its characters as they are.
  bool skipDirection() {
    qsizetype i = at_ + 1;
    while (i < bytes_.size() && bytes_[i] >= 0x20 && bytes_[i] <= 0x3f) ++i;
    if (i >= bytes_.size() || bytes_[i] != ']') return false;
    at_ = i + 1;
    return true;
  }

  const QByteArray& bytes_;
  qsizetype at_ = 0;
  QString text_;
  // At the start the left half is ASCII and the right half Latin-1's.
  CharacterSet gl_ = kAscii;
  CharacterSet gr_{SetKind::single, "ISO-8859-1"};
  const char* pendingDecoder_ = nullptr;
  QByteArray pending_;
};

}  // namespace

std::optional<QString> decodeCompoundText(const QByteArray& bytes) { return Decoder(bytes).run(); }

}  // namespace korvel::host
