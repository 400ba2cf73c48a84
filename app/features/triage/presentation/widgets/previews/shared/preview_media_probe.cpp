/*
 * Asks a web address for its first byte and sorts the answer by status and content type. The
 * constructor sends the request and starts a single deadline that covers the whole chain of
 * redirects. Reply signals go through readHead, the timer goes straight to finish, and done_ lets
 * only the first outcome through.
 */
#include "features/triage/presentation/widgets/previews/shared/preview_media_probe.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "core/services/address_checking_proxy.h"
#include "features/triage/domain/previews/preview_network_proxy.h"
#include "features/triage/domain/previews/preview_source_bytes.h"

namespace korvel {

// The type is compared in lower case and without its parameters: 200 with "Video/MP4; codecs=avc1"
// is read as "video/mp4" and gives media, 200 with "text/html" gives notMedia, and status 0 or 404
// gives failed whatever the type.
PreviewMediaAnswer previewMediaAnswerOf(int status, const QByteArray& contentType) {
  if (status < 200 || status >= 300) return PreviewMediaAnswer::failed;
  const QByteArray type = contentType.split(';').constFirst().trimmed().toLower();
  // Servers that name no type, or only "bytes", leave it to the player to tell.
  if (type.isEmpty() || type.startsWith("video/") || type.startsWith("audio/")) return PreviewMediaAnswer::media;
  static const QByteArrayList playable = {
      "application/octet-stream", "binary/octet-stream", "application/ogg", "application/mp4",
      "application/x-matroska",   "application/mxf",     "application/vnd.rn-realmedia",
      // Streaming playlists and manifests.
      "application/vnd.apple.mpegurl", "application/x-mpegurl", "application/dash+xml",
      "application/vnd.ms-sstr+xml"};
  return playable.contains(type) ? PreviewMediaAnswer::media : PreviewMediaAnswer::notMedia;
}

PreviewMediaProbe::PreviewMediaProbe(const QUrl& url, const QString& client, int timeoutMs, QObject* parent)
    : QObject(parent),
      url_(url),
      network_(new QNetworkAccessManager(this)),
      deadline_(new QTimer(this)),
      timeoutMs_(timeoutMs) {
  const AddressCheckingProxy& proxy = previewNetworkProxy();
  network_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(), client,
                                   proxy.secret()));
  // Redirects are followed hop by hop through the proxy, which checks each.
  network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // One byte asked for: a server that honours ranges sends no more.
  request.setRawHeader("Range", "bytes=0-0");
  reply_ = network_->get(request);
  // Both signals share one slot: the head normally settles the answer, and finished covers a reply
  // that ends without one.
  connect(reply_, &QNetworkReply::metaDataChanged, this, &PreviewMediaProbe::readHead);
  connect(reply_, &QNetworkReply::finished, this, &PreviewMediaProbe::readHead);
  deadline_->setSingleShot(true);
  connect(deadline_, &QTimer::timeout, this, [this] {
    failureWords_ = previewNoAnswerWords(url_, timeoutMs_);
    finish(PreviewMediaAnswer::noAnswer);
  });
  deadline_->start(timeoutMs);
}

PreviewMediaProbe::~PreviewMediaProbe() {
  if (reply_) {
    // abort() emits finished, so the reply is disconnected first to keep readHead from running
    // while the probe is being destroyed.
    reply_->disconnect(this);
    if (!reply_->isFinished()) reply_->abort();
  }
}

void PreviewMediaProbe::readHead() {
  if (done_ || !reply_) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A redirect's head: the next hop's answer decides.
  if (status >= 300 && status < 400 && !reply_->isFinished()) return;
  // A missing status reads as 0; it is waited out until the reply ends, and then counts as failed.
  if (status == 0 && !reply_->isFinished()) return;
  status_ = status;
  finish(previewMediaAnswerOf(status, reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
}

void PreviewMediaProbe::finish(PreviewMediaAnswer answer) {
  if (done_) return;
  done_ = true;
  deadline_->stop();
  if (reply_) {
    // Only the head was wanted.
    reply_->disconnect(this);
    if (!reply_->isFinished()) reply_->abort();
    // This may run inside one of the reply's own signals, so the deletion is left to the event
    // loop.
    reply_->deleteLater();
    reply_ = nullptr;
  }
  // Emitted last, once the status and the failure words are settled for the receiver to read.
  Q_EMIT answered(answer);
}

}  // namespace korvel
