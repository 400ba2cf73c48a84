#pragma once

// Rendered Markdown (the GitHub dialect) in the previews: the text becomes a
// document on a worker thread, a style pass sets the pane's fonts and colours
// per element, and a read-only, selectable view shows it. Links are drawn as
// links but do nothing, pictures stand as their alternative text and are
// never loaded, footnotes are numbered and listed at the end
// (markdown_source.h), and nothing reaches the network or the file system.

#include <QColor>
#include <QMargins>
#include <QString>
#include <QTextBrowser>

#include <array>
#include <optional>

class QTextDocument;

namespace korvel {

struct MarkdownTextStyle {
  QString family = QStringLiteral("Inter");
  double pixelSize = 14;
  int weight = 400;
  bool italic = false;
  std::optional<QColor> color;  // none: the text colour
};

inline MarkdownTextStyle markdownText(QString family, double pixelSize, int weight = 400, bool italic = false,
                                      std::optional<QColor> color = std::nullopt) {
  return MarkdownTextStyle{std::move(family), pixelSize, weight, italic, std::move(color)};
}

// The style table of one pane; `defaultMarkdownStyle` gives the look that
// every element keeps unless the pane says otherwise.
struct MarkdownStyle {
  QColor text;
  QColor link;
  MarkdownTextStyle paragraph;
  int lineHeightPercent = 100;
  std::array<MarkdownTextStyle, 6> headings;  // levels 1 to 6
  MarkdownTextStyle inlineCode;
  QColor inlineCodeBackground;
  MarkdownTextStyle codeBlock;
  QColor codeBlockFill;
  std::optional<QColor> codeBlockBorder;
  double codeBlockRadius = 6;
  MarkdownTextStyle blockquote;
  QColor quoteRule;
  double quoteRuleWidth = 3;
  MarkdownTextStyle bullet;
  MarkdownTextStyle tableHead;
  MarkdownTextStyle tableBody;
  QColor tableRule;
  QMargins insets;
};

// The look of Markdown in a theme of this brightness, with its text colour
// and the colour of its links.
MarkdownStyle defaultMarkdownStyle(bool dark, const QColor& text, const QColor& link);

// The styled document of `markdown`; safe on any thread (move it to the
// thread that shows it).
QTextDocument* buildMarkdownDocument(const QString& markdown, const MarkdownStyle& style);

class MarkdownView : public QTextBrowser {
  Q_OBJECT
 public:
  // How tall the view makes itself.
  enum class Sizing {
    fill,          // as tall as its place; scrolls within it
    fitContent,    // as tall as the text; never scrolls (cells in a list)
    fitUpToCap,    // as tall as the text up to `heightCap`, then scrolls
  };
  explicit MarkdownView(Sizing sizing = Sizing::fill, int heightCap = 0, QWidget* parent = nullptr);

  // Renders `markdown` in `style` on a worker; shown once ready.
  void showMarkdown(const QString& markdown, const MarkdownStyle& style);
  bool isRendered() const { return rendered_; }
  const QString& markdown() const { return markdown_; }

  QVariant loadResource(int type, const QUrl& name) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void rendered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void install(QTextDocument* document);
  void fitHeight();

  Sizing sizing_;
  int heightCap_;
  bool rendered_ = false;
  quint64 generation_ = 0;
  QString markdown_;
  MarkdownStyle style_;
};

}  // namespace korvel
