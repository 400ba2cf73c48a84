/*
 * Hashes clipboard pictures, looks a copy up by content hash and then by the hash of its bytes
 * alone, and renews the stored clip it repeats.
 */
#include "features/ingestion/domain/usecases/clip_identity.h"

#include "core/database/database_connection.h"
#include "core/platform/clipboard_images.h"
#include "core/utils/hash_util.h"
#include "features/ingestion/data/repositories/clip_repository.h"

namespace korvel {

// As for a file (core/utils/hash_util.h), the kind of identity goes into the hashed text.
QString clipboardPictureContentHash(const std::optional<QString>& pixelDigest, const QString& bytesHash) {
  // The kind and the null character keep a pixel digest and a byte hash of equal text from giving
  // the same content hash.
  if (pixelDigest) return generateSha256(QStringLiteral("pixels") + QChar(0) + *pixelDigest);
  return generateSha256(QStringLiteral("picture-bytes") + QChar(0) + bytesHash);
}

std::optional<ClipEvent> findRepeatedClip(DatabaseConnection& c, const RepeatQuery& query) {
  if (const std::optional<QString> id = clip_rows::findClipIdByHash(c, query.contentHash))
    return clip_rows::getClipById(c, *id);
  if (!query.bytesHash) return std::nullopt;
  const std::optional<QString> id = clip_rows::findClipIdByHash(c, *query.bytesHash);
  if (!id) return std::nullopt;
  std::optional<ClipEvent> stored = clip_rows::getClipById(c, *id);
  if (!stored) return std::nullopt;
  // Equal bytes are not enough here: a file copied from /b/x.pdf does not repeat a clip stored for
  // /a/x.pdf.
  const bool samePath = stored->payload == query.payload;
  const bool bothClipboardPictures = query.clipboardPicture && isClipboardImagePath(stored->payload);
  if (samePath || bothClipboardPictures) return stored;
  return std::nullopt;
}

void reuseRepeatedClip(DatabaseConnection& c, const ClipEvent& clip) {
  ClipEventsCompanion update;
  update.timestamp = currentTime();
  // Judged by the row as the caller read it, not by the table's present state.
  if (clip.isArchived) update.isArchived = false;
  c.update(update, QStringLiteral("\"id\" = ?"), {clip.id});
}

}  // namespace korvel
