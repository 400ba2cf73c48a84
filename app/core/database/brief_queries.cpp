// Brief, keyword and research-profile queries.
#include "core/database/korvel_database.h"

namespace korvel {
namespace {

const QString kDocuments = QStringLiteral("synthesis_documents");
const QString kBlocks = QStringLiteral("synthesis_blocks");
// Shared by the one-time read and the watch, so both give the same order. Blocks with equal
// `outline_order` fall back to their creation time.
const QString kBlocksOfDocument =
    QStringLiteral("SELECT * FROM synthesis_blocks WHERE document_id = ? ORDER BY outline_order ASC, created_at ASC");

}  // namespace

WatchPtr<std::vector<SynthesisDocument>> KorvelDatabase::watchSynthesisDocuments() {
  // Pinned documents come first; each later column only decides between rows that are equal in the
  // ones before it.
  return watchRows<SynthesisDocumentsTable>(
      {}, {},
      QStringLiteral("ORDER BY is_pinned DESC, last_opened_at DESC, content_updated_at DESC, updated_at DESC"));
}

QFuture<std::optional<SynthesisDocument>> KorvelDatabase::getSynthesisDocumentById(const QString& documentId) {
  return run([documentId](DatabaseConnection& c) -> std::optional<SynthesisDocument> {
    auto rows = c.selectRows<SynthesisDocumentsTable>(QStringLiteral("SELECT * FROM synthesis_documents WHERE id = ?"),
                                                      {documentId});
    // An unknown id is a normal answer, an empty optional, and not a failed future.
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  });
}

QFuture<qint64> KorvelDatabase::upsertSynthesisDocument(SynthesisDocumentsCompanion document) {
  // The closure owns the record, so the work does not depend on the caller's object once this
  // method has returned.
  return run([document = std::move(document)](DatabaseConnection& c) {
    return c.upsert(document, QStringLiteral("id"));
  });
}

QFuture<int> KorvelDatabase::deleteSynthesisDocument(const QString& documentId) {
  return deleteWhere(synthesisDocuments(), QStringLiteral("id = ?"), {documentId});
}

QFuture<std::vector<SynthesisBlock>> KorvelDatabase::getSynthesisBlocks(const QString& documentId) {
  return run([documentId](DatabaseConnection& c) {
    return c.selectRows<SynthesisBlocksTable>(kBlocksOfDocument, {documentId});
  });
}

WatchPtr<std::vector<SynthesisBlock>> KorvelDatabase::watchSynthesisBlocks(const QString& documentId) {
  return watch<std::vector<SynthesisBlock>>({kBlocks}, [documentId](DatabaseConnection& c) {
    return c.selectRows<SynthesisBlocksTable>(kBlocksOfDocument, {documentId});
  });
}

QFuture<qint64> KorvelDatabase::upsertSynthesisBlock(SynthesisBlocksCompanion block) {
  return run([block = std::move(block)](DatabaseConnection& c) { return c.upsert(block, QStringLiteral("id")); });
}

QFuture<int> KorvelDatabase::deleteSynthesisBlock(const QString& blockId) {
  return deleteWhere(synthesisBlocks(), QStringLiteral("id = ?"), {blockId});
}

QFuture<void> KorvelDatabase::reorderSynthesisBlocks(const QString& documentId, std::vector<QString> blockIds) {
  // The position in the list becomes the block's `outline_order`: for {b, c, a}, b gets 0, c gets
  // 1 and a gets 2. One transaction covers all the updates, so a failure part way does not leave a
  // mixture of old and new positions. A block left out of the list keeps its old number and may
  // then tie with a renumbered one. The updates match on block id alone, so the caller passes
  // blocks of this document.
  return transaction([documentId, blockIds = std::move(blockIds)](DatabaseConnection& c) {
    for (size_t i = 0; i < blockIds.size(); ++i) {
      SynthesisBlocksCompanion values;
      values.outlineOrder = static_cast<qint64>(i);
      values.updatedAt = currentTime();
      c.update(values, QStringLiteral("id = ?"), {blockIds[i]});
    }
    // Moving blocks does not change the document's own row, so its time is set here;
    // `watchSynthesisDocuments` uses that time as its last sort key. This happens for an empty
    // list too.
    SynthesisDocumentsCompanion touched;
    touched.updatedAt = currentTime();
    c.update(touched, QStringLiteral("id = ?"), {documentId});
  });
}

QFuture<std::vector<SynthesisAttachment>> KorvelDatabase::getSynthesisAttachmentsForDocument(
    const QString& documentId) {
  return run([documentId](DatabaseConnection& c) {
    // The document is reached through the block each attachment belongs to, so an attachment whose
    // block row is gone is not returned. Selecting only `synthesis_attachments.*` keeps the
    // block's columns, which include another `id`, out of the mapped row.
    return c.selectRows<SynthesisAttachmentsTable>(
        QStringLiteral("SELECT synthesis_attachments.* FROM synthesis_attachments "
                       "INNER JOIN synthesis_blocks ON synthesis_blocks.id = synthesis_attachments.block_id "
                       "WHERE synthesis_blocks.document_id = ?"),
        {documentId});
  });
}

QFuture<qint64> KorvelDatabase::saveSynthesisExport(SynthesisExportsCompanion exportRecord) {
  // Replacing swaps the whole conflicting row for the new one, so the record must carry every
  // column worth keeping.
  return insert(std::move(exportRecord), InsertMode::orReplace);
}

QFuture<KeywordFrequencies> KorvelDatabase::getKeywordFrequencies() {
  return run([](DatabaseConnection& c) {
    KeywordFrequencies out;
    // Only the master notebook's terms are read. The columns are taken by position below, term at
    // 0 and frequency at 1, so the SELECT list must keep this order. There is no ORDER BY, so
    // callers cannot count on an order.
    for (const SqlRow& row : c.select(QStringLiteral("SELECT term, frequency FROM halvex_keywords WHERE notebook_id = ?"),
                                      {QString::fromLatin1(masterNotebookId)}))
      out.emplace_back(readText(row.at(0)), readInteger(row.at(1)));
    return out;
  });
}

QFuture<qint64> KorvelDatabase::saveTermSimilarity(const QString& termA, const QString& termB, double similarity) {
  // The two terms are stored in the order given; nothing here sorts the pair.
  return insert(HalvexConnectionsCompanion::insert(termA, termB, similarity), InsertMode::orReplace);
}

QFuture<qint64> KorvelDatabase::saveResearchProfile(ResearchProfilesCompanion profile) {
  return insert(std::move(profile), InsertMode::orReplace);
}

}  // namespace korvel
