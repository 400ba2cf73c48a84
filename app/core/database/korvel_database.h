#pragma once

// The application database: one SQLite file (`korvel_event_log.sqlite` in the
// private app data folder) reached only through `KorvelDatabase`, which
// `dbProvider` creates once per container and closes at disposal.
//
// Every statement runs on the database thread, one at a time, in the order of
// arrival; the file is opened lazily by the first statement, which first
// creates or upgrades the schema. Callers on the UI thread get
//   - `QFuture`s for single reads and writes (continue with `.then(context, ...)`),
//   - `QueryWatch` objects for watched queries, which emit at once and again
//     after every write reported for one of the tables they read.
//
// Writes through the table layer (`insert`, `update`, `deleteWhere`, and the
// named methods below) are checked before any SQL runs and report their table;
// plain SQL (`run` with `execute`) reports nothing.

#include <QFuture>
#include <QMutexLocker>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/database/database_connection.h"
#include "core/database/database_core.h"
#include "core/database/korvel_tables.g.h"
#include "core/database/library_write_state.h"
#include "core/database/query_watch.h"
#include "core/providers/provider_container.h"

namespace korvel {

// One element of a clip list; full-text searches fill `snippet`.
struct ClipSearchResult {
  ClipEvent clip;
  std::optional<QString> snippet;
  bool operator==(const ClipSearchResult&) const = default;
};

// A folder with the number of clips linked to it.
struct CollectionWithCount {
  Collection collection;
  qint64 count = 0;
  bool operator==(const CollectionWithCount&) const = default;
};

// Term and frequency, in the order of the rows.
using KeywordFrequencies = std::vector<std::pair<QString, qint64>>;

template <class T>
using WatchPtr = std::unique_ptr<QueryWatch<T>>;

class KorvelDatabase {
 public:
  static constexpr int schemaVersion = 24;
  static constexpr const char* fileName = "korvel_event_log.sqlite";
  static constexpr const char* masterNotebookId = "master_corpus";

  // Builds nothing and opens nothing; the first statement opens the file.
  explicit KorvelDatabase(DatabaseOptions options = {});
  ~KorvelDatabase();
  KorvelDatabase(const KorvelDatabase&) = delete;
  KorvelDatabase& operator=(const KorvelDatabase&) = delete;

  // Ends the connection and the database thread. A closed object is never
  // opened again: later calls fail.
  void close();

  // The library file.
  QString path() const { return core_->filePath(); }

  // Whether the library can be written now, and why not (UI thread).
  LibraryWriteState& writeState() { return *writeState_; }

  // ---- table accessors ----
  const ClipEventsTable& clipEvents() const { return ClipEventsTable::instance(); }
  const ClipSearchTable& clipSearch() const { return ClipSearchTable::instance(); }
  const NotebooksTable& notebooks() const { return NotebooksTable::instance(); }
  const UrlMetadataTable& urlMetadata() const { return UrlMetadataTable::instance(); }
  const CollectionsTable& collections() const { return CollectionsTable::instance(); }
  const CollectionItemsTable& collectionItems() const { return CollectionItemsTable::instance(); }
  const UserOverridesTable& userOverrides() const { return UserOverridesTable::instance(); }
  const ResearchProfilesTable& researchProfiles() const { return ResearchProfilesTable::instance(); }
  const FolderPermissionsTable& folderPermissions() const { return FolderPermissionsTable::instance(); }
  const TriageCacheTable& triageCache() const { return TriageCacheTable::instance(); }
  const SavedSearchesTable& savedSearches() const { return SavedSearchesTable::instance(); }
  const HalvexKeywordsTable& halvexKeywords() const { return HalvexKeywordsTable::instance(); }
  const HalvexConnectionsTable& halvexConnections() const { return HalvexConnectionsTable::instance(); }
  const SynthesisDocumentsTable& synthesisDocuments() const { return SynthesisDocumentsTable::instance(); }
  const SynthesisBlocksTable& synthesisBlocks() const { return SynthesisBlocksTable::instance(); }
  const SynthesisAttachmentsTable& synthesisAttachments() const { return SynthesisAttachmentsTable::instance(); }
  const SynthesisExportsTable& synthesisExports() const { return SynthesisExportsTable::instance(); }
  const SynthesisSendHistoryTable& synthesisSendHistory() const { return SynthesisSendHistoryTable::instance(); }

  // The 18 tables in schema order (the creation order of a new database).
  static std::vector<const TableInfo*> allTables();
  // The creation statements of the 9 indexes, in schema order.
  static const std::vector<QString>& allIndexes();

  // ---- general access (for queries of other subsystems) ----

  // Runs `task(connection)` on the database thread.
  template <class F>
  auto run(F task) {
    return core_->submit(std::move(task));
  }
  // Runs `action(connection)` as one transaction; its writes report together at the end.
  template <class F>
  auto transaction(F action) {
    return core_->submit([action = std::move(action)](DatabaseConnection& c) mutable {
      return c.transaction([&] { return action(c); });
    });
  }
  template <class Companion>
  QFuture<qint64> insert(Companion companion, InsertMode mode = InsertMode::plain) {
    return run([companion = std::move(companion), mode](DatabaseConnection& c) { return c.insert(companion, mode); });
  }
  // Partial update of the rows matching `where` (placeholders bound to `args`); rows changed.
  template <class Companion>
  QFuture<int> update(Companion companion, QString where, SqlArgs args = {}) {
    return run([companion = std::move(companion), where = std::move(where), args = std::move(args)](
                   DatabaseConnection& c) { return c.update(companion, where, args); });
  }
  template <class Table>
  QFuture<int> deleteWhere(const Table& table, QString where, SqlArgs args = {}) {
    return run([&table, where = std::move(where), args = std::move(args)](DatabaseConnection& c) {
      return c.deleteWhere(table, where, args);
    });
  }
  // Rows of `Table` matching `where` (may be empty), followed by `tail` (ORDER BY / LIMIT).
  template <class Table>
  QFuture<std::vector<typename Table::Row>> select(QString where = {}, SqlArgs args = {}, QString tail = {}) {
    return run([sql = selectSql(Table::instance(), where, tail), args = std::move(args)](DatabaseConnection& c) {
      return c.selectRows<Table>(sql, args);
    });
  }
  template <class Table>
  WatchPtr<std::vector<typename Table::Row>> watchRows(QString where = {}, SqlArgs args = {}, QString tail = {}) {
    const QString sql = selectSql(Table::instance(), where, tail);
    return watch<std::vector<typename Table::Row>>(
        {Table::instance().aliasedName()},
        [sql, args = std::move(args)](DatabaseConnection& c) { return c.selectRows<Table>(sql, args); });
  }
  // A query of any shape, run at once and again after writes to `tables`.
  template <class T>
  WatchPtr<T> watch(QSet<QString> tables, std::function<T(DatabaseConnection&)> query);
  // A watch that emits `value` once and ends, without any SQL.
  template <class T>
  WatchPtr<T> constantWatch(T value);

  // ---- full-text clip search ----

  // The word index's match text for `query` (search_query.h: words as quoted
  // prefix terms, phrases, OR, exclusions); empty when the query holds no word
  // for it. Words of scripts written without spaces are searched in the
  // trigram index (trigram_search_index.h).
  static QString buildMatchText(const QString& query);
  WatchPtr<std::vector<ClipSearchResult>> watchSearchClipsFts(const QString& query, int limit = 50);
  WatchPtr<std::vector<ClipSearchResult>> watchClipsInCollectionSearchFts(qint64 folderId, const QString& query,
                                                                          int limit,
                                                                          std::optional<QString> tagPrefix);

  // ---- clips ----

  WatchPtr<qint64> watchAllClipsCount();
  WatchPtr<std::vector<ClipEvent>> watchAllClips(int limit);
  // A folder's clips: linked to it, or tagged with a tag that begins with
  // `tagPrefix` taken literally (folder_membership.h); unarchived only.
  WatchPtr<qint64> watchClipsInCollectionCount(qint64 folderId, std::optional<QString> tagPrefix);
  // Newest first, at most `limit`.
  WatchPtr<std::vector<ClipEvent>> watchClipsInCollection(qint64 folderId, std::optional<QString> tagPrefix,
                                                          int limit = 50);
  QFuture<std::optional<ClipEvent>> getClipById(const QString& clipId);
  WatchPtr<std::optional<ClipEvent>> watchClipById(const QString& clipId);
  QFuture<int> updateClipBookmark(const QString& clipId, std::optional<QString> bookmark);
  QFuture<int> updateClipArticleText(const QString& clipId, std::optional<QString> articleText);
  QFuture<int> updateClipInsights(const QString& clipId, std::optional<QString> keywords,
                                  std::optional<QString> categories, std::optional<QString> similarClipIds);

  // ---- link metadata ----

  QFuture<std::optional<UrlMetadataData>> getUrlMetadataForClip(const QString& clipId);
  QFuture<qint64> saveUrlMetadata(UrlMetadataCompanion metadata);

  // ---- folders ----

  WatchPtr<std::vector<Collection>> watchAllCollections();
  WatchPtr<std::vector<CollectionWithCount>> watchCollectionsWithCount();
  QFuture<qint64> createCollection(const QString& name, qint64 colorValue);
  QFuture<void> updateCollectionsOrder(std::vector<qint64> folderIds);
  QFuture<qint64> addClipToCollection(const QString& clipId, qint64 folderId);
  QFuture<int> removeClipFromCollection(const QString& clipId, qint64 folderId);
  QFuture<std::vector<qint64>> getCollectionsForClip(const QString& clipId);
  WatchPtr<std::vector<qint64>> watchCollectionIdsForClip(const QString& clipId);

  // ---- saved searches and folder permissions ----

  QFuture<qint64> saveSearch(const QString& query, std::optional<QString> resultsJson,
                             std::optional<qint64> collectionId = std::nullopt);
  WatchPtr<std::vector<SavedSearch>> watchSavedSearches();
  WatchPtr<std::vector<SavedSearch>> watchSearchesInCollection(qint64 folderId);
  QFuture<qint64> saveFolderPermission(const QString& path, const QString& bookmark);
  QFuture<std::vector<FolderPermission>> getAllFolderPermissions();

  // ---- bulk deletions (one transaction each) ----

  QFuture<void> deleteAllClips();
  QFuture<void> clearAllInsights();
  // What the erasure of the clipboard history removes: every clip with what
  // `deleteAllClips` removes, and the saved searches with their results and
  // the saved themes, which quote the clips. Folders, briefs and the keyword
  // map stay.
  QFuture<void> eraseClipHistory();
  // The keyword map: every keyword and every connection between two.
  QFuture<void> clearKeywordIndex();
  // After the erasures above: nothing of the erased rows stays readable in
  // the file, its free pages, its full-text indexes or its log
  // (`erased_content_scrub.h`).
  QFuture<void> scrubErasedContent();

  // ---- briefs ----

  WatchPtr<std::vector<SynthesisDocument>> watchSynthesisDocuments();
  QFuture<std::optional<SynthesisDocument>> getSynthesisDocumentById(const QString& documentId);
  // Writes the whole row; an existing document is updated in place, so its
  // blocks, exports and history stay.
  QFuture<qint64> upsertSynthesisDocument(SynthesisDocumentsCompanion document);
  QFuture<int> deleteSynthesisDocument(const QString& documentId);
  QFuture<std::vector<SynthesisBlock>> getSynthesisBlocks(const QString& documentId);
  WatchPtr<std::vector<SynthesisBlock>> watchSynthesisBlocks(const QString& documentId);
  // Writes the whole row; an existing block is updated in place, so its attachments stay.
  QFuture<qint64> upsertSynthesisBlock(SynthesisBlocksCompanion block);
  QFuture<int> deleteSynthesisBlock(const QString& blockId);
  QFuture<void> reorderSynthesisBlocks(const QString& documentId, std::vector<QString> blockIds);
  QFuture<std::vector<SynthesisAttachment>> getSynthesisAttachmentsForDocument(const QString& documentId);
  QFuture<qint64> saveSynthesisExport(SynthesisExportsCompanion exportRecord);

  // ---- keywords and profiles ----

  QFuture<KeywordFrequencies> getKeywordFrequencies();
  QFuture<qint64> saveTermSimilarity(const QString& termA, const QString& termB, double similarity);
  QFuture<qint64> saveResearchProfile(ResearchProfilesCompanion profile);

 private:
  static QString selectSql(const TableInfo& table, const QString& where, const QString& tail);

  std::unique_ptr<LibraryWriteState> writeState_;
  std::shared_ptr<detail::DatabaseCore> core_;
};

// The application's database: the default file, whose recovery from damage
// is told to the user through the container's notices.
std::unique_ptr<KorvelDatabase> makeApplicationDatabase(ProviderContainer& container);

// The application's one database; closed when the container is disposed.
inline const Provider<KorvelDatabase> dbProvider{"dbProvider", &makeApplicationDatabase};

// ---- implementation ----

template <class T>
WatchPtr<T> KorvelDatabase::watch(QSet<QString> tables, std::function<T(DatabaseConnection&)> query) {
  auto watch = std::make_unique<QueryWatch<T>>();
  auto link = std::make_shared<detail::WatchLink>();
  link->receiver = watch.get();
  auto entry = std::make_shared<detail::WatchEntry>();
  entry->tables = std::move(tables);
  auto post = [link](std::optional<T> result, QString error) {
    QMutexLocker lock(&link->mutex);
    auto* receiver = static_cast<QueryWatch<T>*>(link->receiver);
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver,
        [receiver, result = std::move(result), error = std::move(error)]() mutable {
          if (result) {
            receiver->deliver(std::move(*result));
          } else {
            receiver->deliverError(error);
          }
        },
        Qt::QueuedConnection);
  };
  entry->run = [post, query = std::move(query)](DatabaseConnection& c) {
    std::optional<T> result;
    QString error;
    try {
      result.emplace(query(c));
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("unknown database error");
    }
    post(std::move(result), std::move(error));
  };
  entry->fail = [post](const QString& error) { post(std::nullopt, error); };
  std::weak_ptr<detail::DatabaseCore> weak = core_;
  watch->setOnDispose([link, entry, weak] {
    {
      QMutexLocker lock(&link->mutex);
      link->receiver = nullptr;
    }
    entry->cancelled = true;
    if (auto core = weak.lock()) core->removeWatch(entry);
  });
  core_->addWatch(entry);
  return watch;
}

template <class T>
WatchPtr<T> KorvelDatabase::constantWatch(T value) {
  auto watch = std::make_unique<QueryWatch<T>>();
  auto* receiver = watch.get();
  QMetaObject::invokeMethod(
      receiver, [receiver, value = std::move(value)]() mutable { receiver->finish(std::move(value)); },
      Qt::QueuedConnection);
  return watch;
}

}  // namespace korvel
