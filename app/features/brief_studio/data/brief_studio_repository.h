#pragma once

// The one object through which the brief studio reads and writes briefs:
// documents, their sections, attachment summaries and export records. It
// keeps no state besides the database. All writes of whole rows go through
// the database's in-place upserts, so rewriting a brief or a section never
// drops the rows that hang on it (sections, attachments, exports).
//
// Times written here come from the application's clock (`clockNow`), in whole
// seconds, like every stored time. Database errors are not caught: they fail
// the returned future.

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/utils/ui_task.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

class BriefStudioRepository : public QObject {
  Q_OBJECT

 public:
  explicit BriefStudioRepository(KorvelDatabase& db, QObject* parent = nullptr);

  KorvelDatabase& database() const { return db_; }

  // ---- briefs ----
  // A brief titled "Untitled Brief", created, opened and changed now; its id.
  QFuture<QString> createDocument();
  // The brief with its sections, or none.
  QFuture<std::optional<BriefDocumentModel>> getDocumentById(const QString& id);
  // Every brief without sections, unordered.
  QFuture<std::vector<BriefDocumentModel>> getDocuments();
  // Every brief without sections: pinned first, then by last opened, content
  // change and update time, all newest first.
  WatchPtr<std::vector<BriefDocumentModel>> watchDocuments();
  WatchPtr<std::optional<BriefDocumentModel>> watchDocumentById(const QString& id);
  // A title also moves the content and update times; pinning and opening move nothing else.
  QFuture<void> updateDocumentFields(const QString& id, std::optional<QString> title = std::nullopt,
                                     std::optional<bool> isPinned = std::nullopt,
                                     std::optional<QDateTime> lastOpenedAt = std::nullopt);
  QFuture<void> updateDocumentRouting(const QString& id, int healthScore, std::optional<QString> inferredCategory,
                                      std::optional<double> relevanceScore);
  // The brief with its sections, their attachments and its export records.
  QFuture<void> deleteDocument(const QString& id);

  // ---- sections ----
  QFuture<std::vector<BriefSectionModel>> getBlocksForDocument(const QString& documentId);
  WatchPtr<std::vector<BriefSectionModel>> watchBlocksForDocument(const QString& documentId);
  QFuture<std::optional<BriefSectionModel>> getBlockById(const QString& id);
  // Without an order the section takes the number of sections the brief has. Its id.
  QFuture<QString> createBlock(const QString& documentId, BriefSectionType type, const QString& title,
                               const QString& content, const OrderedJson& metadata,
                               std::optional<qint64> outlineOrder = std::nullopt);
  // Writes the whole row from the model (updated now); touches the brief.
  QFuture<void> upsertBlock(const BriefSectionModel& section);
  // Changes only the given fields of the section as stored at the moment of
  // the write, in one transaction, and touches its brief. False (and nothing
  // written) when the section no longer exists.
  QFuture<bool> updateBlockFields(const QString& id, std::optional<QString> title = std::nullopt,
                                  std::optional<QString> content = std::nullopt,
                                  std::optional<bool> isCollapsed = std::nullopt);
  // Nothing when the section does not exist.
  QFuture<void> deleteBlock(const QString& id);
  QFuture<void> reorderBlocks(const QString& documentId, const std::vector<QString>& orderedIds);
  // The `limit` most recently updated sections of other briefs, less the blank ones.
  QFuture<std::vector<BriefSectionModel>> getReusableBlocks(std::optional<QString> excludeDocumentId, int limit);
  QFuture<std::vector<BriefAttachmentMeta>> getAttachmentsForDocument(const QString& documentId);

  // ---- exports ----
  QFuture<void> recordExport(const QString& documentId, const QString& filePath, const QString& format,
                             const OrderedJson& metadata);

 private:
  UiTask<void> reorderThenTouch(QString documentId, std::vector<QString> orderedIds);

  KorvelDatabase& db_;
};

extern const Provider<BriefStudioRepository> briefStudioRepositoryProvider;

}  // namespace korvel
