#pragma once

#include <QString>

namespace korvel {

// The extension a pane reads a file by: the text after the last "." of the
// path, lower-cased, or the whole path lower-cased when it holds no dot.
inline QString previewFileExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? path : path.mid(dot + 1)).toLower();
}

}  // namespace korvel
