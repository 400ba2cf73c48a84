#include "features/triage/presentation/widgets/previews/shared/preview_web_view.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "core/services/address_checking_proxy.h"
#include "core/services/public_address.h"
#include "features/triage/domain/previews/preview_network_proxy.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_network.h"

namespace korvel {
namespace {

constexpr int kPreviewHttpCacheBytes = 8 * 1024 * 1024;

// Refuses a page's requests to addresses that name a local one, but to the
// origins the user opened in it, before they reach the proxy (which refuses
// names that only resolve to one).
class LocalAddressInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  explicit LocalAddressInterceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (allows(url)) return;
    info.block(true);
    PreviewWebGuard::instance().refuse(QStringLiteral("local address"), url);
  }

  bool allows(const QUrl& url) const {
    if (!namesLocalAddress(url)) return true;
    for (const QUrl& origin : opened_)
      if (sameOrigin(url, origin)) return true;
    return false;
  }

  void addOpened(const QUrl& url) { opened_ << url; }

 private:
  static bool sameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = b.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return a.scheme().compare(scheme, Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
  }

  QList<QUrl> opened_;
};

}  // namespace

PreviewWebGuard& PreviewWebGuard::instance() {
  static auto* guard = new PreviewWebGuard;
  return *guard;
}

bool isPreviewWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool namesLocalAddress(const QUrl& url) {
  QString host = url.host().toLower();
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
  const QHostAddress address(host);
  return !address.isNull() && !isPublicAddress(address);
}

namespace {

// The profile while some preview page may use it, and the pages alive.
QPointer<QWebEngineProfile>& sharedProfile() {
  static QPointer<QWebEngineProfile> profile;
  return profile;
}
int livePreviewPages = 0;

QWebEngineProfile* makePreviewWebProfile() {
  preparePreviewWebNetwork();  // before the engine starts with this profile
  auto* p = new QWebEngineProfile(QCoreApplication::instance());
  p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  // Left to itself, its memory cache may grow to 2 % of the machine's
  // memory (up to 50 MB).
  p->setHttpCacheMaximumSize(kPreviewHttpCacheBytes);
  p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  p->setSpellCheckEnabled(false);
  QWebEngineSettings* s = p->settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  // A page that names no character set is read as UTF-8, the encoding of
  // nearly every page written today, not as the engine's Latin default.
  s->setDefaultTextEncoding(QStringLiteral("utf-8"));
  QObject::connect(p, &QWebEngineProfile::downloadRequested, p, [](QWebEngineDownloadRequest* download) {
    PreviewWebGuard::instance().refuse(QStringLiteral("download"), download->url());
    download->cancel();
  });
  return p;
}

}  // namespace

QWebEngineProfile* previewWebProfile() {
  // Off the record (no storage name): cookies, cache and site data live in memory only.
  QPointer<QWebEngineProfile>& profile = sharedProfile();
  if (!profile) profile = makePreviewWebProfile();
  return profile;
}

int previewWebPageCount() { return livePreviewPages; }

bool previewWebProfileExists() { return !sharedProfile().isNull(); }

PreviewWebPage::PreviewWebPage(QObject* parent)
    : QWebEnginePage(previewWebProfile(), parent), networkReady_(preparePreviewWebNetwork()) {
  ++livePreviewPages;
  auto* interceptor = new LocalAddressInterceptor(this);
  setUrlRequestInterceptor(interceptor);
  // A page sent elsewhere by its own script keeps its place rather than
  // turning into an error page.
  localAddresses_ = [interceptor](const QUrl& url) { return interceptor->allows(url); };
  addOpened_ = [interceptor](const QUrl& url) { interceptor->addOpened(url); };
  // The proxy asks for its per-run secret; no other proxy gets it.
  connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
          [](const QUrl&, QAuthenticator* authenticator, const QString& proxyHost) {
            if (proxyHost != QLatin1String("127.0.0.1")) return;
            authenticator->setUser(previewNetworkProxy().userName());
            authenticator->setPassword(previewNetworkProxy().secret());
          });
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    PreviewWebGuard::instance().refuse(QStringLiteral("permission"), origin);
    setFeaturePermission(origin, feature, PermissionDeniedByUser);
  });
  connect(this, &QWebEnginePage::fullScreenRequested, this, [](QWebEngineFullScreenRequest request) {
    PreviewWebGuard::instance().refuse(QStringLiteral("fullscreen"), request.origin());
    request.reject();
  });
  connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [](QWebEngineFileSystemAccessRequest request) {
    PreviewWebGuard::instance().refuse(QStringLiteral("files"), request.origin());
    request.reject();
  });
  connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
          [](QWebEngineRegisterProtocolHandlerRequest request) {
            PreviewWebGuard::instance().refuse(QStringLiteral("protocol handler"), request.origin());
            request.reject();
          });
  connect(this, &QWebEnginePage::selectClientCertificate, this, [](QWebEngineClientCertificateSelection selection) {
    selection.selectNone();
  });
}

PreviewWebPage::~PreviewWebPage() {
  --livePreviewPages;
  // The last page gone, the profile goes too once this page's own teardown
  // is over: its memory cache, cookies and the engine's browsing context
  // with the renderer it kept ready. The next page makes it again.
  QWebEngineProfile* profile = sharedProfile();
  if (livePreviewPages == 0 && profile)
    QTimer::singleShot(0, profile, [profile] {
      if (livePreviewPages == 0 && sharedProfile() == profile) delete profile;
    });
}

void PreviewWebPage::openAddress(const QUrl& url) {
  if (isPreviewWebAddress(url)) {
    addOpened_(url);
    if (auto grant = previewNetworkProxy().allowOpenedOrigin(url)) openedOrigins_.push_back(std::move(grant));
  }
  load(url);
}

bool PreviewWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!networkReady_) {
    PreviewWebGuard::instance().refuse(QStringLiteral("no proxy"), url);
    return false;
  }
  if (isPreviewWebAddress(url) && !localAddresses_(url)) {
    PreviewWebGuard::instance().refuse(QStringLiteral("local address"), url);
    return false;
  }
  if (isPreviewWebAddress(url)) return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  // Frames inside a page may start empty or from the page's own markup.
  if (!isMainFrame && url.scheme() == QLatin1String("about")) return true;
  PreviewWebGuard::instance().refuse(QStringLiteral("navigation"), url);
  return false;
}

QWebEnginePage* PreviewWebPage::createWindow(WebWindowType) {
  PreviewWebGuard::instance().refuse(QStringLiteral("window"), url());
  return nullptr;
}

QStringList PreviewWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
  PreviewWebGuard::instance().refuse(QStringLiteral("files"), url());
  return {};
}

void PreviewWebPage::javaScriptAlert(const QUrl& origin, const QString&) {
  PreviewWebGuard::instance().refuse(QStringLiteral("dialog"), origin);
}

bool PreviewWebPage::javaScriptConfirm(const QUrl& origin, const QString&) {
  PreviewWebGuard::instance().refuse(QStringLiteral("dialog"), origin);
  return false;
}

bool PreviewWebPage::javaScriptPrompt(const QUrl& origin, const QString&, const QString&, QString*) {
  PreviewWebGuard::instance().refuse(QStringLiteral("dialog"), origin);
  return false;
}

void PreviewWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {
  // A page's console stays out of the application's log.
}

QWebEngineView* makePreviewWebView(QWidget* parent) {
  auto* view = new QWebEngineView(parent);
  view->setPage(new PreviewWebPage(view));
  view->setContextMenuPolicy(Qt::NoContextMenu);
  return view;
}

QRegion roundedBottomRegion(QSize size, double radius) {
  const double r = std::max(0.0, radius);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), r, r);
  path.addRect(QRectF(0, 0, size.width(), size.height() / 2.0));
  return QRegion(path.simplified().toFillPolygon().toPolygon());
}

}  // namespace korvel
