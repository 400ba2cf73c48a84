#include "core/widgets/discovery_history_panel.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/history_pane_services.h"

namespace korvel {

namespace {

// The heading's inset from the pane's sides.
constexpr int kHeadingInset = 24;
// Room Qt's list rows keep before their icon: the rows' icons line up with the heading.
constexpr int kRowLead = 4;
// Tiles: the margin on the list's sides and below.
constexpr int kTileGap = 12;

}  // namespace

DiscoveryHistoryPanel::DiscoveryHistoryPanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("discoveryHistory"));
  stack_ = new QStackedLayout(this);
  loading_ = new QLabel(QStringLiteral("…"), this);
  static_cast<QLabel*>(loading_)->setAlignment(Qt::AlignCenter);
  failed_ = new QWidget(this);
  empty_ = new QLabel(QStringLiteral("No saved searches"), this);
  empty_->setAlignment(Qt::AlignCenter);
  QFont small = empty_->font();
  small.setPointSizeF(12 * 0.75);
  empty_->setFont(small);
  // Secondary text: the theme's muted colour, which reads on every panel.
  empty_->setForegroundRole(QPalette::PlaceholderText);

  content_ = new QWidget(this);
  auto* box = new QVBoxLayout(content_);
  box->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(QStringLiteral("SAVED SEARCHES"), content_);
  QFont headingFont = heading->font();
  headingFont.setPointSizeF(10 * 0.75);
  headingFont.setBold(true);
  headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  heading->setFont(headingFont);
  heading_ = heading;
  styleHeading();
  box->addWidget(heading);
  list_ = new QListWidget(content_);
  list_->setObjectName(QStringLiteral("savedSearchList"));
  list_->setTextElideMode(Qt::ElideRight);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->installEventFilter(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = list_->row(item);
    if (row >= 0 && row < static_cast<int>(shown_.size())) handleSearchTap(shown_[static_cast<size_t>(row)]);
  });
  // The rows keep the heading's inset on both sides; tiles keep their own margin.
  listBox_ = new QVBoxLayout;
  listBox_->addWidget(list_);
  box->addLayout(listBox_, 1);

  stack_->addWidget(loading_);
  stack_->addWidget(failed_);
  stack_->addWidget(empty_);
  stack_->addWidget(content_);

  connect(&savedSearchesProvider(container_), &NotifierBase::changed, this, [this] { rebuild(); });
  connect(&selectedSavedSearchIdProvider(container_), &NotifierBase::changed, this, [this] { rebuild(); });
  connect(&historyLayoutProvider(container_), &NotifierBase::changed, this, [this] { rebuild(); });
  rebuild();
}

void DiscoveryHistoryPanel::styleHeading() {
  // A style sheet owns the label's box: the room around the text is its padding.
  heading_->setStyleSheet(
      QStringLiteral("color: %1; padding: %2px %2px 12px %2px;").arg(accentInk(this).name()).arg(kHeadingInset));
}

int DiscoveryHistoryPanel::scrollBarRoom() const {
  return list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_->verticalScrollBar());
}

void DiscoveryHistoryPanel::fitTiles() {
  // Two tiles a row sharing the list's current width; the list keeps the margin from the sides.
  // The view keeps room for its scroll bar at the right of a wrapping row.
  const int cell = std::max(80, (list_->viewport()->width() - scrollBarRoom() - 1) / 2);
  const QSize grid(cell, static_cast<int>((cell - kTileGap) / 1.6) + kTileGap);
  if (list_->gridSize() != grid) list_->setGridSize(grid);
  // A tile is its cell, whatever the length of its query (a longer one would take two).
  for (int row = 0; row < list_->count(); ++row) list_->item(row)->setSizeHint(grid);
}

bool DiscoveryHistoryPanel::eventFilter(QObject* watched, QEvent* event) {
  if (list_ && watched == list_->viewport() && event->type() == QEvent::Resize &&
      list_->viewMode() == QListView::IconMode)
    fitTiles();
  return QWidget::eventFilter(watched, event);
}

void DiscoveryHistoryPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The heading and the rows' icons are drawn in the theme's colours.
  if (event->type() != QEvent::PaletteChange || !heading_ || !list_) return;
  styleHeading();
  rebuild();
}

QString DiscoveryHistoryPanel::phase() const {
  QWidget* current = stack_->currentWidget();
  if (current == loading_) return QStringLiteral("loading");
  if (current == failed_) return QStringLiteral("error");
  if (current == empty_) return QStringLiteral("empty");
  return QStringLiteral("list");
}

void DiscoveryHistoryPanel::rebuild() {
  const auto& state = savedSearchesProvider(container_).state();
  if (state.hasError()) {
    stack_->setCurrentWidget(failed_);
    return;
  }
  const auto searches = state.value();
  if (!searches) {
    stack_->setCurrentWidget(loading_);
    return;
  }
  if (searches->empty()) {
    stack_->setCurrentWidget(empty_);
    return;
  }
  shown_ = *searches;
  const auto selected = selectedSavedSearchIdProvider(container_).state();
  const bool grid = historyLayoutProvider(container_).state() == HistoryLayoutMode::grid;
  const KorvelColors colors = korvelColors(this);
  list_->clear();
  if (grid) {
    list_->setViewMode(QListView::IconMode);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setSpacing(0);
    // The room the view keeps for its scroll bar lies right of the tiles: the same on the left.
    listBox_->setContentsMargins(kTileGap + scrollBarRoom(), 0, kTileGap, kTileGap);
    fitTiles();
  } else {
    list_->setViewMode(QListView::ListMode);
    list_->setGridSize(QSize());
    list_->setSpacing(0);
    listBox_->setContentsMargins(kHeadingInset - kRowLead, 0, kHeadingInset - kRowLead, 0);
  }
  for (const SavedSearch& search : shown_) {
    const bool isSelected = selected == search.id;
    auto* item = new QListWidgetItem(search.query, list_);
    item->setData(Qt::UserRole, search.id);
    QFont font = list_->font();
    if (grid) {
      font.setPointSizeF(9);
      font.setBold(true);
      item->setTextAlignment(Qt::AlignCenter);
      item->setIcon(QIcon(QPixmap::fromImage(
          KorvelIcons::render(QStringLiteral("search"), 24, isSelected ? colors.textPrimary : accentInk(this), 2.0))));
      if (isSelected) {
        item->setBackground(colors.selectionFill);
        item->setForeground(colors.textPrimary);
      }
    } else {
      font.setPointSizeF(13 * 0.75);
      font.setBold(isSelected);
      item->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("search"), 16,
                                                                  palette().color(QPalette::WindowText), 2.0))));
      if (isSelected) item->setForeground(palette().color(QPalette::Link));
      // As wide as the list whatever the query's length: a long one ends in an ellipsis.
      item->setSizeHint(QSize(1, QFontMetrics(font).height() + 12));
    }
    item->setFont(font);
    item->setToolTip(search.query);
  }
  if (grid) fitTiles();
  stack_->setCurrentWidget(content_);
}

void DiscoveryHistoryPanel::handleSearchTap(const SavedSearch& search) {
  auto& selected = selectedSavedSearchIdProvider(container_);
  const HistoryPaneServices& services = historyPaneServices();
  if (selected.state() == search.id) {
    selected.setState(std::nullopt);
    if (services.clearDiscoveryResults) services.clearDiscoveryResults(container_);
    searchQueryProvider(container_).set(QString());
    return;
  }
  selected.setState(search.id);
  if (services.loadSavedSearch)
    fireAndForget(services.loadSavedSearch(container_, search), QStringLiteral("Loading a saved search"));
  searchQueryProvider(container_).set(search.query);
}

}  // namespace korvel
