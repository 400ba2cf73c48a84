#include "core/utils/visible_file_name.h"

namespace korvel {

bool isHiddenNameCharacter(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // control characters
  switch (c) {
    case 0x00AD:  // soft hyphen
    case 0x061C:  // Arabic letter mark
    case 0x180E:  // Mongolian vowel separator
    case 0x200B:  // zero-width space
    case 0x200E:  // left-to-right mark
    case 0x200F:  // right-to-left mark
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
    case 0xFEFF:  // byte order mark, zero-width no-break space
      return true;
    default: break;
  }
  return (c >= 0x202A && c <= 0x202E)     // embeddings and overrides
         || (c >= 0x2060 && c <= 0x2064)  // word joiner, invisible operators
         || (c >= 0x2066 && c <= 0x206F)  // isolates, deprecated format characters
         || (c >= 0xFFF9 && c <= 0xFFFB);  // interlinear annotation
}

QString visibleFileName(const QString& name) {
  QString shown;
  qsizetype copiedUpTo = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    // Every such character lies in the basic plane: a surrogate is never one.
    const char16_t c = name.at(i).unicode();
    if (!isHiddenNameCharacter(c)) continue;
    if (shown.isEmpty()) shown.reserve(name.size() + 16);
    shown += QStringView(name).mid(copiedUpTo, i - copiedUpTo);
    shown += QStringLiteral("\u2039U+%1\u203A").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper();
    copiedUpTo = i + 1;
  }
  if (copiedUpTo == 0) return name;
  shown += QStringView(name).mid(copiedUpTo);
  return shown;
}

}  // namespace korvel
