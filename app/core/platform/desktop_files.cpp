#include "core/platform/desktop_files.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QProcess>
#include <QPromise>
#include <QUrl>

#include "core/services/child_process.h"

namespace korvel {

namespace {

class SystemDesktopFiles final : public DesktopFiles {
 public:
  QFuture<std::optional<QString>> openFile(const QString& path) override {
    std::optional<QString> failure;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
      failure = QStringLiteral("no application could open the file");
    return QtFuture::makeReadyFuture(failure);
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
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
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

const ValueProvider<std::shared_ptr<DesktopFiles>> desktopFilesProvider{"desktopFilesProvider", nullptr};

}  // namespace korvel
