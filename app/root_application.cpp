#include "root_application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPromise>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/engine_client/engine_socket_probe.h"
#include "core/icons/app_icon.h"
#include "core/services/shell_services.h"
#include "core/services/shutdown_controller.h"
#include "core/services/worker_pools.h"
#include "core/platform/preference_set_aside.h"
#include "core/platform/user_notices.h"
#include "core/platform/foreign_focus.h"
#include "core/platform/preference_store.h"
#include "core/services/memory_release.h"
#include "core/services/pipeline_activity.h"
#include "core/state/app_state.h"
#include "core/state/folder_state.h"
#include "core/state/navigator_key.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/exception_message.h"
#include "core/utils/workload_queue.h"
#include "core/widgets/enhanced_window_manager.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/gated_animation_driver.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/ticker_switch.h"
#include "main_layout.h"

namespace korvel {
namespace {

constexpr int kResizeMargin = 6;
// How long the copying must pause before what it left behind is released.
constexpr int kReleaseAfterCopiesMs = 20000;
// How often a run of copies gives back what it left behind while it goes on
// (each time about 1 ms of the database thread and a few of the allocator's).
constexpr std::chrono::milliseconds kReleaseDuringCopies(5000);

ProviderContainer* navigatorContainer() { return navigatorKey().currentContext().container; }

}  // namespace

// ---- the window ----

KorvelMainWindow::KorvelMainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Korvel"));
  // No system title bar: the header bands move the window, the edges resize it.
  setWindowFlag(Qt::FramelessWindowHint, true);
  setMinimumSize(kMinimumWindowSize);
  resize(kInitialWindowSize);
  qApp->installEventFilter(this);
}

void KorvelMainWindow::closeEvent(QCloseEvent* event) {
  if (preventClose_) {
    event->ignore();
    Q_EMIT closeRequested();
    return;
  }
  Q_EMIT closeRequested();
  QMainWindow::closeEvent(event);
}

void KorvelMainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow())
      Q_EMIT focused();
    else
      Q_EMIT blurred();
  } else if (event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool was = change->oldState() & Qt::WindowMinimized;
    const bool is = windowState() & Qt::WindowMinimized;
    if (is && !was) Q_EMIT minimized();
    if (was && !is) Q_EMIT restored();
  }
}

bool KorvelMainWindow::event(QEvent* event) {
  const bool result = QMainWindow::event(event);
  if (event->type() == QEvent::Hide) Q_EMIT hidden();
  if (event->type() == QEvent::Paint && !framed_) {
    framed_ = true;
    Q_EMIT firstFrame();
  }
  return result;
}

Qt::Edges KorvelMainWindow::edgesAt(const QPoint& globalPos) const {
  if (isMaximized() || isFullScreen()) return {};
  const QPoint p = mapFromGlobal(globalPos);
  Qt::Edges edges;
  if (p.x() < kResizeMargin) edges |= Qt::LeftEdge;
  if (p.x() >= width() - kResizeMargin) edges |= Qt::RightEdge;
  if (p.y() < kResizeMargin) edges |= Qt::TopEdge;
  if (p.y() >= height() - kResizeMargin) edges |= Qt::BottomEdge;
  return edges;
}

bool KorvelMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const Qt::Edges edges = edgesAt(mouse->globalPosition().toPoint());
  if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
    if (edges) {
      const bool diagonalA = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
      const bool diagonalB = edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge);
      const Qt::CursorShape shape = diagonalA                                   ? Qt::SizeFDiagCursor
                                    : diagonalB                                 ? Qt::SizeBDiagCursor
                                    : (edges & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor
                                                                                : Qt::SizeVerCursor;
      setCursor(shape);
      cursorSet_ = true;
    } else if (cursorSet_) {
      unsetCursor();
      cursorSet_ = false;
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
    if (QWindow* handle = windowHandle()) return handle->startSystemResize(edges);
  }
  return false;
}

// ---- developer log ----

bool DeveloperLogRateWindow::accept(qint64 nowMs) {
  if (nowMs - start_ >= 1000) {
    start_ = nowMs;
    count_ = 0;
    return true;
  }
  ++count_;
  return count_ <= 20;
}

DeveloperLogLevel developerLevelFor(std::optional<LogLevel> level) {
  if (!level) return DeveloperLogLevel::info;
  switch (*level) {
    case LogLevel::trace:
    case LogLevel::debug:
      return DeveloperLogLevel::system;
    case LogLevel::info:
      return DeveloperLogLevel::info;
    case LogLevel::warning:
      return DeveloperLogLevel::warning;
    case LogLevel::error:
    case LogLevel::fatal:
      return DeveloperLogLevel::error;
  }
  return DeveloperLogLevel::info;
}

// ---- the root application ----

void KorvelApp::noticeDamagedPreferences() {
  const PreferenceStore& store = PreferenceStore::shared();
  if (const std::optional<QString> reason = preferenceFileUnreadable(store)) {
    // Ongoing: for as long as this copy runs, no setting reaches the file.
    const QString path = QDir::toNativeSeparators(store.filePath());
    UserNotice notice;
    notice.key = QStringLiteral("preferences-unreadable");
    notice.level = NoticeLevel::warning;
    notice.ongoing = true;
    notice.text = QStringLiteral("Korvel cannot read its settings file %1 (%2). It is running with the default "
                                 "settings and leaves that file as it is; changes you make now last until Korvel "
                                 "quits. To get your settings back, make the file readable and writable for your "
                                 "user (for example: chmod 600 \"%1\") and restart Korvel.")
                      .arg(path, *reason);
    userNoticesProvider(container_).post(std::move(notice));
    return;
  }
  const std::optional<QString> aside = preferenceFileSetAside(store);
  if (!aside || !window_) return;
  // Said in the window, not only on standard output: the user is about to
  // meet the welcome screens again and every setting at its default.
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Settings Were Reset"),
                              QStringLiteral("Korvel could not read its settings file, so it started with the "
                                             "default settings. Your clips are not affected."),
                              QMessageBox::Ok, window_);
  box->setObjectName(QStringLiteral("damagedPreferencesNotice"));
  box->setInformativeText(QStringLiteral("The damaged file was kept as %1").arg(QDir::toNativeSeparators(*aside)));
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// The quit's steps, run one after the other; every step runs even when an
// earlier one failed, and the first failure is remembered.
struct ShutdownSequence {
  QList<std::function<QFuture<void>()>> steps;
  QObject* context = nullptr;
  std::optional<QString> firstError;
  std::function<void(const std::optional<QString>&)> finish;
  QPromise<void> promise;

  void record(const QString& error) {
    if (!firstError) firstError = error;
  }
  static void runFrom(const std::shared_ptr<ShutdownSequence>& self, int index);
};

KorvelApp::KorvelApp(ProviderContainer& container, ExitFunction exit)
    : container_(container), exit_(exit ? std::move(exit) : ExitFunction([](int code) { QCoreApplication::exit(code); })) {}

KorvelApp::~KorvelApp() {
  setMemoryReleaseRequestHandler({});
  if (container_.contains(appShutdownControllerProvider)) appShutdownControllerProvider(container_).detach(this);
  if (unsubscribeErrors_) unsubscribeErrors_();
  logger().setDeveloperLogSink({});
  navigatorKey().detach();
  // The window's going is no move to the background, and the switch the
  // application drives for every animation's clock of the process is left
  // on, as it was before the application.
  if (window_) disconnect(window_, nullptr, this, nullptr);
  delete window_.data();
  TickerSwitch::instance().setEnabled(true);
}

void KorvelApp::start() {
  // The window, its dialogs and the task switcher show Korvel's own icon.
  QApplication::setWindowIcon(korvelApplicationIcon());
  // The keyboard's ring shows in the dialogs too, not only in the window.
  installFocusRingsInDialogs();
  window_ = new KorvelMainWindow();
  navigatorKey().attach(window_, &container_);
  buildMenuBar();
  // The system's own choice of light or dark, read before our theme
  // replaces the application palette.
  systemIsDark_ = systemPaletteIsDark();
  themeHost_ = new KorvelThemeHost(window_);
  applyTheme(false);
  themeProvider(container_).listen(this, [this](const auto&) { applyTheme(true); });
  themeVariantProvider(container_).listen(this, [this](const auto&) { applyTheme(true); });
  window_->setCentralWidget(new MainLayoutWrapper(container_, window_));

  // The window listener.
  connect(window_, &KorvelMainWindow::closeRequested, this, &KorvelApp::onWindowClose);
  connect(window_, &KorvelMainWindow::focused, this, [this] { setAppForeground(true); });
  connect(window_, &KorvelMainWindow::restored, this, [this] { setAppForeground(true); });
  connect(window_, &KorvelMainWindow::blurred, this, [this] { setAppForeground(false); });
  connect(window_, &KorvelMainWindow::minimized, this, [this] { setAppForeground(false); });
  // A closed preview leaves what it decoded and parsed to the allocator: it
  // goes back to the system once the user has moved on for a moment.
  setMemoryReleaseRequestHandler([self = QPointer<KorvelApp>(this)] {
    if (self) self->scheduleMemoryRelease(2000);
  });
  connect(window_, &KorvelMainWindow::hidden, this, [this] {
    setAppForeground(false);
    // Closed to the tray: what the window's views held can go.
    scheduleMemoryRelease(1000);
  });
  // Every animation's clock follows the foreground: nothing moves in a hidden,
  // minimised or inactive window.
  (new GatedAnimationDriver(16, this))->install();

  appShutdownControllerProvider(container_).attach(this, [this] { return quitApp(); });
  setAppForeground(true);

  if (const auto& subscribe = shellServices().subscribeErrorSignals) {
    unsubscribeErrors_ = subscribe([](const ErrorSignal& signal) {
      QString text = "Analysis signal error in " + signal.operation;
      if (signal.requestId) text += " (" + *signal.requestId + ")";
      logger().error(text + ": " + signal.message, signal.message, signal.stackTrace);
    });
  }

  connect(window_, &KorvelMainWindow::firstFrame, this, [this] {
    QMetaObject::invokeMethod(this, &KorvelApp::bootAfterFirstFrame, Qt::QueuedConnection);
  });

  // Centred on the screen it opens on and no larger than its free area, then
  // shown and focused with prevent-close on: closing only hides it from now on.
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  window_->setMinimumSize(EnhancedWindowManager::minimumSizeOn(available));
  if (screen) window_->setGeometry(EnhancedWindowManager::fitToScreen(kInitialWindowSize, available));
  window_->show();
  window_->activateWindow();
  window_->setPreventClose(true);
}

void KorvelApp::applyTheme(bool animate) {
  if (!themeHost_) return;
  // The blend runs on the animation clock, which stands still while the
  // window is away: a theme that changes then (the desktop turning dark)
  // applies at once rather than half-way until the window returns.
  animate = animate && (TickerSwitch::instance().enabled() ||
                        QGuiApplication::applicationState() == Qt::ApplicationActive);
  themeHost_->setTheme(KorvelTheme::themeFor(themeVariantProvider(container_).state(),
                                             themeProvider(container_).state(), systemIsDark_),
                       animate);
}

void KorvelApp::buildMenuBar() {
  QMenuBar* bar = window_->menuBar();
  auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
    QAction* action = menu->addAction(text);
    if (!keys.isEmpty()) action->setShortcut(keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setAutoRepeat(true);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  auto withContainer = [](auto body) {
    return [body] {
      if (ProviderContainer* c = navigatorContainer()) body(*c);
    };
  };

  QMenu* app = bar->addMenu(QStringLiteral("&Korvel"));
  add(app, QStringLiteral("About Korvel"), {}, [this] {
    QMessageBox::about(window_, QStringLiteral("About Korvel"),
                       QStringLiteral("Korvel %1\nYour private, local clipboard library.")
                           .arg(QCoreApplication::applicationVersion()));
  });
  app->addSeparator();
  add(app, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { showSettings(); });
  app->addSeparator();
  add(app, QStringLiteral("Quit Korvel"), QKeySequence(Qt::CTRL | Qt::Key_Q),
      [this] { appShutdownControllerProvider(container_).requestQuit(); });

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  add(file, QStringLiteral("Import Content..."), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { showImportMenu(); });

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  add(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
      withContainer([](ProviderContainer& c) { undoProvider(c).undo(); }));
  add(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
      withContainer([](ProviderContainer& c) { undoProvider(c).redo(); }));

  QMenu* go = bar->addMenu(QStringLiteral("&Go"));
  add(go, QStringLiteral("Command Palette..."), QKeySequence(Qt::CTRL | Qt::Key_K), [] {
    const auto context = navigatorKey().currentContext();
    if (context && shellServices().showCommandPalette) shellServices().showCommandPalette(context.window);
  });
  go->addSeparator();
  const struct {
    const char* text;
    Qt::Key key;
    ViewType view;
  } views[] = {{"Go to History", Qt::Key_1, ViewType::clipboard},
               {"Go to Discovery", Qt::Key_2, ViewType::discovery},
               {"Go to Folders", Qt::Key_3, ViewType::folders},
               {"Go to Brief Studio", Qt::Key_4, ViewType::briefStudio},
               {"Go to Review", Qt::Key_R, ViewType::triage}};
  for (const auto& v : views) {
    const ViewType view = v.view;
    add(go, QString::fromUtf8(v.text), QKeySequence(Qt::CTRL | v.key),
        withContainer([view](ProviderContainer& c) { selectedViewProvider(c).select(view); }));
  }

  QMenu* viewMenu = bar->addMenu(QStringLiteral("&View"));
  add(viewMenu, QStringLiteral("Toggle Sidebar"), QKeySequence(Qt::CTRL | Qt::Key_S),
      withContainer([](ProviderContainer& c) { isSidebarVisibleProvider(c).toggle(); }));

  // F10 opens the first menu, as in other desktop programs; the arrow keys
  // go on from there and Escape leaves. Alt with a menu's letter opens that menu.
  auto* openMenus = new QShortcut(QKeySequence(Qt::Key_F10), window_);
  openMenus->setObjectName(QStringLiteral("openMenuBarShortcut"));
  connect(openMenus, &QShortcut::activated, bar, [bar] {
    if (!bar->actions().isEmpty() && bar->isVisible()) bar->setActiveAction(bar->actions().first());
  });
}

void KorvelApp::showSettings() {
  if (ProviderContainer* c = navigatorContainer()) selectedViewProvider(*c).select(ViewType::settings);
}

void KorvelApp::showImportMenu() {
  ProviderContainer* c = navigatorContainer();
  const auto context = navigatorKey().currentContext();
  if (!c || !context) return;
  const auto& selected = shellServices().selectedCollectionId;
  const std::optional<qint64> folderId = selected ? selected(*c) : std::nullopt;
  const auto pick = shellServices().pickAndImport;

  auto* dialog = new QDialog(context.window);
  dialog->setObjectName("importContentDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Import Content"));
  auto* v = new QVBoxLayout(dialog);
  auto* title = new QLabel(QStringLiteral("Import Content"), dialog);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  v->addWidget(title);
  // The dialog may open over a view that shows no folder: name the one the items go to.
  QString destination = QStringLiteral("the Inbox");
  if (folderId) {
    destination = QStringLiteral("the selected folder");
    if (const auto folders = collectionsProvider(*c).state().value()) {
      for (const Collection& folder : *folders)
        if (folder.id == *folderId) destination = QStringLiteral("the folder \u201C%1\u201D").arg(folder.name);
    }
  }
  auto* text = new QLabel(QStringLiteral("New items will be added to %1.").arg(destination), dialog);
  text->setWordWrap(true);
  text->setObjectName("importContentText");
  v->addWidget(text);
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* upload = buttons->addButton(QStringLiteral("Upload"), QDialogButtonBox::AcceptRole);
  upload->setObjectName("importUpload");
  // Without the import service there is nothing to upload into.
  upload->setEnabled(static_cast<bool>(pick));
  if (!pick) upload->setToolTip(QStringLiteral("Importing files is not available yet."));
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("importCancel");
  v->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, pick, folderId, c] {
    dialog->accept();
    if (pick) fireAndForget(pick(*c, folderId), "Import Content");
  });
  dialog->open();
}

void KorvelApp::setAppForeground(bool foreground) {
  appForegroundProvider(container_).setForeground(foreground);
  // Routine work waits while the window is away; the enrichment of new
  // copies does not (it runs at low priority instead).
  workloadQueue().setQuietMode(!foreground);
  TickerSwitch::instance().setEnabled(foreground);
  if (const auto& pace = shellServices().setEngineForeground) pace(foreground);
}

KorvelApp::Away KorvelApp::awayFromOtherProgram() const {
  Away away;
  away.window = foreignFocusedWindow();
  away.mainWindowShown = window_ && window_->isVisible() && !(window_->windowState() & Qt::WindowMinimized);
  away.mainWindowMinimized = window_ && window_->isVisible() && (window_->windowState() & Qt::WindowMinimized);
  return away;
}

void KorvelApp::giveFocusBackAfter(QDialog* dialog, const Away& away) {
  // Only from another program, and once per dialog (the shortcut pressed
  // again while it shows brings back the same one).
  if (!dialog || !away.window || dialog->property("korvelGivesFocusBack").toBool()) return;
  dialog->setProperty("korvelGivesFocusBack", true);
  QPointer<KorvelApp> self(this);
  connect(dialog, &QDialog::finished, this, [self, away](int result) {
    if (!self || self->quitting_) return;
    // An entry of the palette that was run leads into the window: it stays.
    if (result == QDialog::Accepted && self->window_) {
      self->setAppForeground(true);
      self->window_->showNormal();
      self->window_->raise();
      self->window_->activateWindow();
      return;
    }
    // The main window goes back to where it was, and the keyboard to the program the user was in.
    if (self->window_ && !away.mainWindowShown) {
      if (away.mainWindowMinimized) {
        self->window_->showMinimized();
      } else {
        self->setAppForeground(false);
        self->window_->hide();
      }
    }
    activateForeignWindow(*away.window);
  });
}

void KorvelApp::scheduleMemoryRelease(int delayMs) {
  if (!memoryRelease_) {
    memoryRelease_ = new QTimer(this);
    memoryRelease_->setSingleShot(true);
    connect(memoryRelease_, &QTimer::timeout, this, [this] {
      if (!quitting_) fireAndForget(releaseUnusedMemory(dbProvider(container_)), "Memory release");
    });
  }
  memoryRelease_->start(delayMs);
}

void KorvelApp::onWindowClose() {
  if (quitting_ || !window_) return;
  if (window_->preventClose()) {
    setAppForeground(false);
    window_->hide();
  }
}

void KorvelApp::bootAfterFirstFrame() {
  if (quitting_ || booted_ || !window_) return;
  booted_ = true;
  noticeDamagedPreferences();
  ShellServices& s = shellServices();
  if (s.ensureEngineRunning) {
    whenFinished(s.ensureEngineRunning(), this, [this](QFuture<void> started) {
      const std::exception_ptr error = futureError(started);
      if (!error) return;
      logger().warning("Gravelock engine will start lazily after launch.", describeError(error));
      // Said once: the engine client keeps trying and starts once the socket path is free.
      const auto tell = [this](const char* key, const QString& text) {
        UserNotice notice;
        notice.key = QString::fromLatin1(key);
        notice.level = NoticeLevel::warning;
        notice.text = text;
        userNoticesProvider(container_).post(std::move(notice));
      };
      try {
        std::rethrow_exception(error);
      } catch (const EngineSocketInUseError& inUse) {
        tell("engine-socket-in-use",
             QStringLiteral("Another Korvel file engine is running at %1, so Korvel cannot start its own: file text, "
                            "code and audio reading wait until that engine ends. Quit the other Korvel that started "
                            "it, or end that engine.")
                 .arg(QDir::toNativeSeparators(inUse.socketPath())));
      } catch (const EngineSocketTakenError& taken) {
        tell("engine-socket-taken",
             QStringLiteral("Korvel cannot start its file engine: %1 is where its socket goes, and %2 is there. Korvel "
                            "leaves it as it is; file text, code and audio reading wait until it is moved away.")
                 .arg(QDir::toNativeSeparators(taken.socketPath()), taken.occupant()));
      } catch (...) {
      }
    });
  }
  if (s.resumeInterruptedWork) s.resumeInterruptedWork(container_);
  if (s.startClipboard) s.startClipboard(container_);
  if (s.initTray) fireAndForget(s.initTray(container_), "Tray start");
  // The database object already exists: start-up's tag repair made it.
  dbProvider(container_);
  if (s.initPermissions) {
    QFuture<void> permissions = s.initPermissions(container_);
    permissions.then(this, [] { logger().info("Persistent permissions activated."); });
    fireAndForget(permissions, "Folder permissions");
  }
  if (s.initHotkeys) {
    QPointer<KorvelApp> self(this);
    fireAndForget(s.initHotkeys(
                      container_,
                      [self] {
                        const auto context = navigatorKey().currentContext();
                        if (!self || !context || !shellServices().showCommandPalette) return;
                        const Away away = self->awayFromOtherProgram();
                        self->giveFocusBackAfter(shellServices().showCommandPalette(context.window), away);
                      },
                      [self] {
                        if (!self || !self->window_) return;
                        const Away away = self->awayFromOtherProgram();
                        self->setAppForeground(true);
                        self->window_->show();
                        self->window_->raise();
                        self->window_->activateWindow();
                        const auto context = navigatorKey().currentContext();
                        if (context && shellServices().showInstantCapture)
                          self->giveFocusBackAfter(shellServices().showInstantCapture(context.window), away);
                      }),
                  "Hotkey registration");
  }
  // What start-up read and parsed is not needed once the window has settled.
  scheduleMemoryRelease(3000);
  // A run of copies leaves behind what its ingests, enrichment and the map's
  // new layouts allocated and freed, and the pages the queries read: it goes
  // back to the system once the copying has paused for a while. While a long
  // run goes on, the page cache and the allocator's free pages go back at a
  // pace (else the cache fills with the pages of every copy, up to its size).
  releasePace_ = std::make_unique<MemoryReleasePace>(
      [this] {
        if (!quitting_) fireAndForget(releaseMemoryDuringWork(dbProvider(container_)), "Memory release");
      },
      kReleaseDuringCopies);
  pipelineActivityProvider(container_).listen(this, [this](bool busy) {
    if (busy) return;
    releasePace_->workDone();
    scheduleMemoryRelease(kReleaseAfterCopiesMs);
  });
  rate_.reset();
  QPointer<KorvelApp> self(this);
  logger().setDeveloperLogSink([self](const QString& message, LogLevel level, const std::optional<QString>& error,
                                      const std::optional<QString>& stackTrace) {
    // One entry per message; an error's own text follows it in the same entry.
    if (self) self->feedDeveloperLog(error ? message + QLatin1Char('\n') + *error : message, level, stackTrace);
  });
}

void KorvelApp::feedDeveloperLog(const QString& line, LogLevel level, const std::optional<QString>& stackTrace) {
  if (!rate_.accept(QDateTime::currentMSecsSinceEpoch())) return;
  const DeveloperLogLevel mapped = developerLevelFor(level);
  const LogEntry entry(line, mapped, stackTrace);
  developerProvider(container_).log(line, mapped, stackTrace);
  const std::optional<QString> windowId = developerVisibilityProvider(container_).state();
  if (!windowId) return;
  const std::shared_ptr<DeveloperWindowHost> host = developerWindowHostProvider(container_);
  if (!host) return;
  try {
    host->invokeMethod(*windowId, QStringLiteral("onLog"), QString::fromStdString(entry.toJson().dump()))
        .onFailed([] {});
  } catch (...) {
    // The console window is gone; the line is still in the developer log.
  }
}

QFuture<void> KorvelApp::quitApp() {
  if (quitting_) return QtFuture::makeReadyFuture();
  quitting_ = true;
  logger().setDeveloperLogSink({});
  if (unsubscribeErrors_) {
    unsubscribeErrors_();
    unsubscribeErrors_ = nullptr;
  }

  // Every step is tried even when an earlier one failed, so a failing tray
  // never leaves the engine running; the first failure is logged.
  ShellServices& s = shellServices();
  using Step = std::function<QFuture<void>()>;
  auto steps = std::make_shared<QList<Step>>();
  steps->append([this, &s] {
    if (s.stopClipboard) s.stopClipboard(container_);
    return QtFuture::makeReadyFuture();
  });
  steps->append([this, &s] { return s.disposeHotkeys ? s.disposeHotkeys(container_) : QtFuture::makeReadyFuture(); });
  steps->append([this, &s] { return s.disposeTray ? s.disposeTray(container_) : QtFuture::makeReadyFuture(); });
  steps->append([] {
    disposeExtractionPools();
    return QtFuture::makeReadyFuture();
  });
  steps->append([&s] { return s.disposeEngine ? s.disposeEngine() : QtFuture::makeReadyFuture(); });
  steps->append([this] {
    if (window_) window_->setPreventClose(false);
    return QtFuture::makeReadyFuture();
  });
  steps->append([this] {
    navigatorKey().detach();
    if (window_) {
      window_->hide();
      delete window_.data();
    }
    return QtFuture::makeReadyFuture();
  });

  auto sequence = std::make_shared<ShutdownSequence>();
  sequence->steps = std::move(*steps);
  sequence->context = this;
  sequence->promise.start();
  sequence->finish = [this](const std::optional<QString>& failure) {
    try {
      if (failure) logger().error("Graceful shutdown failed", *failure);
    } catch (...) {
    }
    container_.dispose();
    exit_(0);
  };
  // Run from the event loop, not from inside the menu or window event that
  // asked for it, because the window is destroyed on the way.
  QMetaObject::invokeMethod(
      this, [sequence] { ShutdownSequence::runFrom(sequence, 0); }, Qt::QueuedConnection);
  return sequence->promise.future();
}

void ShutdownSequence::runFrom(const std::shared_ptr<ShutdownSequence>& self, int index) {
  // Steps that finish at once continue in this loop; a step still running
  // continues the sequence when it ends.
  for (; index < self->steps.size(); ++index) {
    QFuture<void> step;
    try {
      step = self->steps.at(index)();
    } catch (...) {
      self->record(describeException(std::current_exception()));
      continue;
    }
    if (step.isFinished()) {
      try {
        step.waitForFinished();
      } catch (...) {
        self->record(describeException(std::current_exception()));
      }
      continue;
    }
    const int next = index + 1;
    step.then(self->context, [self, next] { runFrom(self, next); }).onFailed(self->context, [self, next] {
      self->record(describeException(std::current_exception()));
      runFrom(self, next);
    });
    return;
  }
  self->finish(self->firstError);
  self->promise.finish();
}

}  // namespace korvel
