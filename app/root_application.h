#pragma once

// The root of the main window: the window itself with its menu bar, the
// foreground state, the services booted after the first frame, the developer
// log feed, and the one orderly quit.

#include <QFuture>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "core/services/developer_log.h"
#include "core/services/memory_release_pace.h"
#include "core/utils/logger.h"

class QDialog;
class QTimer;

namespace korvel {

class ProviderContainer;
class KorvelThemeHost;

inline constexpr QSize kInitialWindowSize{1200, 800};

// The frameless main window. Its edges resize it; closing it asks the root
// application first (while prevent-close is on it is only hidden).
class KorvelMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit KorvelMainWindow(QWidget* parent = nullptr);

  bool preventClose() const { return preventClose_; }
  void setPreventClose(bool on) { preventClose_ = on; }

 Q_SIGNALS:
  void closeRequested();
  void focused();
  void blurred();
  void minimized();
  void restored();
  void hidden();
  void firstFrame();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Qt::Edges edgesAt(const QPoint& globalPos) const;
  bool preventClose_ = false;
  bool framed_ = false;
  bool cursorSet_ = false;
};

// At most 21 lines per second reach the developer log: the line that opens
// a one-second window and 20 more.
class DeveloperLogRateWindow {
 public:
  bool accept(qint64 nowMs);
  void reset() { start_ = 0, count_ = 0; }

 private:
  qint64 start_ = 0;
  int count_ = 0;
};

DeveloperLogLevel developerLevelFor(std::optional<LogLevel> level);

class KorvelApp : public QObject {
  Q_OBJECT
 public:
  // How the process ends after the quit (tests replace it).
  using ExitFunction = std::function<void(int code)>;

  KorvelApp(ProviderContainer& container, ExitFunction exit = {});
  ~KorvelApp() override;

  // Builds and shows the window, registers the listener and the quit handler,
  // marks the application as in the foreground; the services start after the
  // first frame.
  void start();

  KorvelMainWindow* window() const { return window_; }
  ProviderContainer& container() const { return container_; }
  bool isQuitting() const { return quitting_; }
  bool isBooted() const { return booted_; }

  void setAppForeground(bool foreground);
  // The orderly shutdown; ends the process.
  QFuture<void> quitApp();

  // Window events.
  void onWindowClose();

  // Menu actions.
  void showImportMenu();
  void showSettings();

  // The sink the logger feeds after boot (exposed for tests).
  void feedDeveloperLog(const QString& line, LogLevel level, const std::optional<QString>& stackTrace);

 private:
  void buildMenuBar();
  void bootAfterFirstFrame();
  // Tells the user, in a box over the window, that a damaged settings file
  // was set aside at start and where it lies.
  void noticeDamagedPreferences();
  void applyTheme(bool animate);
  // Gives back the memory nothing uses `delayMs` from now (a later call moves it).
  void scheduleMemoryRelease(int delayMs);
  // Where the user was when a system-wide shortcut fired: another program's
  // window that had the keyboard (none when it was this application), and
  // how the main window stood.
  struct Away {
    std::optional<quint32> window;
    bool mainWindowShown = false;
    bool mainWindowMinimized = false;
  };
  Away awayFromOtherProgram() const;
  // When `dialog` (opened by the shortcut) closes, the main window goes back
  // to how it stood and the other program gets the keyboard back; an
  // accepted dialog (a palette entry that was run) leads into the window instead.
  void giveFocusBackAfter(QDialog* dialog, const Away& away);

  ProviderContainer& container_;
  ExitFunction exit_;
  QPointer<KorvelMainWindow> window_;
  QPointer<KorvelThemeHost> themeHost_;
  bool systemIsDark_ = false;
  bool quitting_ = false;
  bool booted_ = false;
  std::function<void()> unsubscribeErrors_;
  DeveloperLogRateWindow rate_;
  QTimer* memoryRelease_ = nullptr;
  std::unique_ptr<MemoryReleasePace> releasePace_;
};

}  // namespace korvel
