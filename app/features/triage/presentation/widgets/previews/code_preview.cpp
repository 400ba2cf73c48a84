/*
 * Turns a code clip's text into two panels and moves them between owners as the frame opens and
 * closes. The constructor classifies the text into a mode, which sets the frame's words, the
 * source panel's language and the form inside the rendered pane. Opening the frame runs makeBody:
 * it creates a Body, has ensurePanels make whichever panels are lacking, and lets Body place them.
 * Body's destructor gives the panels back to ExecutedCodePreview, so the next opening finds the
 * same ones. A failed web load goes through showRenderError, which swaps the form but keeps the
 * frame around it.
 */
#include "features/triage/presentation/widgets/previews/code_preview.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "features/triage/domain/previews/code_highlighter.h"
#include "core/async/future_utils.h"
#include "features/triage/presentation/widgets/previews/code_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/shared/file_text_copy.h"
#include "features/triage/presentation/widgets/previews/shared/code_render_surface.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/highlighted_code.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/sliced_text_view.h"

namespace korvel {
namespace {

// Registers as a side effect of initialising this constant; its value is not read afterwards.
[[maybe_unused]] const bool registeredCodePreview =
    registerPreviewPane(PreviewPaneId::executedCode, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      auto* pane = new ExecutedCodePreview(r.container, r.previewText.value_or(QString()), r.dispatch.language,
                                           r.isTruncated, parent);
      // This has to come before the frame opens, because ensurePanels wires the copy action only
      // at the moment it makes the source panel.
      if (r.fileText) pane->setFileText(r.clip, *r.fileText);
      return pane;
    });

MarkdownStyle codePaneMarkdownStyle(const PreviewLook& look) {
  MarkdownStyle style = defaultMarkdownStyle(look.dark, look.scheme.onSurface, look.ink);
  style.paragraph = markdownText(QStringLiteral("Inter"), 13);
  style.bullet = style.paragraph;
  style.tableBody = style.paragraph;
  style.lineHeightPercent = 160;
  style.headings[0] = markdownText(QStringLiteral("Inter"), 24, 700);
  style.headings[1] = markdownText(QStringLiteral("Inter"), 20, 700);
  style.inlineCode = markdownText(QStringLiteral("JetBrains Mono"), 12);
  style.inlineCodeBackground = look.scheme.surfaceContainerHigh;
  style.insets = QMargins(16, 12, 16, 12);
  return style;
}

// The rendered pane's box: the palette's radius and a faint hairline around the form inside.
class RenderedPaneFrame : public QWidget {
 public:
  explicit RenderedPaneFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("renderedPane"));
    auto* column = new QVBoxLayout(this);
    // The free pixel on each side keeps the form from covering the hairline drawn in paintEvent.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
  }
  // Replaces whatever the frame holds. The old form goes through deleteLater because the call can
  // come from that form's own signal: a failing web view emits loadFailed, showRenderError runs
  // and lands here while the view is still on the call stack.
  void setForm(QWidget* form, bool white) {
    white_ = white;
    while (QLayoutItem* item = layout()->takeAt(0)) {
      if (item->widget()) item->widget()->deleteLater();
      // takeAt hands over the layout item as well; deleting it leaves its widget alone.
      delete item;
    }
    form->setParent(this);
    layout()->addWidget(form);
    // setParent leaves a widget hidden, so it has to be shown again.
    form->show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const PreviewLook look = previewLook(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it crisp and
    // inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.colors.radius, look.colors.radius);
    p.fillPath(box, white_ ? QColor(Qt::white) : look.scheme.surfaceContainerLow);
    // The hairline at 10 % reads as no line at all on either theme; a light
    // touch of the theme's outline keeps the box's edge visible.
    p.setPen(QPen(withOpacity(look.scheme.outlineVariant, 0.6), 1));
    p.drawPath(box);
  }

 private:
  bool white_ = false;
};

QWidget* makeRenderError(const QString& description, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("renderError"));
  const PreviewLook look = previewLook(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  column->addStretch(1);
  column->addWidget(KorvelIcons::icon(QStringLiteral("error"), 32, look.scheme.error, box), 0, Qt::AlignHCenter);
  auto* title = new QLabel(QStringLiteral("Render Error"), box);
  title->setObjectName(QStringLiteral("renderErrorTitle"));
  title->setFont(previewFont(QStringLiteral("Inter"), 14, 700));
  title->setAlignment(Qt::AlignCenter);
  setTextColor(title, look.scheme.onSurface);
  column->addWidget(title);
  auto* text = new QLabel(description, box);
  text->setObjectName(QStringLiteral("renderErrorText"));
  // The description comes from a failed load, so markup characters in it are shown as they are and
  // not interpreted.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setFont(previewFont(QStringLiteral("Inter"), 12));
  setTextColor(text, look.mutedText());
  column->addWidget(text);
  column->addStretch(1);
  return box;
}

// The frame says what the pane holds: rendered Markdown, a page or drawing
// rendered beside its source, or source code shown twice (nothing runs).
QString frameTitle(ArtifactCodeType mode) {
  switch (mode) {
    case ArtifactCodeType::markdown: return QStringLiteral("MARKDOWN PREVIEW");
    case ArtifactCodeType::html:
    case ArtifactCodeType::svg: return QStringLiteral("SIDE-BY-SIDE EXECUTION");
    case ArtifactCodeType::plain: break;
  }
  return QStringLiteral("CODE PREVIEW");
}

QString frameSubtitle(ArtifactCodeType mode) {
  switch (mode) {
    case ArtifactCodeType::markdown: return QStringLiteral("Rendering rich markdown content with side-by-side source.");
    case ArtifactCodeType::html: return QStringLiteral("Inspecting rendered HTML artifact with live preview.");
    case ArtifactCodeType::svg: return QStringLiteral("Inspecting rendered SVG artwork with live preview.");
    case ArtifactCodeType::plain: break;
  }
  return QStringLiteral("Highlighted source beside its plain text.");
}

}  // namespace

RenderedPaneToggle::RenderedPaneToggle(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("renderedPaneToggle"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(28, 28);
  // showing_ already starts as true, but the tooltip and the accessible name are filled in only by
  // setShowing.
  setShowing(true);
}

QString RenderedPaneToggle::iconKey() const {
  return showing_ ? QStringLiteral("chevron_down") : QStringLiteral("open_in_new");
}

void RenderedPaneToggle::setShowing(bool showing) {
  showing_ = showing;
  const QString tip = showing ? QStringLiteral("Hide Preview") : QStringLiteral("Show Preview");
  setToolTip(tip);
  setAccessibleName(tip);
  update();
}

void RenderedPaneToggle::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(hasFocus() ? QPen(look.ink, 1) : Qt::NoPen);
  p.setBrush(withOpacity(look.scheme.surfaceContainerHighest, underMouse() ? 0.9 : 0.5));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QImage icon = KorvelIcons::render(iconKey(), 16, look.ink, devicePixelRatioF());
  p.drawImage(QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16), icon);
}

// The open frame's body: lays out the pane's two panels, side by side or
// stacked, and hands them back to the pane when the frame closes.
class ExecutedCodePreview::Body : public QWidget {
 public:
  Body(ExecutedCodePreview* pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    setObjectName(QStringLiteral("codePreviewBody"));
    // The height is fixed because place() works it out from the panels; only the width is taken
    // from the surroundings.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The panels are children of the body, and QWidget's destructor deletes the children it still
  // has, so they move to the pane first. This reads the pane's members, which is why a body must
  // be destroyed before its pane.
  ~Body() override {
    for (QWidget* panel : {static_cast<QWidget*>(pane_->source_), pane_->rendered_.data()}) {
      if (!panel) continue;
      panel->hide();
      panel->setParent(pane_);
    }
  }
  // At exactly 700 pixels the panels are still stacked.
  bool sideBySide() const { return width() > kSideBySideAbove; }
  // Stands in for a layout: sets the geometry of both panels, then the body's own height. It runs
  // again on every resize and layout request, so it must give the same result for the same width
  // and hints.
  void place() {
    CodeArtifactPreview* source = pane_->source_;
    QWidget* rendered = pane_->rendered_;
    // The source panel is made by ensurePanels after the body, so there may be nothing to place
    // yet.
    if (!source) return;
    const bool showRendered = pane_->showPreview_ && rendered;
    const int w = width();
    int height = 0;
    if (sideBySide()) {
      source->setStretched(true);
      // The rendered pane takes what is left, so an odd pixel goes to it: at a width of 1001 the
      // source gets (1001 - 16) / 2 = 492 and the rendered pane starts at 508 with 493. With the
      // rendered pane hidden, the source has the full width.
      const int half = showRendered ? (w - kGap) / 2 : w;
      source->setGeometry(0, 0, half, kPaneHeight);
      if (showRendered) rendered->setGeometry(half + kGap, 0, w - half - kGap, kPaneHeight);
      height = kPaneHeight;
    } else {
      source->setStretched(false);
      const int sourceHeight = qMin(CodeArtifactPreview::kMaxHeight, source->sizeHint().height());
      source->setGeometry(0, 0, w, sourceHeight);
      height = sourceHeight;
      if (showRendered) {
        // Stacked, the rendered pane is 600 / 1.5 = 400 pixels high, so a source of 300 makes the
        // body 300 + 16 + 400 = 716.
        rendered->setGeometry(0, sourceHeight + kGap, w, int(kPaneHeight / 1.5));
        height += kGap + int(kPaneHeight / 1.5);
      }
    }
    // Moving a panel to another parent hides it, so a panel taken over from the pane has to be
    // shown here.
    source->show();
    if (rendered) rendered->setVisible(showRendered);
    // Changing the height resizes the body, which calls place() again; that pass gets the same
    // height for the same width and stops here.
    if (this->height() != height) setFixedHeight(height);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
  bool event(QEvent* event) override {
    // Without a layout on the body, a panel whose size hint changes makes itself heard through
    // this event. The stacked source panel can so grow as its text arrives.
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
  }

 private:
  ExecutedCodePreview* pane_;
};

ExecutedCodePreview::ExecutedCodePreview(ProviderContainer& container, QString code, QString language,
                                         bool isTruncated, QWidget* parent)
    : QWidget(parent),
      container_(container),
      highlighter_(codeHighlighterProvider(container)),
      code_(std::move(code)),
      language_(std::move(language)),
      isTruncated_(isTruncated) {
  setObjectName(QStringLiteral("executedCodePreview"));
  // Markdown is tested first, so text that passes both tests is shown as Markdown. Renderable text
  // not classed as SVG counts as HTML, and text that passes neither test keeps the default plain
  // mode.
  if (ArtifactPreviewController::isMarkdown(code_, language_))
    mode_ = ArtifactCodeType::markdown;
  else if (ArtifactPreviewController::isRenderableCode(code_, language_))
    mode_ = ArtifactPreviewController::classifyCode(code_, language_) == ArtifactCodeType::svg ? ArtifactCodeType::svg
                                                                                               : ArtifactCodeType::html;
  toggle_ = new RenderedPaneToggle;
  connect(toggle_, &QToolButton::clicked, this, [this] { setShowsRenderedPane(!showPreview_); });
  // mode_ must be settled by now: the titles read it here, and the body builder reads it through
  // ensurePanels.
  shell_ = new ArtifactShell(frameTitle(mode_), frameSubtitle(mode_), nullptr, {toggle_},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(shell_);
}

ExecutedCodePreview::~ExecutedCodePreview() {
  // The body hands its panels back while the pane is still whole.
  delete body_.data();
}

bool ExecutedCodePreview::isSideBySide() const { return body_ && body_->sideBySide(); }

void ExecutedCodePreview::setShowsRenderedPane(bool show) {
  if (show == showPreview_) return;
  // The flag is set before ensurePanels, which makes the rendered pane only while it is true.
  // Hiding destroys nothing; place() just makes the pane invisible.
  showPreview_ = show;
  toggle_->setShowing(show);
  if (show) ensurePanels();
  if (body_) body_->place();
}

void ExecutedCodePreview::setFileText(const ClipEvent& clip, const PreviewFileText& file) {
  // A file picked in place of the clip's is copied as shown: the clip's path
  // cannot be read again.
  if (!file.picked) fileClip_ = clip;
  // Kept for a picked file too, since the caption is wanted in both cases; only the copy action
  // depends on fileClip_.
  fileText_ = file;
}

QWidget* ExecutedCodePreview::makeBody(QWidget* parent) {
  auto* body = new Body(this, parent);
  // Set before ensurePanels, so that panels made on the first opening get this body as their
  // parent.
  body_ = body;
  ensurePanels();
  // On a later opening the panels already exist and belong to the pane, so they are moved over
  // here.
  for (QWidget* panel : {static_cast<QWidget*>(source_), rendered_.data()})
    if (panel) panel->setParent(body);
  // Only a starting height. The new body has not been laid out by its parent yet, so place() works
  // with a provisional width and resizeEvent corrects the result.
  body->setFixedHeight(CodeArtifactPreview::kMaxHeight);
  body->place();
  if (!fileText_) return body;
  return withFileTextCaption(body, *fileText_, parent);
}

// Can be called repeatedly: each panel is made only if its guarded pointer is null. While no body
// is open, the pane itself becomes the parent until makeBody takes the panels over.
void ExecutedCodePreview::ensurePanels() {
  QWidget* host = body_ ? static_cast<QWidget*>(body_.data()) : this;
  if (!source_) {
    // In Markdown mode the language is fixed to markdown, because the mode is judged from the code
    // as well and language_ may say something else.
    source_ = new CodeArtifactPreview(highlighter_, code_,
                                      mode_ == ArtifactCodeType::markdown ? QStringLiteral("markdown") : language_,
                                      isTruncated_, host);
    // A file's copy is the whole file, read again from it, not the part shown.
    if (fileClip_)
      source_->setCopyAction([this] {
        fireAndForget(copyFileTextBack(container_, *fileClip_, this, QStringLiteral("Code copied to clipboard")),
                      QStringLiteral("copy a file's text"));
      });
  }
  // The rendered pane (and its web view) is made the first time it is shown.
  if (!rendered_ && showPreview_) {
    auto* frame = new RenderedPaneFrame(host);
    // showRenderError reaches the frame through rendered_, and casts it back to RenderedPaneFrame,
    // so nothing of another type may be stored here.
    rendered_ = frame;
    frame->setForm(makeRenderedForm(), mode_ == ArtifactCodeType::html || mode_ == ArtifactCodeType::svg);
  }
}

// Returns the form without a parent; setForm adopts it. The matching view pointer is set on the
// way, so the accessors for the other forms stay null.
QWidget* ExecutedCodePreview::makeRenderedForm() {
  const PreviewLook look = previewLook(this);
  if (mode_ == ArtifactCodeType::markdown) {
    auto* view = new MarkdownView(MarkdownView::Sizing::fill);
    markdownView_ = view;
    view->showMarkdown(code_, codePaneMarkdownStyle(look));
    return view;
  }
  if (mode_ == ArtifactCodeType::html || mode_ == ArtifactCodeType::svg) {
    CodeRenderSurface* web = makeCodeRenderSurface();
    // No web surface could be made, so a message takes the place of the page and webView_ stays
    // null.
    if (!web) {
      auto* missing = new QLabel(QStringLiteral("Rendering HTML is not available in this build."));
      missing->setObjectName(QStringLiteral("renderUnavailable"));
      missing->setAlignment(Qt::AlignCenter);
      missing->setWordWrap(true);
      return missing;
    }
    webView_ = web;
    // Connected before loadCode, so that no failure of this load is missed.
    connect(web, &CodeRenderSurface::loadFailed, this, [this](const QString& description) {
      showRenderError(description);
    });
    web->loadCode(code_);
    return web;
  }
  // A long text (or one long line) comes in slices, so it never holds the window.
  auto* raw = new SlicedTextView;
  rawView_ = raw;
  raw->setObjectName(QStringLiteral("rawCodeView"));
  raw->setReadOnly(true);
  raw->setUndoRedoEnabled(false);
  raw->setAcceptRichText(false);
  raw->setFrameShape(QFrame::NoFrame);
  raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  raw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  raw->document()->setDocumentMargin(14);
  raw->document()->setDefaultFont(previewMonoFont(12));
  raw->clearText(150, 14);  // the padding above the text kept
  raw->appendText(displayedCode(code_));
  QPalette palette = raw->palette();
  palette.setColor(QPalette::Text, look.scheme.onSurface);
  // The transparent base, with the viewport's own fill turned off below, lets the rounded box
  // painted by RenderedPaneFrame show through.
  palette.setColor(QPalette::Base, Qt::transparent);
  raw->setPalette(palette);
  raw->viewport()->setAutoFillBackground(false);
  return raw;
}

void ExecutedCodePreview::showRenderError(const QString& description) {
  // The first error stays; later failures change neither the text nor the form.
  if (renderError_) return;
  renderError_ = description;
  auto* frame = static_cast<RenderedPaneFrame*>(rendered_.data());
  if (!frame) return;
  webView_ = nullptr;  // goes with the form it replaces
  // The error box sits on the theme's surface and not on white, as its text uses the theme's
  // colours.
  frame->setForm(makeRenderError(description, frame), false);
}

}  // namespace korvel
