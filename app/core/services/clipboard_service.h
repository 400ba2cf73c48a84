#pragma once

// Watches the system clipboard through the host: polls the change count (1 s
// after a change, 5 s while nothing changes) and, when it moved and
// observation is on, reads a snapshot and hands its content to ingestion.
// Text, links and clipboard images go to the workload queue as interactive
// ingest tasks; copied files go to the import dialog, or one by one through
// the queue when no window is there. What the clipboard holds at start is
// never captured. Lives on the UI thread; never logs clip content.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "core/services/shell_services.h"
#include "core/state/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

struct ClipboardServiceHooks {
  // Runs the ingest use case on one content string; the default reads
  // `ingestClipUseCaseProvider`.
  std::function<QFuture<std::optional<QString>>(const QString& content)> ingest;
  // Shows the import dialog for copied files over `window` and finishes when
  // it is done; without it files are always queued one by one.
  std::function<QFuture<void>(QWidget* window, const QList<ImportJob>& jobs)> showImportDialog;
  // Shows a short line over `window` (a snack bar); without it nothing is shown.
  std::function<void(QWidget* window, const QString& message)> showNotice;
};

struct ClipboardPollIntervals {
  int afterChangeMs = 1000;
  int idleMs = 5000;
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

 private:
  void schedulePoll(int delayMs);
  UiTask<void> poll();
  UiTask<void> handleSnapshot(QVariantMap snapshot);
  QFuture<std::optional<QString>> ingest(const QString& content);
  // Refuses text over the clipboard size limit at once: a warning and, while
  // the window shows, a short notice. True when refused.
  bool refuseOversized(const QString& type, const QString& content);

  ProviderContainer& container_;
  Hooks hooks_;
  Intervals intervals_;
  QTimer* timer_ = nullptr;
  qint64 lastChangeCount_ = -1;
  bool hasTimer_ = false;
  bool pollInProgress_ = false;
  bool stopped_ = true;
};

// The hooks every new service starts with; the capture subsystem fills the
// import dialog when it is built into the application.
ClipboardService::Hooks& defaultClipboardServiceHooks();

// One service per container; disposal stops it.
extern const Provider<ClipboardService> clipboardServiceProvider;

}  // namespace korvel
