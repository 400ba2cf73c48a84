#pragma once

// One bounded HTTP request for the best-effort readers of web content (icons,
// logos): http and https only, redirects followed only to http and https,
// the whole answer within a time limit and the body within a size limit.
// With an address filter, the first host and the host of every redirect must
// pass it before anything is sent there (see `checkedRequest`); only a hop to
// the origin the user opened, when one is named, may reach any address.
// The future never fails: a refused address, a network failure, the time
// limit or an over-long body come back as a result with `error` set.
// Call it on a thread with an event loop (the UI thread).

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>

#include "core/services/public_address.h"

namespace korvel {

struct HttpFetchRequest {
  QUrl url;
  QByteArray method = "GET";  // "GET" or "HEAD"
  int timeoutMs = 5000;
  qint64 maxBodyBytes = 2 * 1024 * 1024;
  AddressFilter allowAddress;  // empty: public addresses only
  // The origin the user opened themselves (its scheme, host and port): a hop
  // to exactly that origin may reach any address; every other hop, a
  // redirect to another port of the same host included, is held to
  // `allowAddress`.
  std::optional<QUrl> openedOrigin = std::nullopt;
};

struct HttpFetchResult {
  int status = 0;  // 0 when no answer arrived
  QByteArray body;
  QByteArray contentType;
  std::optional<qint64> contentLength;  // as the answer's header said
  QUrl finalUrl;  // after redirects
  QString error;  // empty on a complete answer, whatever its status
  bool timedOut = false;  // no complete answer came within the request's time

  bool ok() const { return error.isEmpty() && status == 200; }
};

// Whether `url` is an http or https address with a host.
bool isWebUrl(const QUrl& url);

// Redirects a fetch follows at most.
constexpr int kMaxHttpRedirects = 5;

// Whether an answer's status asks to go on at its Location header.
bool isRedirectStatus(int status);

// Where a redirect read at `current` leads (its fragment dropped).
QUrl redirectTarget(const QUrl& current, const QByteArray& location);

QFuture<HttpFetchResult> httpFetch(const HttpFetchRequest& request);

}  // namespace korvel
