/*
 * Answers desktop requests through futures that end later on the event loop, so a caller does not
 * wait for a helper program or a D-Bus reply. Each request holds its promise in a shared pointer
 * captured by the signal handlers, and the handler that ends the request adds one result, finishes
 * the promise and schedules its process or watcher for deletion. Opening a file takes two steps, a
 * query for the default program and then the opening itself, while the other two requests take
 * one.
 */
#include "core/platform/desktop_files.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QUrl>

#include "core/platform/child_process.h"

namespace korvel {

namespace {

class SystemDesktopFiles final : public DesktopFiles {
 public:
  QFuture<std::optional<QString>> openFile(const QString& path) override {
    // The desktop's opener starts detached and reports nothing back, so a
    // kind of file that no program opens would pass for opened: ask the
    // desktop's own associations first, where it has them.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without the query tool nothing can be learned about associations, so the file is opened at
    // once and the future is already finished when it is returned.
    if (query.isEmpty()) return QtFuture::makeReadyFuture(openNow(path));
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* process = new QProcess(QCoreApplication::instance());
    applyParentDeathSignal(*process);
    // Only a clean exit with code 0 and empty output proves that no program is associated. A crash
    // or a nonzero code proves nothing, so the file is still tried.
    QObject::connect(process, &QProcess::finished, process, [promise, process, path](int code, QProcess::ExitStatus status) {
      const bool answered = status == QProcess::NormalExit && code == 0;
      const bool none = answered && process->readAllStandardOutput().trimmed().isEmpty();
      promise->addResult(none ? std::optional<QString>(QStringLiteral("no application could open the file"))
                              : openNow(path));
      promise->finish();
      process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [promise, process, path](QProcess::ProcessError error) {
      // A process that never started emits no finished signal, so the promise must end here. Other
      // errors, such as a crash, are followed by finished, and answering them here too would end
      // the promise twice.
      if (error != QProcess::FailedToStart) return;
      promise->addResult(openNow(path));
      promise->finish();
      process->deleteLater();
    });
    // Started only after both handlers are connected, so a failure reported during the start is
    // not lost.
    process->start(query, {QStringLiteral("query"), QStringLiteral("default"),
                           QMimeDatabase().mimeTypeForFile(path).name()});
    return promise->future();
  }

  // An empty optional means success here; a string is the message to show.
  static std::optional<QString> openNow(const QString& path) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return std::nullopt;
    return QStringLiteral("no application could open the file");
  }

  QFuture<bool> showItem(const QString& path) override {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      promise->addResult(false);
      promise->finish();
      return promise->future();
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; the second argument must be sent even when
    // empty, or the call's signature would not match.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The 5000 ms limit ends the future with false when the file manager service does not reply.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [promise](QDBusPendingCallWatcher* w) {
      promise->addResult(!w->isError());
      promise->finish();
      w->deleteLater();
    });
    return promise->future();
  }

  QFuture<CommandOutcome> run(const QString& program, const QStringList& arguments) override {
    auto promise = std::make_shared<QPromise<CommandOutcome>>();
    promise->start();
    auto* process = new QProcess(QCoreApplication::instance());
    applyParentDeathSignal(*process);
    QObject::connect(process, &QProcess::finished, process, [promise, process](int code, QProcess::ExitStatus status) {
      CommandOutcome outcome;
      // A crashed program has no meaningful exit code, so it is reported as -1, the same value as
      // one that could not start.
      outcome.exitCode = status == QProcess::NormalExit ? code : -1;
      outcome.standardError = QString::fromUtf8(process->readAllStandardError()).trimmed();
      promise->addResult(outcome);
      promise->finish();
      process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [promise, process](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;
      promise->addResult(CommandOutcome{-1, process->errorString()});
      promise->finish();
      process->deleteLater();
    });
    process->start(program, arguments);
    return promise->future();
  }
};

}  // namespace

std::shared_ptr<DesktopFiles> systemDesktopFiles() {
  static const std::shared_ptr<DesktopFiles> files = std::make_shared<SystemDesktopFiles>();
  return files;
}

// Starts out null rather than as the system implementation, which keeps the two apart:
// systemDesktopFiles() has to be chosen explicitly.
const ValueProvider<std::shared_ptr<DesktopFiles>> desktopFilesProvider{"desktopFilesProvider", nullptr};

}  // namespace korvel
