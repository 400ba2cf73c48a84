/*
 * Lists database tables as cards of varying height in a QListView that sizes itself to its content
 * up to a maximum. The model and the delegate hold no data of their own: they read the tables,
 * colours and open state through the view. cardHeight is the one measure of a card, used by the
 * delegate's sizeHint and by fitHeight, and the delegate's painting has to follow the same steps.
 * When a card opens or the width changes, sizesChanged must run so that the view drops its old
 * layout, and fitHeight then sets the new height.
 */
#include "features/triage/presentation/widgets/previews/database_table_cards.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

using database_preview::DatabaseTable;

namespace {

constexpr int kSpacing = 8;
constexpr int kCardPadX = 14;
constexpr int kChipGap = 6;
constexpr int kTypeChipPadX = 7;
constexpr int kTypeChipPadY = 3;

QFont tableNameFont() { return previewFont(QStringLiteral("Inter"), 13, 600); }
QFont countFont() { return previewMonoFont(11, 500); }
QFont captionFont() { return previewFont(QStringLiteral("Inter"), 11, 600, 0.2); }
QFont columnFont() { return previewMonoFont(9); }

QString caption(const DatabaseTable& table) { return QStringLiteral("Columns (%1)").arg(table.columnCount); }

// Where each column chip goes in a card of `width`, from the chips' top left.
QList<QRect> chipPlaces(const QStringList& columns, int width) {
  // Fills rows from left to right. In a card 300 wide the room is 272, so after a chip of 150 the
  // next starts at 156; if it is 120 wide it would end at 276, and it moves to the next row.
  const QFontMetrics metrics(columnFont());
  const int chipHeight = metrics.height() + 2 * kTypeChipPadY;
  // The floor of 40 keeps chip widths positive in a view that is still very narrow.
  const int room = qMax(40, width - 2 * kCardPadX);
  QList<QRect> places;
  int x = 0, y = 0;
  for (const QString& column : columns) {
    // A name wider than the room gets a chip as wide as the room, and paint shortens its text.
    const int chipWidth = qMin(room, metrics.horizontalAdvance(column) + 2 * kTypeChipPadX);
    if (x > 0 && x + chipWidth > room) {
      x = 0;
      y += chipHeight + kChipGap;
    }
    places << QRect(x, y, chipWidth, chipHeight);
    x += chipWidth + kChipGap;
  }
  return places;
}

// The open part of a card: a line, the caption, the chips.
int openPartHeight(const DatabaseTable& table, int width) {
  const QList<QRect> chips = chipPlaces(table.columns, width);
  // The last chip is in the lowest row. QRect::bottom() is one less than top plus height, so two
  // rows of 20 with the gap of 6 end at 45 and give 46.
  const int chipsHeight = chips.isEmpty() ? 0 : chips.last().bottom() + 1;
  // These terms are the steps by which paint moves down, plus 14 below the chips; change them
  // together. A caption of 14 and chips of 46 give 93.
  return 1 + 10 + QFontMetrics(captionFont()).height() + 8 + chipsHeight + 14;
}

}  // namespace

// Reads the view's own list rather than a copy. paint takes its table straight from the view too,
// so the text given here serves other readers, such as accessibility tools.
class DatabaseTableCards::Model : public QAbstractListModel {
 public:
  explicit Model(DatabaseTableCards* cards) : QAbstractListModel(cards), cards_(cards) {}
  // A flat list: a card has no child rows.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(cards_->tables_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    // There is no range check, so the index must be a valid one made from rowCount.
    const DatabaseTable& table = cards_->tables_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
      return QStringLiteral("%1, %2 rows").arg(table.name).arg(table.rowCount);
    return {};
  }
  // The rows keep their order and number, so no persistent index has to be moved; only the heights
  // differ.
  void sizesChanged() {
    // The view asks every card its height again.
    emit layoutChanged();
  }

 private:
  DatabaseTableCards* cards_;
};

class DatabaseTableCards::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(DatabaseTableCards* cards) : QStyledItemDelegate(cards), cards_(cards) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int width = cards_->viewport()->width();
    return {width, cards_->cardHeight(index.row(), width)};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const DatabaseTable& table = cards_->tables_[index.row()];
    const Colors& colors = cards_->colors();
    // The gap below a card is part of its item.
    const QRect card = option.rect.adjusted(0, 0, 0, index.row() + 1 < cards_->tables_.size() ? -kSpacing : 0);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half pixel inset centres the one pixel pen on the pixels, which keeps the outline sharp.
    box.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(box, colors.card);
    p->setPen(QPen(option.state & QStyle::State_HasFocus && cards_->hasFocus() ? colors.accent : colors.border, 1));
    p->drawPath(box);

    // Header line: chevron, table mark, name, row count.
    const bool open = cards_->isExpanded(index.row());
    const qreal ratio = cards_->devicePixelRatioF();
    // The middle of the header line, not of the whole card, so that the header stays in place when
    // the card opens.
    const int mid = card.top() + kHeaderHeight / 2;
    int x = card.left() + kCardPadX;
    p->drawImage(QRectF(x, mid - 7, 14, 14), KorvelIcons::render(open ? QStringLiteral("chevron_down")
                                                                        : QStringLiteral("chevron_right"),
                                                                   14, colors.muted, ratio));
    x += 14 + 8;
    p->drawImage(QRectF(x, mid - 8, 16, 16), KorvelIcons::render(QStringLiteral("file_csv"), 16, colors.accent, ratio));
    x += 16 + 10;

    const QString count = database_preview::formatNumber(table.rowCount);
    const QFontMetrics countMetrics(countFont());
    const int chipWidth = countMetrics.horizontalAdvance(count) + 2 * 8;
    const int chipHeight = countMetrics.height() + 6;
    // Placed from the right edge, because its width follows the number; the name gets what is left
    // between the mark and this chip.
    const QRectF chip(card.right() - kCardPadX - chipWidth, mid - chipHeight / 2.0, chipWidth, chipHeight);
    QPainterPath chipBox;
    chipBox.addRoundedRect(chip, 6, 6);
    p->fillPath(chipBox, colors.chip);
    p->setFont(countFont());
    p->setPen(colors.accent);
    p->drawText(chip, Qt::AlignCenter, count);

    p->setFont(tableNameFont());
    p->setPen(colors.text);
    const QFontMetrics nameMetrics(tableNameFont());
    // With the chip at 400 and x at 62, the name has 326 pixels. Cutting in the middle keeps both
    // ends of a long name readable.
    const int nameWidth = int(chip.left()) - 12 - x;
    p->drawText(QRect(x, card.top(), nameWidth, kHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                nameMetrics.elidedText(table.name, Qt::ElideMiddle, nameWidth));

    // The same condition as in cardHeight. If they differed, the open part would be drawn over the
    // next card or leave a blank space.
    if (open && !table.columns.isEmpty()) {
      int y = card.top() + kHeaderHeight;
      p->setPen(QPen(colors.divider, 1));
      p->drawLine(QPointF(card.left() + kCardPadX, y + 0.5), QPointF(card.right() - kCardPadX, y + 0.5));
      y += 1 + 10;
      p->setFont(captionFont());
      p->setPen(colors.muted);
      const int captionHeight = QFontMetrics(captionFont()).height();
      p->drawText(QRect(card.left() + kCardPadX, y, card.width() - 2 * kCardPadX, captionHeight),
                  Qt::AlignLeft | Qt::AlignVCenter, caption(table));
      y += captionHeight + 8;
      const QFontMetrics columnMetrics(columnFont());
      p->setFont(columnFont());
      // The chips must wrap here as they did when openPartHeight measured them, so the card has to
      // be as wide as the viewport width that sizeHint used.
      const QList<QRect> places = chipPlaces(table.columns, card.width());
      for (qsizetype i = 0; i < places.size(); ++i) {
        const QRectF place = QRectF(places[i]).translated(card.left() + kCardPadX, y);
        QPainterPath columnBox;
        columnBox.addRoundedRect(place.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p->fillPath(columnBox, colors.chip);
        p->setPen(colors.chipText);
        // Cut only a name wider than the card.
        const QString name = columnMetrics.horizontalAdvance(table.columns[i]) + 2 * kTypeChipPadX <= places[i].width()
                                 ? table.columns[i]
                                 : columnMetrics.elidedText(table.columns[i], Qt::ElideMiddle,
                                                            places[i].width() - 2 * kTypeChipPadX);
        p->drawText(place, Qt::AlignCenter, name);
      }
    }
    p->restore();
  }

 private:
  DatabaseTableCards* cards_;
};

// The tables are moved in, while the open state stays with the caller and is only pointed to.
DatabaseTableCards::DatabaseTableCards(QList<DatabaseTable> tables, QHash<QString, bool>* expanded, QWidget* parent)
    : QListView(parent), tables_(std::move(tables)), expanded_(expanded) {
  setObjectName(QStringLiteral("databaseTableCards"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFrameShape(QFrame::NoFrame);
  setSpacing(0);
  // Open and closed cards differ in height; with uniform sizes the view would use one size for all
  // rows.
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  // Without tracking, move events come only while a button is held, and the hand cursor over
  // headers would not appear.
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // setModel and setItemDelegate take no ownership; the view is passed as parent so that both are
  // deleted with it.
  setModel(new Model(this));
  setItemDelegate(new Delegate(this));
  applyLook();
  fitHeight();
}

bool DatabaseTableCards::isExpanded(int row) const {
  // A name not yet in the hash counts as closed. Tables with the same name share one state.
  return row >= 0 && row < tables_.size() && expanded_->value(tables_[row].name, false);
}

void DatabaseTableCards::toggle(int row) {
  if (row < 0 || row >= tables_.size()) return;
  const QString& name = tables_[row].name;
  expanded_->insert(name, !expanded_->value(name, false));
  relayout();
}

int DatabaseTableCards::cardHeight(int row, int width) const {
  const DatabaseTable& table = tables_[row];
  int height = kHeaderHeight;
  // A table without columns keeps its header height even when open; only its chevron turns.
  if (isExpanded(row) && !table.columns.isEmpty()) height += openPartHeight(table, width);
  return height + (row + 1 < tables_.size() ? kSpacing : 0);
}

QRect DatabaseTableCards::headerRect(int row) const {
  // The rectangle moves with scrolling. The gap is at the bottom of the item, so the header starts
  // at its top.
  const QRect item = visualRect(model()->index(row, 0));
  return QRect(item.left(), item.top(), item.width(), kHeaderHeight);
}

QSize DatabaseTableCards::sizeHint() const { return {QListView::sizeHint().width(), height()}; }

void DatabaseTableCards::relayout() {
  static_cast<Model*>(model())->sizesChanged();
  fitHeight();
  viewport()->update();
}

void DatabaseTableCards::fitHeight() {
  const int width = viewport()->width() > 0 ? viewport()->width() : 600;
  int total = 0;
  for (int row = 0; row < tables_.size(); ++row) {
    total += cardHeight(row, width);
    // Stops measuring once the limit is passed, so a long schema costs a few cards. With closed
    // cards of 52, the ninth brings the total to 468 and the height becomes 420, with the rest
    // reached by scrolling.
    if (total > kMaxHeight) break;
  }
  setFixedHeight(qMin(total, kMaxHeight));
}

void DatabaseTableCards::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() &&
      headerRect(index.row()).contains(event->position().toPoint())) {
    // Made current first, so that Space or Enter then acts on the card just clicked.
    setCurrentIndex(index);
    toggle(index.row());
    return;
  }
  QListView::mousePressEvent(event);
}

void DatabaseTableCards::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool onHeader = index.isValid() && headerRect(index.row()).contains(event->position().toPoint());
  viewport()->setCursor(onHeader ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QListView::mouseMoveEvent(event);
}

void DatabaseTableCards::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentIndex().isValid()) {
    toggle(currentIndex().row());
    return;
  }
  QListView::keyPressEvent(event);
}

void DatabaseTableCards::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Chips wrap anew at the new width.
  static_cast<Model*>(model())->sizesChanged();
  // This may change the height and so bring another resize, but setting the same height again
  // sends none, which ends the round.
  fitHeight();
}

void DatabaseTableCards::showEvent(QShowEvent* event) {
  applyLook();
  QListView::showEvent(event);
}

void DatabaseTableCards::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QListView::changeEvent(event);
}

void DatabaseTableCards::applyLook() {
  const PreviewLook look = previewLook(this);
  colors_.card = look.scheme.surfaceContainerLow;
  colors_.border = withOpacity(look.scheme.outline, look.dark ? 0.45 : 0.32);
  colors_.text = look.scheme.onSurface;
  colors_.muted = look.mutedText();
  colors_.accent = look.dark ? QColor(0x60A5FA) : QColor(0x2563EB);
  // Mixed from the accent, which must therefore be set first.
  colors_.chip = withOpacity(colors_.accent, look.dark ? 0.16 : 0.1);
  colors_.chipText = look.scheme.onSurface;
  colors_.divider = withOpacity(look.scheme.outline, look.dark ? 0.4 : 0.25);
  viewport()->update();
}

}  // namespace korvel
