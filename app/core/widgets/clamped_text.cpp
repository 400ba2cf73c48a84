#include "core/widgets/clamped_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace korvel {

namespace {

const QChar kEllipsis(0x2026);

// Where each wrapped line of `paragraph` starts and how long it is.
QList<QPair<int, int>> wrapParagraph(const QString& paragraph, const QFont& font, int width) {
  QList<QPair<int, int>> lines;
  if (paragraph.isEmpty()) {
    lines.append({0, 0});
    return lines;
  }
  QTextLayout layout(paragraph, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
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
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ClampedText::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ClampedText::setMaxLines(int maxLines) {
  maxLines = std::max(1, maxLines);
  if (maxLines == maxLines_) return;
  maxLines_ = maxLines;
  updateGeometry();
  update();
}

QStringList ClampedText::shownLines() const { return shownLines(std::max(1, width())); }

QStringList ClampedText::shownLines(int width) const {
  QStringList shown;
  if (text_.isEmpty() || width <= 0) return shown;
  QString text = text_;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  const QFontMetrics metrics(font());
  for (qsizetype p = 0; p < paragraphs.size(); ++p) {
    const QString& paragraph = paragraphs[p];
    const auto lines = wrapParagraph(paragraph, font(), width);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const bool lastAllowed = shown.size() == maxLines_ - 1;
      const bool moreFollow = i + 1 < lines.size() || p + 1 < paragraphs.size();
      if (lastAllowed && moreFollow) {
        // Everything left of this paragraph on one line, cut to fit.
        QString rest = paragraph.mid(lines[i].first);
        while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
        if (i + 1 == lines.size() && metrics.horizontalAdvance(rest + kEllipsis) <= width)
          shown << rest + kEllipsis;
        else
          shown << metrics.elidedText(rest, Qt::ElideRight, width);
        return shown;
      }
      shown << paragraph.mid(lines[i].first, lines[i].second);
    }
  }
  return shown;
}

int ClampedText::heightForWidth(int width) const {
  if (text_.isEmpty()) return 0;
  return static_cast<int>(shownLines(std::max(1, width)).size()) * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const {
  const int w = std::min(fontMetrics().horizontalAdvance(text_) + 2, 480);
  return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize ClampedText::minimumSizeHint() const { return QSize(0, text_.isEmpty() ? 0 : fontMetrics().height()); }

void ClampedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(color_.isValid() ? color_ : palette().color(foregroundRole()));
  const int step = fontMetrics().lineSpacing();
  int y = 0;
  for (const QString& line : shownLines()) {
    painter.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += step;
  }
}

void ClampedText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

}  // namespace korvel
