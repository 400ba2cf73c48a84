/*
 * Renders a piece of HTML or SVG in a web engine view that has scripts switched off and its own
 * off-the-record profile. Two gates work together: GuardedHtmlPage decides which navigations may
 * start, by a count that CodeRenderWebView sets just before each load, and DocumentOnlyInterceptor
 * blocks and counts requests other than the document's own. The outcome of a load leaves as
 * loadFinished or loadFailed until dispose() silences the view.
 */
#include "features/triage/presentation/widgets/previews/code_render_web_view.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_network.h"

namespace korvel {

namespace {
// Makes the view available to makeCodeRenderSurface when this constant is initialised. It is
// created without a parent, so the caller has to adopt it.
[[maybe_unused]] const bool registeredCodeRenderWebView = registerCodeRenderSurface([] { return new CodeRenderWebView; });
}  // namespace

// Lets only the document itself through: the page's main frame from the
// data: address the view loads it at. Runs on the engine's I/O thread.
class DocumentOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  // Both tests must hold. An image on a web address fails the first, and a main frame request to
  // an https address fails the second; either is counted and blocked.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const bool document = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                          info.requestUrl().scheme() == QLatin1String("data");
    if (!document) {
      blocked.fetch_add(1);
      info.block(true);
    }
  }
  // Atomic, so blockedRequests() can read the count whichever thread adds to it.
  std::atomic<int> blocked{0};
};

// Accepts the navigations the view itself starts (the document, then
// about:blank on disposal) and refuses every other: links, forms, refreshes.
class GuardedHtmlPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  int allowedNavigations = 0;

 protected:
  // Each accepted navigation uses up one permission: loadCode sets the count to 1, the document
  // takes it to 0, and a link clicked afterwards is refused. Subframes are refused without using
  // any.
  bool acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || allowedNavigations <= 0) return false;
    --allowedNavigations;
    return true;
  }
  // A request for a new window or tab gets no page to open in.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// The test ignores case and looks anywhere in the text, so "<HTML lang=..." comes back unchanged,
// while "<p>Hi</p>" or a bare SVG is put into the body of a small page.
QString wrapHtmlForPreview(const QString& code) {
  if (code.toLower().contains(QLatin1String("<html"))) return code;
  return QStringLiteral(
             "<!DOCTYPE html>\n"
             "<html>\n"
             "<head>\n"
             "<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<style>\n"
             "body { font-family: -apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, Helvetica, Arial, "
             "sans-serif; margin: 16px; color: #333; }\n"
             "</style>\n"
             "</head>\n"
             "<body>\n  ") +
         code + QStringLiteral("\n</body>\n</html>\n");
}

CodeRenderWebView::CodeRenderWebView(QWidget* parent) : CodeRenderSurface(parent) {
  setObjectName(QStringLiteral("codeRenderWebView"));
  // The web engine starts with the first profile: with the previews' network settings.
  preparePreviewWebNetwork();
  profile_ = new QWebEngineProfile(this);  // no storage name: off the record
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setSpellCheckEnabled(false);
  // The profile does not take ownership of its interceptor, so the view holds it.
  interceptor_ = std::make_unique<DocumentOnlyInterceptor>();
  profile_->setUrlRequestInterceptor(interceptor_.get());
  page_ = new GuardedHtmlPage(profile_, this);
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  // With the engine's own error page off, a failure is reported only through loadingChanged, and
  // the pane shows its own message.
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  // The document is handed over as UTF-8 whatever it declares.
  settings->setDefaultTextEncoding(QStringLiteral("utf-8"));
  page_->setBackgroundColor(Qt::white);
  view_ = new QWebEngineView(this);
  view_->setObjectName(QStringLiteral("codeRenderWebEngine"));
  view_->setPage(page_);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  view_->setAcceptDrops(false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(view_);
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    // Loading about:blank in dispose() also raises this signal; its result must not be taken for
    // the document's.
    if (disposed_) return;
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      Q_EMIT loadFailed(info.errorString());
    } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
      // Set before the signal, so a slot already sees the view as loaded.
      loaded_ = true;
      Q_EMIT loadFinished();
    }
  });
}

// Left to QObject, the children would be deleted in the order they were made, the profile first.
// The explicit deletes take the view and then the page, and leave the profile for last.
CodeRenderWebView::~CodeRenderWebView() {
  dispose();
  // The page goes before its profile.
  delete view_;
  delete page_;
}

int CodeRenderWebView::blockedRequests() const { return interceptor_->blocked.load(); }

void CodeRenderWebView::loadCode(const QString& code) {
  // Set, not added, so an unused permission does not pile up. It must come before setHtml, whose
  // navigation would otherwise be refused. The empty base address gives relative links in the code
  // nothing to resolve against.
  page_->allowedNavigations = 1;
  page_->setHtml(wrapHtmlForPreview(code), QUrl());
}

// Does its work once, as the destructor calls it again. disposed_ is set first so the signals of
// the blank page are ignored, and that page needs a permission of its own. Nothing resets the
// flag, so a disposed view reports no further loads.
void CodeRenderWebView::dispose() {
  if (disposed_) return;
  disposed_ = true;
  page_->allowedNavigations = 1;
  page_->setUrl(QUrl(QStringLiteral("about:blank")));
  profile_->clearHttpCache();
}

void CodeRenderWebView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The page is clipped to the pane's rounded corners.
  const double radius = korvelColors(this).radius;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius, radius);
  // The web view fills its whole rectangle, so the corners are cut with a mask, which has to be
  // rebuilt for each new size.
  view_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace korvel
