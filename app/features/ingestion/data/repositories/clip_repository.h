#pragma once

// The writer of clip rows for the ingest road and for the screens that
// archive, restore or link clips. Equal content never yields two rows: a
// save with a known content hash merges into the stored clip. Archiving is
// the only deletion it offers. Every operation runs on the database thread;
// the futures finish there and carry the database's errors.

#include <QFuture>
#include <QString>

#include <optional>

#include "core/database/korvel_database.h"
#include "core/providers/provider_container.h"

namespace korvel {

class ClipRepository {
 public:
  explicit ClipRepository(KorvelDatabase& db) : db_(db) {}

  // Inserts the clip, or merges its article text, summary and tag (those that
  // are set) into the clip that already has its content hash, also when a
  // concurrent save stored that clip first. Returns the id of the row that
  // holds the content.
  QFuture<QString> saveClipEvent(ClipEventsCompanion companion);
  // Sets the timestamp to now; nothing else changes (an archived clip stays archived).
  QFuture<void> touchClip(const QString& id);
  // The id of the clip with that content hash, archived clips included.
  QFuture<std::optional<QString>> findClipIdByHash(const QString& contentHash);
  // Folds the source clip into the target in one transaction: texts, link
  // metadata, manual tag and folder links move to the target, and the source
  // is archived. Nothing happens when the ids are equal or either clip is missing.
  QFuture<void> consolidateDuplicateClip(const QString& sourceId, const QString& targetId);
  // Inserts the link metadata, replacing the clip's earlier row.
  QFuture<void> saveUrlMetadata(UrlMetadataCompanion metadata);
  // Archives the clip; no row is removed.
  QFuture<void> deleteClip(const QString& id);
  // Brings an archived clip back unchanged.
  QFuture<void> restoreClip(const QString& id);

 private:
  KorvelDatabase& db_;
};

// The same operations for a task that already runs on the database thread.
namespace clip_rows {
std::optional<QString> findClipIdByHash(DatabaseConnection& c, const QString& contentHash);
std::optional<ClipEvent> getClipById(DatabaseConnection& c, const QString& id);
void touchClip(DatabaseConnection& c, const QString& id);
QString saveClipEvent(DatabaseConnection& c, const ClipEventsCompanion& companion);
// saveClipEvent for a caller that has just found no clip with the content's
// hash in the same transaction: the row is inserted without looking again.
QString insertNewClipEvent(DatabaseConnection& c, const ClipEventsCompanion& companion);
}  // namespace clip_rows

extern const Provider<ClipRepository> clipRepositoryProvider;

}  // namespace korvel
