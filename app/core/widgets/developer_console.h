#pragma once

// The developer console: the developer log in a window of its own. The
// window (`DeveloperConsoleStandalone`) has its own provider container and so
// its own developer log, filled from its start arguments and then from
// "onLog" calls; the log view (`DeveloperConsoleView`) shows it with a level
// filter, "Copy All", "Clear" and a hide button.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/services/developer_log.h"

class QLabel;
class QStackedWidget;
class QTextBrowser;
class QToolButton;
class QPushButton;

namespace korvel {

class ProviderContainer;
class KorvelThemeHost;

// A level's name in capitals: INFO, WARNING, ERROR, SYSTEM.
QString developerLevelName(DeveloperLogLevel level);
// "[09:05:07] [WARNING] msg" lines, one per entry.
QString developerLogText(const QList<LogEntry>& entries);

// Where a console window of `size` opens: beside the main window's frame
// `mainFrame` (right of it, else left of it) inside the screen's `available`
// area, top edges level; on a screen too small for either, over the main
// window's right part. The size shrinks to fit the screen.
QRect consoleGeometryBeside(const QRect& mainFrame, const QRect& available, QSize size);

class DeveloperConsoleView : public QWidget {
  Q_OBJECT
 public:
  explicit DeveloperConsoleView(ProviderContainer& container, QWidget* parent = nullptr);

  // None: every level.
  std::optional<DeveloperLogLevel> filter() const { return filter_; }
  void setFilter(std::optional<DeveloperLogLevel> filter);

  // The entries now shown, in list order.
  const QList<LogEntry>& shownEntries() const { return shown_; }
  bool showsEmptyNotice() const;

  // The header's actions.
  void copyAll() const;
  void clear();

 Q_SIGNALS:
  void hideRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildFilterBar();
  void refreshLook();
  void rebuild();
  void appendEntries(const QList<LogEntry>& entries);
  QList<LogEntry> filtered() const;

  ProviderContainer& container_;
  std::optional<DeveloperLogLevel> filter_;
  QList<LogEntry> shown_;
  QList<QPushButton*> chips_;
  QStackedWidget* stack_ = nullptr;
  QTextBrowser* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* title_ = nullptr;
  QList<QToolButton*> actions_;
  int timeWidth_ = 0;
};

class DeveloperConsoleStandalone : public QWidget {
  Q_OBJECT
 public:
  // `arguments` holds "logs", the JSON text of an array of log entries.
  DeveloperConsoleStandalone(const QVariantMap& arguments, bool systemIsDark, QWidget* parent = nullptr);
  ~DeveloperConsoleStandalone() override;

  ProviderContainer& container() { return *container_; }

  // Takes the theme of `mainHost` (the main window's) now and whenever it
  // changes, instead of this window's own theme setting.
  void followTheme(KorvelThemeHost* mainHost);
  DeveloperConsoleView* view() const { return view_; }

  // A call addressed to this window: "onLog" carries one entry's JSON text;
  // other methods are ignored. A bad entry changes nothing.
  void handleMethodCall(const QString& method, const QString& argument);

 private:
  void applyTheme();

  std::unique_ptr<ProviderContainer> container_;
  QPointer<KorvelThemeHost> followed_;
  KorvelThemeHost* themeHost_ = nullptr;
  DeveloperConsoleView* view_ = nullptr;
  bool systemIsDark_ = false;
};

// Console windows in this process: the second-window facility of the
// developer log. Logs reach a window as queued calls, never on a command line.
class InProcessDeveloperWindowHost : public DeveloperWindowHost {
 public:
  // `systemIsDark`: the system's own choice, read before the main window's theme.
  explicit InProcessDeveloperWindowHost(bool systemIsDark);
  ~InProcessDeveloperWindowHost() override;

  QFuture<QString> createWindow(const QString& arguments, bool hiddenAtLaunch) override;
  QFuture<void> showWindow(const QString& windowId) override;
  QFuture<void> invokeMethod(const QString& windowId, const QString& method, const QString& argument) override;

  DeveloperConsoleStandalone* window(const QString& windowId) const;

 private:
  struct Windows;
  std::unique_ptr<Windows> windows_;
  bool systemIsDark_;
};

}  // namespace korvel
