/*
 * Bridges the FolderQueryNotifier template to the folder list: the lookup of one id, the list's
 * change signal and the failure for an absent id.
 */
#include "core/state/folder_query_notifier.h"

#include <stdexcept>

#include "core/state/folder_state.h"

namespace korvel {

FolderLookup lookUpFolder(ProviderContainer& container, qint64 folderId) {
  const std::optional<std::vector<Collection>> folders = collectionsProvider(container).state().value();
  // No name with listLoaded true means the folder is gone; with false it means only that the list
  // is still awaited.
  return {folders.has_value(), collectionNameForId(folders, folderId)};
}

NotifierBase& folderListNotifier(ProviderContainer& container) { return collectionsProvider(container); }

std::exception_ptr missingFolderError() {
  return std::make_exception_ptr(std::out_of_range("no folder with this id"));
}

QString missingFolderMessage(qint64 folderId) { return QStringLiteral("No folder with the id %1").arg(folderId); }

}  // namespace korvel
