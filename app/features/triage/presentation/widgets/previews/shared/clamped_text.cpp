/*
 * Breaks a text into a limited number of lines for a width and draws them in a widget. Height
 * queries and painting both go through clampTextLines with the same font and limit, so the height
 * given to the layout matches the lines drawn at that width. No lines are cached: the text is laid
 * out again for each height query and each paint.
 */
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"

#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace korvel {

QStringList clampTextLines(const QString& text, const QFont& font, int width, int maxLines) {
  QStringList lines;
  if (width <= 0 || maxLines <= 0) return lines;
  QString laid = text;
  laid.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // QTextLayout starts a new line at a line separator but not at a line feed. The separators are
  // taken out of the pieces again below.
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laid, font);
  layout.beginLayout();
  for (int i = 0; i < maxLines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    QString piece = laid.mid(line.textStart(), line.textLength());
    piece.remove(QChar::LineSeparator);
    lines << piece;
  }
  // One more line is asked for past the limit; if it is valid, text was left over.
  const bool cut = layout.createLine().isValid();
  layout.endLayout();
  if (cut && !lines.isEmpty()) {
    const QFontMetrics metrics(font);
    const QString ellipsis(QChar(0x2026));
    // Characters come off the end until the ellipsis fits too. When nothing fits beside it, the
    // ellipsis stands alone.
    QString last = lines.last();
    while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) last.chop(1);
    lines.last() = last + ellipsis;
  }
  return lines;
}

ClampedTextView::ClampedTextView(QString text, QFont font, int maxLines, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), maxLines_(maxLines) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ClampedTextView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ClampedTextView::setMuted(bool muted) {
  muted_ = muted;
  update();
}

QStringList ClampedTextView::shownLines() const { return clampTextLines(text_, font_, width(), maxLines_); }

void ClampedTextView::setLineHeight(double factor) {
  lineHeightFactor_ = factor;
  updateGeometry();
  update();
}

int ClampedTextView::lineHeight() const {
  const QFontMetrics metrics(font_);
  if (lineHeightFactor_ <= 0) return metrics.lineSpacing();
  // A font sized in points has a pixel size of -1 and is converted: 12 points at 96 dpi are 12 *
  // 96 / 72 = 16 pixels, so a factor of 1.5 gives 24.
  const double size = font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSizeF() * logicalDpiY() / 72.0;
  return qMax(metrics.height(), int(std::lround(size * lineHeightFactor_)));
}

int ClampedTextView::heightForWidth(int width) const {
  // A width of zero yields no lines, yet one line's height is still reported.
  return qMax(1, int(clampTextLines(text_, font_, width, maxLines_).size())) * lineHeight();
}

QSize ClampedTextView::sizeHint() const { return {320, heightForWidth(320)}; }

QSize ClampedTextView::minimumSizeHint() const { return {60, lineHeight()}; }

void ClampedTextView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font_);
  p.setPen(muted_ ? previewLook(this).mutedText() : color_.isValid() ? color_ : palette().color(QPalette::WindowText));
  const QFontMetrics metrics(font_);
  // The extra room of a set line height goes evenly above and below the text.
  int y = (lineHeightFactor_ > 0 ? (lineHeight() - metrics.height()) / 2 : 0) + metrics.ascent();
  for (const QString& line : shownLines()) {
    p.drawText(0, y, line);
    y += lineHeight();
  }
}

}  // namespace korvel
