/*
 * Hides, detaches, then queues deletion, in that order; null does nothing.
 */
#include "core/widgets/discard_widget.h"

#include <QWidget>

namespace korvel {

void discardWidget(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace korvel
