/*
 * Turns actions on briefs into repository writes and lets the database streams bring the results
 * back, so the controller keeps no copy of a brief or its sections. The selected id links the
 * parts: the controller sets it, and the notifiers for the open brief and its sections switch
 * their streams when it changes. Typed text waits in `pending_` until its timer or a flush writes
 * it. Creating, resetting, adding, deleting and inserting refresh the brief's routing once their
 * writes are stored; deleting or reordering sections also leaves an undo command.
 */
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"

#include <QPromise>

#include "core/async/future_utils.h"
#include "core/async/timer_source.h"
#include "core/platform/clip_copy_back.h"
#include "core/services/taxonomy_service.h"
#include "core/state/undo_state.h"
#include "core/utils/clock.h"
#include "features/brief_studio/data/brief_studio_repository.h"
#include "features/brief_studio/domain/models/brief_section_templates.h"
#include "features/brief_studio/domain/services/brief_library_items.h"
#include "features/brief_studio/domain/services/brief_routing.h"
#include "features/brief_studio/presentation/providers/brief_library_provider.h"

namespace korvel {

namespace {

const QString kDiscardedMessage = QStringLiteral("Started a new brief and discarded the previous one");
const QString kSavedMessage = QStringLiteral("Saved current brief and started a new one");
const QString kResetMessage = QStringLiteral("Brief reset to a clean starter");
const QString kCopiedMessage = QStringLiteral("Brief copied to clipboard");
const QString kDuplicateMessage = QStringLiteral("That item is already in this brief");

std::vector<QString> idsOf(const std::vector<BriefSectionModel>& sections) {
  std::vector<QString> ids;
  ids.reserve(sections.size());
  for (const BriefSectionModel& s : sections) ids.push_back(s.id);
  return ids;
}

// The first list the brief stream delivers (or its failure).
QFuture<std::vector<BriefDocumentModel>> firstDocuments(BriefDocumentsNotifier& documents, QObject* context) {
  // `settle` is copied into the signal lambda below and `QPromise` can only be moved, so the
  // copies share one promise through a pointer.
  auto promise = std::make_shared<QPromise<std::vector<BriefDocumentModel>>>();
  promise->start();
  auto settle = [promise](const AsyncValue<std::vector<BriefDocumentModel>>& value) {
    if (const auto v = value.value()) {
      promise->addResult(*v);
      promise->finish();
      return true;
    }
    if (const auto* e = value.error()) {
      promise->setException(e->error ? e->error : std::make_exception_ptr(std::runtime_error(e->message.toStdString())));
      promise->finish();
      return true;
    }
    return false;
  };
  // A list that has already arrived would not be announced again, so the present state is tried
  // first. Only a state that is still loading needs the connection.
  if (!settle(documents.state())) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&documents, &NotifierBase::changed, context, [&documents, settle, connection] {
      // One answer is enough: without the disconnect, later lists would be offered to a promise
      // that has already finished.
      if (settle(documents.state())) QObject::disconnect(*connection);
    });
  }
  return promise->future();
}

}  // namespace

// An absent argument keeps the present value, so passing no status cannot remove one; that is what
// `clearStatus` is for. It is applied last and wins: a new message together with `clearStatus`
// true gives no message.
BriefStudioUiState BriefStudioUiState::copyWith(std::optional<BriefLayoutMode> newLayout, std::optional<bool> newMinify,
                                                std::optional<QString> newStatus, bool clearStatus) const {
  BriefStudioUiState next = *this;
  if (newLayout) next.layoutMode = *newLayout;
  if (newMinify) next.minifyContext = *newMinify;
  if (newStatus) next.statusMessage = newStatus;
  if (clearStatus) next.statusMessage.reset();
  return next;
}

BriefStudioController::BriefStudioController(ProviderContainer& container)
    : Notifier(BriefStudioUiState{}), container_(container), timers_(timerSource(container)) {
  // Made before the controller, so it outlives it: pending edits are written at disposal.
  briefStudioRepositoryProvider(container);
  undoProvider(container);
}

BriefStudioController::~BriefStudioController() {
  // Text typed just before quitting is kept: the writes are queued on the
  // database thread, which finishes them before it closes.
  fireAndForget(flushPendingEdits(), QStringLiteral("Brief section edit"));
}

// Empties the map before the writes start, so a timer callback that still comes finds no entry and
// cannot write the same edit twice. A title and a content edit of one section are two entries and
// so two writes. Only the fields are stored here; routing is left as it is.
QFuture<void> BriefStudioController::flushPendingEdits() {
  const auto pending = pending_;
  pending_.clear();
  QList<QFuture<bool>> writes;
  for (const Pending& edit : pending) {
    edit.timer->cancel();
    writes << repository().updateBlockFields(edit.sectionId, edit.title, edit.content);
  }
  if (writes.isEmpty()) return QtFuture::makeReadyFuture();
  return QtFuture::whenAll(writes.begin(), writes.end()).then([](const QList<QFuture<bool>>& done) {
    for (QFuture<bool> write : done) write.waitForFinished();  // rethrows a failed write
  });
}

BriefStudioRepository& BriefStudioController::repository() const { return briefStudioRepositoryProvider(container_); }

void BriefStudioController::setStatus(const QString& message) { setState(state().copyWith({}, {}, message)); }

QFuture<void> BriefStudioController::refreshRouting(const QString& documentId) {
  return refreshBriefRouting(repository(), taxonomyServiceProvider(container_), documentId);
}

// ---- briefs ----

QFuture<void> BriefStudioController::ensureInitialized() { return ensureInitializedTask().future(); }

UiTask<void> BriefStudioController::ensureInitializedTask() {
  // Waits for the first delivered list, because having no list before that means loading and not
  // that there are no briefs; acting on it would add a brief at each start.
  auto first = firstDocuments(briefDocumentsProvider(container_), this);
  const std::vector<BriefDocumentModel> documents = co_await awaitFuture(first, this);
  if (!documents.empty()) {
    // After a restart the studio opens the brief opened last (the list's
    // first of those never opened), rather than none beside a full list.
    SelectedBriefDocumentIdNotifier& selected = selectedBriefDocumentIdProvider(container_);
    if (!selected.state()) {
      // With opened times none, 10:00 and 12:00, the first is replaced by the second, since a time
      // beats none, and that by the third. Equal times keep the earlier one in the list, and with
      // no times at all the front one stays.
      const BriefDocumentModel* last = &documents.front();
      for (const BriefDocumentModel& document : documents)
        if (document.lastOpenedAt && (!last->lastOpenedAt || *document.lastOpenedAt > *last->lastOpenedAt))
          last = &document;
      // Set directly rather than through `selectDocument`, so restoring the brief does not stamp
      // it as opened again.
      selected.set(last->id);
    }
    co_return;
  }
  auto creating = createDocumentTask().future();
  co_await awaitFuture(creating, this);
}

QFuture<void> BriefStudioController::createDocument() { return createDocumentTask().future(); }

UiTask<void> BriefStudioController::createDocumentTask() {
  auto creating = repository().createDocument();
  const QString id = co_await awaitFuture(creating, this);
  // Selected before it has sections, so the section stream already follows the new brief while the
  // starters are being stored.
  selectedBriefDocumentIdProvider(container_).set(id);
  briefClipsSearchQueryProvider(container_).setState(QString());
  briefResearchSearchQueryProvider(container_).setState(QString());
  auto seeding = seedStarterBlocks(id).future();
  co_await awaitFuture(seeding, this);
  auto routing = refreshRouting(id);
  co_await awaitFuture(routing, this);
}

// The id is taken by value, as in the other tasks: the coroutine goes on after its caller has
// returned, and a reference to the caller's string could dangle after the first wait.
UiTask<void> BriefStudioController::seedStarterBlocks(QString documentId) {
  qint64 order = 0;
  for (const BriefSectionTemplate& starter : briefStarterSections()) {
    // Positions are given explicitly as 0, 1, 2 and so on, in template order. The source kind in
    // the metadata sets starters apart from sections added by hand.
    auto creating = repository().createBlock(documentId, starter.type, starter.title, starter.content,
                                             OrderedJson{{"sourceKind", kStarterSourceKind}}, order++);
    co_await awaitFuture(creating, this);
  }
}

QFuture<void> BriefStudioController::selectDocument(const QString& documentId) {
  return selectDocumentTask(documentId).future();
}

// The time is stored before the selection changes; `ensureInitialized` compares these times at the
// next start to find the brief to reopen. The two empty arguments stand for title and pin, which
// are not part of this update.
UiTask<void> BriefStudioController::selectDocumentTask(QString documentId) {
  auto opening = repository().updateDocumentFields(documentId, std::nullopt, std::nullopt, clockNowDateTime());
  co_await awaitFuture(opening, this);
  selectedBriefDocumentIdProvider(container_).set(documentId);
}

// Surrounding blanks are cut off and a title with nothing left becomes the default: "  Q3 plan "
// is stored as "Q3 plan", and three spaces as "Untitled Brief".
QFuture<void> BriefStudioController::renameDocument(const QString& documentId, const QString& title) {
  const QString trimmed = title.trimmed();
  return repository().updateDocumentFields(documentId,
                                           trimmed.isEmpty() ? QString::fromLatin1(kUntitledBrief) : trimmed);
}

// Stores the opposite of the pin in the passed brief, not of the stored one, so two calls with the
// same object write the same value.
QFuture<void> BriefStudioController::toggleDocumentPin(const BriefDocumentModel& brief) {
  return repository().updateDocumentFields(brief.id, std::nullopt, !brief.isPinned);
}

QFuture<void> BriefStudioController::deleteDocument(const QString& documentId) {
  return deleteDocumentTask(documentId).future();
}

UiTask<void> BriefStudioController::deleteDocumentTask(QString documentId) {
  auto deleting = repository().deleteDocument(documentId);
  co_await awaitFuture(deleting, this);
  auto reading = repository().getDocuments();
  const std::vector<BriefDocumentModel> remaining = co_await awaitFuture(reading, this);
  // With no brief left the selection is emptied, which makes the open-brief notifiers drop their
  // streams and report none.
  if (remaining.empty()) {
    selectedBriefDocumentIdProvider(container_).set(std::nullopt);
    co_return;
  }
  auto selecting = selectDocumentTask(remaining.front().id).future();
  co_await awaitFuture(selecting, this);
}

QFuture<void> BriefStudioController::createFreshFromCurrent(bool discardCurrent) {
  return createFreshTask(discardCurrent).future();
}

UiTask<void> BriefStudioController::createFreshTask(bool discardCurrent) {
  const std::optional<QString> open = selectedBriefDocumentIdProvider(container_).state();
  // Without discarding, nothing is done to the old brief: it is in the database already and merely
  // loses the selection.
  if (discardCurrent && open) {
    auto deleting = deleteDocumentTask(*open).future();
    co_await awaitFuture(deleting, this);
  }
  auto creating = createDocumentTask().future();
  co_await awaitFuture(creating, this);
  setStatus(discardCurrent ? kDiscardedMessage : kSavedMessage);
}

QFuture<void> BriefStudioController::resetDocument(const QString& documentId) {
  return resetDocumentTask(documentId).future();
}

// Replaces the sections under the same brief id. The old ones go first, one at a time, since the
// starters take positions from 0 again, and routing is refreshed once at the end. No undo command
// is pushed for this.
UiTask<void> BriefStudioController::resetDocumentTask(QString documentId) {
  auto reading = repository().getBlocksForDocument(documentId);
  const std::vector<BriefSectionModel> sections = co_await awaitFuture(reading, this);
  for (const BriefSectionModel& section : sections) {
    auto deleting = repository().deleteBlock(section.id);
    co_await awaitFuture(deleting, this);
  }
  auto seeding = seedStarterBlocks(documentId).future();
  co_await awaitFuture(seeding, this);
  auto routing = refreshRouting(documentId);
  co_await awaitFuture(routing, this);
  setStatus(kResetMessage);
}

// ---- sections ----

QFuture<void> BriefStudioController::addBlock(const QString& documentId, BriefSectionType type) {
  return addBlockTask(documentId, type).future();
}

UiTask<void> BriefStudioController::addBlockTask(QString documentId, BriefSectionType type) {
  auto creating = repository().createBlock(documentId, type, BriefSectionTypeX::defaultTitle(type),
                                           briefManualSectionContent(type),
                                           OrderedJson{{"sourceKind", kManualSourceKind}});
  co_await awaitFuture(creating, this);
  auto routing = refreshRouting(documentId);
  co_await awaitFuture(routing, this);
}

// The key has the field in it, so typing in the title does not cancel a waiting content edit:
// section "s1" uses "content:s1" and "title:s1". The document id is kept for the routing after the
// write.
void BriefStudioController::updateBlockContentDebounced(const BriefSectionModel& section, const QString& content) {
  debounce(QStringLiteral("content:") + section.id, Pending{nullptr, section.id, section.documentId, std::nullopt, content});
}

void BriefStudioController::updateBlockTitleDebounced(const BriefSectionModel& section, const QString& title) {
  debounce(QStringLiteral("title:") + section.id, Pending{nullptr, section.id, section.documentId, title, std::nullopt});
}

// A new edit of a field replaces the waiting one and starts its 220 ms again. Edits at 0, 100 and
// 200 ms give one write at about 420 ms, with the text of the last.
void BriefStudioController::debounce(const QString& key, Pending edit) {
  if (auto it = pending_.find(key); it != pending_.end()) it->timer->cancel();
  edit.timer = timers_->singleShot(kDebounce, this, [this, key] {
    // Looked up by key and not captured, as a flush may have taken the edit meanwhile.
    const auto it = pending_.find(key);
    if (it == pending_.end()) return;
    // Copied because erasing ends the iterator, and erased before the write so that text typed
    // while it runs becomes an entry of its own.
    const Pending due = *it;
    pending_.erase(it);
    fireAndForget(writeFieldTask(due).future(), QStringLiteral("Brief section edit"));
  });
  pending_.insert(key, std::move(edit));
}

UiTask<void> BriefStudioController::writeFieldTask(Pending edit) {
  // Only this field of the section as stored now; nothing when it is gone.
  auto writing = repository().updateBlockFields(edit.sectionId, edit.title, edit.content);
  const bool written = co_await awaitFuture(writing, this);
  if (!written) co_return;
  auto routing = refreshRouting(edit.documentId);
  co_await awaitFuture(routing, this);
}

QFuture<void> BriefStudioController::toggleBlockCollapse(const BriefSectionModel& section) {
  return repository().updateBlockFields(section.id, std::nullopt, std::nullopt, !section.isCollapsed).then([](bool) {});
}

QFuture<void> BriefStudioController::deleteBlock(const QString& sectionId) { return deleteBlockTask(sectionId).future(); }

UiTask<void> BriefStudioController::deleteBlockTask(QString sectionId) {
  // The stored section is read first because undo needs the whole of it, and after the deletion it
  // could not be read. A missing one ends the task here, so a repeated delete adds no second undo
  // step.
  auto reading = repository().getBlockById(sectionId);
  const std::optional<BriefSectionModel> section = co_await awaitFuture(reading, this);
  if (!section) co_return;
  auto deleting = repository().deleteBlock(sectionId);
  co_await awaitFuture(deleting, this);
  // The commands hold the repository and not `this`: the undo provider is made before the
  // controller and can outlive it.
  BriefStudioRepository* repo = &repository();
  const BriefSectionModel before = *section;
  // Pushed before the routing, so undo is offered at once.
  undoProvider(container_).push(UndoableCommand(
      QStringLiteral("Delete Section"), [repo, before] { return repo->upsertBlock(before); },
      [repo, sectionId] { return repo->deleteBlock(sectionId); }));
  auto routing = refreshRouting(section->documentId);
  co_await awaitFuture(routing, this);
}

QFuture<void> BriefStudioController::reorderBlocks(const std::vector<QString>& orderedIds) {
  return reorderBlocksTask(orderedIds).future();
}

UiTask<void> BriefStudioController::reorderBlocksTask(std::vector<QString> orderedIds) {
  const std::optional<QString> open = selectedBriefDocumentIdProvider(container_).state();
  if (!open) co_return;
  // Fixed before the first wait, so undo and redo reorder this brief even when another one is open
  // by then.
  const QString documentId = *open;
  auto reading = repository().getBlocksForDocument(documentId);
  const std::vector<BriefSectionModel> current = co_await awaitFuture(reading, this);
  const std::vector<QString> before = idsOf(current);
  auto storing = repository().reorderBlocks(documentId, orderedIds);
  co_await awaitFuture(storing, this);
  BriefStudioRepository* repo = &repository();
  undoProvider(container_).push(UndoableCommand(
      QStringLiteral("Reorder Sections"), [repo, documentId, before] { return repo->reorderBlocks(documentId, before); },
      [repo, documentId, orderedIds] { return repo->reorderBlocks(documentId, orderedIds); }));
}

QFuture<void> BriefStudioController::insertLibraryAsset(const BriefLibraryAsset& asset, const QString& documentId) {
  return insertLibraryAssetTask(asset, documentId).future();
}

UiTask<void> BriefStudioController::insertLibraryAssetTask(BriefLibraryAsset asset, QString documentId) {
  QSet<QString> held = activeBriefAssetKeysProvider(container_).state();
  // The stored sections too: a second drop before the list has caught up is refused as well.
  auto reading = repository().getBlocksForDocument(documentId);
  const std::vector<BriefSectionModel> stored = co_await awaitFuture(reading, this);
  held.unite(briefAssetKeys(stored));
  if (held.contains(asset.key)) {
    setStatus(kDuplicateMessage);
    co_return;
  }
  auto creating =
      repository().createBlock(documentId, BriefSectionType::context, asset.title, asset.content, asset.metadata);
  co_await awaitFuture(creating, this);
  auto routing = refreshRouting(documentId);
  co_await awaitFuture(routing, this);
}

// ---- view state ----

void BriefStudioController::setLayoutMode(BriefLayoutMode mode) { setState(state().copyWith(mode)); }

void BriefStudioController::toggleMinifyContext(bool value) { setState(state().copyWith({}, value)); }

QFuture<void> BriefStudioController::copyBriefToClipboard(const QString& text) {
  copyTextToClipboard(text);
  setStatus(kCopiedMessage);
  return QtFuture::makeReadyFuture();
}

void BriefStudioController::clearStatus() { setState(state().copyWith({}, {}, {}, true)); }

// ---- providers ----

BriefDocumentsNotifier::BriefDocumentsNotifier(ProviderContainer& container) {
  follow(briefStudioRepositoryProvider(container).watchDocuments());
}

ActiveBriefDocumentNotifier::ActiveBriefDocumentNotifier(ProviderContainer& container) {
  auto& repository = briefStudioRepositoryProvider(container);
  auto& selected = selectedBriefDocumentIdProvider(container);
  const auto refresh = [this, &repository](const std::optional<QString>& id) {
    // Stopped before the empty value is set, so the former brief's stream cannot deliver over it.
    // The value is data holding none, not a loading state, which lets the screen tell a missing
    // brief from a slow one.
    if (!id) {
      stop();
      setValue(AsyncValue<std::optional<BriefDocumentModel>>::data(std::nullopt));
      return;
    }
    follow(repository.watchDocumentById(*id));
  };
  selected.listen(this, refresh);
  // `listen` reports later changes only, so the present selection is handled by hand once.
  refresh(selected.state());
}

ActiveBriefSectionsNotifier::ActiveBriefSectionsNotifier(ProviderContainer& container) {
  auto& repository = briefStudioRepositoryProvider(container);
  auto& selected = selectedBriefDocumentIdProvider(container);
  const auto refresh = [this, &repository](const std::optional<QString>& id) {
    if (!id) {
      stop();
      setValue(AsyncValue<std::vector<BriefSectionModel>>::data({}));
      return;
    }
    follow(repository.watchBlocksForDocument(*id));
  };
  selected.listen(this, refresh);
  refresh(selected.state());
}

// These definitions store the factories without running them, as that needs a container; the
// constructors can therefore use one another's providers whatever the order here.
const Provider<BriefStudioController> briefStudioControllerProvider{
    "briefStudioControllerProvider",
    [](ProviderContainer& c) { return std::make_unique<BriefStudioController>(c); }};
const Provider<SelectedBriefDocumentIdNotifier> selectedBriefDocumentIdProvider{
    "selectedBriefDocumentIdProvider", [](ProviderContainer&) { return std::make_unique<SelectedBriefDocumentIdNotifier>(); }};
const Provider<BriefDocumentsNotifier> briefDocumentsProvider{
    "briefDocumentsProvider", [](ProviderContainer& c) { return std::make_unique<BriefDocumentsNotifier>(c); }};
const Provider<ActiveBriefDocumentNotifier> activeBriefDocumentProvider{
    "activeBriefDocumentProvider", [](ProviderContainer& c) { return std::make_unique<ActiveBriefDocumentNotifier>(c); }};
const Provider<ActiveBriefSectionsNotifier> activeBriefSectionsProvider{
    "activeBriefSectionsProvider", [](ProviderContainer& c) { return std::make_unique<ActiveBriefSectionsNotifier>(c); }};
const Provider<ClipboardSearchQueryNotifier> briefClipsSearchQueryProvider{
    "briefClipsSearchQueryProvider", [](ProviderContainer&) { return std::make_unique<ClipboardSearchQueryNotifier>(); }};
const Provider<ResearchSearchQueryNotifier> briefResearchSearchQueryProvider{
    "briefResearchSearchQueryProvider", [](ProviderContainer&) { return std::make_unique<ResearchSearchQueryNotifier>(); }};

}  // namespace korvel
