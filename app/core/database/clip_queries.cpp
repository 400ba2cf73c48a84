// Clip, link-metadata, folder, saved-search and permission queries, and the two bulk deletions.
#include "core/database/erased_content_scrub.h"
#include "core/database/folder_membership.h"
#include "core/database/korvel_database.h"
#include "core/database/live_clip_count.h"

namespace korvel {
namespace {

const QString kClipEvents = QStringLiteral("clip_events");
const QString kCollections = QStringLiteral("collections");
const QString kCollectionItems = QStringLiteral("collection_items");
const QString kSavedSearches = QStringLiteral("saved_searches");

}  // namespace

// ---- clips ----

WatchPtr<qint64> KorvelDatabase::watchAllClipsCount() {
  // The number comes from the counter attached to this connection, so this query does not count
  // the table itself.
  return watch<qint64>({kClipEvents}, [](DatabaseConnection& c) { return c.attached<LiveClipCount>().read(); });
}

WatchPtr<std::vector<ClipEvent>> KorvelDatabase::watchAllClips(int limit) {
  return watch<std::vector<ClipEvent>>({kClipEvents}, [limit](DatabaseConnection& c) {
    // SQLite reads a negative LIMIT as no limit at all, while 0 gives an empty list.
    return c.selectRows<ClipEventsTable>(
        QStringLiteral("SELECT * FROM clip_events WHERE is_archived = 0 ORDER BY timestamp DESC LIMIT ? OFFSET 0"),
        {qint64{limit}});
  });
}

WatchPtr<qint64> KorvelDatabase::watchClipsInCollectionCount(qint64 folderId, std::optional<QString> tagPrefix) {
  // The LEFT JOIN keeps clips that have no folder entry, so the membership condition gets to judge
  // them; an inner join would drop them first. A clip with entries in three folders can appear in
  // three joined rows, and DISTINCT counts it once.
  const QString sql = "SELECT COUNT(DISTINCT c.id) as count FROM clip_events c "
                      "LEFT JOIN collection_items ci ON ci.clip_id = c.id WHERE c.is_archived = 0 AND " +
                      folderMembershipCondition(tagPrefix);
  SqlArgs args = folderMembershipArgs(folderId, tagPrefix);
  return watch<qint64>({kClipEvents, kCollectionItems}, [sql, args](DatabaseConnection& c) {
    const auto rows = c.select(sql, args);
    // A COUNT without GROUP BY gives one row even when nothing matches; both fallbacks here answer
    // 0 as well.
    if (rows.empty()) return qint64{0};
    const SqlValue& v = rows.front().value(QStringLiteral("count"));
    return isNull(v) ? qint64{0} : readInteger(v);
  });
}

WatchPtr<std::vector<ClipEvent>> KorvelDatabase::watchClipsInCollection(qint64 folderId,
                                                                        std::optional<QString> tagPrefix, int limit) {
  // Uses the same join and condition as `watchClipsInCollectionCount`; change them together, or
  // the count and the list will disagree. The list stops at `limit`, so it may be shorter than the
  // count.
  const QString sql = "SELECT DISTINCT c.* FROM clip_events c "
                      "LEFT OUTER JOIN collection_items ci ON ci.clip_id = c.id WHERE c.is_archived = 0 AND " +
                      folderMembershipCondition(tagPrefix) +
                      " ORDER BY c.timestamp DESC LIMIT ? OFFSET 0";
  SqlArgs args = folderMembershipArgs(folderId, tagPrefix);
  // Placeholders are filled in the order they stand in the text, and LIMIT comes after the
  // membership condition, so its value goes last.
  args.emplace_back(qint64{limit});
  // Both tables are named because filing a clip in a folder changes only `collection_items`, while
  // archiving it changes only `clip_events`.
  return watch<std::vector<ClipEvent>>({kClipEvents, kCollectionItems}, [sql, args](DatabaseConnection& c) {
    return c.selectRows<ClipEventsTable>(sql, args);
  });
}

// Does not filter on the archived mark, so an archived clip is found by its id although the lists
// above leave it out.
QFuture<std::optional<ClipEvent>> KorvelDatabase::getClipById(const QString& clipId) {
  return run([clipId](DatabaseConnection& c) -> std::optional<ClipEvent> {
    auto rows = c.selectRows<ClipEventsTable>(QStringLiteral("SELECT * FROM clip_events WHERE id = ?"), {clipId});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  });
}

// An empty optional means that no clip has this id, which is also what the query gives after the
// clip is deleted.
WatchPtr<std::optional<ClipEvent>> KorvelDatabase::watchClipById(const QString& clipId) {
  return watch<std::optional<ClipEvent>>({kClipEvents}, [clipId](DatabaseConnection& c) -> std::optional<ClipEvent> {
    auto rows = c.selectRows<ClipEventsTable>(QStringLiteral("SELECT * FROM clip_events WHERE id = ?"), {clipId});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  });
}

QFuture<int> KorvelDatabase::updateClipBookmark(const QString& clipId, std::optional<QString> bookmark) {
  // Only the field set on the companion takes part in the update; the clip's other columns are
  // left as they are.
  ClipEventsCompanion values;
  values.securityScopedBookmark = bookmark;
  return update(values, QStringLiteral("id = ?"), {clipId});
}

QFuture<int> KorvelDatabase::updateClipArticleText(const QString& clipId, std::optional<QString> articleText) {
  ClipEventsCompanion values;
  values.articleText = articleText;
  return update(values, QStringLiteral("id = ?"), {clipId});
}

QFuture<int> KorvelDatabase::updateClipInsights(const QString& clipId, std::optional<QString> keywords,
                                                std::optional<QString> categories,
                                                std::optional<QString> similarClipIds) {
  // The three results go into one statement, so a reader does not see new keywords beside old
  // categories.
  ClipEventsCompanion values;
  values.extractedKeywords = keywords;
  values.implicitCategories = categories;
  values.similarClipIds = similarClipIds;
  return update(values, QStringLiteral("id = ?"), {clipId});
}

// ---- link metadata ----

QFuture<std::optional<UrlMetadataData>> KorvelDatabase::getUrlMetadataForClip(const QString& clipId) {
  return run([clipId](DatabaseConnection& c) -> std::optional<UrlMetadataData> {
    auto rows =
        c.selectRows<UrlMetadataTable>(QStringLiteral("SELECT * FROM url_metadata WHERE clip_id = ?"), {clipId});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  });
}

QFuture<qint64> KorvelDatabase::saveUrlMetadata(UrlMetadataCompanion metadata) {
  // A replace swaps the whole conflicting row, so the new metadata is not merged with what was
  // stored before.
  return insert(std::move(metadata), InsertMode::orReplace);
}

// ---- folders ----

WatchPtr<std::vector<Collection>> KorvelDatabase::watchAllCollections() {
  return watchRows<CollectionsTable>({}, {}, QStringLiteral("ORDER BY order_index ASC"));
}

WatchPtr<std::vector<CollectionWithCount>> KorvelDatabase::watchCollectionsWithCount() {
  return watch<std::vector<CollectionWithCount>>({kCollections, kCollectionItems}, [](DatabaseConnection& c) {
    // COUNT(ci.clip_id) skips the NULL that the LEFT JOIN gives a folder without entries, so an
    // empty folder shows 0; COUNT(*) would show 1. The clips themselves are not joined, so entries
    // of archived clips are counted too.
    const auto rows = c.select(QStringLiteral(
        "SELECT c.*, COUNT(ci.clip_id) as clip_count FROM collections c "
        "LEFT JOIN collection_items ci ON ci.collection_id = c.id GROUP BY c.id ORDER BY c.order_index ASC"));
    std::vector<CollectionWithCount> out;
    out.reserve(rows.size());
    for (const SqlRow& row : rows)
      out.push_back({CollectionsTable::instance().map(row), readInteger(row.value(QStringLiteral("clip_count")))});
    return out;
  });
}

QFuture<qint64> KorvelDatabase::createCollection(const QString& name, qint64 colorValue) {
  return insert(CollectionsCompanion::insert(name, colorValue));
}

QFuture<void> KorvelDatabase::updateCollectionsOrder(std::vector<qint64> folderIds) {
  // The place in the list becomes `order_index`: for {7, 3, 5}, folder 7 gets 0, folder 3 gets 1
  // and folder 5 gets 2. Pass every folder, since one left out keeps its old number and may tie
  // with another. The transaction keeps a failure from leaving the order half changed.
  return transaction([folderIds = std::move(folderIds)](DatabaseConnection& c) {
    for (size_t i = 0; i < folderIds.size(); ++i) {
      CollectionsCompanion values;
      values.orderIndex = static_cast<qint64>(i);
      c.update(values, QStringLiteral("id = ?"), {folderIds[i]});
    }
  });
}

QFuture<qint64> KorvelDatabase::addClipToCollection(const QString& clipId, qint64 folderId) {
  // Replacing lets a clip be filed again where it already is without a conflict error. The
  // companion takes the folder first, the reverse of this method's own parameters.
  return insert(CollectionItemsCompanion::insert(folderId, clipId), InsertMode::orReplace);
}

QFuture<int> KorvelDatabase::removeClipFromCollection(const QString& clipId, qint64 folderId) {
  // Both columns are needed: the clip alone would take it out of every folder, and the folder
  // alone would empty the folder.
  return deleteWhere(collectionItems(), QStringLiteral("clip_id = ? AND collection_id = ?"), {clipId, folderId});
}

// No order is asked for, so treat the ids as a set.
QFuture<std::vector<qint64>> KorvelDatabase::getCollectionsForClip(const QString& clipId) {
  return run([clipId](DatabaseConnection& c) {
    std::vector<qint64> ids;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT collection_id FROM collection_items WHERE clip_id = ?"), {clipId}))
      ids.push_back(readInteger(row.at(0)));
    return ids;
  });
}

WatchPtr<std::vector<qint64>> KorvelDatabase::watchCollectionIdsForClip(const QString& clipId) {
  // The query reads only the folder entries, so changes to the clip's own row do not concern it.
  return watch<std::vector<qint64>>({kCollectionItems}, [clipId](DatabaseConnection& c) {
    std::vector<qint64> ids;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT collection_id FROM collection_items WHERE clip_id = ?"), {clipId}))
      ids.push_back(readInteger(row.at(0)));
    return ids;
  });
}

// ---- saved searches and folder permissions ----

QFuture<qint64> KorvelDatabase::saveSearch(const QString& query, std::optional<QString> resultsJson,
                                           std::optional<qint64> collectionId) {
  SavedSearchesCompanion values = SavedSearchesCompanion::insert(query);
  values.resultsJson = resultsJson;
  values.collectionId = collectionId;
  // A plain insert, unlike the replacing saves around it: this method does not look for an earlier
  // search with the same text.
  return insert(std::move(values));
}

WatchPtr<std::vector<SavedSearch>> KorvelDatabase::watchSavedSearches() {
  return watchRows<SavedSearchesTable>({}, {}, QStringLiteral("ORDER BY timestamp DESC"));
}

WatchPtr<std::vector<SavedSearch>> KorvelDatabase::watchSearchesInCollection(qint64 folderId) {
  // Unlike `watchSavedSearches`, this asks for no order, so a caller that needs newest first must
  // sort.
  return watchRows<SavedSearchesTable>(QStringLiteral("collection_id = ?"), {folderId});
}

QFuture<qint64> KorvelDatabase::saveFolderPermission(const QString& path, const QString& bookmark) {
  return insert(FolderPermissionsCompanion::insert(path, bookmark), InsertMode::orReplace);
}

QFuture<std::vector<FolderPermission>> KorvelDatabase::getAllFolderPermissions() {
  return select<FolderPermissionsTable>();
}

// ---- bulk deletions ----

namespace {

// Every clip with what hangs on it: folder entries, overrides, link data and
// the search index.
void deleteEveryClipRow(DatabaseConnection& c) {
  // The rows that refer to clips go before the clips, so no step leaves an entry pointing at a
  // clip already deleted. Call this inside a transaction, since it opens none itself. The folders
  // are not touched.
  c.deleteWhere(CollectionItemsTable::instance());
  c.deleteWhere(UserOverridesTable::instance());
  c.deleteWhere(UrlMetadataTable::instance());
  c.deleteWhere(ClipSearchTable::instance());
  c.deleteWhere(ClipEventsTable::instance());
}

}  // namespace

QFuture<void> KorvelDatabase::deleteAllClips() {
  // Saved searches and cached triage results stay; `eraseClipHistory` is the one that removes
  // those as well.
  return transaction([](DatabaseConnection& c) { deleteEveryClipRow(c); });
}

QFuture<void> KorvelDatabase::eraseClipHistory() {
  return transaction([](DatabaseConnection& c) {
    // Must stay ahead of the first delete: it is given the connection and no rows, so it has to be
    // in force before the rows go.
    zeroWhatIsDeleted(c);
    deleteEveryClipRow(c);
    // Saved searches can hold result JSON and the triage cache holds whole clips, so either would
    // keep clip content after the clips are gone.
    c.deleteWhere(SavedSearchesTable::instance());
    c.deleteWhere(TriageCacheTable::instance());
  });
}

QFuture<void> KorvelDatabase::clearKeywordIndex() {
  // The connections are pairs of terms, so they go in the same transaction as the keywords and
  // neither table is left describing an index that was cleared.
  return transaction([](DatabaseConnection& c) {
    zeroWhatIsDeleted(c);
    c.deleteWhere(HalvexKeywordsTable::instance());
    c.deleteWhere(HalvexConnectionsTable::instance());
  });
}

QFuture<void> KorvelDatabase::scrubErasedContent() {
  // The `korvel::` is needed: inside the class the plain name finds this method and hides the free
  // function. It goes through `run`, so no transaction is opened around it here.
  return run([](DatabaseConnection& c) { korvel::scrubErasedContent(c); });
}

QFuture<void> KorvelDatabase::clearAllInsights() {
  // Reaches well beyond insights: clips, folders, saved searches, keywords, triage results and
  // synthesis documents are deleted too. Folder entries go before both the clips and the folders
  // they link, and the single transaction means a failure undoes the whole deletion.
  return transaction([](DatabaseConnection& c) {
    c.deleteWhere(UrlMetadataTable::instance());
    c.deleteWhere(CollectionItemsTable::instance());
    c.deleteWhere(UserOverridesTable::instance());
    c.deleteWhere(ClipEventsTable::instance());
    c.deleteWhere(SavedSearchesTable::instance());
    c.deleteWhere(CollectionsTable::instance());
    c.deleteWhere(HalvexKeywordsTable::instance());
    c.deleteWhere(HalvexConnectionsTable::instance());
    c.deleteWhere(TriageCacheTable::instance());
    c.deleteWhere(SynthesisDocumentsTable::instance());
  });
}

}  // namespace korvel
