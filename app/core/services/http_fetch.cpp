/*
 * Fetches one address as a chain of hops: `send` checks the hop's host, `issue` sends the request,
 * and its finished handler goes through `redirect` back to `send` or ends in `settle`. The hops
 * share one deadline, one redirect count and `error_`, which holds the first failure. A failure
 * while a reply is running aborts it and leaves settling to the finished handler.
 */
#include "core/services/http_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace korvel {
namespace {

// Runs one request, following redirects itself so that every hop passes the
// address check, and deletes itself once the promise is settled.
class FetchJob : public QObject {
 public:
  FetchJob(HttpFetchRequest request, std::shared_ptr<QPromise<HttpFetchResult>> promise)
      : request_(std::move(request)), promise_(std::move(promise)) {}

  void start() {
    client_ = new QNetworkAccessManager(this);
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] {
      fail(QStringLiteral("no complete answer within %1 ms").arg(request_.timeoutMs));
      // Set before the abort, which can run the finished handler at once, and `settle` copies
      // `result_` there. It stays false when an earlier error was kept.
      result_.timedOut = error_.startsWith(QLatin1String("no complete answer"));
      if (reply_) reply_->abort();
    });
    deadline->start(request_.timeoutMs);
    send(request_.url);
  }

 private:
  void send(const QUrl& url) {
    result_.finalUrl = url;
    const bool opened = request_.openedOrigin && isSameOrigin(url, *request_.openedOrigin);
    checkedRequest(url, opened ? anyAddress() : request_.allowAddress).then(this, [this, url](const std::optional<QNetworkRequest>& request) {
      // The deadline may pass while the check is pending. No reply exists then to abort, so this
      // is where the job settles.
      if (!error_.isEmpty()) return settle();
      if (!request) {
        fail(QStringLiteral("address of %1 refused").arg(result_.finalUrl.host()));
        return settle();
      }
      // Each hop goes direct to this machine, or through the proxy the
      // settings name for its host.
      client_->setProxy(proxyForCheckedRequest(url, *request));
      issue(*request);
    });
  }

  void issue(QNetworkRequest request) {
    // Qt could otherwise follow redirects by itself, past the address check.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = request_.method == "HEAD" ? client_->head(request) : client_->get(request);
    reply_ = reply;
    result_.body.clear();
    connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
      // A redirect's body stays unread here; without a Location header it is the final answer and
      // the finished handler reads it.
      if (!error_.isEmpty() || isRedirectStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) return;
      // Reads at most one byte past the limit, enough to tell too long from just full: with a
      // limit of 10 and 8 held, up to 3 are read, and 11 fails.
      result_.body += reply->read(request_.maxBodyBytes + 1 - result_.body.size());
      if (result_.body.size() > request_.maxBodyBytes) {
        fail(QStringLiteral("answer larger than %1 bytes").arg(request_.maxBodyBytes));
        reply->abort();
      }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
      reply->deleteLater();
      reply_ = nullptr;
      result_.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      result_.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
      bool hasLength = false;
      const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&hasLength);
      result_.contentLength = hasLength && length >= 0 ? std::optional(length) : std::nullopt;
      const QByteArray location = reply->rawHeader("Location");
      if (error_.isEmpty() && isRedirectStatus(result_.status) && !location.isEmpty()) return redirect(location);
      if (error_.isEmpty()) {
        result_.body += reply->read(request_.maxBodyBytes + 1 - result_.body.size());
        if (result_.body.size() > request_.maxBodyBytes) {
          fail(QStringLiteral("answer larger than %1 bytes").arg(request_.maxBodyBytes));
        } else if (reply->error() != QNetworkReply::NoError && result_.status == 0) {
          // An answer such as 404 also sets a Qt error, but it has a status and is returned as a
          // result; only an error without a status fails here.
          fail(reply->errorString());
        }
      }
      settle();
    });
  }

  void redirect(const QByteArray& location) {
    const QUrl target = redirectTarget(result_.finalUrl, location);
    // The fifth redirect is still followed and the sixth fails, so one fetch sends at most six
    // requests.
    if (++redirects_ > kMaxHttpRedirects) {
      fail(QStringLiteral("more than %1 redirects").arg(kMaxHttpRedirects));
    } else if (!isWebUrl(target)) {
      fail(QStringLiteral("redirect to a scheme other than http or https refused"));
    }
    if (!error_.isEmpty()) return settle();
    send(target);
  }

  void fail(const QString& error) {
    if (error_.isEmpty()) error_ = error;
  }

  // Must run once per job: it finishes the promise and schedules the job's deletion, which takes
  // the client and the timer with it. On an error the partial body is dropped, while the status
  // and final address stay.
  void settle() {
    result_.error = error_;
    if (!error_.isEmpty()) result_.body.clear();
    promise_->addResult(result_);
    promise_->finish();
    deleteLater();
  }

  HttpFetchRequest request_;
  std::shared_ptr<QPromise<HttpFetchResult>> promise_;
  QNetworkAccessManager* client_ = nullptr;
  QPointer<QNetworkReply> reply_;
  int redirects_ = 0;
  HttpFetchResult result_;
  QString error_;
};

}  // namespace

bool isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A relative Location is resolved against the current address: at path /a/b, "c#top" leads to
// /a/c.
QUrl redirectTarget(const QUrl& current, const QByteArray& location) {
  QUrl target = current.resolved(QUrl::fromEncoded(location.trimmed()));
  target.setFragment(QString());
  return target;
}

QFuture<HttpFetchResult> httpFetch(const HttpFetchRequest& request) {
  auto promise = std::make_shared<QPromise<HttpFetchResult>>();
  QFuture<HttpFetchResult> future = promise->future();
  promise->start();
  if (!isWebUrl(request.url)) {
    HttpFetchResult refused;
    refused.finalUrl = request.url;
    refused.error = QStringLiteral("not an http or https address");
    promise->addResult(refused);
    promise->finish();
    return future;
  }
  auto* job = new FetchJob(request, promise);
  job->start();
  return future;
}

}  // namespace korvel
