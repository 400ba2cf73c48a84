#pragma once

// The code preview: the clip's text twice, as highlighted source and as a
// rendered pane (Markdown formatted, HTML and SVG in a locked-down web view,
// anything else as plain selectable text), side by side when the pane is
// wider than 700 pixels and stacked otherwise. The header's toggle hides and
// shows the rendered pane. It draws its own frame; the source panel and the
// rendered pane are made when the frame first opens and kept while the pane
// lives, so closing and opening the frame or toggling keeps the page.

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_file_text.h"

class QTextEdit;

namespace korvel {

class ArtifactShell;
class CodeArtifactPreview;
class CodeHighlighter;
class CodeRenderSurface;
class MarkdownView;
class ProviderContainer;

// The frame's show/hide button for the rendered pane.
class RenderedPaneToggle : public QToolButton {
  Q_OBJECT
 public:
  explicit RenderedPaneToggle(QWidget* parent = nullptr);
  void setShowing(bool showing);
  bool isShowing() const { return showing_; }
  QString iconKey() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool showing_ = true;
};

class ExecutedCodePreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPaneHeight = 600;
  static constexpr int kSideBySideAbove = 700;
  static constexpr int kGap = 16;

  ExecutedCodePreview(ProviderContainer& container, QString code, QString language, bool isTruncated,
                      QWidget* parent = nullptr);
  ~ExecutedCodePreview() override;

  // The code is `clip`'s file's own text: the body says its encoding (and
  // how much of it is shown), and "Copy Code" copies the whole file. Before
  // the frame first opens.
  void setFileText(const ClipEvent& clip, const PreviewFileText& file);

  ArtifactShell* shell() const { return shell_; }
  ArtifactCodeType mode() const { return mode_; }
  RenderedPaneToggle* toggle() const { return toggle_; }
  bool showsRenderedPane() const { return showPreview_; }
  void setShowsRenderedPane(bool show);

  // Made when the frame first opens; null before.
  CodeArtifactPreview* sourcePanel() const { return source_; }
  QWidget* renderedPane() const { return rendered_; }
  // The rendered HTML or SVG view (a CodeRenderWebView, which lives in the web companion).
  CodeRenderSurface* webView() const { return webView_; }
  MarkdownView* markdownView() const { return markdownView_; }
  QTextEdit* rawView() const { return rawView_; }
  const std::optional<QString>& renderError() const { return renderError_; }
  // Whether the open body shows its panels side by side.
  bool isSideBySide() const;

 private:
  class Body;
  QWidget* makeBody(QWidget* parent);
  void ensurePanels();
  QWidget* makeRenderedForm();
  void showRenderError(const QString& description);

  ProviderContainer& container_;
  CodeHighlighter& highlighter_;
  QString code_;
  QString language_;
  bool isTruncated_ = false;
  ArtifactCodeType mode_ = ArtifactCodeType::plain;
  bool showPreview_ = true;
  std::optional<QString> renderError_;
  ArtifactShell* shell_ = nullptr;
  RenderedPaneToggle* toggle_ = nullptr;
  QPointer<Body> body_;
  QPointer<CodeArtifactPreview> source_;
  QPointer<QWidget> rendered_;
  QPointer<CodeRenderSurface> webView_;
  QPointer<MarkdownView> markdownView_;
  QPointer<QTextEdit> rawView_;
  std::optional<ClipEvent> fileClip_;
  std::optional<PreviewFileText> fileText_;
};

}  // namespace korvel
