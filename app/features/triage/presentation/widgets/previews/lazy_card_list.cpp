/*
 * Shows cards from a CardPainter in a list view whose rows differ in height. The view asks Model
 * for rows and Delegate for sizes and drawing, and both reach back into the list, which owns the
 * painter, the insets, the look and a cache of measured heights. Delegate::paint, cardRect and
 * itemHeight split a row the same way into inset, card and gap, so they must change together. A
 * resize makes the view ask for sizes again and then refits the list's own height.
 */
#include "features/triage/presentation/widgets/previews/lazy_card_list.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace korvel {

class LazyCardList::Model : public QAbstractListModel {
 public:
  explicit Model(LazyCardList* list) : QAbstractListModel(list), list_(list) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : list_->cards_->count(); }
  QVariant data(const QModelIndex& index, int role) const override {
    // Delegate draws through CardPainter and never reads this text, so the accessible text can
    // serve as the display text too.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return list_->cards_->accessibleText(index.row());
    return {};
  }
  // The view asks every card its height again.
  void sizesChanged() { emit layoutChanged(); }

 private:
  LazyCardList* list_;
};

class LazyCardList::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(LazyCardList* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return {list_->viewport()->width(), list_->itemHeight(index.row(), list_->cardWidth())};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const QMargins& insets = list_->layout_.insets;
    const QRect card(option.rect.left() + insets.left(), option.rect.top() + (row == 0 ? insets.top() : 0),
                     list_->cardWidth(), list_->cardHeight(row, list_->cardWidth()));
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    list_->cards_->paint(*p, card, row, list_->look_);
    if ((option.state & QStyle::State_HasFocus) && list_->hasFocus()) {
      // Half of the 1.5 pixel pen falls on each side of the path, so moving it in by 0.75 keeps
      // the outline within the card.
      p->setPen(QPen(list_->look_.ink, 1.5));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(QRectF(card).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
    p->restore();
  }

 private:
  LazyCardList* list_;
};

LazyCardList::LazyCardList(std::unique_ptr<CardPainter> cards, Layout layout, QWidget* parent)
    : QListView(parent), cards_(std::move(cards)), layout_(layout) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFrameShape(QFrame::NoFrame);
  setSpacing(0);
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  setLayoutMode(QListView::Batched);
  setBatchSize(200);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
  model_ = new Model(this);
  setModel(model_);
  setItemDelegate(new Delegate(this));
  applyLook();
  fitHeight();
}

LazyCardList::~LazyCardList() = default;

int LazyCardList::cardWidth() const {
  // 600 stands in until the viewport has a width. In a 500 pixel viewport with side insets of 4, a
  // card is 492 wide, or 490 beside a scroll bar.
  const int width = viewport()->width() > 0 ? viewport()->width() : 600;
  // Cards keep a little room from a scroll bar beside them.
  const int right = verticalScrollBar()->isVisible() ? qMax(layout_.insets.right(), 6) : layout_.insets.right();
  return qMax(80, width - layout_.insets.left() - right);
}

int LazyCardList::itemHeight(int row, int width) const {
  // The last row ends with the bottom inset instead of the gap. With 50 pixel cards, insets of 10
  // and 8 and spacing 12, three rows take 72, 62 and 58.
  const bool last = row + 1 >= cards_->count();
  return (row == 0 ? layout_.insets.top() : 0) + cardHeight(row, width) +
         (last ? layout_.insets.bottom() : layout_.spacing);
}

QRect LazyCardList::cardRect(int row) const {
  const QRect item = visualRect(model_->index(row, 0));
  return QRect(item.left() + layout_.insets.left(), item.top() + (row == 0 ? layout_.insets.top() : 0), cardWidth(),
               cardHeight(row, cardWidth()));
}

int LazyCardList::cardHeight(int row, int width) const {
  // The cache holds one width at a time, and a new width or card count drops every height. A card
  // that changes height while both stay the same keeps its old one. The row must be below count(),
  // as the lookup is unchecked.
  if (width != measuredWidth_ || heights_.size() != size_t(cards_->count())) {
    heights_.assign(size_t(cards_->count()), -1);
    measuredWidth_ = width;
  }
  int& height = heights_[size_t(row)];
  if (height < 0) height = cards_->height(row, width);
  return height;
}

QSize LazyCardList::sizeHint() const { return {QListView::sizeHint().width(), height()}; }

void LazyCardList::fitHeight() {
  if (layout_.fixedHeight) {
    setFixedHeight(layout_.height);
    return;
  }
  int total = layout_.insets.top() + layout_.insets.bottom();
  // Measuring stops at the row that takes the total past the bound, because qMin then gives the
  // bound whatever follows.
  for (int row = 0; row < cards_->count() && total <= layout_.height; ++row) total += itemHeight(row, cardWidth());
  setFixedHeight(qMin(total, layout_.height));
}

void LazyCardList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Text wraps anew at the new width.
  model_->sizesChanged();
  // A changed height brings another resize event. At the same card width that pass takes the
  // heights already measured from the cache.
  fitHeight();
}

void LazyCardList::showEvent(QShowEvent* event) {
  applyLook();
  QListView::showEvent(event);
}

void LazyCardList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QListView::changeEvent(event);
}

void LazyCardList::applyLook() {
  // CardPainter::height() is not given the look, so the measured heights stay and a repaint is
  // enough.
  look_ = previewLook(this);
  viewport()->update();
}

}  // namespace korvel
