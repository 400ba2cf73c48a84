/*
 * Finds a logo for a name or link and keeps it as a file on disk. A name is first turned into a
 * location: a link's own favicon, else the address of an icon at one of two lookup services, which
 * are asked only about hosts that pass the public-name checks. That location is then downloaded
 * into the logo folder, unless it is already a cached file. Addresses that answered are remembered
 * in a map shared by copies of the service, and a notifier offers the final path as loading, data
 * or failure.
 */
#include "core/services/stitch_logo_service.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>

#include "core/platform/app_paths.h"
#include "core/platform/preference_store.h"
#include "core/services/http_fetch.h"
#include "core/services/icon_cache_files.h"
#include "core/services/public_host_name.h"
#include "core/utils/future_watch.h"

namespace korvel {
namespace {

using MaybePath = std::optional<QString>;

// A finished future, so that branches with an immediate answer return the same type as those that
// wait.
QFuture<MaybePath> ready(const MaybePath& value) {
  QPromise<MaybePath> promise;
  promise.start();
  promise.addResult(value);
  promise.finish();
  return promise.future();
}

// Runs `next` with the value of `future` on the thread that finishes it and
// answers what `next` answers.
template <class Next>
QFuture<MaybePath> andThen(QFuture<MaybePath> future, Next next) {
  return future.then([next = std::move(next)](const MaybePath& value) { return next(value); }).unwrap();
}

qsizetype digitCount(const QString& text) {
  qsizetype digits = 0;
  for (const QChar c : text) digits += (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
  return digits;
}

QString baseOf(const QString& configured, const QString& fallback) {
  const QUrl url(configured.trimmed(), QUrl::StrictMode);
  if (!isWebUrl(url) || url.hasQuery() || url.hasFragment()) return fallback;
  QString base = url.toString(QUrl::FullyEncoded);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

// Asks with HEAD, so the image itself is not transferred just to learn whether it exists. An
// address that cannot be parsed answers false without a request.
QFuture<bool> isReachable(const QString& address, int timeoutMs, const AddressFilter& allowAddress) {
  const std::optional<QUrl> url = FaviconService::safeParseUri(address);
  if (!url) {
    QPromise<bool> promise;
    promise.start();
    promise.addResult(false);
    promise.finish();
    return promise.future();
  }
  return httpFetch({*url, "HEAD", timeoutMs, 64 * 1024, allowAddress}).then([](const HttpFetchResult& answer) { return answer.ok(); });
}

}  // namespace

QString brandLogoDir() { return QDir(AppPaths::appDataDir()).filePath(QStringLiteral("brand_logos")); }

// The map sits behind a shared pointer because the service is copied into continuations: what a
// copy remembers is also seen by the original.
StitchLogoService::StitchLogoService(FaviconService favicons, Options options)
    : favicons_(std::move(favicons)),
      options_(std::move(options)),
      memory_(std::make_shared<QHash<QString, QString>>()) {}

// A setting that is missing is read as empty text and goes through the same check as a written
// one, with the option's default as the fallback.
StitchLogoService::Options StitchLogoService::optionsFromSettings() {
  Options options;
  const PreferenceStore& prefs = PreferenceStore::shared();
  options.faviconLookupBase = baseOf(prefs.getString(QString::fromLatin1(kFaviconLookupBaseKey)).value_or(QString()),
                                     options.faviconLookupBase);
  options.iconLookupBase =
      baseOf(prefs.getString(QString::fromLatin1(kIconLookupBaseKey)).value_or(QString()), options.iconLookupBase);
  return options;
}

QString StitchLogoService::logoDir() const { return options_.logoDir.isEmpty() ? brandLogoDir() : options_.logoDir; }

// Replaces each character other than an ASCII letter or digit, so no slash or dot of the name
// survives and the result is one plain file name: "acme.com/a" gives "acme_com_a.png".
QString StitchLogoService::logoFileName(const QString& name) {
  QString file = name;
  for (QChar& c : file) {
    const bool plain = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    if (!plain) c = QLatin1Char('_');
  }
  return file + QStringLiteral(".png");
}

QString StitchLogoService::lookupDomain(const QString& name) {
  QString address = name.trimmed();
  if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://")))
    address.prepend(QLatin1String("https://"));
  // The host alone: a link's user name, password, port, path, query and
  // fragment never go to a lookup service.
  QString domain = QUrl(address).host().toLower();
  if (domain.startsWith(QLatin1String("www."))) domain.remove(0, 4);
  return domain;
}

QFuture<MaybePath> StitchLogoService::getLogoUrl(const QString& name) const {
  if (name.isEmpty()) return ready(std::nullopt);
  if (!name.startsWith(QLatin1String("http"))) return lookUpServices(name);
  const StitchLogoService self = *this;  // shares the memory map
  // The copy is captured instead of `this`, as the favicon may arrive after this object is gone.
  return andThen(favicons_.getFavicon(name), [self, name](const MaybePath& favicon) {
    return favicon ? ready(favicon) : self.lookUpServices(name);
  });
}

QFuture<MaybePath> StitchLogoService::lookUpServices(const QString& name) const {
  // A name without a dot cannot be a public host, and one with six or more digits is given up:
  // "shop24.com" goes on, "a123456.com" does not.
  if (!name.contains(QLatin1Char('.')) || digitCount(name) > 5) return ready(std::nullopt);
  // Only addresses that answered are stored, so a name that found nothing is asked again next
  // time. The key is the name as given, not its domain.
  if (const auto known = memory_->constFind(name); known != memory_->constEnd()) return ready(*known);
  const QString domain = lookupDomain(name);
  if (!looksLikePublicHostName(domain)) return ready(std::nullopt);
  // A name of the local network, of this computer, or one that resolves
  // nowhere has no public logo, and is never told to the lookup services.
  const StitchLogoService self = *this;
  return isPublicHostName(domain)
      .then([self, name, domain](bool isPublic) { return isPublic ? self.askServices(name, domain) : ready(std::nullopt); })
      .unwrap();
}

// Asks one service after the other: the second hears of the domain only when the first did not
// answer well. The result is the address of the image, not yet a file.
QFuture<MaybePath> StitchLogoService::askServices(const QString& name, const QString& domain) const {
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(domain));
  const QString first = options_.faviconLookupBase + QStringLiteral("/s2/favicons?domain=") + encoded +
                        QStringLiteral("&sz=128");
  const QString second = options_.iconLookupBase + QStringLiteral("/ip3/") + encoded + QStringLiteral(".ico");
  const int timeoutMs = options_.reachableTimeoutMs;
  const AddressFilter allow = options_.allowAddress;
  // Holding the map by its shared pointer keeps it alive until the requests end.
  auto memory = memory_;
  auto remember = [memory, name](const QString& address) {
    memory->insert(name, address);
    return ready(address);
  };
  return isReachable(first, timeoutMs, allow)
      .then([=](bool firstAnswers) -> QFuture<MaybePath> {
        if (firstAnswers) return remember(first);
        return isReachable(second, timeoutMs, allow).then([=](bool secondAnswers) -> QFuture<MaybePath> {
          if (secondAnswers) return remember(second);
          return ready(std::nullopt);
        }).unwrap();
      })
      .unwrap();
}

// Answers with a file path or none. The steps go from cheap to costly: a path already in a cache,
// then the location, then a logo saved earlier, and only then a download.
QFuture<MaybePath> StitchLogoService::getLocalLogo(const QString& name) const {
  const QString faviconDir = favicons_.cacheDir();
  const QString logos = logoDir();
  auto inCaches = [faviconDir, logos](const QString& path) {
    // The slash is required so that a bare name such as "acme.com" is not tested as a relative
    // path.
    return path.contains(QLatin1Char('/')) &&
           (icon_cache::isCachedFileIn(path, faviconDir) || icon_cache::isCachedFileIn(path, logos));
  };
  if (inCaches(name)) return ready(name);

  const Options options = options_;
  return andThen(getLogoUrl(name), [=](const MaybePath& location) -> QFuture<MaybePath> {
    if (!location) return ready(std::nullopt);
    // A favicon can already be a file in a cache, which needs no download.
    if (inCaches(*location)) return ready(location);
    const std::optional<QString> file = icon_cache::fileInFolder(logos, logoFileName(name));
    if (!file || !AppPaths::ensurePrivateDir(logos)) return ready(std::nullopt);
    if (icon_cache::isCachedFile(*file)) return ready(file);
    // Something other than a usable cached file holds this path, and it is not written over. Links
    // are tested separately because `exists` follows them and is false for a dangling one.
    if (QFileInfo(*file).exists() || QFileInfo(*file).isSymLink()) return ready(std::nullopt);
    const std::optional<QUrl> url = FaviconService::safeParseUri(*location);
    if (!url) return ready(std::nullopt);
    return httpFetch({*url, "GET", options.downloadTimeoutMs, options.maxBodyBytes, options.allowAddress})
        .then([name, file = *file](const HttpFetchResult& answer) -> MaybePath {
          QString error = answer.error;
          // An answer other than 200 means no logo and is not logged; failures to fetch or to
          // write share the log line below.
          if (error.isEmpty() && answer.status != 200) return std::nullopt;
          if (error.isEmpty()) error = icon_cache::writePrivateFile(file, answer.body);
          if (error.isEmpty()) return file;
          qDebug().noquote() << QStringLiteral("StitchLogoService: Failed to download logo for ") +
                                    icon_cache::addressForLog(name) + QStringLiteral(": ") + error;
          return std::nullopt;
        });
  });
}

const Provider<StitchLogoService> stitchLogoServiceProvider{
    "stitchLogoServiceProvider", [](ProviderContainer& c) {
      return std::make_unique<StitchLogoService>(faviconServiceProvider(c), StitchLogoService::optionsFromSettings());
    }};

// Starts as loading and changes state when the lookup ends. No logo is data holding none, not a
// failure.
BrandLogoNotifier::BrandLogoNotifier(ProviderContainer& container, const QString& name)
    : Notifier(AsyncValue<MaybePath>::loading()) {
  whenFinished(stitchLogoServiceProvider(container).getLocalLogo(name), this, [this](QFuture<MaybePath> done) {
    // Tested before `result`, which would throw the stored exception again.
    if (const std::exception_ptr error = futureError(done)) {
      setState(AsyncValue<MaybePath>::failure(error, describeError(error)));
    } else {
      setState(AsyncValue<MaybePath>::data(done.result()));
    }
  });
}

const ProviderFamily<BrandLogoNotifier, QString> brandLogoProvider{
    "brandLogoProvider",
    [](ProviderContainer& c, const QString& name) { return std::make_unique<BrandLogoNotifier>(c, name); }};

}  // namespace korvel
