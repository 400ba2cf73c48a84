#pragma once

// The local path a preview pane reads for a clip's payload: a plain path, or
// the file path of a "file://" URL with its escapes decoded ("%20" is a
// blank). None when nothing is left after trimming. Panes whose format keeps
// backslashes as separators use `previewPanePath`, which also turns every
// "\" into "/".

#include <QString>

#include <optional>

namespace korvel {

std::optional<QString> resolveAccessiblePath(const QString& payload);

std::optional<QString> previewPanePath(const QString& payload);

// The folder part of a path: everything before its last "/", or none when it
// has no "/" (or only the leading one of the root, which is kept).
std::optional<QString> previewFolderOf(const QString& path);

}  // namespace korvel
