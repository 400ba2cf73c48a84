#pragma once

// Opening a file in its default application and showing it in the file
// manager. The desktop's URL handler opens files (never a shell); the file
// manager is asked over D-Bus (org.freedesktop.FileManager1 ShowItems) to
// select an item. Tests give their own implementation through
// `desktopFilesProvider`, so no viewer ever opens during a test run.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/providers/provider_container.h"

namespace korvel {

struct CommandOutcome {
  int exitCode = 0;
  QString standardError;
};

class DesktopFiles {
 public:
  virtual ~DesktopFiles() = default;
  // Opens the file with its default application. Nothing on success, else the opener's message.
  virtual QFuture<std::optional<QString>> openFile(const QString& path) = 0;
  // Asks the file manager to show the file selected; true when it took the request.
  virtual QFuture<bool> showItem(const QString& path) = 0;
  // Runs `program` with `arguments` (an argument vector, never a shell line)
  // and finishes when it has ended. A program that cannot start ends with
  // exit code -1 and the reason as its error output.
  virtual QFuture<CommandOutcome> run(const QString& program, const QStringList& arguments) = 0;
};

// The desktop's own: QDesktopServices, the FileManager1 D-Bus service, QProcess.
std::shared_ptr<DesktopFiles> systemDesktopFiles();

extern const ValueProvider<std::shared_ptr<DesktopFiles>> desktopFilesProvider;

}  // namespace korvel
