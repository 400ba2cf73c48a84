/*
 * Paints a translucent veil over the whole widget, keeps a registered close button raised in the
 * top right corner, and builds the scroll area, page and column that a view fills with content.
 */
#include "core/widgets/frosted_pane_view.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/shell_look.h"

namespace korvel {

void FrostedPaneView::setCloseMark(QAbstractButton* button) {
  closeMark_ = button;
  closeMark_->raise();
}

void FrostedPaneView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRectF(rect()), shellIsDark(this) ? QColor(0, 0, 0, 102) : QColor(255, 255, 255, 153));
}

void FrostedPaneView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!closeMark_) return;
  // At a width of 800 the mark's left edge lands at 754.
  closeMark_->move(width() - 20 - 26, 8);
  closeMark_->raise();
}

FrostedPage makeFrostedPage(QWidget* parent, const QMargins& margins) {
  FrostedPage out;
  out.scroll = new QScrollArea(parent);
  out.scroll->setFrameShape(QFrame::NoFrame);
  out.scroll->setWidgetResizable(true);
  out.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  out.scroll->viewport()->setAutoFillBackground(false);
  out.page = new QWidget;
  out.page->setAutoFillBackground(false);
  out.column = new QVBoxLayout(out.page);
  out.column->setContentsMargins(margins);
  out.column->setSpacing(0);
  // The column has to be installed by now: QScrollArea needs the page's layout before setWidget(),
  // which also takes ownership of the page.
  out.scroll->setWidget(out.page);
  return out;
}

}  // namespace korvel
