#pragma once

// The bytes a pane shows, from the web or from the clip's file. Web fetches
// take the unwrapped source (`previewSourceForPayload`), only http and https,
// within 30 seconds and a size limit, at addresses the fetch's filter passes. Local reads open the clip's bookmark
// for the length of the read (unless a granted folder covers the path) and
// read on a worker. Both futures finish on the UI thread; a failure carries
// a message with the reason.

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

#include "core/services/public_address.h"

namespace korvel {

class ProviderContainer;

// A web source answered with an error status, or did not answer.
class PreviewFetchError : public std::runtime_error {
 public:
  PreviewFetchError(int status, const QString& message)
      : std::runtime_error(message.toStdString()), status_(status) {}
  int status() const { return status_; }  // 0 when no answer came

 private:
  int status_;
};

inline constexpr int kPreviewFetchTimeoutMs = 30000;
inline constexpr qint64 kPreviewFetchMaxBytes = 200LL * 1024 * 1024;

struct PreviewFetchOptions {
  int timeoutMs = kPreviewFetchTimeoutMs;
  qint64 maxBytes = kPreviewFetchMaxBytes;
  AddressFilter allowAddress;  // empty: public addresses only
  std::optional<QUrl> openedOrigin;  // a hop to exactly this origin may reach any address
};

// The fetch of a clip's preview source, and which addresses each of its hops
// may reach. When the source is the clip's own address as it was copied, the
// user opens its preview: its origin (scheme, host and port) may be anywhere.
// Every other hop, a redirect to another port of that host or from a public
// site to a local one included, and a source found inside the payload (a
// link's `?url=` target, a picture's address inside a text) which the user
// never saw on its own, reach public addresses only; unless
// `linkFetchPolicyProvider` allows any, as tests with a local server do.
PreviewFetchOptions previewSourceFetchOptions(ProviderContainer& container, const QString& payload);

// What a pane says while it waits on the web for `what` ("the PDF"):
// "Waiting for example.org to send the PDF…".
QString previewWaitWords(const QUrl& url, const QString& what);
// The failure of a fetch that had no complete answer in `timeoutMs`:
// "example.org did not answer within 30 seconds."
QString previewNoAnswerWords(const QUrl& url, int timeoutMs);

// GET of `url`, an http or https address; a status of 400 or more fails, and
// so does a source with no complete answer in time (`previewNoAnswerWords`).
// Call on the UI thread.
QFuture<QByteArray> fetchPreviewBytes(const QUrl& url, PreviewFetchOptions options = {});

// The whole file at `path`, read under the clip's bookmark. Call on the UI thread.
QFuture<QByteArray> readLocalPreviewBytes(ProviderContainer& container, const QString& path,
                                          const std::optional<QString>& bookmark);

}  // namespace korvel
