#pragma once

// The length (UTF-16 code units) `QString::trimmed` would give, and the size
// in bytes of that trimmed text as it was copied (byte_exact_text.h), without
// copying the text: cheap on a copy of many megabytes.

#include <QString>
#include <QStringView>

#include "core/utils/byte_exact_text.h"

namespace korvel {

inline QStringView trimmedView(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text.at(start).isSpace()) ++start;
  while (end > start && text.at(end - 1).isSpace()) --end;
  return QStringView(text).mid(start, end - start);
}

inline qsizetype trimmedLength(const QString& text) { return trimmedView(text).size(); }

// What the Clipboard Size Limit counts: the bytes of the text without the
// white space around it.
inline qsizetype trimmedByteSize(const QString& text) { return byteSizeOfText(trimmedView(text)); }

}  // namespace korvel
