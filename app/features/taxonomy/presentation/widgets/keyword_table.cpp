#include "features/taxonomy/presentation/widgets/keyword_table.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "features/taxonomy/presentation/widgets/empty_band.h"
#include "features/taxonomy/presentation/widgets/paging_buttons.h"

namespace korvel {

QString keywordUpdatedText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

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
      static const char* names[] = {"Term", "Frequency", "Updated"};
      return QString::fromLatin1(names[section]);
    }
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::Alignment(section == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                            : Qt::AlignLeft | Qt::AlignVCenter));
    return {};
  }
  QVariant data(const QModelIndex& index, int role) const override {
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

KeywordTable::KeywordTable(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("keywordTable"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  empty_ = new EmptyBand(QStringLiteral("No terms captured yet."), this);
  stack_->addWidget(empty_);
  list_ = new QWidget(this);
  auto* column = new QVBoxLayout(list_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  caption_ = new QLabel(list_);
  caption_->setForegroundRole(QPalette::PlaceholderText);
  caption_->setFont(smallerFont(font(), 1));
  column->addWidget(caption_);
  table_ = new QTableView(list_);
  table_->setObjectName(QStringLiteral("keywordRows"));
  model_ = new KeywordRowsModel(table_);
  table_->setModel(model_);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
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
  column->addWidget(table_);
  buttons_ = new QWidget(list_);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  more_ = makePagingButton(QStringLiteral("Show more"), QStringLiteral("chevron_down"), buttons_);
  all_ = makePagingButton(QStringLiteral("Show all"), QStringLiteral("list"), buttons_);
  row->addWidget(more_);
  row->addWidget(all_);
  row->addStretch();
  connect(more_, &QPushButton::clicked, this, &KeywordTable::showMore);
  connect(all_, &QPushButton::clicked, this, &KeywordTable::showAll);
  column->addWidget(buttons_);
  stack_->addWidget(list_);
  restyle();
  refresh();
}

void KeywordTable::restyle() {
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor line = korvelColors(this).hairline.color.alpha() ? korvelColors(this).hairline.color : withOpacity(ink, 0.12);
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

void KeywordTable::resetRowLimit() {
  limit_ = kPageSize;
  refresh();
}

void KeywordTable::showMore() {
  limit_ += kPageSize;
  refresh();
}

void KeywordTable::showAll() {
  limit_ = int(keywords_.size());
  refresh();
}

int KeywordTable::shownCount() const { return std::min(limit_, int(keywords_.size())); }

QString KeywordTable::caption() const { return topCaption(shownCount(), int(keywords_.size())); }

void KeywordTable::refresh() {
  if (keywords_.empty()) {
    model_->reset(&keywords_, 0);
    stack_->setCurrentWidget(empty_);
    return;
  }
  const int shown = shownCount();
  model_->reset(&keywords_, shown);
  caption_->setText(caption());
  table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + shown * kRowHeight + 2);
  buttons_->setVisible(shown < int(keywords_.size()));
  stack_->setCurrentWidget(list_);
}

void KeywordTable::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    for (QPushButton* button : {more_, all_}) refreshPagingIcon(button);
    restyle();
  }
  QWidget::changeEvent(event);
}

}  // namespace korvel
