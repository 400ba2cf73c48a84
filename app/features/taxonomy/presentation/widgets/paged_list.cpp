/*
 * Keeps a row limit and switches between a message and a page with caption, rows and paging
 * buttons. Every change of the limit ends in refresh, which asks the subclass for its total, has
 * it show the rows and then updates the rest. A subclass places its widget with setRowsWidget and
 * calls refresh at the end of its own constructor, because the base constructor cannot reach its
 * overrides.
 */
#include "features/taxonomy/presentation/widgets/paged_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/font_scale.h"
#include "features/taxonomy/presentation/widgets/empty_band.h"
#include "features/taxonomy/presentation/widgets/paging_buttons.h"

namespace korvel {

PagedList::PagedList(const QString& emptyMessage, int pageSize, QWidget* parent)
    : QWidget(parent), pageSize_(pageSize), limit_(pageSize) {
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  empty_ = new EmptyBand(emptyMessage, this);
  stack_->addWidget(empty_);

  list_ = new QWidget(this);
  auto* column = new QVBoxLayout(list_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  caption_ = new QLabel(list_);
  caption_->setForegroundRole(QPalette::PlaceholderText);
  caption_->setFont(smallerFont(font(), 1));
  column->addWidget(caption_);

  buttons_ = new QWidget(list_);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  more_ = makePagingButton(QStringLiteral("Show more"), QStringLiteral("chevron_down"), buttons_);
  all_ = makePagingButton(QStringLiteral("Show all"), QStringLiteral("list"), buttons_);
  row->addWidget(more_);
  row->addWidget(all_);
  row->addStretch();
  connect(more_, &QPushButton::clicked, this, &PagedList::showMore);
  connect(all_, &QPushButton::clicked, this, &PagedList::showAll);
  column->addWidget(buttons_);
  stack_->addWidget(list_);
}

// Position 1 lies right after the caption and pushes the buttons down, so this is meant to be
// called once.
void PagedList::setRowsWidget(QWidget* rows) {
  static_cast<QVBoxLayout*>(list_->layout())->insertWidget(1, rows);
}

void PagedList::resetRowLimit() {
  limit_ = pageSize_;
  refresh();
}

// The limit may pass the total, and shownCount caps it: with 100 rows and pages of 40, the limits
// 40, 80 and 120 show 40, 80 and 100.
void PagedList::showMore() {
  limit_ += pageSize_;
  refresh();
}

// Fixes the limit at today's total: if 100 rows later become 130, 100 stay shown and the buttons
// return.
void PagedList::showAll() {
  limit_ = totalCount();
  refresh();
}

int PagedList::shownCount() const { return std::min(limit_, totalCount()); }

QString PagedList::caption() const { return topCaption(shownCount(), totalCount()); }

void PagedList::refresh() {
  const int total = totalCount();
  if (total == 0) {
    // The subclass is told even when the message shows, so that its model drops the old rows.
    showRows(0);
    stack_->setCurrentWidget(empty_);
    return;
  }
  const int shown = shownCount();
  showRows(shown);
  caption_->setText(caption());
  buttons_->setVisible(shown < total);
  stack_->setCurrentWidget(list_);
}

void PagedList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    // The icons were made in the old accent colour and do not change by themselves.
    for (QPushButton* button : {more_, all_}) refreshPagingIcon(button);
    restyle();
  }
  QWidget::changeEvent(event);
}

}  // namespace korvel
