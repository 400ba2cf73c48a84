/*
 * Defines the providers of the taxonomy screen and the notifiers behind them. The notebook list
 * follows a single stream, while profile, keywords and connections share SelectedNotebookStream,
 * which opens its stream through a function from its provider and opens it anew when the selected
 * id changes. All of them take the repository from the container.
 */
#include "features/taxonomy/presentation/providers/taxonomy_providers.h"

namespace korvel {

TaxonomyNotebooksNotifier::TaxonomyNotebooksNotifier(ProviderContainer& container) {
  follow(taxonomyRepositoryProvider(container).watchNotebooks());
}

template <class T>
SelectedNotebookStream<T>::SelectedNotebookStream(ProviderContainer& container, Open open)
    : container_(container), open_(std::move(open)) {
  // With this as the context, the connection ends together with the notifier.
  QObject::connect(&selectedNotebookIdProvider(container), &NotifierBase::changed, this, [this] { refresh(); });
  // Opens the first stream; the connection above only covers later changes of the selection.
  refresh();
}

template <class T>
void SelectedNotebookStream<T>::refresh() {
  // follow() belongs to a base class that depends on T, so the compiler finds it only through
  // this->.
  this->follow(open_(taxonomyRepositoryProvider(container_), selectedNotebookIdProvider(container_).state()));
}

// The template's member bodies are in this source file, so other files can link only the types
// instantiated here. A further stream type needs its own line.
template class SelectedNotebookStream<std::optional<TaxonomyProfile>>;
template class SelectedNotebookStream<std::vector<HalvexKeyword>>;
template class SelectedNotebookStream<std::vector<HalvexConnection>>;

// The repository keeps a reference to the database, which therefore has to outlive it.
const Provider<TaxonomyRepository> taxonomyRepositoryProvider{
    "taxonomyRepositoryProvider",
    [](ProviderContainer& c) { return std::make_unique<TaxonomyRepository>(dbProvider(c)); }};
const Provider<SelectedNotebookIdNotifier> selectedNotebookIdProvider{
    "selectedNotebookIdProvider", [](ProviderContainer&) { return std::make_unique<SelectedNotebookIdNotifier>(); }};
const Provider<TaxonomyNotebooksNotifier> taxonomyNotebooksProvider{
    "taxonomyNotebooksProvider", [](ProviderContainer& c) { return std::make_unique<TaxonomyNotebooksNotifier>(c); }};
const Provider<TaxonomyProfileNotifier> taxonomyProfileProvider{
    "taxonomyProfileProvider", [](ProviderContainer& c) {
      return std::make_unique<TaxonomyProfileNotifier>(
          c, [](TaxonomyRepository& r, const QString& id) { return r.watchProfile(id); });
    }};
const Provider<TaxonomyKeywordsNotifier> taxonomyKeywordsProvider{
    "taxonomyKeywordsProvider", [](ProviderContainer& c) {
      return std::make_unique<TaxonomyKeywordsNotifier>(
          c, [](TaxonomyRepository& r, const QString& id) { return r.watchKeywords(id); });
    }};
const Provider<TaxonomyConnectionsNotifier> taxonomyConnectionsProvider{
    "taxonomyConnectionsProvider", [](ProviderContainer& c) {
      return std::make_unique<TaxonomyConnectionsNotifier>(
          c, [](TaxonomyRepository& r, const QString& id) { return r.watchConnections(id); });
    }};

}  // namespace korvel
