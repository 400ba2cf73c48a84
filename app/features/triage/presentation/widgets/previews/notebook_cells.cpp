/*
 * Turns parsed notebook cells into widgets and stacks them in a scrolling list. The list makes
 * cells in batches, choosing a code, Markdown or raw widget by the cell's kind, and asks for more
 * when scrolling nears the end or the content is still short. A code cell shows its plain source
 * first, applies highlighting when that arrives, and refits its height when the document's size
 * changes. The list in turn refits its own height after its content asks for a new layout. The
 * dark flag is fixed at construction, so colours chosen from it change only when the cells are
 * made anew.
 */
#include "features/triage/presentation/widgets/previews/notebook_cells.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/theme/korvel_fonts.h"
#include "features/triage/domain/previews/code_highlighter.h"
#include "features/triage/domain/previews/preview_image_decoding.h"
#include "features/triage/presentation/widgets/previews/shared/highlighted_code.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"

namespace korvel {
namespace {

QFont spaceMono(double pixelSize, int weight = 400) {
  ensureBundledFamily(QStringLiteral("Space Mono"));
  QFont font;
  // Code shows the characters typed: no ligatures, also in the faces behind.
  font.setFamilies(
      literalFamilies({QStringLiteral("Space Mono"), QStringLiteral("JetBrains Mono"), QStringLiteral("monospace")}));
  font.setStyleHint(QFont::Monospace);
  // QFont takes whole pixels and rejects sizes of zero or less, hence the rounding and the floor
  // of 1. A request for 11.5 becomes 12.
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(QFont::Weight(weight));
  return font;
}

QColor outline(const PreviewLook& look) { return withOpacity(look.scheme.outlineVariant, 0.8); }

QString countText(const std::optional<qint64>& count) {
  // A cell without a count gets a single space, so its prompt reads "In [ ]" rather than "In []".
  return count ? QString::number(*count) : QStringLiteral(" ");
}

MarkdownStyle cellMarkdownStyle(bool dark, const PreviewLook& look) {
  const QColor grey = dark ? QColor::fromRgb(0xD1D5DB) : QColor::fromRgb(0x374151);
  // Starts from the shared defaults and replaces what differs in a notebook. Only the first three
  // heading levels are set here, so deeper ones keep the default style.
  MarkdownStyle style = defaultMarkdownStyle(dark, grey, look.ink);
  style.paragraph = markdownText(QStringLiteral("Inter"), 13);
  style.bullet = style.paragraph;
  style.tableBody = style.paragraph;
  style.tableHead = markdownText(QStringLiteral("Inter"), 13, 600);
  style.lineHeightPercent = 150;
  style.headings[0] = markdownText(QStringLiteral("Inter"), 20, 700, false, look.scheme.onSurface);
  style.headings[1] = markdownText(QStringLiteral("Inter"), 17, 700, false, look.scheme.onSurface);
  style.headings[2] = markdownText(QStringLiteral("Inter"), 15, 600, false, look.scheme.onSurface);
  style.inlineCode = markdownText(QStringLiteral("Space Mono"), 12, 400, false,
                                       dark ? QColor::fromRgb(0xFCD34D) : QColor::fromRgb(0xC2410C));
  style.inlineCodeBackground = dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 12);
  style.codeBlock = markdownText(QStringLiteral("Space Mono"), 12);
  style.codeBlockFill = dark ? QColor::fromRgb(0x1E293B) : QColor::fromRgb(0xF3F4F6);
  style.codeBlockRadius = 6;
  style.quoteRule = withOpacity(notebookAccent(dark), 0.6);
  style.quoteRuleWidth = 3;
  style.insets = QMargins(12, 8, 12, 8);
  return style;
}

}  // namespace

QColor notebookAccent(bool dark) { return dark ? QColor::fromRgb(0xFBBF24) : QColor::fromRgb(0xD97706); }

// Builds the input row, then the output row if there are outputs, and last asks for highlighting.
// Until that answers, the source stands as plain text in the theme's foreground colour.
NotebookCodeCell::NotebookCodeCell(CodeHighlighter& highlighter, const NotebookCell& cell, bool dark,
                                   QWidget* parent)
    : QWidget(parent), cell_(cell), dark_(dark) {
  setObjectName(QStringLiteral("notebookCodeCell"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const HighlightTheme& theme = dark ? darkHighlightTheme() : lightHighlightTheme();
  auto* column = new QVBoxLayout(this);
  // The 1-pixel margin leaves room for the outline that paintEvent draws around the cell.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  auto* input = new QWidget(this);
  auto* inputRow = new QHBoxLayout(input);
  inputRow->setContentsMargins(0, 0, 0, 0);
  inputRow->setSpacing(0);
  auto* prompt = new QLabel(promptText(), input);
  prompt->setObjectName(QStringLiteral("notebookInPrompt"));
  prompt->setFont(spaceMono(10, 500));
  prompt->setFixedWidth(kPromptWidth);
  prompt->setAlignment(Qt::AlignRight | Qt::AlignTop);
  prompt->setContentsMargins(0, 10, 8, 0);
  setTextColor(prompt, withOpacity(notebookAccent(dark), 0.7));
  inputRow->addWidget(prompt);
  source_ = new QTextEdit(input);
  source_->setObjectName(QStringLiteral("notebookSource"));
  source_->setReadOnly(true);
  source_->setUndoRedoEnabled(false);
  source_->setAcceptRichText(false);
  source_->setFrameShape(QFrame::NoFrame);
  source_->setLineWrapMode(QTextEdit::NoWrap);
  // No vertical bar is needed, because fitSource makes the box as tall as the whole text.
  source_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  source_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  source_->document()->setDocumentMargin(8);
  source_->document()->setDefaultFont(spaceMono(12));
  source_->setPlainText(displayedCode(cell.source));
  QPalette palette = source_->palette();
  palette.setColor(QPalette::Text, theme.foreground);
  palette.setColor(QPalette::Base, theme.background);
  source_->setPalette(palette);
  // Connected after setPlainText, so the size change from filling in the text is not seen here.
  // The direct fitSource call further down does the first fit, and this connection handles later
  // changes.
  connect(source_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fitSource(); });
  inputRow->addWidget(source_, 1);
  column->addWidget(input);

  // Missing outputs and an empty list are treated alike: outputRow_ stays null, which paintEvent,
  // outputText and outputPictures each check.
  if (cell.outputs && !cell.outputs->isEmpty()) {
    outputRow_ = new QWidget(this);
    outputRow_->setObjectName(QStringLiteral("notebookOutputRow"));
    auto* outputRow = new QHBoxLayout(outputRow_);
    outputRow->setContentsMargins(0, 8, 8, 8);
    outputRow->setSpacing(0);
    auto* outPrompt = new QLabel(outputPromptText(), outputRow_);
    outPrompt->setObjectName(QStringLiteral("notebookOutPrompt"));
    outPrompt->setFont(spaceMono(10, 500));
    outPrompt->setFixedWidth(kPromptWidth);
    outPrompt->setAlignment(Qt::AlignRight | Qt::AlignTop);
    outPrompt->setContentsMargins(0, 1, 8, 0);
    setTextColor(outPrompt, withOpacity(QColor::fromRgb(0xEF4444), 0.6));
    outputRow->addWidget(outPrompt);
    // Text entries run together in labels; a picture stands where its output is.
    auto* outputs = new QWidget(outputRow_);
    outputs->setObjectName(QStringLiteral("notebookOutputs"));
    auto* stack = new QVBoxLayout(outputs);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    const QColor textColor = dark ? QColor::fromRgb(0x9CA3AF) : QColor::fromRgb(0x4B5563);
    const auto addText = [&](const QStringList& lines) {
      if (lines.isEmpty()) return;
      auto* label = new QLabel(lines.join(QLatin1Char('\n')), outputs);
      label->setObjectName(QStringLiteral("notebookOutputText"));
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      label->setFont(spaceMono(11.5));
      setTextColor(label, textColor);
      stack->addWidget(label);
    };
    // Lines gather here until a picture or the end of the outputs flushes them into one label.
    // Outputs of text, text, picture, text thus give a label with the first two, the picture, and
    // a second label.
    QStringList pending;
    int shownLines = 0;
    for (int entry = 0; entry < cell.outputs->size(); ++entry) {
      // A picture names its output by index. When one is found, the entry's text is not shown as
      // lines but becomes the picture's description.
      const auto picture = std::find_if(cell.pictures.cbegin(), cell.pictures.cend(),
                                        [entry](const NotebookPicture& p) { return p.entry == entry; });
      if (picture != cell.pictures.cend()) {
        // The waiting text must go out before the picture to keep the order of the outputs.
        // exchange also empties the list, so those lines are not added again later.
        addText(std::exchange(pending, {}));
        stack->addWidget(new NotebookPictureView(picture->image, cell.outputs->at(entry), outputs), 0, Qt::AlignLeft);
        continue;
      }
      for (const QString& line : cell.outputs->at(entry).split(QLatin1Char('\n'))) {
        // The limit runs across all entries, not per entry. The break leaves only the line loop,
        // so pictures after the limit are still reached and shown.
        if (shownLines == kOutputLines) break;
        pending << line;
        if (++shownLines == kOutputLines) pending.last() += QStringLiteral("\u2026");
      }
    }
    addText(pending);
    outputRow->addWidget(outputs, 1);
    column->addWidget(outputRow_);
  }
  // Gives the source box its height before the cell is first laid out, whether or not highlighting
  // ever arrives.
  fitSource();

  const QString language = cell.language.toLower();
  // The highlighter receives the same displayedCode text that the document holds, so its result
  // fits what is shown. On failure nothing is done: the plain text stays and highlighted_ remains
  // false.
  applyWhileAlive(
      this, highlighter.highlight(displayedCode(cell.source), language, theme),
      [this](const HighlightedCode& code) { highlighted_ = applyHighlight(source_->document(), code); },
      [](const QString&) {});
}

QString NotebookCodeCell::promptText() const { return QStringLiteral("In [%1]").arg(countText(cell_.executionCount)); }

QString NotebookCodeCell::outputPromptText() const {
  if (!cell_.outputs || cell_.outputs->isEmpty()) return {};
  return QStringLiteral("Out[%1]").arg(countText(cell_.executionCount));
}

QString NotebookCodeCell::outputText() const {
  if (!outputRow_) return {};
  QStringList texts;
  // Looking up by object name leaves out the "Out" prompt, which is also a QLabel in this row. The
  // labels come back in the order they were added, so the text reads from top to bottom.
  for (const QLabel* label : outputRow_->findChildren<QLabel*>(QStringLiteral("notebookOutputText")))
    texts << label->text();
  return texts.join(QLatin1Char('\n'));
}

QList<QImage> NotebookCodeCell::outputPictures() const {
  QList<QImage> pictures;
  if (!outputRow_) return pictures;
  for (const NotebookPictureView* view : outputRow_->findChildren<NotebookPictureView*>()) pictures << view->image();
  return pictures;
}

NotebookPictureView::NotebookPictureView(QImage image, const QString& description, QWidget* parent)
    : QWidget(parent), image_(std::move(image)) {
  setObjectName(QStringLiteral("notebookPicture"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(description);
  setToolTip(description);
}

QSize NotebookPictureView::shownSize(int width) const {
  // Logical pixels: a picture decoded for a high-density screen is not drawn larger.
  const QSize natural = (QSizeF(image_.size()) / std::max(1.0, devicePixelRatioF())).toSize();
  // The box is as tall as the picture itself, so only the width can limit the size. Callers may
  // pass a width reduced by the margins, which can drop to zero or below, hence the floor of 1.
  return fitPreviewSize(natural, QSize(std::max(1, width), natural.height()), false);
}

int NotebookPictureView::heightForWidth(int width) const { return shownSize(width).height() + 16; }

QSize NotebookPictureView::sizeHint() const {
  // With the largest width Qt allows, width sets no practical limit and the natural size comes
  // back. The 16 pixels are 8 on each side: a 400 by 200 picture asks for 416 by 216.
  const QSize natural = shownSize(QWIDGETSIZE_MAX);
  return natural + QSize(16, 16);
}

void NotebookPictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSize size = shownSize(width() - 16);
  // The half-pixel start and the added 15 make the stroke end on the 8-pixel margin's outer edge.
  // For a picture 400 wide the path runs from 0.5 to 415.5, and the pen covers 0 to 416.
  const QRectF card(0.5, 0.5, size.width() + 15, size.height() + 15);
  p.setPen(QPen(withOpacity(previewLook(this).scheme.outlineVariant, 0.8), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(card, 6, 6);
  p.drawImage(QRect(QPoint(8, 8), size), image_);
}

// Sizes the source box to its text, so that long code scrolls with the list and not inside the
// cell.
void NotebookCodeCell::fitSource() {
  // A width of -1 lays the text out without wrapping, so the height and ideal width measured next
  // are those of the unbroken lines.
  source_->document()->setTextWidth(-1);
  int height = int(std::ceil(source_->document()->size().height()));
  // A line wider than the viewport brings up the horizontal bar, which takes its space from the
  // bottom. Its height is added so that it does not cover the last line.
  if (source_->document()->idealWidth() > source_->viewport()->width())
    height += source_->horizontalScrollBar()->sizeHint().height();
  source_->setFixedHeight(qMax(height, 32));
}

void NotebookCodeCell::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  const HighlightTheme& theme = dark_ ? darkHighlightTheme() : lightHighlightTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.save();
  // The fills below are plain rectangles, and the clip gives them the box's rounded corners. It is
  // undone before the outline is drawn, so the stroke's outer half is not cut away.
  p.setClipPath(box);
  // The parent of source_ is the input row. bottom() is its last pixel row, so adding 1 gives the
  // first row beneath: a row at y 1 with height 40 ends at 40, and the output area starts at 41.
  const int inputBottom = source_->parentWidget()->geometry().bottom() + 1;
  p.fillRect(QRectF(0, 0, width(), inputBottom), theme.background);
  if (outputRow_) {
    p.fillRect(QRectF(0, inputBottom, width(), height() - inputBottom), look.scheme.surfaceContainerLow);
    p.fillRect(QRectF(0, inputBottom, width(), 1), outline(look));
  }
  p.restore();
  p.setPen(QPen(outline(look), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(box);
}

NotebookMarkdownCell::NotebookMarkdownCell(const NotebookCell& cell, bool dark, QWidget* parent)
    : QWidget(parent), dark_(dark) {
  setObjectName(QStringLiteral("notebookMarkdownCell"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  view_ = new MarkdownView(MarkdownView::Sizing::fitContent, 0, this);
  column->addWidget(view_);
  view_->showMarkdown(cell.source, cellMarkdownStyle(dark, previewLook(parent)));
}

void NotebookMarkdownCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(box, dark_ ? QColor(255, 255, 255, 5) : QColor(Qt::white));
}

NotebookRawCell::NotebookRawCell(const NotebookCell& cell, bool dark, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("notebookRawCell"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  label_ = new QLabel(cell.source, this);
  // Raw cells are shown as typed, so anything that looks like markup stays as characters.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label_->setFont(spaceMono(12));
  setTextColor(label_, dark ? QColor::fromRgb(0x9CA3AF) : QColor::fromRgb(0x4B5563));
  column->addWidget(label_);
}

QString NotebookRawCell::text() const { return label_->text(); }

void NotebookRawCell::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(outline(look), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// The list keeps its own cells but only a reference to the highlighter, which must outlive it
// because later batches still use it.
NotebookCellList::NotebookCellList(CodeHighlighter& highlighter, QList<NotebookCell> cells, bool dark,
                                   QWidget* parent)
    : QScrollArea(parent), highlighter_(highlighter), cells_(std::move(cells)), dark_(dark) {
  setObjectName(QStringLiteral("notebookCellList"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("notebookCells"));
  content->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(0, 4, 0, 4);
  column_->setSpacing(0);
  // The stretch stays the last item of the column and takes up spare height. buildMore inserts in
  // front of it.
  column_->addStretch(1);
  setWidget(content);
  // Cells settle their height after they are made (rendered Markdown, highlighted code).
  content->installEventFilter(this);
  viewport()->setAutoFillBackground(false);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Builds ahead by up to one extra viewport height and more. With a viewport of 640 and a
    // maximum of 3000, the next batch starts once the value reaches 1720.
    if (value + viewport()->height() * 2 >= verticalScrollBar()->maximum()) buildMore();
  });
  buildMore();
}

void NotebookCellList::buildMore() {
  // built_ grows in step with cells_, so its size is also the index of the next cell to make. With
  // 20 cells the batches are 8, 8 and 4, and a further call returns here.
  if (built_.size() >= cells_.size()) return;
  QWidget* content = widget();
  const qsizetype end = qMin(cells_.size(), built_.size() + kBatch);
  for (qsizetype i = built_.size(); i < end; ++i) {
    const NotebookCell& cell = cells_[i];
    // The holder only adds space around the cell. built_ records the cell widget itself, not its
    // holder.
    auto* holder = new QWidget(content);
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(12, 4, 12, 4);
    QWidget* shown = nullptr;
    if (cell.isCode())
      shown = new NotebookCodeCell(highlighter_, cell, dark_, holder);
    else if (cell.isMarkdown())
      shown = new NotebookMarkdownCell(cell, dark_, holder);
    else
      shown = new NotebookRawCell(cell, dark_, holder);
    margins->addWidget(shown);
    column_->insertWidget(column_->count() - 1, holder);
    built_ << shown;
  }
  // Keep going while the list does not yet fill its box.
  QTimer::singleShot(0, this, [this] {
    fitHeight();
    if (widget()->sizeHint().height() < kMaxHeight * 2) buildMore();
  });
}

bool NotebookCellList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest)
    QTimer::singleShot(0, this, [this] { fitHeight(); });
  return QScrollArea::eventFilter(watched, event);
}

void NotebookCellList::buildAll() {
  while (built_.size() < cells_.size()) buildMore();
  fitHeight();
}

void NotebookCellList::fitHeight() {
  const int content = widget()->sizeHint().height();
  // Keeps the height between 48 and 640: content of 20 gives 48, 300 gives 300, and 2000 gives 640
  // with scrolling.
  setFixedHeight(qMin(kMaxHeight, qMax(content, 48)));
}

}  // namespace korvel
