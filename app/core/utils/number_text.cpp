/*
 * Turns a double into text through std::to_chars, whose shortest form reads back to the same
 * value; NaN and the infinities get fixed words before it runs.
 */
#include "core/utils/number_text.h"

#include <charconv>
#include <cmath>

namespace korvel {

QString shortestDoubleText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

}  // namespace korvel
