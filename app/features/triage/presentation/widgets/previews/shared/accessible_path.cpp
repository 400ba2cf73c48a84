/*
 * Turns a payload into an optional local path and finds a path's folder by its last slash.
 */
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"

#include "core/models/clip_utils.h"

namespace korvel {

std::optional<QString> resolveAccessiblePath(const QString& payload) {
  const QString path = clip_utils::normalizedLocalPath(payload);
  // Trimming serves the test alone; the path is returned with its blanks.
  if (path.trimmed().isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> previewPanePath(const QString& payload) {
  std::optional<QString> path = resolveAccessiblePath(QString(payload).replace(QLatin1Char('\\'), QLatin1Char('/')));
  return path;
}

std::optional<QString> previewFolderOf(const QString& path) {
  // "/a/b" gives "/a", "/a" gives "/", and "a" gives none.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return std::nullopt;
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

}  // namespace korvel
