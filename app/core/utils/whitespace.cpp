/*
 * Copies the text in one pass, holding back each blank until a non-space character follows it.
 */
#include "core/utils/whitespace.h"

namespace korvel {

QString collapseWhitespace(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool pendingBlank = false;
  for (const QChar c : text) {
    if (c.isSpace()) {
      // Stays false for leading white space.
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) out += QLatin1Char(' ');
    pendingBlank = false;
    out += c;
  }
  return out;
}

}  // namespace korvel
