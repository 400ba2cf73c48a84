#pragma once

// Site icons for links. `FaviconService` finds a page's icon (its
// apple-touch-icon, icon or shortcut icon link, else "/favicon.ico"),
// downloads it once and keeps it in the folder `favicon_cache` of the
// application's data folder, one file per host. The service keeps no state;
// an existing cache file is used as it is.

#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>

#include "core/services/public_address.h"
#include "core/providers/provider_container.h"

namespace korvel {

// `<app data>/favicon_cache`.
QString faviconCacheDir();

class FaviconService {
 public:
  struct Options {
    QString cacheDir;  // empty: faviconCacheDir()
    int pageTimeoutMs = 3000;
    int iconTimeoutMs = 5000;
    qint64 maxBodyBytes = 2 * 1024 * 1024;
    // The check of every host asked when a call names none; empty: public
    // addresses only.
    AddressFilter allowAddress;
  };

  FaviconService() = default;
  explicit FaviconService(Options options) : options_(std::move(options)) {}

  // The path of the cached icon of the page's host, or none. Never fails.
  // Call it on a thread with an event loop (the UI thread); the page is
  // parsed on a worker thread. Every host asked (the page's, the icon's, each
  // redirect's) must pass `allowAddress` first, or the options' check when it
  // is empty: by default public addresses only, so a link to this computer
  // or the local network is never asked by itself.
  QFuture<std::optional<QString>> getFavicon(const QString& pageUrl, AddressFilter allowAddress = {}) const;

  // The path of the icon already cached for the page's host, or none; a
  // file-existence test only, for views that must not wait.
  std::optional<QString> cachedFavicon(const QString& pageUrl) const;

  QString cacheDir() const;

  // The cache file name of a host: every "." as "_", then ".png"; none for a
  // host that could name anything but one file in the folder.
  static std::optional<QString> cacheFileName(const QString& host);

  // The icon address a page names, or "/favicon.ico" at its host; none when
  // the chosen link has no "href". Pure; any thread.
  static std::optional<QString> findIconUrl(const QString& html, const QUrl& page);

  // An icon link's "href" against the page's address; none for a missing or
  // empty one.
  static std::optional<QString> resolveUrl(const std::optional<QString>& href, const QUrl& page);

  // A plain parse of an address, else a parse of its fully percent-encoded form.
  static std::optional<QUrl> safeParseUri(const QString& text);

  const Options& options() const { return options_; }

 private:
  // The cache file of a page's host, or none for no usable host.
  std::optional<QString> cacheFileFor(const QString& pageUrl) const;

  Options options_;
};

extern const Provider<FaviconService> faviconServiceProvider;

}  // namespace korvel
