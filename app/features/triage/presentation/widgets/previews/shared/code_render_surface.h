#pragma once

// The rendered pane of a clip's own HTML or SVG, as the code pane sees it. The
// pane itself is a web view that lives in the web previews' companion library
// (core/platform/companion_library.h), which registers its factory here when
// it loads; the code pane makes one through `makeCodeRenderSurface`.

#include <QString>
#include <QWidget>

#include <functional>

namespace korvel {

class CodeRenderSurface : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

  // Loads `code` (wrapped where needed) as the one document of the view.
  virtual void loadCode(const QString& code) = 0;
  // Loads about:blank and lets go of the page's memory (also done on destruction).
  virtual void dispose() = 0;

 Q_SIGNALS:
  void loadFailed(const QString& description);
  void loadFinished();
};

using CodeRenderSurfaceFactory = std::function<CodeRenderSurface*()>;

// Fills the slot (the companion's file-level initialiser). Returns true.
bool registerCodeRenderSurface(CodeRenderSurfaceFactory factory);

// A new rendered pane without a parent, loading the web companion first; null
// when the web previews are not available (UI thread).
CodeRenderSurface* makeCodeRenderSurface();

}  // namespace korvel
