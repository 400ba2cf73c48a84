/*
 * Cuts text into word pieces in one pass: a code point is decoded, sorted by classOf and fed to
 * Scanner, which holds at most one open piece and hands it to a callback when something ends it.
 * The UTF-8 and UTF-16 scans differ only in decoding, so offsets are in the units of the input.
 * Code points must be fed in order and finish called after the last, or a piece still open is
 * lost. searchWords then glues joined pieces back into whole words.
 */
#include "core/database/search_words.h"

#include <QChar>

#include <unicode/uchar.h>

#include "core/utils/text_words.h"

namespace korvel::search {
namespace {

enum class CharClass { separator, letter, trigramLetter, extender, emoji, regional, underscore };

CharClass classOf(char32_t c) {
  if (c < 0x80) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return CharClass::letter;
    return c == u'_' ? CharClass::underscore : CharClass::separator;
  }
  // The bulk of Chinese, Japanese and Korean text, without a table look-up.
  if ((c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30a1 && c <= 0x30fa) ||
      (c >= 0xac00 && c <= 0xd7a3))
    return CharClass::trigramLetter;
  // Joiners, variation selectors, skin tones and tag characters continue the
  // word or emoji they follow.
  if (c == 0x200c || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0x1f3fb && c <= 0x1f3ff) ||
      (c >= 0xe0020 && c <= 0xe007f))
    return CharClass::extender;
  // Flag letters are symbols by category and not pictographs to ICU, so without this line they
  // would separate words.
  if (c >= 0x1f1e6 && c <= 0x1f1ff) return CharClass::regional;
  switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Other_PrivateUse:
      return servedByTrigrams(c) ? CharClass::trigramLetter : CharClass::letter;
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return CharClass::extender;
    default:
      break;
  }
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC)) return CharClass::emoji;
  return CharClass::separator;
}

// Needs i < size. A failure is U+FFFD with width 1, so scanning resumes at the very next byte and
// a valid character after a broken one is still found. E2 82 AC gives 2, then 0x82, then 0x20ac,
// width 3.
qsizetype decodeBytes(const unsigned char* s, qsizetype size, qsizetype i, char32_t& c) {
  const unsigned char b = s[i];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  int length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if ((b & 0xe0) == 0xc0) {
    length = 2, value = b & 0x1f, least = 0x80;
  } else if ((b & 0xf0) == 0xe0) {
    length = 3, value = b & 0x0f, least = 0x800;
  } else if ((b & 0xf8) == 0xf0) {
    length = 4, value = b & 0x07, least = 0x10000;
  } else {
    c = 0xfffd;
    return 1;
  }
  // A sequence cut off by the end of the text; tested before the loop so that it never reads past
  // size.
  if (i + length > size) {
    c = 0xfffd;
    return 1;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char t = s[i + k];
    if ((t & 0xc0) != 0x80) {
      c = 0xfffd;
      return 1;
    }
    value = (value << 6) | (t & 0x3f);
  }
  // Refuses overlong forms (C0 80 would decode to 0, below the least 0x80), values past U+10FFFF
  // and encoded surrogates.
  if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    c = 0xfffd;
    return 1;
  }
  c = value;
  return length;
}

// A surrogate without its partner comes back as it is, one unit wide, and classOf makes it a
// separator.
qsizetype decodeUtf16(QStringView text, qsizetype i, char32_t& c) {
  const char16_t u = text.at(i).unicode();
  if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
    c = QChar::surrogateToUcs4(u, text.at(i + 1).unicode());
    return 2;
  }
  c = u;
  return 1;
}

// Fed one code point at a time; hands out the pieces as they end.
class Scanner {
 public:
  Scanner(const ScanOptions& options, const std::function<void(const WordPiece&)>& onPiece)
      : options_(options), onPiece_(onPiece) {}

  void feed(char32_t c, qsizetype start, qsizetype end) {
    const CharClass type = classOf(c);
    // An underscore waits for the next code point to decide. A letter keeps it inside the word
    // ("snake_case"); anything else ends the word before it, so "a__b" gives "a" and "b".
    if (pendingUnderscore_ >= 0) {
      const qsizetype at = pendingUnderscore_;
      pendingUnderscore_ = -1;
      if (type != CharClass::letter && type != CharClass::trigramLetter) close(at);
    }
    switch (type) {
      case CharClass::letter:
      case CharClass::trigramLetter: {
        const PieceKind kind = type == CharClass::trigramLetter ? PieceKind::unspaced : PieceKind::spaced;
        if (open_ && piece_.kind == PieceKind::emoji) close(start);
        if (open_ && piece_.kind == kind) break;
        // Read before handOut clears open_. In "USB接続" the piece "USB" goes out as 0 to 3 and the
        // next begins at 3, joined. After an emoji, close has already cleared open_, so the letter
        // starts unjoined.
        const bool joined = open_;
        if (open_) handOut(start);
        begin(start, kind, joined);
        break;
      }
      case CharClass::extender:
        break;  // inside the open piece; a stray one separates nothing
      case CharClass::emoji:
        close(start);
        begin(start, PieceKind::emoji, false);
        // Keeps a flag letter that follows this emoji from being taken for the second half of an
        // earlier flag.
        regionals_ = 0;
        break;
      case CharClass::regional:
        // Flag letters pair from the left: four in a row give two pieces, because the third finds
        // the count at 2 and starts afresh.
        if (open_ && piece_.kind == PieceKind::emoji && regionals_ == 1) {
          regionals_ = 2;  // a flag's second letter
          break;
        }
        close(start);
        begin(start, PieceKind::emoji, false);
        regionals_ = 1;
        break;
      case CharClass::underscore:
        if (options_.keepUnderscores && open_ && piece_.kind != PieceKind::emoji) {
          pendingUnderscore_ = start;
        } else {
          close(start);
        }
        break;
      case CharClass::separator:
        close(start);
        break;
    }
    (void)end;
  }

  void finish(qsizetype end) { close(pendingUnderscore_ >= 0 ? pendingUnderscore_ : end); }

  // True while an ASCII letter or digit would only lengthen the open piece.
  bool inSpacedPiece() const { return open_ && piece_.kind == PieceKind::spaced && pendingUnderscore_ < 0; }

 private:
  void begin(qsizetype start, PieceKind kind, bool joined) {
    piece_ = {start, start, kind, joined};
    open_ = true;
  }
  void handOut(qsizetype end) {
    piece_.end = end;
    onPiece_(piece_);
    open_ = false;
  }
  // Harmless when nothing is open. Unlike handOut it also forgets a waiting underscore, whose
  // offset would otherwise cut a later piece.
  void close(qsizetype end) {
    pendingUnderscore_ = -1;
    if (open_) handOut(end);
  }

  // Held by reference: the options and the callback must outlive the scanner.
  const ScanOptions& options_;
  const std::function<void(const WordPiece&)>& onPiece_;
  WordPiece piece_;
  bool open_ = false;
  int regionals_ = 0;
  qsizetype pendingUnderscore_ = -1;
};

}  // namespace

bool extendsCharacter(char32_t c) { return c >= 0x80 && classOf(c) == CharClass::extender; }

// U+0E33 is left out between the Thai ranges because Unicode gives it a compatibility
// decomposition into two characters.
bool foldsToItself(char32_t c) {
  return (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x3041 && c <= 0x3096) ||
         (c >= 0x30a1 && c <= 0x30fa) || (c >= 0x30fc && c <= 0x30fe) || (c >= 0xac00 && c <= 0xd7a3) ||
         (c >= 0x0e01 && c <= 0x0e32) || (c >= 0x0e34 && c <= 0x0e4e);
}

qsizetype decodeUtf8(const char* text, qsizetype size, qsizetype i, char32_t& c) {
  return decodeBytes(reinterpret_cast<const unsigned char*>(text), size, i, c);
}

// Must agree with the quick ranges in classOf, which answer without asking here. Hangul is tested
// apart, since Korean does put spaces between words.
bool servedByTrigrams(char32_t c) {
  if (c < 0x0e00) return false;
  if (text::isUnspacedScript(c)) return true;
  return QChar::script(c) == QChar::Script_Hangul;
}

void scanUtf8(const char* text, qsizetype size, const std::function<void(const WordPiece&)>& onPiece,
              const ScanOptions& options) {
  Scanner scanner(options, onPiece);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (qsizetype i = 0; i < size;) {
    // Most of a text is ASCII letters inside a word: they lengthen it and nothing else.
    if (scanner.inSpacedPiece()) {
      // Skips feed, which would change nothing here. inSpacedPiece is false while an underscore
      // waits, so the letter after it still reaches feed and settles it.
      while (i < size && ((bytes[i] >= 'a' && bytes[i] <= 'z') || (bytes[i] >= 'A' && bytes[i] <= 'Z') ||
                          (bytes[i] >= '0' && bytes[i] <= '9')))
        ++i;
      if (i == size) break;
    }
    char32_t c = 0;
    const qsizetype width = decodeBytes(bytes, size, i, c);
    scanner.feed(c, i, i + width);
    i += width;
  }
  scanner.finish(size);
}

QList<WordPiece> scanText(QStringView text, const ScanOptions& options) {
  QList<WordPiece> pieces;
  // A named std::function, because Scanner keeps a reference; a lambda passed directly would
  // become a temporary that dies with the constructor call.
  const std::function<void(const WordPiece&)> collect = [&pieces](const WordPiece& piece) { pieces.append(piece); };
  Scanner scanner(options, collect);
  for (qsizetype i = 0; i < text.size();) {
    char32_t c = 0;
    const qsizetype width = decodeUtf16(text, i, c);
    scanner.feed(c, i, i + width);
    i += width;
  }
  scanner.finish(text.size());
  return pieces;
}

QList<SearchWord> searchWords(QStringView text) {
  QList<SearchWord> words;
  qsizetype start = -1;
  qsizetype end = -1;
  for (const WordPiece& piece : scanText(text, {.keepUnderscores = true})) {
    // "USB接続" arrives as 0 to 3 and 3 to 5 and becomes one word, marked unspaced by its second
    // piece. Emoji pieces are never joined, so the emoji flag set by the first piece stays right.
    if (piece.joined && !words.isEmpty() && piece.start == end) {
      end = piece.end;
      words.last().text = text.mid(start, end - start).toString();
      words.last().unspaced = words.last().unspaced || piece.kind == PieceKind::unspaced;
      continue;
    }
    start = piece.start;
    end = piece.end;
    words.append({text.mid(start, end - start).toString(), piece.kind == PieceKind::unspaced,
                  piece.kind == PieceKind::emoji});
  }
  return words;
}

}  // namespace korvel::search
