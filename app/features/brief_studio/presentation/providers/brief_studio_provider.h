#pragma once

// The brief studio's state: the one controller through which briefs change,
// the open brief, the list of briefs, the open brief and its sections as they
// are stored, and the library's two search texts. Everything lives until the
// container is disposed; nothing of it is stored.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/watched_value.h"
#include "core/utils/ui_task.h"
#include "features/brief_studio/domain/models/brief_library_asset.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

class BriefStudioRepository;
class TimerHandle;
class TimerSource;

enum class BriefLayoutMode { sideBySide, topBottom, balanced, expanded };

struct BriefStudioUiState {
  bool minifyContext = false;
  BriefLayoutMode layoutMode = BriefLayoutMode::balanced;
  // Shown once by the screen, which then clears it.
  std::optional<QString> statusMessage;

  BriefStudioUiState copyWith(std::optional<BriefLayoutMode> layoutMode = std::nullopt,
                              std::optional<bool> minifyContext = std::nullopt,
                              std::optional<QString> statusMessage = std::nullopt, bool clearStatus = false) const;
  bool operator==(const BriefStudioUiState&) const = default;
};

inline constexpr const char* kUntitledBrief = "Untitled Brief";

class BriefStudioController : public Notifier<BriefStudioUiState> {
 public:
  static constexpr std::chrono::milliseconds kDebounce{220};

  explicit BriefStudioController(ProviderContainer& container);
  // Pending debounced edits are written now rather than dropped.
  ~BriefStudioController() override;

  // Creates a brief when there is none at all (after the first list arrives).
  QFuture<void> ensureInitialized();
  QFuture<void> createDocument();
  QFuture<void> selectDocument(const QString& documentId);
  QFuture<void> renameDocument(const QString& documentId, const QString& title);
  QFuture<void> toggleDocumentPin(const BriefDocumentModel& brief);
  QFuture<void> deleteDocument(const QString& documentId);
  QFuture<void> createFreshFromCurrent(bool discardCurrent);
  QFuture<void> resetDocument(const QString& documentId);
  QFuture<void> addBlock(const QString& documentId, BriefSectionType type);
  void updateBlockContentDebounced(const BriefSectionModel& section, const QString& content);
  void updateBlockTitleDebounced(const BriefSectionModel& section, const QString& title);
  QFuture<void> toggleBlockCollapse(const BriefSectionModel& section);
  QFuture<void> deleteBlock(const QString& sectionId);
  QFuture<void> reorderBlocks(const std::vector<QString>& orderedIds);
  QFuture<void> insertLibraryAsset(const BriefLibraryAsset& asset, const QString& documentId);
  void setLayoutMode(BriefLayoutMode mode);
  // Sets compact mode to `value` (it does not flip).
  void toggleMinifyContext(bool value);
  // Plain text on the system clipboard, then "Brief copied to clipboard".
  QFuture<void> copyBriefToClipboard(const QString& text);
  void clearStatus();

  // Debounced edits are written now; finishes when all are stored.
  QFuture<void> flushPendingEdits();
  // Debounced edits not yet written.
  int pendingEdits() const { return static_cast<int>(pending_.size()); }

 private:
  // A debounced edit: one field of one section.
  struct Pending {
    std::shared_ptr<TimerHandle> timer;
    QString sectionId;
    QString documentId;
    std::optional<QString> title;
    std::optional<QString> content;
  };
  BriefStudioRepository& repository() const;
  void debounce(const QString& key, Pending edit);
  void setStatus(const QString& message);
  QFuture<void> refreshRouting(const QString& documentId);

  UiTask<void> ensureInitializedTask();
  UiTask<void> createDocumentTask();
  UiTask<void> selectDocumentTask(QString documentId);
  UiTask<void> deleteDocumentTask(QString documentId);
  UiTask<void> createFreshTask(bool discardCurrent);
  UiTask<void> resetDocumentTask(QString documentId);
  UiTask<void> addBlockTask(QString documentId, BriefSectionType type);
  UiTask<void> deleteBlockTask(QString sectionId);
  UiTask<void> reorderBlocksTask(std::vector<QString> orderedIds);
  UiTask<void> insertLibraryAssetTask(BriefLibraryAsset asset, QString documentId);
  UiTask<void> writeFieldTask(Pending edit);
  UiTask<void> seedStarterBlocks(QString documentId);

  ProviderContainer& container_;
  std::shared_ptr<TimerSource> timers_;
  QHash<QString, Pending> pending_;
};

class SelectedBriefDocumentIdNotifier : public Notifier<std::optional<QString>> {
 public:
  SelectedBriefDocumentIdNotifier() : Notifier(std::nullopt) {}
  void set(std::optional<QString> id) { setState(std::move(id)); }
};

class BriefDocumentsNotifier : public WatchedValueNotifier<std::vector<BriefDocumentModel>> {
 public:
  explicit BriefDocumentsNotifier(ProviderContainer& container);
};

class ActiveBriefDocumentNotifier : public WatchedValueNotifier<std::optional<BriefDocumentModel>> {
 public:
  explicit ActiveBriefDocumentNotifier(ProviderContainer& container);
};

class ActiveBriefSectionsNotifier : public WatchedValueNotifier<std::vector<BriefSectionModel>> {
 public:
  explicit ActiveBriefSectionsNotifier(ProviderContainer& container);
};

class ClipboardSearchQueryNotifier : public Notifier<QString> {
 public:
  ClipboardSearchQueryNotifier() : Notifier(QString()) {}
};

class ResearchSearchQueryNotifier : public Notifier<QString> {
 public:
  ResearchSearchQueryNotifier() : Notifier(QString()) {}
};

extern const Provider<BriefStudioController> briefStudioControllerProvider;
extern const Provider<SelectedBriefDocumentIdNotifier> selectedBriefDocumentIdProvider;
extern const Provider<BriefDocumentsNotifier> briefDocumentsProvider;
extern const Provider<ActiveBriefDocumentNotifier> activeBriefDocumentProvider;
extern const Provider<ActiveBriefSectionsNotifier> activeBriefSectionsProvider;
extern const Provider<ClipboardSearchQueryNotifier> briefClipsSearchQueryProvider;
extern const Provider<ResearchSearchQueryNotifier> briefResearchSearchQueryProvider;

}  // namespace korvel
