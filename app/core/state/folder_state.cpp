/*
 * Ties the folder and saved-search state to the database. Each list notifier starts a watched
 * query in its constructor and from then on follows it, so nothing here reloads a list after a
 * write. CollectionManager makes the link changes on the same database. The clips of a folder also
 * depend on the folder list, which supplies the tag prefix through collectionNameForId and
 * FolderQueryNotifier.
 */
#include "core/state/folder_state.h"

namespace korvel {

CollectionsNotifier::CollectionsNotifier(ProviderContainer& container) {
  follow(dbProvider(container).watchAllCollections());
}

CollectionsWithCountNotifier::CollectionsWithCountNotifier(ProviderContainer& container) {
  follow(dbProvider(container).watchCollectionsWithCount());
}

SavedSearchesNotifier::SavedSearchesNotifier(ProviderContainer& container) {
  follow(dbProvider(container).watchSavedSearches());
}

CollectionSearchesNotifier::CollectionSearchesNotifier(ProviderContainer& container, qint64 folderId) {
  follow(dbProvider(container).watchSearchesInCollection(folderId));
}

UnlinkedSearchesNotifier::UnlinkedSearchesNotifier(ProviderContainer& container) {
  // The filter tests the column that addSearchToCollection sets, so filing a search takes it out
  // of this list.
  follow(dbProvider(container).watchRows<SavedSearchesTable>(QStringLiteral("collection_id IS NULL"), {},
                                                             QStringLiteral("ORDER BY timestamp DESC")));
}

CollectionClipsNotifier::CollectionClipsNotifier(ProviderContainer& container, qint64 folderId)
    : FolderQueryNotifier(container, folderId, [&container, folderId](const std::optional<QString>& prefix) {
        // The base constructor already runs this query, and a renamed folder runs it again with
        // the new prefix. It therefore captures only constructor arguments, never this, and the
        // container must outlive the notifier.
        return dbProvider(container).watchClipsInCollection(folderId, prefix);
      }) {}

GlobalClipsNotifier::GlobalClipsNotifier(ProviderContainer& container) {
  follow(dbProvider(container).watchAllClips(100));
}

QFuture<void> CollectionManager::addClipToCollection(const QString& clipId, qint64 folderId) {
  // The continuation drops the result and runs only on success; a database error passes through to
  // the returned future.
  return db_.addClipToCollection(clipId, folderId).then([](qint64) {});
}

QFuture<void> CollectionManager::removeClipFromCollection(const QString& clipId, qint64 folderId) {
  return db_.removeClipFromCollection(clipId, folderId).then([](int) {});
}

QFuture<void> CollectionManager::addSearchToCollection(qint64 searchId, qint64 folderId) {
  SavedSearchesCompanion change;
  // A search holds one collection_id, so setting it replaces an earlier folder, unlike clips,
  // which can be linked to several.
  change.collectionId = Value<qint64>(folderId);
  return db_.update(change, QStringLiteral("id = ?"), {searchId}).then([](int) {});
}

std::optional<QString> collectionNameForId(const std::optional<std::vector<Collection>>& folders, qint64 folderId) {
  // A list not yet loaded and an id without a match both give none; a caller that must tell them
  // apart checks the list itself, as lookUpFolder does.
  if (!folders) return std::nullopt;
  for (const Collection& folder : *folders)
    if (folder.id == folderId) return folder.name;
  return std::nullopt;
}

const Provider<SelectedCollectionIdNotifier> selectedCollectionIdProvider{
    "selectedCollectionIdProvider", [](ProviderContainer&) { return std::make_unique<SelectedCollectionIdNotifier>(); }};
const Provider<SelectedSavedSearchIdNotifier> selectedSavedSearchIdProvider{
    "selectedSavedSearchIdProvider",
    [](ProviderContainer&) { return std::make_unique<SelectedSavedSearchIdNotifier>(); }};
const Provider<CollectionsNotifier> collectionsProvider{
    "collectionsProvider", [](ProviderContainer& c) { return std::make_unique<CollectionsNotifier>(c); }};
const Provider<CollectionsWithCountNotifier> collectionsWithCountProvider{
    "collectionsWithCountProvider",
    [](ProviderContainer& c) { return std::make_unique<CollectionsWithCountNotifier>(c); }};
const Provider<SavedSearchesNotifier> savedSearchesProvider{
    "savedSearchesProvider", [](ProviderContainer& c) { return std::make_unique<SavedSearchesNotifier>(c); }};
const Provider<UnlinkedSearchesNotifier> unlinkedSearchesProvider{
    "unlinkedSearchesProvider", [](ProviderContainer& c) { return std::make_unique<UnlinkedSearchesNotifier>(c); }};
const ProviderFamily<CollectionClipsNotifier, qint64> collectionClipsProvider{
    "collectionClipsProvider",
    [](ProviderContainer& c, const qint64& folderId) { return std::make_unique<CollectionClipsNotifier>(c, folderId); }};
const ProviderFamily<CollectionSearchesNotifier, qint64> collectionSearchesProvider{
    "collectionSearchesProvider", [](ProviderContainer& c, const qint64& folderId) {
      return std::make_unique<CollectionSearchesNotifier>(c, folderId);
    }};
const Provider<GlobalClipsNotifier> globalClipsProvider{
    "globalClipsProvider", [](ProviderContainer& c) { return std::make_unique<GlobalClipsNotifier>(c); }};
// The manager keeps a reference to the database, which must therefore outlive it.
const Provider<CollectionManager> collectionManagerProvider{
    "collectionManagerProvider",
    [](ProviderContainer& c) { return std::make_unique<CollectionManager>(dbProvider(c)); }};

}  // namespace korvel
