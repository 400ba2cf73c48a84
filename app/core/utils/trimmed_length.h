#pragma once

// The length (UTF-16 code units) `QString::trimmed` would give, without
// copying the text: cheap on a copy of many megabytes.

#include <QString>

namespace korvel {

inline qsizetype trimmedLength(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text.at(start).isSpace()) ++start;
  while (end > start && text.at(end - 1).isSpace()) --end;
  return end - start;
}

}  // namespace korvel
