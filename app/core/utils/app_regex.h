#pragma once

// The application's regular-expression rules: `\w`, `\d` and `\b` stay ASCII,
// while `\s` means Unicode white space. Write patterns with `\s` as usual and
// build them through `appRegex`, which puts the shared white-space class in
// its place (inside or outside a character class). Keep the result in a
// function-local static so each pattern compiles once.

#include <QRegularExpression>
#include <QString>

namespace korvel {

// The Unicode white-space characters, as the body of a character class.
inline constexpr const char* kUnicodeSpaceClassBody =
    "\\t\\n\\v\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";

// True for the characters the shared class matches (what `\s` means here).
constexpr bool isUnicodeSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

// Rewrites `\s` (and `\S`) in `pattern` to the shared class.
QString expandUnicodeSpace(const QString& pattern);

// A compiled pattern under the rules above.
QRegularExpression appRegex(const QString& pattern,
                            QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

}  // namespace korvel
