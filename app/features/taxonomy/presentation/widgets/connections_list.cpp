/*
 * Shows term connections as painted rows in a list view, as many at a time as PagedList allows.
 * setConnections stores the vector and calls refresh, which comes back through showRows and hands
 * the model a pointer to that vector with a row count. The delegate paints from the same records
 * and finds the delete button by the same rectangle it draws it in. A click there and the Delete
 * key both end in deleteRow, which passes the connection to the callback. The model reads the
 * vector in place, so a change to it must be followed by refresh.
 */
#include "features/taxonomy/presentation/widgets/connections_list.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/shell_look.h"

namespace korvel {

// Fixed notation keeps trailing zeros and avoids exponents: 1 gives "1.00" and 0.004 gives "0.00".
QString similarityText(double similarity) { return QString::number(similarity, 'f', 2); }

// A read-only window on the first shown_ entries of a vector that ConnectionsList owns; nothing is
// copied.
class ConnectionRowsModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // The reset makes the view drop its current row and selection, since indexes from before it no
  // longer hold.
  void reset(const std::vector<HalvexConnection>* rows, int shown) {
    beginResetModel();
    rows_ = rows;
    shown_ = shown;
    endResetModel();
  }
  // Does no range check: the row must be below the count given to reset, and before the first
  // reset there is no vector at all.
  const HalvexConnection& at(int row) const { return (*rows_)[size_t(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown_; }
  QVariant data(const QModelIndex& index, int role) const override {
    // This also covers the time before the first reset, when rows_ is null but shown_ is 0.
    if (!index.isValid() || index.row() >= shown_) return {};
    const HalvexConnection& c = at(index.row());
    // The delegate does not paint from this text; it serves accessibility and the view's
    // type-to-find.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
      return c.termA + QStringLiteral("  \u00B7  ") + c.termB + QStringLiteral("   ") + similarityText(c.similarity);
    return {};
  }

 private:
  const std::vector<HalvexConnection>* rows_ = nullptr;
  int shown_ = 0;
};

namespace {

constexpr int kConnectionIcon = 16;
constexpr int kButton = 26;

// Paints a row: the dna icon, "termA  ·  termB", the similarity and the delete button.
class ConnectionRowDelegate : public QStyledItemDelegate {
 public:
  ConnectionRowDelegate(ConnectionsList* list, ConnectionRowsModel* model)
      : QStyledItemDelegate(list), list_(list), model_(model) {}

  // The one source for painting, clicks and the tooltip, so they agree on where the button is. For
  // a row 300 wide and 34 high at the origin it gives x 269, y 4 and a side of 26, which leaves 4
  // pixels above and below.
  static QRect deleteRect(const QRect& row) {
    return QRect(row.right() - 4 - kButton, row.center().y() - kButton / 2 + 1, kButton, kButton);
  }

  // The height must stay kRowHeight, because showRows multiplies by it to size the view.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {200, ConnectionsList::kRowHeight};
  }

  // Draws the whole row without the base delegate. The painter is shared between rows, hence the
  // save and restore around it.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const HalvexConnection& c = model_->at(index.row());
    const QWidget* view = option.widget;
    const KorvelColors colors = korvelColors(view);
    const QPalette& palette = option.palette;
    const QRect row = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Selection wins over hover when both apply. The one-pixel inset above and below keeps
    // neighbouring fills apart.
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
      p->setPen(Qt::NoPen);
      p->setBrush(option.state & QStyle::State_Selected ? colors.selectionFill : colors.hoverFill);
      p->drawRoundedRect(QRectF(row).adjusted(0, 1, 0, -1), 6, 6);
    }
    // Icons are rendered at the device's pixel ratio so that they stay sharp on scaled displays.
    const qreal dpr = p->device()->devicePixelRatioF();
    const QRect icon(row.left() + 8, row.center().y() - kConnectionIcon / 2 + 1, kConnectionIcon, kConnectionIcon);
    p->drawImage(icon, KorvelIcons::render(QStringLiteral("dna"), kConnectionIcon, readableOnAll(colors.accent, {colors.background, colors.panel}), dpr));

    // Laid out from the right: the button, then the score at its measured width, and the title
    // gets what is left. In a row 300 wide with a score 26 wide, the score starts at 235, the icon
    // ends at 23, and the title starts at 35 with a width of 188, 12 pixels short of the score.
    const QRect button = deleteRect(row);
    const QString score = similarityText(c.similarity);
    const QFont scoreFont = option.font;
    const int scoreWidth = QFontMetrics(scoreFont).horizontalAdvance(score);
    const QRect scoreRect(button.left() - 8 - scoreWidth, row.top(), scoreWidth, row.height());
    const QRect title(icon.right() + 12, row.top(), scoreRect.left() - 12 - icon.right() - 12, row.height());

    p->setFont(option.font);
    p->setPen(palette.color(QPalette::WindowText));
    const QString text = c.termA + QStringLiteral("  \u00B7  ") + c.termB;
    p->drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(option.font).elidedText(text, Qt::ElideRight, title.width()));
    p->setFont(scoreFont);
    p->setPen(palette.color(QPalette::PlaceholderText));
    p->drawText(scoreRect, Qt::AlignVCenter | Qt::AlignRight, score);

    if (hovered_ == index.row()) {
      p->setPen(Qt::NoPen);
      p->setBrush(colors.hoverFill);
      p->drawEllipse(QRectF(button).adjusted(1, 1, -1, -1));
    }
    QColor trash = palette.color(QPalette::WindowText);
    trash.setAlphaF(0.7);
    const QRect glyph(button.center().x() - kConnectionIcon / 2 + 1, button.center().y() - kConnectionIcon / 2 + 1, kConnectionIcon, kConnectionIcon);
    p->drawImage(glyph, KorvelIcons::render(QStringLiteral("delete"), kConnectionIcon, trash, dpr));
    p->restore();
  }

  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() == QEvent::MouseMove) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Only one row can have a hovered button, and -1 stands for none. The viewport is repainted
      // only when this changes, and as a whole, because the old row and the new one may both need
      // it.
      const int over = deleteRect(option.rect).contains(mouse->position().toPoint()) ? index.row() : -1;
      if (over != hovered_) {
        hovered_ = over;
        list_->rows()->viewport()->update();
      }
      // Not consumed, so the view goes on with its own handling of the move.
      return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && deleteRect(option.rect).contains(mouse->position().toPoint())) {
        // The callback may replace the rows, so the index must not be used after this call.
        list_->deleteRow(index.row());
        return true;
      }
    }
    return false;
  }

  // Returns true over the rest of the row too, which keeps the base delegate from showing a
  // tooltip of its own.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() == QEvent::ToolTip && deleteRect(option.rect).contains(event->pos())) {
      QToolTip::showText(event->globalPos(), QStringLiteral("Delete connection"), view);
      return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }

  // Does not repaint; the caller follows it with a model reset or a viewport update.
  void clearHover() { hovered_ = -1; }

 private:
  ConnectionsList* list_;
  ConnectionRowsModel* model_;
  // A plain row number, which does not follow its connection when the rows are replaced.
  int hovered_ = -1;
};

}  // namespace

// The model must exist before the delegate that reads it, and both before refresh, which reaches
// them through showRows. The base constructor cannot make that call itself, as the override is not
// active yet.
ConnectionsList::ConnectionsList(QWidget* parent)
    : PagedList(QStringLiteral("No term relationships recorded yet."), kPageSize, parent) {
  setObjectName(QStringLiteral("connectionsList"));
  rows_ = new QListView(listPage());
  rows_->setObjectName(QStringLiteral("connectionRows"));
  rows_->setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row for all of them, which holds because each is kRowHeight high.
  rows_->setUniformItemSizes(true);
  // Without tracking, moves arrive only while a button is held, and the delete button would not
  // light up.
  rows_->setMouseTracking(true);
  rows_->setSelectionMode(QAbstractItemView::SingleSelection);
  rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // showRows makes the view as tall as its rows, so it has nothing to scroll.
  rows_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_->viewport()->setAutoFillBackground(false);
  rows_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  model_ = new ConnectionRowsModel(rows_);
  rows_->setModel(model_);
  rows_->setItemDelegate(new ConnectionRowDelegate(this, model_));
  rows_->viewport()->installEventFilter(this);
  rows_->installEventFilter(this);  // the Delete key: the keyboard's way to the delete button
  setRowsWidget(rows_);
  refresh();
}

// The model's pointer stays good because the member itself stays in place, but its row count is
// stale until refresh runs.
void ConnectionsList::setConnections(std::vector<HalvexConnection> connections) {
  connections_ = std::move(connections);
  refresh();
}

void ConnectionsList::setOnDelete(std::function<void(const HalvexConnection&)> onDelete) {
  onDelete_ = std::move(onDelete);
}

// Checked against the rows shown, not all rows: with 100 connections and a limit of 40, row 39
// works and row 40 is ignored. Nothing is removed here; the list changes when setConnections
// brings new data.
void ConnectionsList::deleteRow(int row) {
  if (row < 0 || row >= shownCount() || !onDelete_) return;
  // A copy: the action may replace the list.
  const HalvexConnection connection = connections_[size_t(row)];
  onDelete_(connection);
}

void ConnectionsList::showRows(int shown) {
  if (shown == 0) {
    model_->reset(&connections_, 0);
    return;
  }
  // Cleared before the reset, since the same row number may now belong to another connection.
  static_cast<ConnectionRowDelegate*>(rows_->itemDelegate())->clearHover();
  model_->reset(&connections_, shown);
  // A first page of 40 rows gives 40 * 34 = 1360 pixels plus the frame.
  rows_->setFixedHeight(shown * kRowHeight + 2 * rows_->frameWidth());
}

// Key presses arrive at the view and Leave at its viewport, so both are watched. The key is
// consumed only when there is a current row.
bool ConnectionsList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rows_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && rows_->currentIndex().isValid()) {
      deleteRow(rows_->currentIndex().row());
      return true;
    }
  }
  // The delegate gets no move once the pointer is outside, so the highlight would otherwise stay
  // on.
  if (watched == rows_->viewport() && event->type() == QEvent::Leave) {
    static_cast<ConnectionRowDelegate*>(rows_->itemDelegate())->clearHover();
    rows_->viewport()->update();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvel
