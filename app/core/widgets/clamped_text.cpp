/*
 * Lays out text as a limited number of wrapped lines and paints them. Painting, the height and the
 * list of shown lines go through one layout function, which works afresh from the text, marks,
 * font, width and limit; nothing is cached, so a setter changes its field and asks for a new size
 * or a repaint. Marks are character ranges in the stored text, and a shown line carries its start
 * there so that its marks can be found when it is drawn.
 */
#include "core/widgets/clamped_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>

#include "core/widgets/highlight_text.h"

namespace korvel {

namespace {

const QChar kEllipsisChar(0x2026);

// Where each wrapped line of `paragraph` starts and how long it is.
QList<QPair<int, int>> wrapParagraph(const QString& paragraph, const QFont& font, int width,
                                     const QList<QTextLayout::FormatRange>& formats = {}) {
  QList<QPair<int, int>> lines;
  // A blank line still takes up a line, so an empty paragraph counts as one line of length 0.
  if (paragraph.isEmpty()) {
    lines.append({0, 0});
    return lines;
  }
  QTextLayout layout(paragraph, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  // Marked text is heavier and so wider; without the formats the breaks would be measured for the
  // plain font.
  layout.setFormats(formats);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.append({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  return lines;
}

}  // namespace

ClampedText::ClampedText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(std::max(1, maxLines)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ClampedText::setText(const QString& text) {
  // The same text with marks is not the same look: setting it plainly must still drop the marks.
  if (text == text_ && marks_.isEmpty()) return;
  text_ = text;
  marks_.clear();
  updateGeometry();
  update();
}

void ClampedText::setMarkedText(const QString& text, const QColor& accent) {
  QTextCharFormat marked;
  marked.setFontWeight(QFont::Black);
  marked.setForeground(accent);
  QColor tint = accent;
  tint.setAlpha(32);
  marked.setBackground(tint);
  QString plain;
  QList<QTextLayout::FormatRange> marks;
  QString normalized = text;
  // Done before the marks are measured, because shortening a line break later would shift their
  // positions.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const HighlightSpan& span : highlightSpans(normalized)) {
    // The text gathered so far gives the mark's start, so this must come before the span is added.
    if (span.marked) marks.append({int(plain.size()), int(span.text.size()), marked});
    plain += span.text;
  }
  text_ = plain;
  marks_ = marks;
  updateGeometry();
  update();
}

void ClampedText::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ClampedText::setMaxLines(int maxLines) {
  // At least one line: with a limit of 0 the layout's test for the last allowed line would never
  // match and nothing would be cut.
  maxLines = std::max(1, maxLines);
  if (maxLines == maxLines_) return;
  maxLines_ = maxLines;
  updateGeometry();
  update();
}

QStringList ClampedText::shownLines() const { return shownLines(std::max(1, width())); }

QStringList ClampedText::shownLines(int width) const {
  QStringList shown;
  for (const ShownLine& line : layoutLines(width)) shown << line.text;
  return shown;
}

QList<ClampedText::ShownLine> ClampedText::layoutLines(int width) const {
  QList<ShownLine> shown;
  if (text_.isEmpty() || width <= 0) return shown;
  QString text = text_;
  if (marks_.isEmpty())  // marked text is normalised when set; its marks keep their places
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  const QFontMetrics metrics(font());
  // Where the paragraph starts in the stored text. Plain text with "\r\n" breaks is shortened
  // above, so there it counts in the shortened copy; plain text has no marks to misplace.
  int paragraphStart = 0;
  for (qsizetype p = 0; p < paragraphs.size(); ++p) {
    const QString& paragraph = paragraphs[p];
    const auto lines =
        wrapParagraph(paragraph, font(), width, marksIn(marks_, paragraphStart, int(paragraph.size())));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const bool lastAllowed = shown.size() == maxLines_ - 1;
      // A trailing line break counts as more text: "a" and a break, with one line allowed, is
      // shown as "a…".
      const bool moreFollow = i + 1 < lines.size() || p + 1 < paragraphs.size();
      const int start = paragraphStart + lines[i].first;
      if (lastAllowed && moreFollow) {
        // Everything left of this paragraph on one line, cut to fit.
        QString rest = paragraph.mid(lines[i].first);
        while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
        // Text that fits is not shortened by elidedText, so the ellipsis that stands for the
        // following paragraphs is added by hand.
        if (i + 1 == lines.size() && metrics.horizontalAdvance(rest + kEllipsisChar) <= width)
          shown.append({rest + kEllipsisChar, start});
        else
          shown.append({metrics.elidedText(rest, Qt::ElideRight, width), start});
        return shown;
      }
      shown.append({paragraph.mid(lines[i].first, lines[i].second), start});
    }
    // One more for the line break that split() removed: in "ab", break, "cd" the second paragraph
    // starts at 3.
    paragraphStart += int(paragraph.size()) + 1;
  }
  return shown;
}

int ClampedText::heightForWidth(int width) const {
  if (text_.isEmpty()) return 0;
  return static_cast<int>(shownLines(std::max(1, width)).size()) * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const {
  // Measured as if on one line and capped at 480: a text 1000 wide asks for 480 and the height it
  // wraps to there.
  const int w = std::min(fontMetrics().horizontalAdvance(text_) + 2, 480);
  return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize ClampedText::minimumSizeHint() const { return QSize(0, text_.isEmpty() ? 0 : fontMetrics().height()); }

void ClampedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(color_.isValid() ? color_ : palette().color(foregroundRole()));
  // A text in a right-to-left script (Hebrew, Arabic) reads from the right
  // edge, whatever the direction of the window around it.
  const Qt::LayoutDirection direction = text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  painter.setLayoutDirection(direction);
  const int step = fontMetrics().lineSpacing();
  int y = 0;
  for (const ShownLine& line : layoutLines(std::max(1, width()))) {
    const QList<QTextLayout::FormatRange> marks = marksIn(marks_, line.start, int(line.text.size()));
    if (marks.isEmpty()) {
      painter.drawText(QRect(0, y, width(), step), Qt::AlignLeading | Qt::AlignVCenter, line.text);
    } else {
      QTextLayout layout(line.text, font());
      // Pinned to the left whatever the direction, since x below does the shift for right-to-left
      // text: a row 150 wide in a widget of 200 is drawn at 50.
      QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
      option.setTextDirection(direction);
      layout.setTextOption(option);
      layout.setFormats(marks);
      layout.beginLayout();
      QTextLine row = layout.createLine();
      row.setLineWidth(width());
      layout.endLayout();
      const qreal x = direction == Qt::RightToLeft ? std::max<qreal>(0, width() - row.naturalTextWidth()) : 0;
      layout.draw(&painter, QPointF(x, y + (step - row.height()) / 2.0));
    }
    y += step;
  }
}

void ClampedText::changeEvent(QEvent* event) {
  // A new font changes both the wrapping and the line height, so the layout has to ask again.
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

}  // namespace korvel
