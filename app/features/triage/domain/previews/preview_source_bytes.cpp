/*
 * Fetches web sources and reads local files in coroutines whose bytes or exception reach the
 * caller through a future. For the web, previewSourceFetchOptions settles which addresses a fetch
 * may reach, and fetchPreviewBytes turns away other schemes before fetchTask maps timeouts,
 * transport errors and bad statuses to PreviewFetchError. Local reads bracket a worker-thread read
 * between startAccessing and stopAccessing. The waiting and timeout messages share hostWords, so
 * both name a host alike.
 */
#include "features/triage/domain/previews/preview_source_bytes.h"

#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>

#include "core/services/background_enrichment_pipeline.h"
#include "core/services/http_fetch.h"
#include "core/services/permission_manager.h"
#include "core/models/clip_utils.h"
#include "core/utils/ui_task.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_file_reading.h"

namespace korvel {
namespace {

// The host as the user reads it: its name, or its address and port.
QString hostWords(const QUrl& url) {
  const QString host = url.host().isEmpty() ? url.toDisplayString() : url.host();
  // QUrl::port() is -1 when the URL names no port, so example.org stays bare, while localhost on
  // port 8080 reads "localhost:8080".
  return url.port() > 0 ? QStringLiteral("%1:%2").arg(host).arg(url.port()) : host;
}

UiTask<QByteArray> fetchTask(QUrl url, PreviewFetchOptions options, QObject* context) {
  HttpFetchRequest request;
  request.url = std::move(url);
  request.timeoutMs = options.timeoutMs;
  request.maxBodyBytes = options.maxBytes;
  request.allowAddress = std::move(options.allowAddress);
  request.openedOrigin = std::move(options.openedOrigin);
  QFuture<HttpFetchResult> fetching = httpFetch(request);
  const HttpFetchResult result = co_await awaitFuture(fetching, context);
  // Tested before the general error so a timeout keeps its own wording; a valid finalUrl takes
  // precedence over the requested one in naming the host.
  if (result.timedOut) throw PreviewFetchError(
        0, previewNoAnswerWords(result.finalUrl.isValid() ? result.finalUrl : request.url, request.timeoutMs));
  if (!result.error.isEmpty()) throw PreviewFetchError(result.status, result.error);
  // Status 0 without an error text still fails; 399 passes and 400 does not.
  if (result.status >= 400 || result.status == 0)
    throw PreviewFetchError(result.status, QStringLiteral("The source answered with status %1.").arg(result.status));
  co_return result.body;
}

UiTask<QByteArray> readTask(QPointer<PermissionManager> permissions, QString path, std::optional<QString> bookmark) {
  QFuture<std::optional<BookmarkedEntity>> starting = permissions->startAccessing(path, bookmark);
  const std::optional<BookmarkedEntity> access = co_await awaitFuture(starting, permissions.data());
  QFuture<QByteArray> reading = QtConcurrent::run([path] { return readPreviewFileBytes(path); });
  std::exception_ptr failure;
  QByteArray bytes;
  try {
    // The access stays open until the read has finished, whatever its outcome.
    bytes = co_await awaitFuture(reading, permissions.data());
  } catch (...) {
    // Held back rather than left to propagate, so the access is released before the caller sees
    // the failure.
    failure = std::current_exception();
  }
  // The QPointer is null if the manager was destroyed while the read was awaited.
  if (permissions) permissions->stopAccessing(access);
  if (failure) std::rethrow_exception(failure);
  co_return bytes;
}

}  // namespace

QString previewWaitWords(const QUrl& url, const QString& what) {
  return QStringLiteral("Waiting for %1 to send %2…").arg(hostWords(url), what);
}

QString previewNoAnswerWords(const QUrl& url, int timeoutMs) {
  // Rounds up to whole seconds, at least one: 1500 ms gives 2, and 0 ms gives 1.
  const int seconds = std::max(1, (timeoutMs + 999) / 1000);
  return QStringLiteral("%1 did not answer within %2 %3.")
      .arg(hostWords(url))
      .arg(seconds)
      .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}

PreviewFetchOptions previewSourceFetchOptions(ProviderContainer& container, const QString& payload) {
  PreviewFetchOptions options;
  if (linkFetchPolicyProvider(container).allowNonPublicHosts) {
    options.allowAddress = anyAddress();
    return options;
  }
  options.allowAddress = publicAddressesOnly();
  const QString source = clip_utils::previewSourceForPayload(payload).trimmed();
  // Equality means nothing was unwrapped from the payload; otherwise openedOrigin stays empty and
  // no origin is exempt from the public-only filter.
  if (source == payload.trimmed()) options.openedOrigin = ArtifactPreviewController::safeParseUri(source);
  return options;
}

QFuture<QByteArray> fetchPreviewBytes(const QUrl& url, PreviewFetchOptions options) {
  // The refusal travels in the future instead of being thrown, so callers handle it like any
  // failed fetch.
  if (!isWebUrl(url))
    return QtFuture::makeExceptionalFuture<QByteArray>(
        std::make_exception_ptr(PreviewFetchError(0, QStringLiteral("Only http and https sources are fetched."))));
  return fetchTask(url, options, QCoreApplication::instance()).future();
}

QFuture<QByteArray> readLocalPreviewBytes(ProviderContainer& container, const QString& path,
                                          const std::optional<QString>& bookmark) {
  return readTask(&permissionManagerProvider(container), path, bookmark).future();
}

}  // namespace korvel
