#pragma once

// The embedded web view of the previews, locked down for pages the user did
// not write: one off-the-record profile (nothing of a page reaches the disk),
// Chromium's sandbox left on, only http and https navigations followed, no
// new windows or script dialogs, every permission, download and file picker
// refused, no clipboard for scripts, and media that plays only after the
// user's own gesture. Scripts run, since most pages need them. Every
// connection goes through the previews' address-checking proxy
// (preview_web_network.h).

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <memory>
#include <vector>

class QRegion;
class QSize;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace korvel {

// Announces every refusal ("navigation", "window", "download", "permission",
// "files", "dialog", "fullscreen", ...): a hook for tests and diagnostics.
class PreviewWebGuard : public QObject {
  Q_OBJECT
 public:
  static PreviewWebGuard& instance();
  void refuse(const QString& what, const QUrl& url) { Q_EMIT refused(what, url); }
 Q_SIGNALS:
  void refused(const QString& what, const QUrl& url);
};

// Whether a preview may load `url`: http and https with a host.
bool isPreviewWebAddress(const QUrl& url);

// Whether `url` names this computer or the local network by itself: an
// address outside the public ranges (in whatever spelling the page's engine
// has made canonical) or a "localhost" name. A name that only resolves to
// such an address is the proxy's to refuse, after it resolved it.
bool namesLocalAddress(const QUrl& url);

// The one profile of preview pages, made on first use and ended a moment
// after the last PreviewWebPage is gone (with its memory cache, cookies and
// the engine's browsing context); the next page makes it again.
QWebEngineProfile* previewWebProfile();
// The preview pages alive, and whether the profile is there now (tests).
int previewWebPageCount();
bool previewWebProfileExists();

// A page's requests to this computer or the local network are refused,
// except to an origin the user opened in it (a local address they copied
// and opened themselves): a page's scripts, images and redirects never
// reach another service on this machine or the network around it.
class PreviewWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit PreviewWebPage(QObject* parent = nullptr);
  ~PreviewWebPage() override;

  // Loads `url`, an address the user chose to open: its origin stays
  // reachable for this page's life, wherever it lies.
  void openAddress(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& sourceId) override;

 private:
  std::function<bool(const QUrl&)> localAddresses_;
  std::function<void(const QUrl&)> addOpened_;
  std::vector<std::shared_ptr<void>> openedOrigins_;  // grants of the proxy
  bool networkReady_ = false;
};

// A web view showing a PreviewWebPage.
QWebEngineView* makePreviewWebView(QWidget* parent);

// The shape of a view of `size` whose bottom corners are rounded by `radius`
// (web views draw on their own, so they are shaped rather than clipped).
QRegion roundedBottomRegion(QSize size, double radius);

}  // namespace korvel
