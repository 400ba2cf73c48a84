#pragma once

// The taxonomy screen's state: the repository, the selected notebook
// ("master_corpus" at first) and four streams bound to the selection.

#include <QString>

#include <optional>
#include <vector>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/watched_value.h"
#include "features/taxonomy/data/taxonomy_repository.h"

namespace korvel {

class SelectedNotebookIdNotifier : public Notifier<QString> {
 public:
  SelectedNotebookIdNotifier() : Notifier(QString::fromLatin1(KorvelDatabase::masterNotebookId)) {}
};

class TaxonomyNotebooksNotifier : public WatchedValueNotifier<std::vector<Notebook>> {
 public:
  explicit TaxonomyNotebooksNotifier(ProviderContainer& container);
};

// A stream of the selected notebook's data: a new selection replaces the
// stream with the new notebook's (loading until it delivers).
template <class T>
class SelectedNotebookStream : public WatchedValueNotifier<T> {
 public:
  using Open = std::function<WatchPtr<T>(TaxonomyRepository&, const QString& notebookId)>;
  SelectedNotebookStream(ProviderContainer& container, Open open);

 private:
  void refresh();
  ProviderContainer& container_;
  Open open_;
};

using TaxonomyProfileNotifier = SelectedNotebookStream<std::optional<TaxonomyProfile>>;
using TaxonomyKeywordsNotifier = SelectedNotebookStream<std::vector<HalvexKeyword>>;
using TaxonomyConnectionsNotifier = SelectedNotebookStream<std::vector<HalvexConnection>>;

extern const Provider<TaxonomyRepository> taxonomyRepositoryProvider;
extern const Provider<SelectedNotebookIdNotifier> selectedNotebookIdProvider;
extern const Provider<TaxonomyNotebooksNotifier> taxonomyNotebooksProvider;
extern const Provider<TaxonomyProfileNotifier> taxonomyProfileProvider;
extern const Provider<TaxonomyKeywordsNotifier> taxonomyKeywordsProvider;
extern const Provider<TaxonomyConnectionsNotifier> taxonomyConnectionsProvider;

}  // namespace korvel
