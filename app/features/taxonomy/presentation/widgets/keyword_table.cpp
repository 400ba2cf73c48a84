/*
 * Shows a notebook's keywords in a read-only table of three columns, with as many rows as
 * PagedList allows. setKeywords stores the vector and calls refresh, which comes back through
 * showRows to give the model its row count and fit the table's height. The model reads the vector
 * in place, so a change to it must be followed by refresh. Colours are written into a style sheet,
 * which restyle builds again on a palette change.
 */
#include "features/taxonomy/presentation/widgets/keyword_table.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include "core/theme/korvel_theme_host.h"

namespace korvel {

QString keywordUpdatedText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Covers the first shown_ entries of a vector owned by KeywordTable, and copies none of them.
class KeywordRowsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void reset(const std::vector<HalvexKeyword>* rows, int shown) {
    beginResetModel();
    rows_ = rows;
    shown_ = shown;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown_; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
      // Indexed without a check: the section must be 0 to 2, so a further column needs a name here
      // as well as a new count in columnCount.
      static const char* names[] = {"Term", "Frequency", "Updated"};
      return QString::fromLatin1(names[section]);
    }
    // Matches the alignment in data, so the "Frequency" heading stands over its right-aligned
    // numbers.
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::Alignment(section == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                            : Qt::AlignLeft | Qt::AlignVCenter));
    return {};
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Before the first reset shown_ is 0, so this also keeps the null rows_ from being read.
    if (!index.isValid() || index.row() >= shown_) return {};
    const HalvexKeyword& k = (*rows_)[size_t(index.row())];
    if (role == Qt::DisplayRole) {
      switch (index.column()) {
        case 0:
          return k.term;
        case 1:
          return QString::number(k.frequency);
        default:
          return keywordUpdatedText(k.lastUpdated);
      }
    }
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::Alignment(index.column() == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                                   : Qt::AlignLeft | Qt::AlignVCenter));
    return {};
  }

 private:
  const std::vector<HalvexKeyword>* rows_ = nullptr;
  int shown_ = 0;
};

KeywordTable::KeywordTable(QWidget* parent) : PagedList(QStringLiteral("No terms captured yet."), kPageSize, parent) {
  setObjectName(QStringLiteral("keywordTable"));
  table_ = new QTableView(listPage());
  table_->setObjectName(QStringLiteral("keywordRows"));
  model_ = new KeywordRowsModel(table_);
  table_->setModel(model_);
  table_->verticalHeader()->hide();
  // showRows counts on this height for each row when it sizes the table.
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // Resize modes for single columns need those columns to exist, so they come after setModel. The
  // term takes the width that the other two leave.
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->setShowGrid(false);
  table_->setAlternatingRowColors(true);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setFrameShape(QFrame::NoFrame);
  setRowsWidget(table_);
  // Called by hand for the first style, since the base class calls it only on a palette change;
  // refresh comes last, when the model and table are ready.
  restyle();
  refresh();
}

void KeywordTable::restyle() {
  const QColor ink = palette().color(QPalette::WindowText);
  // A theme with a fully transparent hairline gets a line of 12 percent text colour instead.
  const QColor line = korvelColors(this).hairline.color.alpha() ? korvelColors(this).hairline.color : withOpacity(ink, 0.12);
  // The colours are passed as #AARRGGBB, because the plain name would drop the alpha and turn
  // these faint tints solid.
  table_->setStyleSheet(
      QStringLiteral("QTableView { background: transparent; alternate-background-color: %1; border: none; }"
                     "QTableView::item { padding: 0 10px; border: none; }"
                     "QHeaderView { background: transparent; }"
                     "QHeaderView::section { background: transparent; border: none; border-bottom: 1px solid %2;"
                     " padding: 4px 10px; font-weight: 600; color: %3; }")
          .arg(withOpacity(ink, 0.04).name(QColor::HexArgb), line.name(QColor::HexArgb),
               withOpacity(ink, 0.7).name(QColor::HexArgb)));
}

void KeywordTable::setKeywords(std::vector<HalvexKeyword> keywords) {
  keywords_ = std::move(keywords);
  refresh();
}

void KeywordTable::showRows(int shown) {
  model_->reset(&keywords_, shown);
  // A first page of 80 rows gives 80 * 30 + 2 = 2402 pixels plus the header. With no rows the
  // height is left alone, as the empty message takes the table's place.
  if (shown > 0) table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + shown * kRowHeight + 2);
}

}  // namespace korvel
