#include "core/services/http_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace korvel {
namespace {

constexpr int kMaxRedirects = 5;

// Runs one request and deletes itself once the promise is settled.
class FetchJob : public QObject {
 public:
  FetchJob(HttpFetchRequest request, std::shared_ptr<QPromise<HttpFetchResult>> promise)
      : request_(std::move(request)), promise_(std::move(promise)) {}

  void start() {
    auto* client = new QNetworkAccessManager(this);
    QNetworkRequest request(request_.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = request_.method == "HEAD" ? client->head(request) : client->get(request);

    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [this, reply] {
      fail(QStringLiteral("no complete answer within %1 ms").arg(request_.timeoutMs));
      reply->abort();
    });
    deadline->start(request_.timeoutMs);

    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl& target) {
      if (isWebUrl(target)) {
        emit reply->redirectAllowed();
      } else {
        fail(QStringLiteral("redirect to a scheme other than http or https refused"));
        reply->abort();
      }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
      if (!error_.isEmpty()) return;
      result_.body += reply->read(request_.maxBodyBytes + 1 - result_.body.size());
      if (result_.body.size() > request_.maxBodyBytes) {
        fail(QStringLiteral("answer larger than %1 bytes").arg(request_.maxBodyBytes));
        reply->abort();
      }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, client] {
      result_.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      result_.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
      result_.finalUrl = reply->url();
      if (error_.isEmpty()) {
        result_.body += reply->read(request_.maxBodyBytes + 1 - result_.body.size());
        if (result_.body.size() > request_.maxBodyBytes) {
          fail(QStringLiteral("answer larger than %1 bytes").arg(request_.maxBodyBytes));
        } else if (reply->error() != QNetworkReply::NoError && result_.status == 0) {
          fail(reply->errorString());
        }
      }
      result_.error = error_;
      if (!error_.isEmpty()) result_.body.clear();
      reply->deleteLater();
      client->deleteLater();
      promise_->addResult(result_);
      promise_->finish();
      deleteLater();
    });
  }

 private:
  void fail(const QString& error) {
    if (error_.isEmpty()) error_ = error;
  }

  HttpFetchRequest request_;
  std::shared_ptr<QPromise<HttpFetchResult>> promise_;
  HttpFetchResult result_;
  QString error_;
};

}  // namespace

bool isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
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
