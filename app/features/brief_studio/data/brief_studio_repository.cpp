/*
 * Turns calls about briefs and their sections into database work and hands the rows back as
 * models. Section writes run in a transaction that changes the row and then moves the parent
 * brief's times through `touch`, so both succeed or fail together. Reordering differs: it awaits
 * the reorder first and touches the brief in a second step. Creating or changing a section goes
 * through `blockRow`, which builds the complete row from the model.
 */
#include "features/brief_studio/data/brief_studio_repository.h"

#include <QUuid>

#include "core/utils/clock.h"

namespace korvel {

namespace {

const QString kUntitled = QStringLiteral("Untitled Brief");
// Shared by the one-off reads and the watch, so they agree on the order. Sections with the same
// outline order are settled by creation time, oldest first.
const QString kDocumentBlocks =
    QStringLiteral("SELECT * FROM synthesis_blocks WHERE document_id = ? ORDER BY outline_order ASC, created_at ASC");
const QString kWatchedDocumentsOrder =
    QStringLiteral("SELECT * FROM synthesis_documents "
                   "ORDER BY is_pinned DESC, last_opened_at DESC, content_updated_at DESC, updated_at DESC");

// Gives the 36-character hyphenated form, used as the id of new briefs, sections and export
// records.
QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Stored times are whole seconds; so are the times this repository writes.
QDateTime now() { return timeFromSeconds(clockNowDateTime().toSecsSinceEpoch()); }

std::vector<BriefSectionModel> sectionsOf(const std::vector<SynthesisBlock>& rows) {
  std::vector<BriefSectionModel> out;
  out.reserve(rows.size());
  for (const SynthesisBlock& row : rows) out.push_back(BriefSectionModel::fromRow(row));
  return out;
}

// `fromRow` reads no sections, so the models from here have empty `blocks`; `getDocumentById` adds
// them with a second query.
std::vector<BriefDocumentModel> documentsOf(const std::vector<SynthesisDocument>& rows) {
  std::vector<BriefDocumentModel> out;
  out.reserve(rows.size());
  for (const SynthesisDocument& row : rows) out.push_back(BriefDocumentModel::fromRow(row));
  return out;
}

// The whole row of a section; the canvas columns follow from its order.
SynthesisBlocksCompanion blockRow(const BriefSectionModel& section, const QDateTime& updatedAt) {
  // The model has no fields for canvas place, canvas size or pin, so each write sets those columns
  // anew and replaces what a stored row held there.
  auto row = SynthesisBlocksCompanion::insert(section.id, section.documentId, BriefSectionTypeX::name(section.type));
  const QString title = section.title.trimmed();
  // A title of nothing but spaces is stored as no title. It reads back as an empty string, for
  // which `resolvedTitle` gives the default of the section's type.
  row.title = title.isEmpty() ? std::optional<QString>() : std::optional<QString>(title);
  row.content = section.content;
  row.contentJson = std::nullopt;
  // Metadata that is not a JSON object is written as an empty object, because `decodeBriefJsonMap`
  // accepts nothing else when the row is read back.
  row.metadataJson = dumpJson(section.metadata.is_object() ? section.metadata : OrderedJson::object());
  row.isCollapsed = section.isCollapsed;
  row.x = 48.0;
  // The first section, order 0, sits at 64 and each further step in the order adds 24: order 3
  // gives 3 * 24 + 64 = 136. That is less than the height of 220, so neighbours overlap, and
  // `zIndex` rises with the same order.
  row.y = static_cast<double>(section.outlineOrder) * 24.0 + 64.0;
  row.width = 420.0;
  row.height = 220.0;
  row.zIndex = section.outlineOrder;
  row.outlineOrder = section.outlineOrder;
  row.sectionKey = std::nullopt;
  row.isPinned = false;
  row.createdAt = section.createdAt;
  row.updatedAt = updatedAt;
  return row;
}

// A brief's content and update times move to `at`.
void touch(DatabaseConnection& c, const QString& documentId, const QDateTime& at) {
  // The companion carries just the two times, so title, pin and routing values stay as stored. The
  // write goes through the caller's connection and thereby belongs to the caller's transaction. An
  // id without a row matches nothing.
  SynthesisDocumentsCompanion touched;
  touched.contentUpdatedAt = at;
  touched.updatedAt = at;
  c.update(touched, QStringLiteral("id = ?"), {documentId});
}

// Takes the open connection rather than starting its own database call, so `updateBlockFields` and
// `deleteBlock` can read the row inside the transaction that then changes it.
std::optional<SynthesisBlock> blockRowById(DatabaseConnection& c, const QString& id) {
  auto rows = c.selectRows<SynthesisBlocksTable>(QStringLiteral("SELECT * FROM synthesis_blocks WHERE id = ?"), {id});
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

}  // namespace

// The database is held by reference, not owned, and must outlive the repository.
BriefStudioRepository::BriefStudioRepository(KorvelDatabase& db, QObject* parent) : QObject(parent), db_(db) {}

QFuture<QString> BriefStudioRepository::createDocument() {
  const QString id = freshId();
  // One reading of the clock serves all five times below, so a new brief starts with them exactly
  // equal.
  const QDateTime at = now();
  auto row = SynthesisDocumentsCompanion::insert(id);
  row.title = kUntitled;
  row.goal = std::nullopt;
  row.instructions = std::nullopt;
  row.viewMode = "outline";
  row.settingsJson = "{}";
  row.createdAt = at;
  row.updatedAt = at;
  row.contentUpdatedAt = at;
  row.metadataUpdatedAt = at;
  row.lastOpenedAt = at;
  // The number the upsert yields is dropped in favour of the id made above. The id arrives once
  // the row is written; if the write fails, the continuation is skipped and the error passes on.
  return db_.upsertSynthesisDocument(row).then([id](qint64) { return id; });
}

QFuture<std::optional<BriefDocumentModel>> BriefStudioRepository::getDocumentById(const QString& id) {
  // The brief and its sections are read in the same database callback. A missing brief returns
  // before the sections are queried, so no result means no brief, while a brief without sections
  // comes back with empty `blocks`.
  return db_.run([id](DatabaseConnection& c) -> std::optional<BriefDocumentModel> {
    const auto rows =
        c.selectRows<SynthesisDocumentsTable>(QStringLiteral("SELECT * FROM synthesis_documents WHERE id = ?"), {id});
    if (rows.empty()) return std::nullopt;
    return BriefDocumentModel::fromRow(rows.front())
        .copyWith(sectionsOf(c.selectRows<SynthesisBlocksTable>(kDocumentBlocks, {id})));
  });
}

QFuture<std::vector<BriefDocumentModel>> BriefStudioRepository::getDocuments() {
  return db_.run([](DatabaseConnection& c) {
    return documentsOf(c.selectRows<SynthesisDocumentsTable>(QStringLiteral("SELECT * FROM synthesis_documents")));
  });
}

WatchPtr<std::vector<BriefDocumentModel>> BriefStudioRepository::watchDocuments() {
  return db_.watch<std::vector<BriefDocumentModel>>({QStringLiteral("synthesis_documents")}, [](DatabaseConnection& c) {
    return documentsOf(c.selectRows<SynthesisDocumentsTable>(kWatchedDocumentsOrder));
  });
}

WatchPtr<std::optional<BriefDocumentModel>> BriefStudioRepository::watchDocumentById(const QString& id) {
  // Depends on the documents table alone and yields the brief with empty `blocks`;
  // `watchBlocksForDocument` is the watch that supplies the sections.
  return db_.watch<std::optional<BriefDocumentModel>>(
      {QStringLiteral("synthesis_documents")}, [id](DatabaseConnection& c) -> std::optional<BriefDocumentModel> {
        const auto rows = c.selectRows<SynthesisDocumentsTable>(
            QStringLiteral("SELECT * FROM synthesis_documents WHERE id = ?"), {id});
        if (rows.empty()) return std::nullopt;
        return BriefDocumentModel::fromRow(rows.front());
      });
}

QFuture<void> BriefStudioRepository::updateDocumentFields(const QString& id, std::optional<QString> title,
                                                          std::optional<bool> isPinned,
                                                          std::optional<QDateTime> lastOpenedAt) {
  SynthesisDocumentsCompanion values;
  // An argument left out leaves its column alone. An empty title still counts as given: it is
  // stored and moves both times.
  if (title) {
    const QDateTime at = now();
    values.title = *title;
    values.contentUpdatedAt = at;
    values.updatedAt = at;
  }
  if (isPinned) values.isPinned = *isPinned;
  // The caller's time may carry milliseconds, so it is cut to the whole seconds used elsewhere:
  // 12:00:05.900 is stored as 12:00:05.
  if (lastOpenedAt) values.lastOpenedAt = timeFromSeconds(lastOpenedAt->toSecsSinceEpoch());
  return db_.update(values, QStringLiteral("id = ?"), {id}).then([](int) {});
}

QFuture<void> BriefStudioRepository::updateDocumentRouting(const QString& id, int healthScore,
                                                           std::optional<QString> inferredCategory,
                                                           std::optional<double> relevanceScore) {
  // Both optionals are assigned whether or not they hold a value, unlike the guarded fields of
  // `updateDocumentFields`. Of the times just the metadata one moves, and `watchDocuments` does
  // not sort by it, so a new score leaves the brief's place in that list unchanged.
  SynthesisDocumentsCompanion values;
  values.healthScore = qint64{healthScore};
  values.inferredCategory = std::move(inferredCategory);
  values.relevanceScore = relevanceScore;
  values.metadataUpdatedAt = now();
  return db_.update(values, QStringLiteral("id = ?"), {id}).then([](int) {});
}

QFuture<void> BriefStudioRepository::deleteDocument(const QString& id) {
  return db_.deleteSynthesisDocument(id).then([](int) {});
}

QFuture<std::vector<BriefSectionModel>> BriefStudioRepository::getBlocksForDocument(const QString& documentId) {
  return db_.run([documentId](DatabaseConnection& c) {
    return sectionsOf(c.selectRows<SynthesisBlocksTable>(kDocumentBlocks, {documentId}));
  });
}

WatchPtr<std::vector<BriefSectionModel>> BriefStudioRepository::watchBlocksForDocument(const QString& documentId) {
  return db_.watch<std::vector<BriefSectionModel>>({QStringLiteral("synthesis_blocks")},
                                                    [documentId](DatabaseConnection& c) {
                                                      return sectionsOf(c.selectRows<SynthesisBlocksTable>(
                                                          kDocumentBlocks, {documentId}));
                                                    });
}

QFuture<std::optional<BriefSectionModel>> BriefStudioRepository::getBlockById(const QString& id) {
  return db_.run([id](DatabaseConnection& c) -> std::optional<BriefSectionModel> {
    const auto row = blockRowById(c, id);
    if (!row) return std::nullopt;
    return BriefSectionModel::fromRow(*row);
  });
}

QFuture<QString> BriefStudioRepository::createBlock(const QString& documentId, BriefSectionType type,
                                                    const QString& title, const QString& content,
                                                    const OrderedJson& metadata, std::optional<qint64> outlineOrder) {
  BriefSectionModel section;
  section.id = freshId();
  section.documentId = documentId;
  section.type = type;
  section.title = title;
  section.content = content;
  section.metadata = metadata;
  section.createdAt = now();
  section.updatedAt = section.createdAt;
  // The count and the insert share one transaction, so no other write can change the count between
  // them. With three sections the count is 3, which follows orders 0, 1 and 2. The lambda is
  // mutable because the order is filled into its own copy of the section.
  return db_.transaction([section, outlineOrder](DatabaseConnection& c) mutable {
    // A count, not the highest order plus one: after a deletion a new section
    // can share its order with an older one, which then comes first.
    section.outlineOrder = outlineOrder.value_or(readInteger(c.selectValue(
        QStringLiteral("SELECT COUNT(id) FROM synthesis_blocks WHERE document_id = ?"), {section.documentId})));
    c.upsert(blockRow(section, section.updatedAt), QStringLiteral("id"));
    touch(c, section.documentId, section.updatedAt);
    return section.id;
  });
}

QFuture<void> BriefStudioRepository::upsertBlock(const BriefSectionModel& section) {
  const QDateTime at = now();
  // The row and the brief's id are captured by value, so the work does not depend on the caller's
  // model staying alive. The row gets `at` as its update time; the model's own `updatedAt` is
  // ignored.
  return db_.transaction([row = blockRow(section, at), documentId = section.documentId, at](DatabaseConnection& c) {
    c.upsert(row, QStringLiteral("id"));
    touch(c, documentId, at);
  });
}

QFuture<bool> BriefStudioRepository::updateBlockFields(const QString& id, std::optional<QString> title,
                                                       std::optional<QString> content,
                                                       std::optional<bool> isCollapsed) {
  const QDateTime at = now();
  return db_.transaction([id, title, content, isCollapsed, at](DatabaseConnection& c) {
    // Reading inside the transaction matters: fields not given are filled from this row, and a
    // copy read earlier could overwrite a newer change with old text.
    const auto row = blockRowById(c, id);
    if (!row) return false;
    const BriefSectionModel stored = BriefSectionModel::fromRow(*row);
    const BriefSectionModel changed = stored.copyWith(at, title, content, isCollapsed);
    // The whole row is rebuilt from the model, not just the given columns. The title is therefore
    // trimmed, the metadata encoded afresh and the canvas columns computed again from the order.
    c.upsert(blockRow(changed, at), QStringLiteral("id"));
    touch(c, stored.documentId, at);
    return true;
  });
}

QFuture<void> BriefStudioRepository::deleteBlock(const QString& id) {
  const QDateTime at = now();
  return db_.transaction([id, at](DatabaseConnection& c) {
    // The row is read before it is deleted because `touch` needs the id of its brief, which the
    // caller does not pass. When there is no row, no brief is touched either.
    const auto row = blockRowById(c, id);
    if (!row) return;
    c.deleteWhere(SynthesisBlocksTable::instance(), QStringLiteral("id = ?"), {id});
    touch(c, row->documentId, at);
  });
}

QFuture<void> BriefStudioRepository::reorderBlocks(const QString& documentId,
                                                   const std::vector<QString>& orderedIds) {
  return reorderThenTouch(documentId, orderedIds).future();
}

// The parameters are taken by value because the coroutine suspends at each await, and references
// to the caller's arguments could be dangling by the time it resumes.
UiTask<void> BriefStudioRepository::reorderThenTouch(QString documentId, std::vector<QString> orderedIds) {
  auto reordered = db_.reorderSynthesisBlocks(documentId, std::move(orderedIds));
  co_await awaitFuture(reordered, this);
  // The clock is read after the reorder has finished, so the brief's times reflect its completion.
  // The touch is a transaction of its own: a failed reorder leaves the times alone, while a failed
  // touch leaves the new order in place.
  const QDateTime at = now();
  auto touched = db_.transaction([documentId, at](DatabaseConnection& c) { touch(c, documentId, at); });
  co_await awaitFuture(touched, this);
}

QFuture<std::vector<BriefSectionModel>> BriefStudioRepository::getReusableBlocks(
    std::optional<QString> excludeDocumentId, int limit) {
  return db_.run([excludeDocumentId, limit](DatabaseConnection& c) {
    // Arguments must be pushed in the order of the question marks in the text: first the excluded
    // brief, if there is one, then the limit.
    SqlArgs args;
    QString sql = QStringLiteral("SELECT * FROM synthesis_blocks");
    if (excludeDocumentId) {
      sql += QStringLiteral(" WHERE NOT (document_id = ?)");
      args.push_back(*excludeDocumentId);
    }
    sql += QStringLiteral(" ORDER BY updated_at DESC LIMIT ?");
    args.push_back(qint64{limit});
    // The limit applies before blank sections are dropped.
    std::vector<BriefSectionModel> out;
    // With a limit of 10 and 3 blank sections among the ten newest, 7 come back, so a short result
    // does not mean that no more exist. The temporary vector lives for the whole loop, which lets
    // its elements be moved out.
    for (BriefSectionModel& section : sectionsOf(c.selectRows<SynthesisBlocksTable>(sql, args)))
      if (!section.content.trimmed().isEmpty()) out.push_back(std::move(section));
    return out;
  });
}

QFuture<std::vector<BriefAttachmentMeta>> BriefStudioRepository::getAttachmentsForDocument(
    const QString& documentId) {
  return db_.getSynthesisAttachmentsForDocument(documentId).then([](const std::vector<SynthesisAttachment>& rows) {
    std::vector<BriefAttachmentMeta> out;
    out.reserve(rows.size());
    for (const SynthesisAttachment& row : rows) out.push_back(BriefAttachmentMeta::fromRow(row));
    return out;
  });
}

QFuture<void> BriefStudioRepository::recordExport(const QString& documentId, const QString& filePath,
                                                  const QString& format, const OrderedJson& metadata) {
  // Each call makes a record with its own id, even for a path exported before. The brief's times
  // are not moved here, since an export changes no content.
  auto row = SynthesisExportsCompanion::insert(freshId(), documentId, format, filePath);
  row.metadataJson = dumpJson(metadata);
  row.createdAt = now();
  return db_.saveSynthesisExport(row).then([](qint64) {});
}

// The repository uses the database of the same container that builds it.
const Provider<BriefStudioRepository> briefStudioRepositoryProvider{
    "briefStudioRepositoryProvider",
    [](ProviderContainer& container) { return std::make_unique<BriefStudioRepository>(dbProvider(container)); }};

}  // namespace korvel
