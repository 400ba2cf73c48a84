#include "core/widgets/kept_text_label.h"

#include <QPainter>
#include <QStyle>

namespace korvel {

bool KeptTextLabel::plainLine() const {
  const QString& shown = text();
  // No text: a picture, a movie or nothing, all the label's own.
  return !shown.isEmpty() && textFormat() == Qt::PlainText && frameWidth() == 0 && indent() <= 0 && !wordWrap() &&
         isEnabled() && !hasSelectedText() &&
         !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
         !shown.contains(QChar(u'\n')) && !shown.contains(QChar::LineSeparator) && !(buddy() && shown.contains(u'&'));
}

void KeptTextLabel::paintEvent(QPaintEvent* event) {
  if (!plainLine()) {
    QLabel::paintEvent(event);
    return;
  }
  const QString& shown = text();
  // The label's own paint: its text in its foreground role's colour of the
  // window's state, aligned (as read in the text's direction) within its
  // contents less its margin.
  const int m = margin();
  const QRect box = contentsRect().adjusted(m, m, -m, -m);
  const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const Qt::Alignment align = QStyle::visualAlignment(direction, alignment());
  QPainter p(this);
  p.setPen(QPen(palette().brush(isActiveWindow() ? QPalette::Active : QPalette::Inactive, foregroundRole()), 1));
  p.setLayoutDirection(direction);
  line_.draw(p, shown, font(), box, int(align));
}

}  // namespace korvel
