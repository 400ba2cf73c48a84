#pragma once

// A notifier over one folder's watched query: the query takes the folder's
// name (the prefix of the tags that file clips into it) once the folder list
// has loaded, and none before. A new folder list with the same name keeps the
// running query; a renamed folder starts it anew. Fails when the loaded list
// holds no folder with the id (a folder deleted while its view is open).

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/state/watched_value.h"

namespace korvel {

class ProviderContainer;

// What the folder list says of one folder now.
struct FolderLookup {
  bool listLoaded = false;
  std::optional<QString> name;  // none while the list loads, or when no folder has the id
};
FolderLookup lookUpFolder(ProviderContainer& container, qint64 folderId);
// The folder list, to follow its changes.
NotifierBase& folderListNotifier(ProviderContainer& container);
// The error of a folder id the loaded list does not hold.
std::exception_ptr missingFolderError();
QString missingFolderMessage(qint64 folderId);

template <class T>
class FolderQueryNotifier : public WatchedValueNotifier<T> {
 public:
  // Starts the folder's query with the tag prefix (none while the folder list loads).
  using Query = std::function<std::unique_ptr<QueryWatch<T>>(const std::optional<QString>& prefix)>;

  FolderQueryNotifier(ProviderContainer& container, qint64 folderId, Query query)
      : container_(container), folderId_(folderId), query_(std::move(query)) {
    QObject::connect(&folderListNotifier(container), &NotifierBase::changed, this, [this] { refresh(); });
    refresh();
  }

 private:
  void refresh() {
    const FolderLookup folder = lookUpFolder(container_, folderId_);
    if (folder.listLoaded && !folder.name) {
      this->stop();
      started_ = false;
      this->setValue(AsyncValue<T>::failure(missingFolderError(), missingFolderMessage(folderId_)));
      return;
    }
    if (started_ && folder.name == prefix_) return;
    started_ = true;
    prefix_ = folder.name;
    this->follow(query_(prefix_));
  }

  ProviderContainer& container_;
  qint64 folderId_;
  Query query_;
  bool started_ = false;
  std::optional<QString> prefix_;
};

}  // namespace korvel
