#pragma once

// The embedded web view of the previews, locked down for pages the user did
// not write: one off-the-record profile (nothing of a page reaches the disk),
// Chromium's sandbox left on, only http and https navigations followed, no
// new windows or script dialogs, every permission, download and file picker
// refused, no clipboard for scripts, and media that plays only after the
// user's own gesture. Scripts run, since most pages need them.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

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

// The one profile of preview pages, made on first use.
QWebEngineProfile* previewWebProfile();

class PreviewWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit PreviewWebPage(QObject* parent = nullptr);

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
};

// A web view showing a PreviewWebPage.
QWebEngineView* makePreviewWebView(QWidget* parent);

// The shape of a view of `size` whose bottom corners are rounded by `radius`
// (web views draw on their own, so they are shaped rather than clipped).
QRegion roundedBottomRegion(QSize size, double radius);

}  // namespace korvel
