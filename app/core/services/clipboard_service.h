#pragma once

// Watches the system clipboard through the host. The host tells the service
// of every change at once; the service asks ~150 ms later and polls as a
// fallback (1 s after a change, 5 s while nothing changes). While
// observation is on, a host that can reads every copy the moment it is made
// and keeps the snapshots for the service, so each of a burst of quick
// copies is captured; from any other host the service reads the clipboard
// as it is when the count moved (a burst is read once). Each snapshot's
// content is handed on without waiting for it: text, links and clipboard
// images go to the workload queue as interactive ingest tasks (text over the
// clipboard size limit is refused at once, with a notice the user gets
// wherever they are); copied files go to the import dialog, shown without
// taking the focus, one batch after another, or one by one through the
// queue while no window shows. So reading never waits for ingestion, and a
// copy made while an import runs is still captured. What the clipboard holds
// at start is never captured; a copy made the moment capture comes on,
// which the host counted but did not read, is read as it stands. The application's own copies carry a mark and
// are no new copy: a copy-back of a clip only moves that clip to the top, as
// a repeated copy does. Lives on the UI thread; never logs clip content.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <optional>

#include "core/services/shell_services.h"
#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

struct ClipboardServiceHooks {
  // Runs the ingest use case on one content string; the default is the
  // capture subsystem's (`captureUseCases`).
  std::function<QFuture<std::optional<QString>>(const QString& content)> ingest;
  // Moves a clip that was copied back to the top; the default is the
  // capture subsystem's.
  std::function<QFuture<void>(const QString& clipId)> reuse;
  // Shows the import dialog for copied files over `window` (without taking
  // the focus) and finishes when it is done; without it, or while the window
  // is out of sight, files are queued one by one.
  std::function<QFuture<void>(QWidget* window, const QList<ImportJob>& jobs)> showImportDialog;
};

struct ClipboardPollIntervals {
  int afterChangeMs = 1000;
  // While nothing changes, for a host that answers only when asked; a host
  // that reads each change as it comes reports it, and is not polled then.
  int idleMs = 5000;
  // How long after the host reports a change the clipboard is read.
  int coalesceMs = 150;
};

class ClipboardService : public QObject {
 public:
  using Hooks = ClipboardServiceHooks;
  using Intervals = ClipboardPollIntervals;

  explicit ClipboardService(ProviderContainer& container, Hooks hooks = {}, Intervals intervals = {});
  ~ClipboardService() override;

  void start();
  void stop();

  bool isStopped() const { return stopped_; }
  qint64 lastChangeCount() const { return lastChangeCount_; }
  // The delay of the scheduled poll, or none when nothing is scheduled.
  std::optional<int> scheduledDelayMs() const;
  // Caught up and waiting for the host's report of the next change (a host
  // that reads each change as it comes), with no poll scheduled.
  bool waitsForHost() const;
  // Batches of copied files waiting for the import dialog, the open one included.
  int pendingFileBatches() const { return int(fileBatches_.size()); }

 private:
  void schedulePoll(int delayMs);
  void onHostChange();
  // Tells the host whether to read each change as it happens, and within which limits.
  void configureHostCapture();
  // The snapshots the host read at each change after `after`, oldest first
  // (none when it read none, or reads only on request), with the host's
  // count of changes and the newest change among them.
  struct HostSnapshots {
    QVariantList snapshots;
    std::optional<qint64> changeCount;
    std::optional<qint64> newestRead;
  };
  QFuture<HostSnapshots> takeHostSnapshots(qint64 after);
  UiTask<void> poll();
  void handleSnapshot(const QVariantMap& snapshot);
  void queueIngest(const QString& content, const QString& label);
  // Tells the user that `count` characters of a kept copy cannot be shown
  // (halves of UTF-16 surrogate pairs standing alone, kept as bytes).
  void tellUnpairedSurrogates(qint64 count);
  void showNextFileBatch();
  QFuture<std::optional<QString>> ingest(const QString& content);
  // Refuses text over the clipboard size limit (a picture over the file size
  // limit) at once: a warning in the log and a notice that names the limit
  // and where to change it, in the window or on the desktop. True when refused.
  // `wholeSize`: the size of a text the host cut, when it read it whole.
  bool refuseOversized(const QString& type, const QString& content, bool truncated,
                       std::optional<qint64> wholeSize = std::nullopt);

  ProviderContainer& container_;
  Hooks hooks_;
  Intervals intervals_;
  QTimer* timer_ = nullptr;
  qint64 lastChangeCount_ = -1;
  bool hasTimer_ = false;
  bool pollInProgress_ = false;
  bool changePending_ = false;
  bool listening_ = false;
  bool stopped_ = true;
  // The host reads every change as it happens (it said so when configured).
  bool hostReadsEachChange_ = false;
  std::deque<QList<ImportJob>> fileBatches_;
  bool dialogOpen_ = false;
};

// The hooks every new service starts with; the capture subsystem fills the
// import dialog when it is built into the application.
ClipboardService::Hooks& defaultClipboardServiceHooks();

// One service per container; disposal stops it.
extern const Provider<ClipboardService> clipboardServiceProvider;

}  // namespace korvel
