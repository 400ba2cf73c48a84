/*
 * Paints a shortened text in place of the base field's drawing while the text is too wide and the
 * field is idle. The stored text is never altered, so text() and editing keep the whole string.
 * One text rectangle serves measuring, cutting and drawing, which keeps the three in agreement.
 */
#include "core/widgets/elided_line_edit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace korvel {

namespace {

// The room QLineEdit keeps between its contents rectangle and its text.
constexpr int kInnerHorizontal = 2;
constexpr int kInnerVertical = 1;

}  // namespace

ElidedLineEdit::ElidedLineEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &ElidedLineEdit::refreshToolTip);
}

// Style contents less text margins and inner room: 100 pixels wide with no text margins leaves 96.
QRect ElidedLineEdit::textArea() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return contents.marginsRemoved(textMargins())
      .adjusted(kInnerHorizontal, kInnerVertical, -kInnerHorizontal, -kInnerVertical);
}

bool ElidedLineEdit::isElided() const {
  // In other echo modes the field doesn't display text() as it is, so its width says nothing and
  // painting it would reveal it.
  if (hasFocus() || echoMode() != QLineEdit::Normal || text().isEmpty()) return false;
  return fontMetrics().horizontalAdvance(text()) > textArea().width();
}

QString ElidedLineEdit::shownText() const {
  if (!isElided()) return text();
  return fontMetrics().elidedText(text(), Qt::ElideRight, textArea().width());
}

void ElidedLineEdit::paintEvent(QPaintEvent* event) {
  if (!isElided()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  // The base paintEvent is skipped on this path, so the frame and background must be drawn here.
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  const QRect area = textArea();
  painter.setClipRect(area);
  painter.setFont(font());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  // An alignment without vertical flags gives zero here and falls back to centred.
  const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
  painter.drawText(area, Qt::AlignLeft | (vertical ? vertical : Qt::AlignVCenter), shownText());
}

void ElidedLineEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  refreshToolTip();
}

void ElidedLineEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refreshToolTip();
}

// Ignores focus, so focus changes need no refresh.
void ElidedLineEdit::refreshToolTip() {
  // The whole text when some of it is hidden behind the ellipsis.
  const bool cut = !text().isEmpty() && fontMetrics().horizontalAdvance(text()) > textArea().width();
  setToolTip(cut ? text() : QString());
}

}  // namespace korvel
