/*
 * Reads a Markdown file on a worker and shows it as formatted text inside a titled frame. The
 * constructor builds the shell and then starts load(); readMarkdownFile returns either text or an
 * error message, and finish() stores it and has the shell rebuild its body. makeBody picks the
 * spinner, a notice or the rendered view from that stored state. The text stays in content_, so a
 * switch between light and dark renders it again without reading the file.
 */
#include "features/triage/presentation/widgets/previews/markdown_preview.h"

#include <QEvent>
#include <QFileInfo>
#include <QVBoxLayout>

#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

// Initialising this constant is what registers the pane, and its value is never read, hence
// maybe_unused.
[[maybe_unused]] const bool registeredMarkdownPreview =
    registerPreviewPane(PreviewPaneId::markdown, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new MarkdownArtifactPreview(r.clip, parent);
    });

// Exactly one of content and error is set by each return of readMarkdownFile. The encoding means
// something only beside content.
struct MarkdownFile {
  std::optional<QString> content;
  std::optional<QString> error;
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
};

MarkdownFile readMarkdownFile(const QString& path) {
  // An empty path, which load() passes when the payload gives none, also ends here, as no file
  // exists under it.
  if (!QFileInfo::exists(path)) return {std::nullopt, QStringLiteral("File not found.")};
  const QString prefix = QStringLiteral("Failed to load markdown: ");
  try {
    const QByteArray bytes = readPreviewFileBytes(path);
    // An empty file is reported as an error, so it shows a notice instead of a blank view.
    if (bytes.isEmpty()) return {std::nullopt, QStringLiteral("File is empty.")};
    DecodedPreviewText decoded = decodePreviewText(bytes);
    return {std::move(decoded.text), std::nullopt, decoded.encoding};
  } catch (const std::exception& error) {
    return {std::nullopt, prefix + QString::fromUtf8(error.what())};
  }
}

}  // namespace

MarkdownStyle markdownPaneStyle(const PreviewLook& look) {
  // Starts from the shared defaults, so whatever is not set below, such as a heading level past
  // the fourth, keeps its default style.
  MarkdownStyle style = defaultMarkdownStyle(look.dark, look.scheme.onSurface, look.ink);
  const QString lora = QStringLiteral("Lora");
  style.headings[0] = markdownText(lora, 28, 700);
  style.headings[1] = markdownText(lora, 24, 700);
  style.headings[2] = markdownText(lora, 20, 700);
  style.headings[3] = markdownText(lora, 16, 700);
  style.paragraph = markdownText(QStringLiteral("Inter"), 14);
  style.inlineCode = markdownText(QStringLiteral("Inconsolata"), 12);
  style.inlineCodeBackground = QColor::fromRgb(look.dark ? 0x1F2937 : 0xF3F4F6);
  style.codeBlock = markdownText(QStringLiteral("Inconsolata"), 13);
  style.codeBlockFill = QColor::fromRgb(look.dark ? 0x111827 : 0xF9FAFB);
  style.codeBlockBorder = QColor::fromRgb(look.dark ? 0x374151 : 0xE5E7EB);
  style.codeBlockRadius = 6;
  QColor quote = look.scheme.onSurface;
  // Quotes are italic in the theme's text colour at 70 percent opacity, so they follow light and
  // dark without a colour pair of their own.
  quote.setAlphaF(0.7f);
  style.blockquote = markdownText(QStringLiteral("Inter"), 14, 400, true, quote);
  style.bullet = markdownText(QStringLiteral("Inter"), 14);
  style.tableHead = markdownText(QStringLiteral("Inter"), 13, 600);
  style.tableBody = markdownText(QStringLiteral("Inter"), 12);
  style.lineHeightPercent = 140;
  style.insets = QMargins(16, 12, 16, 12);
  return style;
}

MarkdownArtifactPreview::MarkdownArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("markdownArtifactPreview"));
  shell_ = new ArtifactShell(QStringLiteral("MARKDOWN PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(shell_);
  // The starting point for changeEvent, which renders again only when the look differs from this
  // value.
  dark_ = previewLook(this).dark;
  load(clip.payload);
}

void MarkdownArtifactPreview::load(const QString& payload) {
  const QString path = previewPanePath(payload).value_or(QString());
  // The worker captures just the path, not the widget; members are touched only in the callbacks,
  // through finish().
  loadOnWorker(
      this, [path] { return readMarkdownFile(path); },
      [this](const MarkdownFile& file) { finish(file.content, file.error, file.encoding); },
      [this](const QString& error) { finish(std::nullopt, QStringLiteral("Failed to load markdown: ") + error); });
}

void MarkdownArtifactPreview::finish(std::optional<QString> content, std::optional<QString> error,
                                     PreviewTextEncoding encoding) {
  // All state is stored before rebuildBody(), because makeBody reads it and would return the
  // spinner while loading_ is still true.
  loading_ = false;
  encoding_ = encoding;
  content_ = std::move(content);
  error_ = std::move(error);
  // An error clears the subtitle, so the line about rendering never stands above a notice.
  shell_->setSubtitle(content_ ? std::optional<QString>(kSubtitle) : std::nullopt);
  shell_->rebuildBody();
}

QWidget* MarkdownArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (!content_) return new ArtifactNotice(QStringLiteral("bolt"), error_.value_or(QString()), parent);
  auto* view = new MarkdownView(MarkdownView::Sizing::fitUpToCap, kMaxHeight, parent);
  // The parent owns the view. view_ is a QPointer and turns null by itself when a closed or
  // rebuilt body deletes it.
  view_ = view;
  // The look is read when the body is built, so a view made after a theme switch starts in the
  // current colours.
  view->showMarkdown(*content_, markdownPaneStyle(previewLook(parent)));
  return withEncodingCaption(view, encoding_, parent);
}

void MarkdownArtifactPreview::changeEvent(QEvent* event) {
  // A theme switch renders the text again in the new colours.
  if (event->type() == QEvent::PaletteChange) {
    const PreviewLook look = previewLook(this);
    // A palette change that stays within light or within dark renders nothing again. From light to
    // dark, the stored text is shown anew if a view exists.
    if (look.dark != dark_ && view_ && content_) view_->showMarkdown(*content_, markdownPaneStyle(look));
    // Updated even without a view, so that the next palette change is compared with the current
    // theme.
    dark_ = look.dark;
  }
  QWidget::changeEvent(event);
}

}  // namespace korvel
