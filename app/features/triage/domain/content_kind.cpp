/*
 * Maps a stored content type to its kind by case-sensitive comparison after trimming: " url "
 * gives url, while "URL" falls through to unknown.
 */
#include "features/triage/domain/content_kind.h"

namespace korvel {

ContentKind contentKindFromContentType(const QString& contentType) {
  const QString type = contentType.trimmed();
  if (type == QLatin1String("text")) return ContentKind::text;
  if (type == QLatin1String("url")) return ContentKind::url;
  if (type == QLatin1String("filePath")) return ContentKind::filePath;
  if (type == QLatin1String("imagePath")) return ContentKind::imagePath;
  if (type == QLatin1String("videoPath")) return ContentKind::videoPath;
  return ContentKind::unknown;
}

}  // namespace korvel
