#pragma once

// The services of later subsystems that start-up, the root application and
// the main layout start, stop and open: the engine client, clipboard
// polling, the tray, hotkeys, folder permissions, imports, the command
// palette, the content panes... Each subsystem fills its slots when it is
// built into the application; an empty slot means the service is not part of
// this build, and the shell leaves that step out (it never pretends a step
// ran).

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "core/insights/error_signal.h"
#include "core/state/app_state.h"

class QDialog;
class QWidget;

namespace korvel {

class ProviderContainer;
class DeveloperWindowHost;
template <class T>
class Notifier;

using ViewFactory = std::function<QWidget*(ProviderContainer&, QWidget* parent)>;

// One file to import, with the folder it goes to (none: the inbox).
struct ImportJob {
  QString path;
  std::optional<qint64> collectionId;
  bool operator==(const ImportJob&) const = default;
};

struct ImportBatchResult {
  int total = 0;
  int imported = 0;
  int failed = 0;
  qint64 durationMs = 0;
  int left = 0;  // files never started because the run was cancelled
};

// A folder of the rail in display order.
struct CollectionEntry {
  qint64 id = 0;
  QString name;
  int clipCount = 0;
};

// The question asked before something is deleted for good.
struct DestructiveConfirmation {
  QString objectName;         // of the box, for tests
  QString title;              // the window title and the bold question
  QString text;               // the sentence under it
  QString confirmLabel;       // the red button
  QString confirmObjectName;  // of that button
};

struct ShellServices {
  // ---- start-up ----
  // The engine process runs and answers its health check.
  std::function<QFuture<void>()> ensureEngineRunning;
  // The application came to the foreground (true) or left it: the engine's
  // health check keeps pace with it.
  std::function<void(bool foreground)> setEngineForeground;
  // The routine engine stops running routines (arguments held "--testing-mode").
  std::function<void(ProviderContainer&)> setRoutineTestingMode;
  // Loads one codex asset; never fails.
  std::function<QFuture<void>(ProviderContainer&, const QString& assetPath)> loadCodex;
  // The developer console window alone, with its start arguments.
  std::function<int(const QVariantMap& arguments)> runDeveloperConsole;
  // Opens developer console windows for the main window's developer log.
  std::function<std::shared_ptr<DeveloperWindowHost>()> developerWindowHost;
  // The host's single-instance lock and socket, given up for a relaunch and
  // taken back when the new copy could not be started.
  std::function<void()> releaseSingleInstance;
  std::function<void()> reclaimSingleInstance;

  // ---- boot after the first frame, and the quit ----
  // Takes up what an earlier run left unfinished (enrichment runs, files
  // waiting for the engine) and reports an import it cut short; before the
  // clipboard starts, so that only the earlier run's clips are taken up.
  std::function<void(ProviderContainer&)> resumeInterruptedWork;
  std::function<void(ProviderContainer&)> startClipboard;
  std::function<void(ProviderContainer&)> stopClipboard;
  std::function<QFuture<void>(ProviderContainer&)> initTray;
  std::function<QFuture<void>(ProviderContainer&)> disposeTray;
  std::function<QFuture<void>(ProviderContainer&, std::function<void()> onCommandPalette,
                              std::function<void()> onInstantCapture)>
      initHotkeys;
  std::function<QFuture<void>(ProviderContainer&)> disposeHotkeys;
  std::function<QFuture<void>(ProviderContainer&)> initPermissions;
  std::function<QFuture<void>()> disposeEngine;
  // Subscribes to the analysis bus's failures; the returned function unsubscribes.
  std::function<std::function<void()>(std::function<void(const ErrorSignal&)>)> subscribeErrorSignals;

  // ---- views and dialogs ----
  // The command palette and the quick clip finder over `context`'s window;
  // each returns the dialog on screen (or null) at once. The palette
  // accepts its dialog when it ran an entry, rejects it when it was closed.
  std::function<QDialog*(QWidget* context)> showCommandPalette;
  // The help center over `context`'s window, opened on the help of `view`;
  // returns at once (the toolbar's help menu, the review screen).
  std::function<void(ProviderContainer&, QWidget* context, ViewType view)> showHelpCenter;
  std::function<QDialog*(QWidget* context)> showInstantCapture;
  std::function<QFuture<void>(ProviderContainer&, std::optional<qint64> folderId)> pickAndImport;
  // Confirmed jobs, or none when the dialog was closed without confirming.
  std::function<QFuture<std::optional<QList<ImportJob>>>(QWidget* context, const QStringList& files)>
      showMultiFileDropDialog;
  std::function<QFuture<ImportBatchResult>(QWidget* context, const QList<ImportJob>& jobs)> showImportProgress;
  // Folder selected in the rail, and the rail's folders when loaded.
  std::function<std::optional<qint64>(ProviderContainer&)> selectedCollectionId;
  std::function<void(ProviderContainer&, std::optional<qint64>)> setSelectedCollectionId;
  std::function<std::optional<QList<CollectionEntry>>(ProviderContainer&)> collectionsWithCount;
  // The last folder-permission error; the banner watches it.
  std::function<Notifier<std::optional<QString>>*(ProviderContainer&)> permissionsError;
  std::function<QFuture<bool>(ProviderContainer&, const QString& folderPath)> grantFolderAccess;
  std::function<void(ProviderContainer&)> startAcademy;
  // Asks over `window`; true only when the confirming button was pressed.
  std::function<QFuture<bool>(QWidget* window, const DestructiveConfirmation& question)> askDestructiveConfirmation;

  // Content pane per view; the regions' views; onboarding; the help overlay.
  QHash<int, ViewFactory> contentPanes;
  ViewFactory onboardingScreen;
  ViewFactory navigationSidebar;
  ViewFactory listPane;
  ViewFactory globalToolbar;
  ViewFactory helpSpotlightOverlay;
  // The learning controls ("Telemetry Controls") the settings embed.
  ViewFactory telemetryControlsPanel;
};

// The process's slots.
ShellServices& shellServices();

}  // namespace korvel
