#include "core/services/summarizer_engine_preprocessor.h"

#include <array>
#include <optional>
#include <vector>

#include "core/services/summarizer_engine_text.h"
#include "core/utils/app_regex.h"

namespace korvel {
namespace {

using summarizer::isAsciiDigit;
using summarizer::isAsciiLetter;
using summarizer::trimmedText;

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isHexDigit(QChar c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

int hexValue(QChar c) {
  if (isAsciiDigit(c)) return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  return c.unicode() - u'A' + 10;
}

// The code of the digits in [from, to), or none past U+10FFFF.
std::optional<char32_t> referenceValue(const QString& text, qsizetype from, qsizetype to, int base) {
  char32_t value = 0;
  for (qsizetype i = from; i < to; ++i) {
    value = value * char32_t(base) + char32_t(base == 16 ? hexValue(text.at(i)) : text.at(i).unicode() - u'0');
    if (value > kMaxCodePoint) return std::nullopt;
  }
  return value;
}

void appendCode(QString& out, char32_t code) {
  if (code > 0xFFFF) {
    out += QChar(QChar::highSurrogate(code));
    out += QChar(QChar::lowSurrogate(code));
  } else {
    out += QChar(char16_t(code));
  }
}

// Every "&#<digits>;" (or "&#x<hex digits>;") as the character it names, in
// one left-to-right pass; a reference beyond U+10FFFF stays as written.
QString decodeReferences(const QString& text, bool hex) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype digitsFrom = i + (hex ? 3 : 2);
    if (text.at(i) == u'&' && digitsFrom <= n && text.at(i + 1) == u'#' && (!hex || text.at(i + 2) == u'x')) {
      qsizetype end = digitsFrom;
      while (end < n && (hex ? isHexDigit(text.at(end)) : isAsciiDigit(text.at(end)))) ++end;
      if (end > digitsFrom && end < n && text.at(end) == u';') {
        if (const auto code = referenceValue(text, digitsFrom, end, hex ? 16 : 10)) {
          appendCode(out, *code);
        } else {
          out += QStringView(text).mid(i, end + 1 - i);
        }
        i = end + 1;
        continue;
      }
    }
    out += text.at(i);
    ++i;
  }
  return out;
}

// The length of a list marker and its blank at the start of a trimmed line:
// "-", "*", "•", digits with "." or ")", or one ASCII letter with "." or ")".
qsizetype listMarkerLength(const QString& line) {
  if (line.isEmpty()) return 0;
  qsizetype marker = 0;
  const QChar first = line.at(0);
  if (first == u'-' || first == u'*' || first == u'\u2022') {
    marker = 1;
  } else {
    qsizetype digits = 0;
    while (digits < line.size() && isAsciiDigit(line.at(digits))) ++digits;
    if (digits == 0 && isAsciiLetter(first)) digits = 1;
    if (digits == 0 || digits >= line.size()) return 0;
    if (line.at(digits) != u'.' && line.at(digits) != u')') return 0;
    marker = digits + 1;
  }
  return marker < line.size() && line.at(marker) == u' ' ? marker + 1 : 0;
}

bool endsWithSentenceMark(const QString& text) {
  return !text.isEmpty() && (text.back() == u'.' || text.back() == u'!' || text.back() == u'?');
}

bool isWordChar(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_'; }

// Where the last clause break of `head` begins, or -1: one of ",;:-", or one
// of the joining words as a whole word, in any ASCII case.
qsizetype lastClauseBreak(const QString& head) {
  static const std::array<QLatin1StringView, 7> words{
      QLatin1StringView("and"),  QLatin1StringView("but"),     QLatin1StringView("or"),
      QLatin1StringView("which"), QLatin1StringView("that"),   QLatin1StringView("because"),
      QLatin1StringView("however")};
  for (qsizetype p = head.size() - 1; p >= 0; --p) {
    const QChar c = head.at(p);
    if (c == u',' || c == u';' || c == u':' || c == u'-') return p;
    if (!isWordChar(c) || (p > 0 && isWordChar(head.at(p - 1)))) continue;
    for (const QLatin1StringView word : words) {
      const qsizetype end = p + word.size();
      if (end > head.size() || (end < head.size() && isWordChar(head.at(end)))) continue;
      if (QStringView(head).mid(p, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
        bool ascii = true;  // only ASCII letters fold here
        for (qsizetype k = p; k < end; ++k) ascii = ascii && isAsciiLetter(head.at(k));
        if (ascii) return p;
      }
    }
  }
  return -1;
}

}  // namespace

const QSet<QString>& TextPreprocessor::abbreviations() {
  static const QSet<QString> words{"mr",  "mrs", "ms",  "dr",  "prof", "sr",   "jr",   "st",  "vs",  "etc",
                                   "inc", "ltd", "co",  "corp", "dept", "est", "approx", "govt", "gen", "sgt",
                                   "cpl", "pvt", "capt", "col", "lt",   "cmdr", "adm", "maj", "rev", "e.g",
                                   "i.e", "fig", "vol", "no",  "op",   "ed",   "al",  "cf",  "ca",  "viz",
                                   "a.m", "p.m", "u.s", "u.k", "ph.d", "jan", "feb", "aug", "sep", "sept",
                                   "oct", "nov", "dec", "mt",  "ft",   "pp",   "ch",  "sec", "eq",  "ref"};
  return words;
}

QString TextPreprocessor::stripHtml(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (text.at(i) != u'<') {
      out += text.at(i++);
      continue;
    }
    const qsizetype close = text.indexOf(u'>', i + 1);
    if (close < 0) {
      // No tag can close after here.
      out += QStringView(text).mid(i);
      break;
    }
    out += u' ';
    i = close + 1;
  }
  return out;
}

QString TextPreprocessor::decodeHtmlEntities(const QString& text) {
  static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 7> named{{
      {QLatin1StringView("&amp;"), QLatin1StringView("&")},
      {QLatin1StringView("&lt;"), QLatin1StringView("<")},
      {QLatin1StringView("&gt;"), QLatin1StringView(">")},
      {QLatin1StringView("&quot;"), QLatin1StringView("\"")},
      {QLatin1StringView("&nbsp;"), QLatin1StringView(" ")},
      {QLatin1StringView("&#39;"), QLatin1StringView("'")},
      {QLatin1StringView("&apos;"), QLatin1StringView("'")},
  }};
  QString out = text;
  for (const auto& [entity, replacement] : named) out.replace(entity, replacement);
  return decodeReferences(decodeReferences(out, false), true);
}

QString TextPreprocessor::normalizeUnicode(const QString& text) {
  QString out = text;
  out.replace(QChar(0x2018), u'\'');
  out.replace(QChar(0x2019), u'\'');
  out.replace(QChar(0x201C), u'"');
  out.replace(QChar(0x201D), u'"');
  out.replace(QChar(0x2013), u'-');
  out.replace(QChar(0x2014), QStringLiteral(" - "));
  out.replace(QChar(0x2026), QStringLiteral("..."));
  out.replace(QChar(0x00A0), u' ');
  out.remove(QChar(0x200B));
  return out;
}

namespace {

// A line drawn rather than written: a heading's underline or a rule
// ("=====", "-----", "* * *").
bool isRuleLine(const QString& line) {
  if (line.size() < 3) return false;
  for (const QChar c : line)
    if (c != u'=' && c != u'-' && c != u'*' && c != u'_' && c != u'~' && c != u'#' && c != u' ') return false;
  return true;
}

// A manual page's section heading ("NAME", "DESCRIPTION"): one word of
// capitals alone on its line, which names a part and says nothing.
bool isSectionHeading(const QString& line) {
  if (line.size() < 2) return false;
  for (const QChar c : line)
    if (!c.isUpper()) return false;
  return true;
}

// A Markdown heading's "#" marks and their blank ("## Usage" is "Usage").
qsizetype headingMarkLength(const QString& line) {
  qsizetype n = 0;
  while (n < line.size() && n < 6 && line.at(n) == u'#') ++n;
  return n > 0 && n < line.size() && line.at(n) == u' ' ? n + 1 : 0;
}

}  // namespace

QString TextPreprocessor::handleLists(const QString& text) {
  QString out;
  out.reserve(text.size() + 16);
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = trimmedText(lines.at(i));
    if (isRuleLine(line) || isSectionHeading(line)) continue;
    line = trimmedText(line.mid(headingMarkLength(line)));
    const qsizetype marker = listMarkerLength(line);
    if (marker == 0) {
      // A paragraph's last line (a title, a heading) ends its sentence even
      // without a mark, so it never runs on into the next paragraph.
      const QString next = i + 1 < lines.size() ? trimmedText(lines.at(i + 1)) : QString();
      const bool paragraphEnds = i + 1 < lines.size() && (next.isEmpty() || isRuleLine(next));
      out += line;
      if (paragraphEnds && !line.isEmpty() && !endsWithSentenceMark(line) && line.back() != u':' &&
          line.back() != u',' && line.back() != u';')
        out += u'.';
      out += u' ';
      continue;
    }
    QString item = trimmedText(line.mid(marker));
    if (item.isEmpty()) continue;
    item = QString(item.at(0)).toUpper() + item.mid(1);
    if (!endsWithSentenceMark(item)) item += u'.';
    out += item;
    out += u' ';
  }
  return out;
}

QString TextPreprocessor::collapseWhitespace(const QString& text) { return summarizer::collapsedText(text); }

QStringList TextPreprocessor::splitSentences(const QString& text) {
  QStringList sentences;
  QString buffer;
  auto flush = [&] {
    const QString sentence = trimmedText(buffer);
    if (!sentence.isEmpty()) sentences << sentence;
    buffer.clear();
  };
  // Whether the buffer, without its final ".", ends in an abbreviation or an initial.
  auto endsInShortWord = [&] {
    qsizetype end = buffer.size() - 1;
    while (end > 0 && isUnicodeSpace(buffer.at(end - 1).unicode())) --end;
    qsizetype start = end;
    while (start > 0 && !isUnicodeSpace(buffer.at(start - 1).unicode())) --start;
    if (start == end) return false;  // nothing before the "."
    const QStringView word = QStringView(buffer).mid(start, end - start);
    return word.size() == 1 || abbreviations().contains(word.toString().toLower());
  };
  const qsizetype n = text.size();
  // A mark ends a sentence only before a space, the end, or closing quotes
  // and brackets and then one of those: inside a link, a path, a file name
  // or a number ("example.org/a?b=1", "notes.md", "3.14") it is part of a word.
  auto endsHere = [&](qsizetype i) {
    qsizetype next = i + 1;
    while (next < n && (text.at(next) == u'"' || text.at(next) == u'\'' || text.at(next) == u')' ||
                        text.at(next) == u']'))
      ++next;
    return next >= n || isUnicodeSpace(text.at(next).unicode());
  };
  // Ends the sentence at the mark at `i`, with the closing marks after it.
  auto endAt = [&](qsizetype& i) {
    while (i + 1 < n && (text.at(i + 1) == u'"' || text.at(i + 1) == u'\'' || text.at(i + 1) == u')' ||
                         text.at(i + 1) == u']'))
      buffer += text.at(++i);
    flush();
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    buffer += c;
    if (c == u'!' || c == u'?') {
      if (endsHere(i)) endAt(i);
      continue;
    }
    if (c != u'.') continue;
    if (i + 2 < n && text.at(i + 1) == u'.' && text.at(i + 2) == u'.') {
      buffer += QStringLiteral("..");
      i += 2;
      flush();
      continue;
    }
    if (!endsHere(i)) continue;
    if (endsInShortWord()) continue;
    endAt(i);
  }
  flush();
  return sentences;
}

QStringList TextPreprocessor::deduplicateSentences(const QStringList& sentences) {
  summarizer::WordIds ids;
  std::vector<std::vector<int>> keptSets;
  QStringList kept;
  for (const QString& sentence : sentences) {
    std::vector<int> words = ids.idSet(summarizer::wordPieces(sentence.toLower()));
    bool repeated = false;
    for (const auto& other : keptSets) {
      if (summarizer::jaccard(words, other) > kDuplicateSimilarity) {
        repeated = true;
        break;
      }
    }
    if (repeated) continue;
    keptSets.push_back(std::move(words));
    kept << sentence;
  }
  return kept;
}

QStringList TextPreprocessor::truncateLongSentences(const QStringList& sentences) {
  QStringList out;
  out.reserve(sentences.size());
  for (const QString& sentence : sentences) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= sentence.size() && words.size() <= kMaxSentenceWords; ++i) {
      const bool space = i == sentence.size() || isUnicodeSpace(sentence.at(i).unicode());
      if (!space && start < 0) start = i;
      if (space && start >= 0) {
        words << sentence.mid(start, i - start);
        start = -1;
      }
    }
    if (words.size() <= kMaxSentenceWords) {
      out << sentence;
      continue;
    }
    QString head = QStringList(words.mid(0, kMaxSentenceWords)).join(u' ');
    const qsizetype cut = lastClauseBreak(head);
    if (cut < 0) {
      out << head + u'.';
      continue;
    }
    head = trimmedText(head.left(cut));
    if (!endsWithSentenceMark(head)) head += u'.';
    out << head;
  }
  return out;
}

QStringList TextPreprocessor::process(const QString& text) {
  const QString prepared = collapseWhitespace(handleLists(normalizeUnicode(decodeHtmlEntities(stripHtml(text)))));
  QStringList sentences = truncateLongSentences(deduplicateSentences(splitSentences(prepared)));
  sentences.removeIf([](const QString& s) { return trimmedText(s).size() <= 2; });
  return sentences;
}

}  // namespace korvel
