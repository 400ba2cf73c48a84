/*
 * Finds the icon of a web page and keeps it as a file named after the page's host. `getFavicon`
 * answers from the cache when it can; otherwise a `FaviconJob` fetches the page, picks an icon
 * address on a worker thread, fetches the icon, writes the file and settles the promise with its
 * path. Expected failures along the way end as an empty result, not as a failed future. The static
 * helpers do the address work and hold no state.
 */
#include "core/services/favicon_service.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "core/platform/app_paths.h"
#include "core/services/http_fetch.h"
#include "core/services/icon_cache_files.h"
#include "core/utils/html_document.h"
#include "core/utils/http_text_decoding.h"

namespace korvel {
namespace {

// An icon answer of this size or less is a placeholder, not an icon.
constexpr qsizetype kMinIconBytes = 100;

void debugLine(const QString& line) { qDebug().noquote() << line; }

// scheme://host[:port] of a page: where its root-relative references point.
QString originOf(const QUrl& page) {
  QUrl origin;
  origin.setScheme(page.scheme());
  origin.setHost(page.host());
  // `port()` is -1 when the page names none, and setting -1 leaves the port out. Path, query and
  // user info are not carried over.
  origin.setPort(page.port());
  return origin.toString(QUrl::FullyEncoded);
}

bool hasScheme(const QString& reference) {
  // The colon must come before any slash: "data:x" has a scheme, "img/a:b.png" has none and stays
  // relative.
  static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
  return scheme.match(reference).hasMatch();
}

using PathPromise = QPromise<std::optional<QString>>;

// One uncached lookup: the page, its icon link, the icon, the cache file.
// Lives on the calling thread and deletes itself once the promise is settled.
class FaviconJob : public QObject {
 public:
  FaviconJob(FaviconService::Options options, QString pageUrl, QString cacheFile, std::shared_ptr<PathPromise> promise,
             AddressFilter allowAddress)
      : options_(std::move(options)),
        allowAddress_(std::move(allowAddress)),
        pageUrl_(std::move(pageUrl)),
        cacheFile_(std::move(cacheFile)),
        promise_(std::move(promise)) {}

  // The promise must already be started, because an address that cannot be parsed settles it right
  // here.
  void start() {
    const std::optional<QUrl> page = FaviconService::safeParseUri(pageUrl_);
    if (!page) return settle(std::nullopt);
    const QUrl pageUri = *page;
    // Passing `this` as context runs the continuation on the job's thread, so its members need no
    // lock; that thread needs a running event loop.
    httpFetch({pageUri, "GET", options_.pageTimeoutMs, options_.maxBodyBytes, allowAddress_})
        .then(this, [this, pageUri](const HttpFetchResult& answer) {
          if (!answer.ok()) return settle(std::nullopt);
          // Reading the page is the slow part: off the calling thread.
          QtConcurrent::run([body = answer.body, type = answer.contentType, pageUri] {
            // The worker gets copies of the body and its type and never touches the job. An
            // exception while parsing reaches `onFailed` and ends as an empty result.
            return FaviconService::findIconUrl(decodeHttpText(body, type), pageUri);
          }).then(this, [this](const std::optional<QString>& iconUrl) { fetchIcon(iconUrl); })
              .onFailed(this, [this] { settle(std::nullopt); });
        });
  }

 private:
  void fetchIcon(const std::optional<QString>& iconUrl) {
    if (!iconUrl) return settle(std::nullopt);
    const std::optional<QUrl> icon = FaviconService::safeParseUri(*iconUrl);
    if (!icon) return settle(std::nullopt);
    httpFetch({*icon, "GET", options_.iconTimeoutMs, options_.maxBodyBytes, allowAddress_})
        .then(this, [this](const HttpFetchResult& answer) {
          // Only this kind of failure is logged; an answer that is not ok, or a body of 100 bytes
          // or fewer, ends silently below.
          if (answer.status == 0 && !answer.error.isEmpty()) {
            debugLine(QStringLiteral("FaviconService: Error for ") + icon_cache::addressForLog(pageUrl_) +
                      QStringLiteral(": ") + answer.error);
            return settle(std::nullopt);
          }
          if (!answer.ok() || answer.body.size() <= kMinIconBytes) return settle(std::nullopt);
          // An empty text means the file was written. The path is handed out only after that.
          const QString error = icon_cache::writePrivateFile(cacheFile_, answer.body);
          if (!error.isEmpty()) {
            debugLine(QStringLiteral("FaviconService: Failed to write cache: ") + error);
            return settle(std::nullopt);
          }
          settle(cacheFile_);
        });
  }

  // Must be reached once per job, as its last step: each caller returns right after it.
  // `deleteLater` lets the running continuation finish before the job goes away.
  void settle(const std::optional<QString>& path) {
    promise_->addResult(path);
    promise_->finish();
    deleteLater();
  }

  FaviconService::Options options_;
  AddressFilter allowAddress_;
  QString pageUrl_;
  QString cacheFile_;
  std::shared_ptr<PathPromise> promise_;
};

QFuture<std::optional<QString>> readyPath(const std::optional<QString>& path) {
  QPromise<std::optional<QString>> promise;
  promise.start();
  promise.addResult(path);
  promise.finish();
  return promise.future();
}

}  // namespace

QString faviconCacheDir() { return QDir(AppPaths::appDataDir()).filePath(QStringLiteral("favicon_cache")); }

QString FaviconService::cacheDir() const { return options_.cacheDir.isEmpty() ? faviconCacheDir() : options_.cacheDir; }

std::optional<QString> FaviconService::cacheFileName(const QString& host) {
  if (host.isEmpty()) return std::nullopt;
  QString name = host;
  name.replace(QLatin1Char('.'), QLatin1Char('_'));
  name += QStringLiteral(".png");
  if (!icon_cache::fileInFolder(QStringLiteral("/"), name)) return std::nullopt;
  return name;
}

std::optional<QString> FaviconService::cacheFileFor(const QString& pageUrl) const {
  // Text without a scheme, such as "example.com/page", parses as a bare path. Its host is empty,
  // so there is no cache file and no lookup.
  const QUrl url(pageUrl, QUrl::TolerantMode);
  const std::optional<QString> name = cacheFileName(url.host());
  if (!name) return std::nullopt;
  return icon_cache::fileInFolder(cacheDir(), *name);
}

// Looks at the disk only: it starts no fetch and creates no folder.
std::optional<QString> FaviconService::cachedFavicon(const QString& pageUrl) const {
  const std::optional<QString> file = cacheFileFor(pageUrl);
  if (file && icon_cache::isCachedFile(*file)) return file;
  return std::nullopt;
}

QFuture<std::optional<QString>> FaviconService::getFavicon(const QString& pageUrl, AddressFilter allowAddress) const {
  const std::optional<QString> file = cacheFileFor(pageUrl);
  if (!file) return readyPath(std::nullopt);
  if (!AppPaths::ensurePrivateDir(cacheDir())) {
    debugLine(QStringLiteral("FaviconService: Error for ") + icon_cache::addressForLog(pageUrl) +
              QStringLiteral(": cannot create the cache folder"));
    return readyPath(std::nullopt);
  }
  if (icon_cache::isCachedFile(*file)) return readyPath(file);
  // Something else in the file's place (a link, a folder) is left alone.
  if (QFileInfo(*file).exists() || QFileInfo(*file).isSymLink()) return readyPath(std::nullopt);

  auto promise = std::make_shared<PathPromise>();
  QFuture<std::optional<QString>> future = promise->future();
  promise->start();
  // A filter given with the call replaces the one in the options; the two are not combined. The
  // job applies it to both the page and the icon fetch.
  if (!allowAddress) allowAddress = options_.allowAddress;
  (new FaviconJob(options_, pageUrl, *file, promise, std::move(allowAddress)))->start();
  return future;
}

std::optional<QString> FaviconService::findIconUrl(const QString& html, const QUrl& page) {
  const HtmlDocument document(html);
  // The order is the preference: the first selector that matches decides. If that link has no
  // usable href, the result is empty; /favicon.ico is the answer only when no selector matches.
  for (const char* selector :
       {"link[rel=\"apple-touch-icon\"]", "link[rel=\"icon\"]", "link[rel=\"shortcut icon\"]"}) {
    if (HtmlNode link = document.querySelector(QString::fromLatin1(selector))) {
      return resolveUrl(html::attribute(link, "href"), page);
    }
  }
  return originOf(page) + QStringLiteral("/favicon.ico");
}

std::optional<QString> FaviconService::resolveUrl(const std::optional<QString>& href, const QUrl& page) {
  if (!href) return std::nullopt;
  const QString reference = href->trimmed();
  if (reference.isEmpty()) return std::nullopt;
  // Must be tested before the single slash below, which would otherwise take the host in
  // "//host/i.png" for a path.
  if (reference.startsWith(QLatin1String("//"))) return page.scheme() + QLatin1Char(':') + reference;
  if (hasScheme(reference)) return reference;
  if (reference.startsWith(QLatin1Char('/'))) return originOf(page) + reference;
  QString path = page.path(QUrl::FullyEncoded);
  if (path.isEmpty()) path = QStringLiteral("/");
  // Keeps everything up to the last slash: for the page path "/blog/post" the folder is "/blog/",
  // and "i.png" resolves to "/blog/i.png".
  const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
  return originOf(page) + folder + reference;
}

std::optional<QUrl> FaviconService::safeParseUri(const QString& text) {
  QUrl url(text, QUrl::TolerantMode);
  // Encoding is only a fallback. It also encodes "%", so on an address that is already valid it
  // would turn "%20" into "%2520".
  if (url.isValid()) return url;
  // Everything but the characters that shape an address, percent-encoded.
  url = QUrl(QString::fromLatin1(QUrl::toPercentEncoding(text, "!#$&'()*+,/:;=?@[]~")), QUrl::TolerantMode);
  if (url.isValid()) return url;
  return std::nullopt;
}

const Provider<FaviconService> faviconServiceProvider{
    "faviconServiceProvider", [](ProviderContainer&) { return std::make_unique<FaviconService>(); }};

}  // namespace korvel
