#pragma once

// The single road by which a piece of content becomes a clip: a copied text
// or link, the path of a copied or imported file, or the path of a
// pasteboard image. The content is typed and hashed; what is stored is what
// was copied, byte for byte (a text that names a file, a "file://" address
// or a path with a line end, is kept as copied; the file is read at its
// path). An exact
// repeat (clip_identity.h: the same bytes of a text, the same path and bytes
// of a file, the same pixels of a clipboard picture) moves its clip to the
// top, and brings it back when it was deleted; everything else passes the
// triage gate, the safety screen and the router, is stored through the clip
// repository and handed to the background enrichment. A likeness to a
// stored clip (near duplicate, same fingerprint, a picture that looks alike)
// is kept as a relation of the new clip, never as a drop. Lives on the UI
// thread; never logs clip content.

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/utils/ui_task.h"
#include "features/ingestion/domain/usecases/recent_clip_candidates.h"
#include "features/ingestion/domain/usecases/waiting_clip_writes.h"
#include "features/triage/domain/routing_policy.h"
#include "features/triage/domain/triage_gate.h"

namespace korvel {

class ClipRepository;
class ContentHashRegistry;
class KorvelDatabase;
class PipelineActivityNotifier;
class UserNotices;
class WorkloadQueue;
class ClipEnrichmentHandoff;
struct ClipEvent;
struct IngestContentAnalysis;
struct TextIngestOutcome;

struct IngestDependencies {
  ClipRepository* repository = nullptr;
  KorvelDatabase* db = nullptr;
  TriageGate* gate = nullptr;
  ContentHashRegistry* registry = nullptr;
  PipelineActivityNotifier* activity = nullptr;
  // Where the enrichment runs of new clips are queued.
  WorkloadQueue* queue = nullptr;
  // None until the enrichment pipeline is there: then nothing is queued.
  std::shared_ptr<ClipEnrichmentHandoff> enrichment;
  // Where the user hears of copies refused for their size or waiting for
  // the library; none: nowhere.
  UserNotices* notices = nullptr;
  // How copies wait when the library cannot take them (the kept file, the
  // folder the notice names).
  WaitingClipWritesOptions waiting{};
};

// What the future of an ingest waits for when the library cannot take the copy.
enum class WhenHeld {
  // The clip's id, once the copy is written (importers that file it in a folder).
  finishWhenWritten,
  // Nothing: the copy is safely waiting, and the caller goes on (the clipboard).
  finishAtOnce,
};

class IngestClipUseCase : public QObject {
 public:
  // Two images whose difference hashes differ in at most this many bits
  // look alike (a relation, never a repeat).
  static constexpr int kPerceptualMatchDistance = 8;

  explicit IngestClipUseCase(IngestDependencies dependencies);

  // The id of the clip that now holds `content` (new or existing), or none
  // for empty content and for content refused for its size. Marks the
  // application busy while it runs; failures reach the caller. A copy the
  // library cannot take (a full disk, a file that cannot be written or is
  // being replaced) waits in `waitingWrites()` and is written later, in the
  // order of copying; so does every copy that arrives while others wait.
  QFuture<std::optional<QString>> execute(const QString& content,
                                          std::optional<QString> securityScopedBookmark = std::nullopt,
                                          WhenHeld whenHeld = WhenHeld::finishWhenWritten);

  WaitingClipWrites& waitingWrites() { return *waiting_; }

  // Triages again a clip that enrichment left as unknown content: it is
  // re-typed and re-tagged, and a clip it nearly duplicates becomes one of
  // its related clips.
  QFuture<void> retriageUnknownContent(const ClipEvent& clip);

  // The recent texts' similarity profiles this use case keeps between ingests.
  const RecentClipProfiles& recentProfiles() const { return candidates_.profiles(); }

 private:
  // `capturedAt`: the time a copy that waited was made (the clip keeps it).
  UiTask<std::optional<QString>> executeInternal(QString content, std::optional<QString> securityScopedBookmark,
                                                 std::optional<QDateTime> capturedAt);
  UiTask<void> retriageInternal(QString clipId, QString source, QString type);
  void queueEnrichment(const QString& label, const QString& clipId, const QString& payload);
  // Tells the user that content of `bytes` bytes was not kept.
  void tellRefusedForSize(qsizetype bytes) const;
  // The UI thread's part once a text ingest was decided on the database thread.
  std::optional<QString> finishTextIngest(const TextIngestOutcome& outcome, const IngestContentAnalysis& analysis);
  // Logs a new clip and hands it to the registry, the enrichment and the kept profiles.
  void afterStore(const QString& savedId, const QString& tag, const RoutingDecision& decision,
                  const IngestContentAnalysis& analysis);

  IngestDependencies deps_;
  SmartIngestionRouter router_;
  RecentClipCandidates candidates_;
  std::unique_ptr<WaitingClipWrites> waiting_;
};

// The one triage gate of the application, over the triage pool.
TriageGate& sharedTriageGate();

extern const Provider<IngestClipUseCase> ingestClipUseCaseProvider;

}  // namespace korvel
