/*
 * Renders a brief by sending an encoded request to a separate program and turning that program's
 * output into a QFuture. renderBriefPdf builds the request; runBriefPdfProgram starts the process
 * and returns without waiting, and the handlers connected there finish the promise later from the
 * event loop. Timeout, exit and failure to start all end in one shared settle step, where the
 * first outcome wins.
 */
#include "features/brief_studio/domain/services/brief_pdf_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "core/platform/child_process.h"
#include "core/platform/companion_library.h"
#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_document_writers.h"
#include "features/brief_studio/domain/services/brief_pdf_request.h"

namespace korvel {

namespace {

// The message a failed writer left, cut to what a status line can show.
QString writerMessage(const QByteArray& output) {
  QString message = QString::fromUtf8(output.left(2000)).simplified();
  // Output that begins like a document is not a message; clearing it makes the caller report an
  // unexpected stop instead.
  if (message.startsWith(QLatin1String("%PDF"))) message.clear();
  return message;
}

}  // namespace

QString installedBriefPdfProgram() {
  return applicationLibraryFolder() + QLatin1Char('/') + QString::fromLatin1(kBriefPdfProgramName);
}

QFuture<QByteArray> runBriefPdfProgram(const QString& program, const QStringList& arguments, const QByteArray& request,
                                       std::chrono::milliseconds timeout) {
  // QPromise can only be moved, so a shared pointer lets every copy of settle hold the same
  // promise.
  auto promise = std::make_shared<QPromise<QByteArray>>();
  promise->start();
  auto* process = new QProcess(QCoreApplication::instance());
  // The engine's own chatter is nobody's business; the answer comes on the output.
  process->setStandardErrorFile(QProcess::nullDevice());
  applyParentDeathSignal(*process);
  auto settled = std::make_shared<bool>(false);
  const auto settle = [promise, settled](const QByteArray* document, const QString& failure) {
    // After a timeout the killed process still reports that it finished, and this check drops that
    // second outcome.
    if (*settled) return;
    *settled = true;
    if (document) {
      promise->addResult(*document);
    } else {
      promise->setException(std::make_exception_ptr(std::runtime_error(failure.toStdString())));
    }
    promise->finish();
  };
  // As a child of the process, the timer is destroyed with it and cannot fire afterwards.
  auto* deadline = new QTimer(process);
  deadline->setSingleShot(true);
  // The process goes once it has ended (a killed one too), never while it runs.
  QObject::connect(deadline, &QTimer::timeout, process, [process, settle] {
    settle(nullptr, QStringLiteral("The PDF writer did not finish in time"));
    process->kill();
  });
  QObject::connect(process, &QProcess::finished, process, [process, settle](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    const QByteArray output = process->readAllStandardOutput();
    if (status == QProcess::NormalExit && code == 0 && output.startsWith("%PDF")) {
      settle(&output, {});
    } else if (status == QProcess::NormalExit && code != 0 && !writerMessage(output).isEmpty()) {
      settle(nullptr, QStringLiteral("The PDF writer failed: ") + writerMessage(output));
    } else {
      settle(nullptr, QStringLiteral("The PDF writer stopped unexpectedly"));
    }
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError error) {
    // Other errors are left to the finished handler or the deadline. No finished signal follows a
    // failed start, so the process is deleted here.
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    settle(nullptr, QStringLiteral("The PDF writer could not be started (") + process->errorString() +
                        QLatin1Char(')'));
  });
  QObject::connect(process, &QProcess::started, process, [process, request] {
    process->write(request);
    // The channel closes once the buffered request is written, which gives the program its end of
    // input.
    process->closeWriteChannel();
  });
  deadline->start(timeout);
  process->start(program, arguments);
  return promise->future();
}

QFuture<QByteArray> renderBriefPdf(const ComposedBrief& brief) {
  return runBriefPdfProgram(installedBriefPdfProgram(), {}, encodeBriefPdfRequest(buildBriefPdfRequest(brief)));
}

}  // namespace korvel
