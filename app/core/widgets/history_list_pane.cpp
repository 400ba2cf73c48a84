/*
 * Shows the clip history as a list or a two-column grid, and swaps in a loading, error or empty
 * page when there is nothing to list. A change of clips or layout runs rebuild, which picks the
 * page and hands results to showResults; that fills the model, the delegate's look and
 * shownResults_, the copy the keyboard code indexes. The selection lives in
 * selectedClipIdProvider: clicks and keys write an id there and its listener repaints. The
 * keyboard position is a separate number, matched to the selection when the list gains focus. Menu
 * entries and shortcuts end in runMenuAction.
 */
#include "core/widgets/history_list_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDrag>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/clip_copy_back.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/models/clip_display_utils.h"
#include "core/utils/literal_menu_text.h"
#include "core/widgets/add_content_sheet.h"
#include "core/widgets/clip_icons.h"
#include "core/widgets/history_item_delegate.h"
#include "core/widgets/history_list_model.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/pane_focus_order.h"

namespace korvel {

namespace {

// Measured in pixels, since the view scrolls per pixel: with a scroll maximum of 2000, onScroll
// starts asking for more at 1800.
constexpr int kPagingBand = 200;

QLabel* centredLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// One cell of the two-column grid for `width`: the tile, 1.6 times as wide as
// high, with half a gap on each side.
QSize historyGridCell(int width) {
  // The view starts a new row when a cell would reach its last pixel column.
  const int cell = std::max(80, (width - 1) / 2);
  // For a width of 401 the cell is 200 and the tile 188 wide; 188 / 1.6 is cut to 117, so the cell
  // comes to 200 by 129. The floor of 80 keeps the tile size positive while the view has next to
  // no width.
  const int tile = cell - kHistoryTileGap;
  return QSize(cell, static_cast<int>(tile / 1.6) + kHistoryTileGap);
}

}  // namespace

// A link is stored as copied, blanks around it included.
bool isWebAddress(const QString& payload) {
  // Strict parsing refuses what QUrl would otherwise repair, such as a space in the middle. The
  // path must begin with a slash, so an address that stops right after the host name is not
  // offered for opening.
  const QString address = payload.trimmed();
  if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://"))) return false;
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.path().startsWith(QLatin1Char('/'));
}

std::vector<ClipMenuEntry> clipContextMenuEntries(const ClipEvent& clip,
                                                  const std::optional<std::vector<Collection>>& folders) {
  // An entry's first part is the key runMenuAction acts on later, and an entry built from nothing
  // is a divider. The folders bring their own divider with them, so a missing or empty folder list
  // does not leave two dividers in a row. Folder 12 gets the key "folder:12".
  std::vector<ClipMenuEntry> entries{{QStringLiteral("copy"), QStringLiteral("Copy")}};
  if (isWebAddress(clip.payload)) entries.push_back({QStringLiteral("open"), QStringLiteral("Open in Browser")});
  if (folders && !folders->empty()) {
    entries.push_back({});
    for (const Collection& folder : *folders)
      entries.push_back({QStringLiteral("folder:%1").arg(folder.id), QStringLiteral("Move to Folder: ") + folder.name});
  }
  entries.push_back({});
  entries.push_back({QStringLiteral("share"), QStringLiteral("Share")});
  entries.push_back({QStringLiteral("delete"), QStringLiteral("Delete")});
  return entries;
}

// ---- view ----

void HistoryListView::keyPressEvent(QKeyEvent* event) {
  // The pane's handler has the first say. What it refuses, apart from Up and Down, goes on to
  // QListView's own keys.
  if (keyHandler && keyHandler(event)) {
    event->accept();
    return;
  }
  // Arrow keys belong to the keyboard position only.
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void HistoryListView::startDrag(Qt::DropActions supportedActions) {
  // The current index wins, and the place under the cursor is the fallback. The flags test then
  // turns away the busy row, which is enabled but not draggable.
  const QModelIndex index = currentIndex().isValid() ? currentIndex() : indexAt(mapFromGlobal(QCursor::pos()));
  if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsDragEnabled)) return;
  QMimeData* mime = model()->mimeData({index});
  if (!mime) return;
  auto* drag = new QDrag(this);
  // QDrag owns the mime data from here on, so nothing else may delete it.
  drag->setMimeData(mime);
  // A floating card: the clip's icon and title on one line, 200 wide.
  const KorvelColors colors = korvelColors(this);
  const qreal ratio = devicePixelRatioF();
  // The pixmap is sized in device pixels and then told its ratio, so the painting below can work
  // in a 200 by 40 space on every screen. At a ratio of 2 it holds 400 by 80 pixels.
  QPixmap card(QSize(200, 40) * ratio);
  card.setDevicePixelRatio(ratio);
  card.fill(Qt::transparent);
  {
    // The painter lives in a block of its own so that it has finished with the card before the
    // drag takes it.
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colors.panel);
    p.setPen(QPen(colors.accent, 1));
    // The half-pixel inset centres the 1 wide pen on whole pixels, which keeps the outline sharp
    // and inside the card.
    p.drawRoundedRect(QRectF(0.5, 0.5, 199, 39), 10, 10);
    const auto* list = qobject_cast<const HistoryListModel*>(model());
    const ClipSearchResult* result = list ? list->resultAt(index.row()) : nullptr;
    const QString icon = result ? clip_icons::clipIconKeyFor(result->clip) : QStringLiteral("document");
    p.drawImage(QRectF(10, 11, 18, 18), KorvelIcons::render(icon, 18, colors.accent, ratio));
    p.setPen(colors.textPrimary);
    const QFontMetrics m(font());
    p.drawText(QRect(36, 0, 156, 40), Qt::AlignVCenter | Qt::AlignLeft,
               m.elidedText(index.data(Qt::DisplayRole).toString().simplified(), Qt::ElideRight, 156));
  }
  drag->setPixmap(card);
  const QRect rect = visualRect(index);
  // The grab point is held inside the card even where the row is taller: a row grabbed 60 pixels
  // below its top gets a hot spot at y = 39.
  drag->setHotSpot(QPoint(std::clamp(mapFromGlobal(QCursor::pos()).x() - rect.left(), 0, 199),
                          std::clamp(mapFromGlobal(QCursor::pos()).y() - rect.top(), 0, 39)));
  // exec does not return until the drop or a cancel, so these two calls bracket the drag, and the
  // row's mark is cleared however it ends.
  if (onDragRow) onDragRow(index.row());
  drag->exec(supportedActions, Qt::CopyAction);
  if (onDragRow) onDragRow(std::nullopt);
}

// ---- pane ----

ClipboardHistoryList::ClipboardHistoryList(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("historyList"));
  HelpAnchor::attach(this, container_, QStringLiteral("history-list"), QStringLiteral("History item list"),
                     ViewType::clipboard);
  // The four pages share one place and one shows at a time; rebuild and showResults choose which.
  stack_ = new QStackedLayout(this);

  loading_ = new QWidget(this);
  {
    auto* box = new QVBoxLayout(loading_);
    auto* spinner = centredLabel(QStringLiteral("…"), loading_);
    box->addWidget(spinner, 0, Qt::AlignCenter);
  }

  error_ = new QWidget(this);
  {
    auto* box = new QVBoxLayout(error_);
    box->addStretch();
    QColor errorColor(0xB3261E);
    box->addWidget(KorvelIcons::icon(QStringLiteral("warning"), 34, errorColor, error_), 0, Qt::AlignCenter);
    errorTitle_ = centredLabel(QStringLiteral("History could not load"), error_);
    errorTitle_->setObjectName(QStringLiteral("errorStateTitle"));
    QFont bold = errorTitle_->font();
    bold.setBold(true);
    errorTitle_->setFont(bold);
    box->addWidget(errorTitle_);
    errorText_ = centredLabel(QString(), error_);
    box->addWidget(errorText_);
    box->addStretch();
  }

  empty_ = new QWidget(this);
  {
    auto* box = new QVBoxLayout(empty_);
    box->setContentsMargins(24, 24, 24, 24);
    box->addStretch();
    emptyIcon_ = KorvelIcons::icon(QStringLiteral("basket"), 48, std::nullopt, empty_);
    box->addWidget(emptyIcon_, 0, Qt::AlignCenter);
    emptyTitle_ = centredLabel(QStringLiteral("Your history is empty"), empty_);
    emptyTitle_->setObjectName(QStringLiteral("emptyStateTitle"));
    QFont bold = emptyTitle_->font();
    bold.setBold(true);
    emptyTitle_->setFont(bold);
    box->addWidget(emptyTitle_);
    emptyText_ = centredLabel(QStringLiteral("Copy anything to your clipboard, or import files to get started."), empty_);
    emptyText_->setObjectName(QStringLiteral("emptyStateText"));
    emptyText_->setForegroundRole(QPalette::PlaceholderText);
    box->addWidget(emptyText_);
    importButton_ = new QPushButton(QStringLiteral("Import Content"), empty_);
    importButton_->setObjectName(QStringLiteral("importContentButton"));
    importButton_->setFlat(true);
    connect(importButton_, &QPushButton::clicked, this, [this] {
      fireAndForget(showAddContentSheet(container_, selectedCollectionIdProvider(container_).state(), this),
                    QStringLiteral("Opening the add-content sheet"));
    });
    clearSearchButton_ = new QPushButton(QStringLiteral("Clear Search"), empty_);
    clearSearchButton_->setObjectName(QStringLiteral("clearSearchButton"));
    clearSearchButton_->setProperty("korvelButton", QStringLiteral("outlined"));
    clearSearchButton_->hide();
    connect(clearSearchButton_, &QPushButton::clicked, this, [this] { searchQueryProvider(container_).set(QString()); });
    box->addWidget(clearSearchButton_, 0, Qt::AlignCenter);
    box->addWidget(importButton_, 0, Qt::AlignCenter);
    box->addStretch();
    // Uses both emptyIcon_ and importButton_, so it has to wait until the page is built.
    tintEmptyState();
  }

  view_ = new HistoryListView(this);
  // A view does not take ownership of the model or delegate set on it, so both get the view as
  // parent and are deleted with it.
  model_ = new HistoryListModel(view_);
  delegate_ = new HistoryItemDelegate(container_, view_->viewport(), view_);
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Qt's own selection is off. The selected clip reaches the delegate as Look::selectedId, which
  // refreshLook reads from the provider.
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setDragEnabled(true);
  view_->setDragDropMode(QAbstractItemView::DragOnly);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setUniformItemSizes(true);
  view_->setMouseTracking(true);
  view_->setAutoFillBackground(false);
  view_->viewport()->setAutoFillBackground(false);
  view_->setFocusPolicy(Qt::StrongFocus);
  markViewFirstFocus(view_);  // the history view's keyboard starts in its list
  // Lets eventFilter see the view's focus, resize and keyboard-menu events before the view handles
  // them.
  view_->installEventFilter(this);
  // While enterFromSearch waits for results, Up and Down are only counted. Auto-repeat is
  // swallowed uncounted, so a held key does not run far down a list that is not there yet. At
  // other times the clip shortcuts are tried first and navigation gets what they refuse.
  view_->keyHandler = [this](QKeyEvent* event) {
    if (selectFirstOnResults_ && event->type() == QEvent::KeyPress &&
        (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
      // The search's results are on their way: the steps count from their first clip.
      if (!event->isAutoRepeat()) pendingSteps_ += event->key() == Qt::Key_Down ? 1 : -1;
      return true;
    }
    if (handleClipKeys(*event)) return true;
    return handleKeyboardNavigation(*event, [this](int index) { selectIndex(index); }, navigationOptions());
  };
  // setLook only stores the value, so the viewport has to be repainted explicitly. An empty row
  // clears the mark.
  view_->onDragRow = [this](std::optional<int> row) {
    auto look = delegate_->look();
    look.draggedRow = row;
    delegate_->setLook(look);
    view_->viewport()->update();
  };
  connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) { tapItem(index.row()); });
  connect(view_, &QWidget::customContextMenuRequested, this, &ClipboardHistoryList::openContextMenu);
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });

  stack_->addWidget(loading_);
  stack_->addWidget(error_);
  stack_->addWidget(empty_);
  stack_->addWidget(view_);

  clipsProvider(container_).listen(this, [this](const auto&) { rebuild(); });
  historyLayoutProvider(container_).listen(this, [this](HistoryLayoutMode) {
    scrollToTop();
    rebuild();
  });
  // Another search, order, view or folder is another list: it opens at its top.
  for (NotifierBase* n : std::initializer_list<NotifierBase*>{
           &searchQueryProvider(container_), &historySortOptionProvider(container_), &selectedViewProvider(container_),
           &selectedCollectionIdProvider(container_)})
    connect(n, &NotifierBase::changed, this, [this] { scrollToTop(); });
  connect(&searchQueryProvider(container_), &NotifierBase::changed, this, [this] { updateEmptyState(); });
  // A new selection changes how rows are drawn, not which rows exist, so a fresh look and a
  // repaint are enough.
  selectedClipIdProvider(container_).listen(this, [this](const auto&) {
    refreshLook();
    view_->viewport()->update();
  });
  if (auto* host = KorvelThemeHost::of(this)) connect(host, &KorvelThemeHost::colorsChanged, this, [this] { refreshLook(); });
  rebuild();
  // The list takes the keyboard when nothing else in the window holds it.
  QTimer::singleShot(0, this, [this] {
    // A child widget is not visible while its constructor runs, so the check waits for the event
    // loop. With `this` as context, the call is dropped if the pane is destroyed first.
    if (!QApplication::focusWidget() && view_->isVisible()) view_->setFocus(Qt::OtherFocusReason);
  });
}

ClipboardHistoryList::~ClipboardHistoryList() = default;

void ClipboardHistoryList::tintEmptyState() {
  emptyIcon_->setColor(withOpacity(palette().color(QPalette::Highlight), 0.2));
  // The button's icon is an image with its colour drawn in, so it must be rendered again after
  // each palette change; changeEvent sees to that.
  importButton_->setIcon(
      QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("add_circled"), 18, accentInk(this), 2.0))));
}

void ClipboardHistoryList::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A palette change can arrive before the constructor has built the empty page, hence the test of
  // emptyIcon_.
  if (event->type() == QEvent::PaletteChange && emptyIcon_) tintEmptyState();
}

void ClipboardHistoryList::updateEmptyState() {
  // Blanks alone are not a search: a query of three spaces gives the empty-history text and the
  // import button. rebuild trims the same way for its error title, so both pages agree on what
  // counts as searching.
  const QString query = searchQueryProvider(container_).state().trimmed();
  const bool searching = !query.isEmpty();
  emptyTitle_->setText(searching ? QStringLiteral("No matching clips") : QStringLiteral("Your history is empty"));
  emptyText_->setText(searching ? QStringLiteral("Nothing in your history matches \u201C%1\u201D.").arg(query)
                                : QStringLiteral("Copy anything to your clipboard, or import files to get started."));
  importButton_->setVisible(!searching);
  clearSearchButton_->setVisible(searching);
}

QWidget* ClipboardHistoryList::currentPage() const { return stack_->currentWidget(); }

void ClipboardHistoryList::rebuild() {
  // The cases are tried in order: a current value, an error, the previous results with a busy row,
  // and last the loading page. Old results therefore stay on screen during a reload, but an error
  // replaces them.
  const auto& clips = clipsProvider(container_);
  const auto& state = clips.state();
  if (const auto v = state.value()) {
    showResults(*v, false);
    if (selectFirstOnResults_) {
      // Cleared at once so that the key handler stops counting, and a later refresh of the clips
      // does not jump back to the first one.
      selectFirstOnResults_ = false;
      // The list was entered from the search while its results were on their way.
      if (!v->empty()) {
        // showResults has just made the view the current page, so it can take the keyboard even if
        // the loading page hid it before.
        view_->setFocus(Qt::OtherFocusReason);
        selectFirst();
        // The steps counted while waiting are applied as one move from row 0: two Downs and one Up
        // leave 1, the second clip.
        if (pendingSteps_ != 0) setKeyboardSelectedIndex(pendingSteps_, navigationOptions());
      }
      pendingSteps_ = 0;
    }
  } else if (const auto* e = state.error()) {
    // A search that fails says so: an empty list would read as "nothing matches".
    const bool searching = !searchQueryProvider(container_).state().trimmed().isEmpty();
    errorTitle_->setText(searching ? QStringLiteral("The search failed") : QStringLiteral("History could not load"));
    errorText_->setText(e->message);
    stack_->setCurrentWidget(error_);
  } else if (clips.lastData()) {
    showResults(*clips.lastData(), true);
  } else {
    stack_->setCurrentWidget(loading_);
  }
}

void ClipboardHistoryList::showResults(const std::vector<ClipSearchResult>& results, bool busy) {
  // Keyboard and paging always act on what is on screen.
  shownResults_ = results;
  // Several calls within one pass of the event loop share a single clamp. Since it runs later,
  // enterByKeyboard and keyboardRow bring the position into range themselves.
  if (!clampPending_) {
    clampPending_ = true;
    QTimer::singleShot(0, this, [this] {
      clampPending_ = false;
      clampKeyboardSelection();
    });
  }
  if (results.empty()) {
    // With no clips there is no busy row either, even during a reload: the empty page takes the
    // view's place and the model keeps no old rows behind it.
    model_->setResults({}, false);
    updateEmptyState();
    stack_->setCurrentWidget(empty_);
    return;
  }
  // The look comes first because the model's change makes the view repaint with it. updateGrid
  // comes after the model because it counts the model's rows.
  refreshLook();
  model_->setResults(results, busy);
  updateGrid();
  stack_->setCurrentWidget(view_);
}

void ClipboardHistoryList::refreshLook() {
  // Starts from the present look so that draggedRow and tileSize, which are set elsewhere,
  // survive. The time stored in `now` stays fixed until the next call.
  HistoryItemDelegate::Look look = delegate_->look();
  look.colors = korvelColors(this);
  look.primary = palette().color(QPalette::Highlight);
  const KorvelThemeHost* host = KorvelThemeHost::of(this);
  look.body = host && host->theme() ? host->theme()->scheme.onSurface : palette().color(QPalette::WindowText);
  look.dark = shellIsDark(this);
  look.layout = historyLayoutProvider(container_).state();
  look.selectedId = selectedClipIdProvider(container_).state();
  look.now = QDateTime::currentDateTime();
  delegate_->setLook(look);
}

void ClipboardHistoryList::updateGrid() {
  const bool grid = historyLayoutProvider(container_).state() == HistoryLayoutMode::grid;
  const bool wasGrid = view_->viewMode() == QListView::IconMode;
  if (grid && !wasGrid) {
    // Changing the view mode brings in Qt's defaults for that mode, so flow, wrapping and movement
    // have to be set after it.
    view_->setViewMode(QListView::IconMode);
    view_->setFlow(QListView::LeftToRight);
    view_->setWrapping(true);
    view_->setResizeMode(QListView::Adjust);
    view_->setMovement(QListView::Static);
    // Half a gap around the cells and half a gap inside each: 12 pixels at
    // the edges and 12 between tiles.
    const int half = kHistoryTileGap / 2;
    view_->setMargins(half);
  }
  if (grid) {
    // The tiles take the full width while they all fit, and the room beside a
    // scroll bar once they do not. The bar's policy is set from the same
    // measure (the view would otherwise keep room for a bar that is not
    // there), so the bar and the tiles never chase each other.
    const int frame = 2 * view_->frameWidth();
    // The gap taken off here is the two half-gap margins, which lie outside the area the cells can
    // use.
    const int full = view_->width() - frame - kHistoryTileGap;
    const int bar = view_->verticalScrollBar()->sizeHint().width();
    const int height = view_->height() - frame - kHistoryTileGap;
    // Rounds up, and the busy row counts as a tile: five clips and a busy row fill three rows.
    const int rows = (model_->rowCount() + 1) / 2;
    // Decided once, from the full-width cell. Take 412 to fill, a height of 388 and three rows:
    // cells of 205 by 132 need 396, so a bar is shown. With a bar 12 wide the cells shrink to 199
    // by 128 and need only 384; measuring again with those would take the bar away and start the
    // cycle over.
    const bool overflows = rows * historyGridCell(full).height() > height;
    const QSize cell = historyGridCell(overflows ? full - bar : full);
    const Qt::ScrollBarPolicy policy = overflows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (view_->verticalScrollBarPolicy() != policy) view_->setVerticalScrollBarPolicy(policy);
    // Compared first because setting the grid size lays the view out again. The delegate learns
    // the new size before that, so the layout and the tiles agree.
    if (view_->gridSize() != cell) {
      auto look = delegate_->look();
      look.tileSize = cell;
      delegate_->setLook(look);
      view_->setGridSize(cell);
    }
  } else if (wasGrid) {
    view_->setViewMode(QListView::ListMode);
    view_->setFlow(QListView::TopToBottom);
    view_->setWrapping(false);
    view_->setMargins(0);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An empty size turns the grid off, and the rows go back to their own size hints.
    if (view_->gridSize().isValid()) view_->setGridSize(QSize());
  }
}

bool ClipboardHistoryList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    // The Menu key: the menu of the clip the keyboard is on, not of the row
    // that happens to lie under the list's corner.
    openKeyboardMenu();
    // Consumed here; passed on, the view would also emit customContextMenuRequested and
    // openContextMenu would answer it.
    return true;
  }
  if (watched == view_ && event->type() == QEvent::FocusIn) {
    // Arriving by Tab or a shortcut may select a clip, while other reasons only move the keyboard
    // position. A mouse press must not select at this point: tapItem follows with the click, and
    // in the list it would switch a clip that had just been selected off again.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
      enterByKeyboard();
    } else if (const std::optional<int> row = selectedRow()) {
      // The keyboard goes on from the clip on show as selected (after a
      // switch back to the history, say), selecting nothing new.
      setKeyboardSelectedIndex(*row);
    }
  }
  if (watched == view_ && event->type() == QEvent::Resize &&
      historyLayoutProvider(container_).state() == HistoryLayoutMode::grid) {
    // The filter runs before the view has handled its own resize, so the new grid waits until that
    // is done.
    QTimer::singleShot(0, this, [this] { updateGrid(); });
  }
  return QWidget::eventFilter(watched, event);
}

void ClipboardHistoryList::scrollToTop() {
  // Our own jump is not the user scrolling towards the end: it asks for no page.
  const QScopedValueRollback<bool> own(ownScroll_, true);
  // setValue emits valueChanged before it returns, so onScroll still finds ownScroll_ set. The
  // rollback then restores the earlier value.
  view_->verticalScrollBar()->setValue(0);
}

void ClipboardHistoryList::onScroll() {
  if (ownScroll_) return;
  // The maximum shrinks with the list: when it is 200 or less, each change of the value already
  // counts as near the end.
  const QScrollBar* bar = view_->verticalScrollBar();
  // Every notification inside the band asks for another page.
  if (bar->value() >= bar->maximum() - kPagingBand) searchLimitProvider(container_).increment();
}

void ClipboardHistoryList::keyboardSelectionChanged() { view_->viewport()->update(); }

void ClipboardHistoryList::enterByKeyboard() {
  if (shownResults_.empty()) return;
  // The keyboard starts from the clip on show as selected; with none, the
  // clip at the keyboard position becomes the selection, so the arrows move
  // on from what the user sees.
  if (const std::optional<int> row = selectedRow()) {
    setKeyboardSelectedIndex(*row);
    scrollIndexIntoView(*row);
    return;
  }
  // The clamp queued by showResults may not have run yet, and selectIndex ignores a position out
  // of range.
  clampKeyboardSelection();
  selectIndex(keyboardSelectedIndex());
  scrollIndexIntoView(keyboardSelectedIndex());
}

void ClipboardHistoryList::enterFromSearch() {
  if (selectFirstOnResults_) {
    // Another Down before the results are in (the list, still loading, could
    // not take the keyboard yet): one more step from the first hit.
    ++pendingSteps_;
    return;
  }
  // Waiting means there is no current value, even if older results are still on show. If the view
  // is visible it takes the keyboard and its key handler counts further steps; behind the loading
  // page it cannot, and repeated calls of this method do the counting.
  const bool waiting = !clipsProvider(container_).state().value().has_value();
  if (view_->isVisible()) view_->setFocus(Qt::OtherFocusReason);
  selectFirstOnResults_ = waiting;
  pendingSteps_ = 0;
  if (!waiting) selectFirst();
}

void ClipboardHistoryList::selectFirst() {
  if (shownResults_.empty()) return;
  // selectIndex leaves the keyboard position alone, so the two are set side by side.
  setKeyboardSelectedIndex(0);
  selectIndex(0);
  scrollIndexIntoView(0);
}

std::optional<int> ClipboardHistoryList::selectedRow() const {
  // The selected id may belong to a clip that the present results leave out. That gives nullopt
  // just as no selection does, and keyboardRow and enterByKeyboard then use the keyboard position.
  const std::optional<QString> selected = selectedClipIdProvider(container_).state();
  if (!selected) return std::nullopt;
  for (size_t i = 0; i < shownResults_.size(); ++i)
    if (shownResults_[i].clip.id == *selected) return static_cast<int>(i);
  return std::nullopt;
}

// Needs at least one item. With none the upper bound would be -1, below the lower one, which
// std::clamp does not allow, and value_or works out its argument even when a row is selected.
// Callers check shownResults_ first.
int ClipboardHistoryList::keyboardRow() const {
  // The selected clip when it is on show, else the one at the keyboard position.
  return selectedRow().value_or(std::clamp(keyboardSelectedIndex(), 0, keyboardItemCount() - 1));
}

// Returns false for keys it does not use, so that navigation can try them. For Delete the keypad
// modifier is masked out, which lets the numeric keypad's key work too, while Shift or Ctrl with
// Delete is left alone.
bool ClipboardHistoryList::handleClipKeys(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress || shownResults_.empty()) return false;
  if (event.matches(QKeySequence::Copy)) {
    fireAndForget(runMenuAction(QStringLiteral("copy"), shownResults_[static_cast<size_t>(keyboardRow())].clip),
                  QStringLiteral("History menu action"));
    return true;
  }
  // Delete does what the menu's "Delete" does: the clip goes, one Ctrl+Z away from coming back.
  if ((event.key() == Qt::Key_Delete) && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    fireAndForget(runMenuAction(QStringLiteral("delete"), shownResults_[static_cast<size_t>(keyboardRow())].clip),
                  QStringLiteral("History menu action"));
    return true;
  }
  // The Menu key arrives as a context-menu event of its own (the filter);
  // Shift+F10 is its stand-in on keyboards without one.
  if (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier) {
    openKeyboardMenu();
    return true;
  }
  return false;
}

void ClipboardHistoryList::openKeyboardMenu() {
  if (shownResults_.empty()) return;
  if (historyLayoutProvider(container_).state() == HistoryLayoutMode::grid) return;  // tiles have no menu
  const int row = keyboardRow();
  // Scrolling comes before visualRect, because the menu is placed by where the row ends up.
  scrollIndexIntoView(row);
  const QRect rect = view_->visualRect(model_->index(row));
  if (QMenu* contextMenu = contextMenuForRow(row)) {
    contextMenu->popup(view_->viewport()->mapToGlobal(rect.isValid() ? QPoint(rect.left() + 24, rect.center().y())
                                                                     : QPoint(0, 0)));
    // The menu takes the keyboard on its first entry.
    if (!contextMenu->actions().isEmpty()) contextMenu->setActiveAction(contextMenu->actions().first());
  }
}

// These callbacks make a move select its clip and scroll to it. A call without them, as in
// eventFilter, shifts the keyboard position and selects nothing.
KeyboardNavigationMixin::Options ClipboardHistoryList::navigationOptions() {
  Options options;
  options.onSelectionChanged = [this](int index) { selectIndex(index); };
  options.scrollIntoView = [this](int index) { scrollIndexIntoView(index); };
  return options;
}

void ClipboardHistoryList::scrollIndexIntoView(int index) {
  // The limit is the model's row count, so the busy row can be scrolled to; selectIndex stops at
  // the last clip.
  if (index < 0 || index >= model_->rowCount()) return;
  view_->scrollTo(model_->index(index), QAbstractItemView::EnsureVisible);
}

void ClipboardHistoryList::selectIndex(int index) {
  if (index < 0 || index >= static_cast<int>(shownResults_.size())) return;
  selectedClipIdProvider(container_).setState(shownResults_[static_cast<size_t>(index)].clip.id);
}

void ClipboardHistoryList::tapItem(int row) {
  const ClipSearchResult* result = model_->resultAt(row);
  // A click on the busy row finds no clip and does nothing.
  if (!result) return;
  auto& selected = selectedClipIdProvider(container_);
  if (historyLayoutProvider(container_).state() == HistoryLayoutMode::grid) {
    setKeyboardSelectedIndex(row);
    selected.setState(result->clip.id);
    return;
  }
  // A row toggles; the keyboard position stays.
  if (selected.state() == result->clip.id) {
    selected.setState(std::nullopt);
  } else {
    selected.setState(result->clip.id);
  }
}

QMenu* ClipboardHistoryList::contextMenuForRow(int row) {
  const ClipSearchResult* result = model_->resultAt(row);
  if (!result) return nullptr;
  // Copied, because the pointer leads into the model's vector, which new results may replace while
  // the menu is open. The action then still applies to the clip the menu was opened for.
  const ClipEvent clip = result->clip;
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu has to outlive this call; it deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const ClipMenuEntry& entry : clipContextMenuEntries(clip, collectionsProvider(container_).state().value())) {
    if (entry.isDivider()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(literalMenuText(entry.label));
    action->setData(entry.value);
    // The entry stays visible but disabled when no share service is set.
    if (entry.value == QLatin1String("share") && !historyPaneServices().share) {
      action->setEnabled(false);
      action->setToolTip(QStringLiteral("Sharing is not available here"));
    }
  }
  connect(menu, &QMenu::triggered, this, [this, clip](QAction* action) {
    fireAndForget(runMenuAction(action->data().toString(), clip), QStringLiteral("History menu action"));
  });
  return menu;
}

void ClipboardHistoryList::openContextMenu(const QPoint& viewportPos) {
  if (historyLayoutProvider(container_).state() == HistoryLayoutMode::grid) return;  // tiles have no menu
  const QModelIndex index = view_->indexAt(viewportPos);
  if (!index.isValid()) return;
  // The busy row is a valid index without a clip, so contextMenuForRow returns null for it and no
  // menu opens.
  if (QMenu* menu = contextMenuForRow(index.row())) menu->popup(view_->viewport()->mapToGlobal(viewportPos));
}

// Branches with work of their own return its future, and the rest reach the ready one at the end.
// Failures travel inside the future, which callers pass to fireAndForget with a description.
QFuture<void> ClipboardHistoryList::runMenuAction(const QString& value, const ClipEvent& clip) {
  if (value == QLatin1String("copy")) {
    copyClipBack(clip.id, clip.contentType, clip.payload);
  } else if (value == QLatin1String("open")) {
    // Trimmed and parsed strictly, as in isWebAddress, so the address opened is the one that was
    // tested.
    if (!QDesktopServices::openUrl(QUrl(clip.payload.trimmed(), QUrl::StrictMode)))
      return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("The browser could not be opened")));
  } else if (value == QLatin1String("share")) {
    if (const auto& share = historyPaneServices().share) return share(clip.payload, this);
  } else if (value == QLatin1String("delete")) {
    // As from the toolbar: archived, then one Ctrl+Z away from coming back.
    return deleteClipFromHistory(container_, clip.id);
  } else if (value.startsWith(QLatin1String("folder:"))) {
    bool ok = false;
    // Skips the seven characters of "folder:", so "folder:12" gives 12. If the rest is not a
    // number, nothing is moved.
    const qint64 folderId = value.mid(7).toLongLong(&ok);
    if (ok) return collectionManagerProvider(container_).addClipToCollection(clip.id, folderId);
  }
  // Reached after a copy or a successful open, and also for a share without a service or an
  // unknown key, which do nothing.
  return QtFuture::makeReadyFuture();
}

}  // namespace korvel
