/*
 * Turns Markdown into a styled text document on a worker thread and shows it in a read-only
 * browser. showMarkdown starts the build; buildMarkdownDocument imports the text, then restyles
 * tables, blocks and pictures in that order; install hands the result to the view. A generation
 * counter lets only the latest request through. Outside the fill mode the widget's height follows
 * the document, and paintEvent adds the code boxes and quote rules beneath the text.
 */
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "core/theme/korvel_fonts.h"
#include "features/triage/domain/previews/markdown_source.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"

namespace korvel {
namespace {

// Shared by the block margins in buildMarkdownDocument and the box drawn in paintEvent. The two
// must agree, or the text would no longer sit inside its box.
constexpr int kMarkdownCodePadding = 10;

// A document that never loads a resource: images stay placeholders.
class InertTextDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

QTextCharFormat charFormatOf(const MarkdownTextStyle& style, const QColor& text) {
  QTextCharFormat format;
  format.setFontFamilies(literalFamilies({style.family, QStringLiteral("Inter"), QStringLiteral("sans-serif")}));
  // The pixel size is set as a raw property because QTextCharFormat only has a setter for point
  // sizes. It is rounded and kept at 1 or more.
  format.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(style.pixelSize)));
  format.setFontWeight(style.weight);
  format.setFontItalic(style.italic);
  format.setForeground(style.color.value_or(text));
  return format;
}

// Code without a fence or language is recognised by its unbreakable lines, unless the block
// belongs to a list. Styling and painting both use this test, so they agree on what gets a box.
bool isCodeBlock(const QTextBlock& block) {
  return block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) ||
         block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage) ||
         (block.blockFormat().nonBreakableLines() && !block.textList());
}

// A block outside quotes lacks this property, and intProperty then returns 0.
int quoteLevel(const QTextBlock& block) { return block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel); }

// The importer sizes headings by a relative adjustment, which would win
// over any size of ours: every format of the block is replaced whole.
QTextCharFormat replaced(QTextCharFormat original, const QTextCharFormat& format) {
  original.clearProperty(QTextFormat::FontSizeAdjustment);
  original.clearProperty(QTextFormat::FontPointSize);
  original.merge(format);
  return original;
}

// Applies `format` to the whole block and re-styles its inline code and links.
void styleBlock(QTextDocument* document, const QTextBlock& block, const QTextCharFormat& format,
                const MarkdownStyle& style, bool keepInlineCode) {
  // Fragments are collected before anything changes, since setting formats can merge or split them
  // under a running iterator.
  QList<QPair<QTextFragment, QTextCharFormat>> fragments;
  for (auto it = block.begin(); !it.atEnd(); ++it) fragments << qMakePair(it.fragment(), it.fragment().charFormat());
  // This sets only the block's own format, which empty lines and list markers use. The text keeps
  // its fragments' formats until the loop below.
  QTextCursor(block).setBlockCharFormat(replaced(block.charFormat(), format));
  for (const auto& [fragment, original] : fragments) {
    QTextCursor piece(document);
    piece.setPosition(fragment.position());
    piece.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
    // Keep what the text says of itself: bold, emphasis, strike-through, links.
    QTextCharFormat own = format;
    // The heavier weight wins: a 700 word in 400 text stays at 700, while in a 700 heading it adds
    // nothing.
    if (original.fontWeight() > format.fontWeight()) own.setFontWeight(original.fontWeight());
    if (original.fontItalic()) own.setFontItalic(true);
    // Inline code is told by its fixed pitch. Code blocks pass false here, or each line would get
    // the inline background on top of the box.
    if (keepInlineCode && original.fontFixedPitch()) {
      own = charFormatOf(style.inlineCode, style.text);
      own.setFontFixedPitch(true);
      own.setBackground(style.inlineCodeBackground);
    }
    // This comes after the inline code case, so code inside a link still gets the link colour and
    // underline.
    if (original.isAnchor()) {
      own.setForeground(style.link);
      own.setFontUnderline(true);
    }
    // Starting from the original format keeps what is not restyled, such as the link's target.
    piece.setCharFormat(replaced(original, own));
  }
}

// Pictures are never drawn: each stands as its alternative text, in the
// muted italic of a caption, with its source as the tooltip. Pictures the
// preparation did not mark (a reference-style image) are named by their source.
void replacePictures(QTextDocument* document, const QList<MarkdownPicture>& pictures, const MarkdownStyle& style) {
  const auto captionFormat = [&](QTextCharFormat format, const QString& source) {
    // Without clearing the object type and image name, the inserted text would still carry an
    // image's format.
    format.setObjectType(QTextFormat::NoObject);
    format.clearProperty(QTextFormat::ImageName);
    format.setFontItalic(true);
    // A picture inside a link keeps the link's colour rather than the muted one.
    if (!format.isAnchor()) {
      QColor muted = style.text;
      muted.setAlphaF(0.6f);
      format.setForeground(muted);
    }
    format.setToolTip(source);
    return format;
  };
  struct Found {
    int position;
    int length;
    MarkdownPicture picture;
  };
  // All pictures are gathered before the first edit, so the positions found belong to one
  // unchanged text.
  QList<Found> found;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    for (qsizetype at = text.indexOf(QChar(kPictureMarkOpen)); at >= 0;
         at = text.indexOf(QChar(kPictureMarkOpen), at + 1)) {
      const auto mark = pictureMarkAt(QStringView(text).mid(at));
      // A mark whose number has no entry in the list is left in the text as it stands.
      if (mark && mark->first < pictures.size())
        found.append({block.position() + int(at), int(mark->second), pictures[mark->first]});
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      const QString name = fragment.charFormat().toImageFormat().name();
      // Neighbouring images of equal format share one fragment with one character each, so a
      // fragment of length 3 gives three entries.
      for (int i = 0; i < fragment.length(); ++i) found.append({fragment.position() + i, 1, MarkdownPicture{{}, name}});
    }
  }
  // Working from the end backwards keeps the remaining positions valid: with pictures at 5 and 20,
  // replacing the one at 20 does not move the one at 5.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position > b.position; });
  for (const Found& picture : found) {
    QTextCursor cursor(document);
    cursor.setPosition(picture.position);
    cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
    // The cursor stands at the end of the selection, and charFormat describes the character before
    // it, which is the picture's own.
    const QTextCharFormat format = captionFormat(cursor.charFormat(), picture.picture.source);
    cursor.insertText(markdownPictureText(picture.picture), format);
  }
}

}  // namespace

MarkdownStyle defaultMarkdownStyle(bool dark, const QColor& text, const QColor& link) {
  MarkdownStyle s;
  s.text = text;
  s.link = link;
  s.paragraph = markdownText(QStringLiteral("Inter"), 14);
  s.lineHeightPercent = 100;
  // Sizes run from heading level 1 to 6, so level n is found at index n - 1.
  const double sizes[6] = {24, 20, 18, 16, 14, 12};
  for (int level = 0; level < 6; ++level) s.headings[level] = markdownText(QStringLiteral("Inter"), sizes[level], 700);
  s.inlineCode = markdownText(QStringLiteral("JetBrains Mono"), 12);
  s.inlineCodeBackground = dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 14);
  s.codeBlock = markdownText(QStringLiteral("JetBrains Mono"), 12);
  s.codeBlockFill = dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 10);
  s.codeBlockRadius = 6;
  // An alpha of 178 out of 255 leaves quotes at about 70 percent of the text colour.
  s.blockquote = markdownText(QStringLiteral("Inter"), 14, 400, true, QColor(text.red(), text.green(), text.blue(), 178));
  s.quoteRule = QColor(text.red(), text.green(), text.blue(), 70);
  s.bullet = s.paragraph;
  s.tableHead = markdownText(QStringLiteral("Inter"), 14, 700);
  s.tableBody = s.paragraph;
  s.tableRule = QColor(text.red(), text.green(), text.blue(), 60);
  return s;
}

// The document is returned without a parent, so the caller owns it. That also lets it be moved to
// another thread, which Qt refuses for an object with a parent.
QTextDocument* buildMarkdownDocument(const QString& markdown, const MarkdownStyle& style) {
  auto* document = new InertTextDocument;
  document->setUndoRedoEnabled(false);
  document->setDocumentMargin(0);
  QFont base;
  base.setFamilies(literalFamilies({style.paragraph.family, QStringLiteral("Inter"), QStringLiteral("sans-serif")}));
  base.setPixelSize(qMax(1, qRound(style.paragraph.pixelSize)));
  document->setDefaultFont(base);
  const PreparedMarkdown prepared = prepareMarkdownSource(markdown);
  document->setMarkdown(prepared.text, QTextDocument::MarkdownDialectGitHub);

  QTextFrameFormat root = document->rootFrame()->frameFormat();
  root.setLeftMargin(style.insets.left());
  root.setRightMargin(style.insets.right());
  root.setTopMargin(style.insets.top());
  root.setBottomMargin(style.insets.bottom());
  document->rootFrame()->setFrameFormat(root);

  // Tables: single ruled cells with room around the text.
  for (QTextFrame* frame : document->rootFrame()->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      QTextTableFormat format = table->format();
      format.setBorderCollapse(true);
      format.setBorder(1);
      format.setBorderBrush(style.tableRule);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setCellPadding(6);
      format.setCellSpacing(0);
      format.setTopMargin(4);
      format.setBottomMargin(style.paragraph.pixelSize * 0.6);
      table->setFormat(format);
      // The importer can leave an empty line before a cell's text (a table right
      // after a code block); it is dropped, and cells keep no margins of their own.
      for (int row = 0; row < table->rows(); ++row)
        for (int column = 0; column < table->columns(); ++column) {
          QTextTableCell cell = table->cellAt(row, column);
          // The first block is dropped only if it is empty and another one starts before the
          // cell's end. An empty cell therefore keeps its single block, and the deletion stays
          // inside the cell.
          QTextBlock first = cell.firstCursorPosition().block();
          if (first.text().isEmpty() && first.next().isValid() &&
              first.next().position() < cell.lastCursorPosition().position())
            QTextCursor(first).deleteChar();
          for (QTextBlock block = cell.firstCursorPosition().block();
               block.isValid() && block.position() <= cell.lastCursorPosition().position(); block = block.next()) {
            QTextBlockFormat plain = block.blockFormat();
            plain.setTopMargin(0);
            plain.setBottomMargin(0);
            QTextCursor(block).setBlockFormat(plain);
          }
        }
    }
  }

  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat blockFormat = block.blockFormat();
    QTextCharFormat format;
    bool inlineCode = true;
    QTextCursor at(block);
    // The table test comes first, so text in a cell takes the table's style whatever else its
    // block format says. Cell blocks also keep the zero margins set above.
    if (QTextTable* table = at.currentTable()) {
      const bool head = table->cellAt(block.position()).row() == 0;
      format = charFormatOf(head ? style.tableHead : style.tableBody, style.text);
    } else if (const int level = blockFormat.headingLevel(); level >= 1 && level <= 6) {
      format = charFormatOf(style.headings[level - 1], style.text);
      // A 24 pixel heading gets 14.4 pixels above and 7.2 below, but none above when it opens the
      // document.
      blockFormat.setTopMargin(block.previous().isValid() ? style.headings[level - 1].pixelSize * 0.6 : 0);
      blockFormat.setBottomMargin(style.headings[level - 1].pixelSize * 0.3);
      QTextCursor(block).setBlockFormat(blockFormat);
    } else if (isCodeBlock(block)) {
      format = charFormatOf(style.codeBlock, style.text);
      format.setFontFixedPitch(true);
      inlineCode = false;
      // Room inside the painted box: the sides always, above the first line and below the last.
      blockFormat.setLeftMargin(kMarkdownCodePadding + 2);
      blockFormat.setRightMargin(kMarkdownCodePadding);
      // Adjacent code blocks form one box, so only its outer edges get vertical room: three lines
      // have top and bottom margins of 16 and 0, 0 and 0, 0 and 16. The painted box reaches 10
      // pixels past the text, which leaves 6 as a gap to its neighbours.
      const bool first = !block.previous().isValid() || !isCodeBlock(block.previous());
      const bool last = !block.next().isValid() || !isCodeBlock(block.next());
      blockFormat.setTopMargin(first ? kMarkdownCodePadding + 6 : 0);
      blockFormat.setBottomMargin(last ? kMarkdownCodePadding + 6 : 0);
      blockFormat.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
      QTextCursor(block).setBlockFormat(blockFormat);
    } else if (quoteLevel(block) > 0) {
      format = charFormatOf(style.blockquote, style.text);
      // The indent matches the rules drawn in paintEvent, one per level and 16 pixels apart: level
      // 2 is indented by 32 and has rules at 0 and 16.
      blockFormat.setLeftMargin(16 * quoteLevel(block));
      blockFormat.setTopMargin(4);
      blockFormat.setBottomMargin(style.paragraph.pixelSize * 0.6);
      blockFormat.setLineHeight(style.lineHeightPercent, QTextBlockFormat::ProportionalHeight);
      QTextCursor(block).setBlockFormat(blockFormat);
    } else {
      format = charFormatOf(block.textList() ? style.bullet : style.paragraph, style.text);
      blockFormat.setLineHeight(style.lineHeightPercent, QTextBlockFormat::ProportionalHeight);
      // An item followed by a nested list also counts as last, because the nested list is a
      // different object. With 14 pixel text, items are 2 pixels apart and a last item has 8.4
      // below it.
      const bool lastOfList = block.textList() && (!block.next().isValid() || block.next().textList() != block.textList());
      blockFormat.setBottomMargin(block.textList() && !lastOfList ? 2 : style.paragraph.pixelSize * 0.6);
      QTextCursor(block).setBlockFormat(blockFormat);
    }
    styleBlock(document, block, format, style, inlineCode);
  }
  // Pictures come after the styling loop, which would otherwise overwrite the muted caption
  // colour.
  replacePictures(document, prepared.pictures, style);
  return document;
}

MarkdownView::MarkdownView(Sizing sizing, int heightCap, QWidget* parent)
    : QTextBrowser(parent), sizing_(sizing), heightCap_(heightCap) {
  setObjectName(QStringLiteral("markdownView"));
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setReadOnly(true);
  setUndoRedoEnabled(false);
  // Text can be selected and copied, but the link flags are left out, so links do not react to
  // clicks or keys.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  document()->setDocumentMargin(0);
  if (sizing_ != Sizing::fill) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // This mode makes the widget as tall as its document, so there is nothing to scroll.
  if (sizing_ == Sizing::fitContent) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QVariant MarkdownView::loadResource(int, const QUrl&) { return {}; }

void MarkdownView::showMarkdown(const QString& markdown, const MarkdownStyle& style) {
  markdown_ = markdown;
  style_ = style;
  // Each call takes a new number, and a build is installed only if its number is still the latest.
  // If call 2 starts while build 1 is running, build 1 is deleted on arrival, whichever finishes
  // first.
  const quint64 generation = ++generation_;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Text, style.text);
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Link, style.link);
  setPalette(palette);
  QThread* ui = thread();
  // The bundled faces the styles name are registered before the worker asks for them.
  const QStringList families{style.paragraph.family, style.headings[0].family, style.inlineCode.family,
                             style.codeBlock.family, style.tableHead.family, QStringLiteral("Inter")};
  ensureBundledFamilies(families);
  literalFamilies(families);
  loadOnWorker(
      this,
      [markdown, style, ui] {
        QTextDocument* document = buildMarkdownDocument(markdown, style);
        // An object can only be moved away by the thread it lives in, so the worker hands the
        // document to the UI thread before returning it.
        document->moveToThread(ui);
        return document;
      },
      [this, generation](QTextDocument* document) {
        if (generation != generation_) {
          delete document;
          return;
        }
        install(document);
      },
      [](const QString&) {});
}

void MarkdownView::install(QTextDocument* document) {
  // A document of ours is replaced here; the view's own first one goes with setDocument.
  QTextDocument* old = this->document();
  const bool ours = old && old->parent() == this;
  // The view now owns the document, and this parent is also how the next install knows it for one
  // of ours.
  document->setParent(this);
  setDocument(document);
  // Deletion waits for the event loop, so the old document is not freed in the middle of the
  // switch.
  if (ours) old->deleteLater();
  // Each document has its own layout, so the connection is made anew for every install.
  connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fitHeight(); });
  rendered_ = true;
  fitHeight();
  viewport()->update();
  Q_EMIT rendered();
}

void MarkdownView::fitHeight() {
  if (sizing_ == Sizing::fill) return;
  // The text is wrapped to the viewport first, because the height read below depends on that
  // width.
  if (sizing_ == Sizing::fitContent) document()->setTextWidth(viewport()->width());
  int height = int(std::ceil(document()->size().height())) + 2;
  // A document 240.3 pixels high needs 241 + 2 = 243; with a cap of 200 the widget stays at 200
  // and the rest scrolls.
  if (sizing_ == Sizing::fitUpToCap) height = qMin(height, heightCap_);
  // Setting the height triggers a resize, which calls this method again. The comparison ends that
  // cycle once the height is settled.
  if (height != this->height()) {
    setFixedHeight(height);
    updateGeometry();
  }
}

QSize MarkdownView::sizeHint() const {
  if (sizing_ == Sizing::fill) return QTextBrowser::sizeHint();
  // The hint repeats the height fitHeight has set, so the layout and the fixed size do not
  // disagree.
  return {QTextBrowser::sizeHint().width(), height()};
}

QSize MarkdownView::minimumSizeHint() const {
  if (sizing_ == Sizing::fill) return QTextBrowser::minimumSizeHint();
  return {80, sizeHint().height()};
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  // A new width can wrap the text differently and so change the height needed.
  fitHeight();
}

void MarkdownView::paintEvent(QPaintEvent* event) {
  // Code blocks get a rounded box and quotes a rule at their left, under the text.
  if (rendered_) {
    // This painter must be gone before the base class opens its own on the same viewport; the
    // enclosing block ends it in time.
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    // Block rectangles are in document coordinates, so the scroll offset is taken off to keep the
    // boxes with their text.
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    const double left = root.leftMargin();
    // Boxes run the full width between the root margins, however short the code lines are.
    const double right = document()->size().width() - root.rightMargin();
    QRectF box;
    const auto flushBox = [&] {
      // A null rectangle means no code block is waiting to be drawn, so calling this after every
      // ordinary block costs nothing.
      if (box.isNull()) return;
      QPainterPath path;
      path.addRoundedRect(QRectF(left, box.top() - kMarkdownCodePadding, right - left, box.height() + 2 * kMarkdownCodePadding),
                          style_.codeBlockRadius,
                          style_.codeBlockRadius);
      p.fillPath(path, style_.codeBlockFill);
      if (style_.codeBlockBorder) {
        p.setPen(QPen(*style_.codeBlockBorder, 1));
        p.drawPath(path.translated(0, 0));
      }
      box = QRectF();
    };
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const QRectF rect = layout->blockBoundingRect(block);
      if (isCodeBlock(block) && !QTextCursor(block).currentTable()) {
        // Consecutive code blocks grow one rectangle, which is drawn when another kind of block
        // follows. Code in a table is left out and gets no box.
        box = box.isNull() ? rect : box.united(rect);
        continue;
      }
      flushBox();
      if (const int level = quoteLevel(block); level > 0) {
        for (int i = 0; i < level; ++i)
          p.fillRect(QRectF(left + 16 * i, rect.top(), style_.quoteRuleWidth, rect.height()), style_.quoteRule);
      }
    }
    // Code at the very end of the document has no block after it to trigger the drawing.
    flushBox();
  }
  QTextBrowser::paintEvent(event);
}

}  // namespace korvel
