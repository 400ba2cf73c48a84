#pragma once

// Site logos for a name, URL or domain: the page's cached favicon when there
// is one, else an icon from one of two public icon lookup services,
// downloaded into the folder `brand_logos` of the application's data folder.
// Found lookup addresses are remembered per name for the service's life. A
// name that cannot be a public site (of the local network, of this computer,
// one that resolves nowhere or to a private address) is never sent to them.

#include <QFuture>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "core/async/async_value.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/services/favicon_service.h"

namespace korvel {

// `<app data>/brand_logos`.
QString brandLogoDir();

// Settings that point the two lookup services elsewhere (an http or https
// base address such as "https://icons.example.net"); absent or unusable
// values leave the defaults.
inline constexpr const char* kFaviconLookupBaseKey = "korvel_favicon_lookup_base_url";
inline constexpr const char* kIconLookupBaseKey = "korvel_icon_lookup_base_url";

struct StitchLogoOptions {
  QString faviconLookupBase = QStringLiteral("https://www.google.com");     // serves "/s2/favicons"
  QString iconLookupBase = QStringLiteral("https://icons.duckduckgo.com");  // serves "/ip3/<domain>.ico"
  QString logoDir;  // empty: brandLogoDir()
  int reachableTimeoutMs = 3000;
  int downloadTimeoutMs = 5000;
  qint64 maxBodyBytes = 2 * 1024 * 1024;
  // The check of every host asked (lookup services, logo downloads,
  // redirects); empty: public addresses only.
  AddressFilter allowAddress;
};

class StitchLogoService {
 public:
  using Options = StitchLogoOptions;

  explicit StitchLogoService(FaviconService favicons, Options options = Options());

  // The options of the settings above, over the defaults.
  static Options optionsFromSettings();

  // A logo location for a name: the path of a cached favicon or the address
  // of a lookup service; none when there is none. Never fails.
  QFuture<std::optional<QString>> getLogoUrl(const QString& name) const;

  // A local logo file for a name, downloading it into the logo folder when
  // needed; none when there is none. Never fails. Only files inside the two
  // icon caches are ever answered.
  QFuture<std::optional<QString>> getLocalLogo(const QString& name) const;

  // The logo file name of a name: every character outside A-Z, a-z and 0-9
  // as "_", then ".png".
  static QString logoFileName(const QString& name);

  // The domain a name is looked up under: the host of the name read as a
  // link ("https://" put in front when it has no scheme), in lower case and
  // without "www."; a user name, password, port, path or query never goes
  // along. Only a domain that can be a public site (`isPublicHostName`) is
  // sent to the lookup services.
  static QString lookupDomain(const QString& name);

  QString logoDir() const;

 private:
  QFuture<std::optional<QString>> lookUpServices(const QString& name) const;
  QFuture<std::optional<QString>> askServices(const QString& name, const QString& domain) const;

  FaviconService favicons_;
  Options options_;
  // Name → the lookup address found for it; shared with pending lookups.
  std::shared_ptr<QHash<QString, QString>> memory_;
};

extern const Provider<StitchLogoService> stitchLogoServiceProvider;

// One member per name: loading, then the local logo file or none.
class BrandLogoNotifier : public Notifier<AsyncValue<std::optional<QString>>> {
 public:
  BrandLogoNotifier(ProviderContainer& container, const QString& name);
};

extern const ProviderFamily<BrandLogoNotifier, QString> brandLogoProvider;

}  // namespace korvel
