#include "core/utils/user_characters.h"

#include <QTextBoundaryFinder>

namespace korvel {

qsizetype userCharacterCount(const QString& text) {
  if (text.isEmpty()) return 0;
  // Text without combining marks, joiners or surrogates (below U+0300) has a
  // character per unit, but for a line break written as CR LF.
  qsizetype pairs = 0;
  bool simple = true;
  for (qsizetype i = 0; i < text.size() && simple; ++i) {
    const char16_t c = text.at(i).unicode();
    simple = c < 0x300;
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++pairs;
  }
  if (simple) return text.size() - pairs;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() >= 0) ++count;
  return count;
}

QString leftUserCharacters(const QString& text, qsizetype count) {
  if (count < 1) return QString();
  if (count >= text.size()) return text;  // never more characters than units
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

}  // namespace korvel
