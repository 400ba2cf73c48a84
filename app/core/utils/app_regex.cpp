/*
 * Rewrites a pattern in one pass from left to right, then compiles the result. The pass remembers
 * whether it is inside a character class, since that decides how white space is spelled out.
 */
#include "core/utils/app_regex.h"

namespace korvel {

QString expandUnicodeSpace(const QString& pattern) {
  const QString body = QLatin1String(kUnicodeSpaceClassBody);
  QString out;
  out.reserve(pattern.size() + 64);
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == '\\' && i + 1 < pattern.size()) {
      const QChar next = pattern.at(i + 1);
      if (next == 's') {
        // Inside a class the brackets are already there: `[\s,]` takes the bare body, while `\s+`
        // becomes a bracketed class followed by `+`.
        out += inClass ? body : QStringLiteral("[") + body + ']';
      } else if (next == 'S') {
        // Negation only works outside a class; inside one, keep PCRE's own meaning.
        out += inClass ? QStringLiteral("\\S") : QStringLiteral("[^") + body + ']';
      } else if (next == 'Q') {
        // \Q...\E quotes literally: copy it untouched.
        const qsizetype end = pattern.indexOf(QLatin1String("\\E"), i + 2);
        const qsizetype stop = end < 0 ? pattern.size() : end + 2;
        out += pattern.mid(i, stop - i);
        i = stop - 1;
        continue;
      } else {
        // Copied as a pair, so `\[` opens no class and the `s` in `\\s` is not taken for an
        // escape.
        out += c;
        out += next;
      }
      ++i;
      continue;
    }
    if (!inClass && c == '[') {
      inClass = true;
      out += c;
      // A ']' right after '[' or '[^' is a literal member.
      if (i + 1 < pattern.size() && pattern.at(i + 1) == '^') out += pattern.at(++i);
      // Otherwise the `]` in `[^]\s]` would end the class too early.
      if (i + 1 < pattern.size() && pattern.at(i + 1) == ']') out += pattern.at(++i);
      continue;
    }
    if (inClass && c == ']') inClass = false;
    out += c;
  }
  return out;
}

QRegularExpression appRegex(const QString& pattern, QRegularExpression::PatternOptions options) {
  return QRegularExpression(expandUnicodeSpace(pattern), options);
}

}  // namespace korvel
