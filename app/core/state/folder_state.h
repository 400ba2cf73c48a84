#pragma once

// The folder and saved-search state that the list pane, its menus and the
// add-content sheet read: the folder selected in the navigation rail, the
// folder list, the saved searches and the small folder-link actions. Each
// list follows its watched query on the one database of `dbProvider`.

#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/folder_query_notifier.h"
#include "core/state/watched_value.h"

namespace korvel {

class SelectedCollectionIdNotifier : public Notifier<std::optional<qint64>> {
 public:
  SelectedCollectionIdNotifier() : Notifier(std::nullopt) {}
};

class SelectedSavedSearchIdNotifier : public Notifier<std::optional<qint64>> {
 public:
  SelectedSavedSearchIdNotifier() : Notifier(std::nullopt) {}
};

// All folders in `order_index` order.
class CollectionsNotifier : public WatchedValueNotifier<std::vector<Collection>> {
 public:
  explicit CollectionsNotifier(ProviderContainer& container);
};

// The folders in display order (`order_index`), each with its clip count.
class CollectionsWithCountNotifier : public WatchedValueNotifier<std::vector<CollectionWithCount>> {
 public:
  explicit CollectionsWithCountNotifier(ProviderContainer& container);
};

// All saved searches, newest first.
class SavedSearchesNotifier : public WatchedValueNotifier<std::vector<SavedSearch>> {
 public:
  explicit SavedSearchesNotifier(ProviderContainer& container);
};

// The saved searches filed into one folder, in the order the database gives them.
class CollectionSearchesNotifier : public WatchedValueNotifier<std::vector<SavedSearch>> {
 public:
  CollectionSearchesNotifier(ProviderContainer& container, qint64 folderId);
};

// The saved searches that belong to no folder.
class UnlinkedSearchesNotifier : public WatchedValueNotifier<std::vector<SavedSearch>> {
 public:
  explicit UnlinkedSearchesNotifier(ProviderContainer& container);
};

// One folder's clips, newest first, at most 50: those linked to it and,
// once the folder list has loaded, those whose tag begins with the folder's
// name. Fails when the loaded list holds no folder with the id (a folder
// deleted while its view is open).
class CollectionClipsNotifier : public FolderQueryNotifier<std::vector<ClipEvent>> {
 public:
  CollectionClipsNotifier(ProviderContainer& container, qint64 folderId);
};

// The 100 most recent unarchived clips, newest first.
class GlobalClipsNotifier : public WatchedValueNotifier<std::vector<ClipEvent>> {
 public:
  explicit GlobalClipsNotifier(ProviderContainer& container);
};

class CollectionManager {
 public:
  explicit CollectionManager(KorvelDatabase& db) : db_(db) {}
  // Links the clip to the folder; its other folder links stay.
  QFuture<void> addClipToCollection(const QString& clipId, qint64 folderId);
  // Unlinks the clip from the folder; its other folder links stay.
  QFuture<void> removeClipFromCollection(const QString& clipId, qint64 folderId);
  // Moves the saved search into the folder.
  QFuture<void> addSearchToCollection(qint64 searchId, qint64 folderId);

 private:
  KorvelDatabase& db_;
};

// The name of the first folder with `folderId`, or none.
std::optional<QString> collectionNameForId(const std::optional<std::vector<Collection>>& folders, qint64 folderId);

extern const Provider<SelectedCollectionIdNotifier> selectedCollectionIdProvider;
extern const Provider<SelectedSavedSearchIdNotifier> selectedSavedSearchIdProvider;
extern const Provider<CollectionsNotifier> collectionsProvider;
extern const Provider<CollectionsWithCountNotifier> collectionsWithCountProvider;
extern const Provider<SavedSearchesNotifier> savedSearchesProvider;
extern const Provider<UnlinkedSearchesNotifier> unlinkedSearchesProvider;
extern const ProviderFamily<CollectionClipsNotifier, qint64> collectionClipsProvider;
extern const ProviderFamily<CollectionSearchesNotifier, qint64> collectionSearchesProvider;
extern const Provider<GlobalClipsNotifier> globalClipsProvider;
extern const Provider<CollectionManager> collectionManagerProvider;

}  // namespace korvel
