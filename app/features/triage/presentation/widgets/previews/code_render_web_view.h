#pragma once

// The rendered pane of a clip's own HTML or SVG: a web view that shows the
// document and nothing else. Its profile keeps nothing (off the record),
// scripts do not run, every request but the document itself is dropped (no
// image, style sheet, frame or font from the network or from files), the
// page never navigates after its first load and opens no window. A document
// that fails to load reports its error; dropped resources are silent.
//
// The view is made on first use; on disposal it loads about:blank and
// clears its cache.

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

#include "features/triage/presentation/widgets/previews/shared/code_render_surface.h"

class QWebEngineView;
class QWebEngineProfile;

namespace korvel {

class GuardedHtmlPage;
class DocumentOnlyInterceptor;

// The code as it is when it holds "<html" in any case, else wrapped in a
// small document with a readable default style.
QString wrapHtmlForPreview(const QString& code);

class CodeRenderWebView : public CodeRenderSurface {
  Q_OBJECT
 public:
  explicit CodeRenderWebView(QWidget* parent = nullptr);
  ~CodeRenderWebView() override;

  // Loads `code` (wrapped where needed) as the one document of the view.
  void loadCode(const QString& code) override;
  // Loads about:blank and clears the cache (also done on destruction).
  void dispose() override;

  QWebEngineView* view() const { return view_; }
  bool isLoaded() const { return loaded_; }
  // Requests the view dropped so far (tests).
  int blockedRequests() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWebEngineProfile* profile_ = nullptr;
  GuardedHtmlPage* page_ = nullptr;
  std::unique_ptr<DocumentOnlyInterceptor> interceptor_;
  QWebEngineView* view_ = nullptr;
  bool loaded_ = false;
  bool disposed_ = false;
};

}  // namespace korvel
