/*
 * Builds the library side of the brief studio: two search boxes above two collapsible sections of
 * cards, one for clips and one for research, each with a sort menu. Data flows one way: setData()
 * stores a snapshot and applyData() pushes it into the search fields, the sections and the sort
 * menus, while typing, sorting and adding go out through the pane's callbacks and show up here
 * with the next snapshot. Whether a section is open is held apart from that data, in a notifier
 * that the section listens to and the search box also sets. The pane's width decides whether the
 * sections are stacked in one scrolling column or stand side by side with a scroll area each, and
 * the same section widgets are moved between the two layouts.
 */
#include "features/brief_studio/presentation/widgets/library_pane.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/history_search_area.h"
#include "core/widgets/pane_focus_order.h"
#include "core/widgets/toolbar_menu.h"
#include "features/brief_studio/presentation/widgets/library_asset_card.h"
#include "core/widgets/search_field_escape.h"

namespace korvel {

namespace {

constexpr int kMenuRowHeight = 48;
constexpr int kCardGap = 10;

QFrame* divider(QFrame::Shape shape, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(shape);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  return line;
}

// A note in a rounded, bordered box.
QLabel* noteBox(QWidget* parent) {
  auto* note = new QLabel(parent);
  // restyle() draws the border with the selector QLabel#sectionNote, so this name and that
  // selector have to change together.
  note->setObjectName(QStringLiteral("sectionNote"));
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignCenter);
  note->setContentsMargins(12, 12, 12, 12);
  note->setForegroundRole(QPalette::PlaceholderText);
  return note;
}

}  // namespace

// Ascending text sorts share one icon and descending ones another, so in the menu only the label
// tells title, tag and content type apart. The switch has no default, which lets a compiler with
// switch warnings point out a new option; the empty string after it covers a value outside the
// enum.
QString clipLibrarySortIcon(HistorySortOption option) {
  switch (option) {
    case HistorySortOption::relevance: return QStringLiteral("auto_awesome");
    case HistorySortOption::newest: return QStringLiteral("arrow_down_circle");
    case HistorySortOption::oldest: return QStringLiteral("arrow_up_circle");
    case HistorySortOption::titleAsc:
    case HistorySortOption::tagAsc:
    case HistorySortOption::contentTypeAsc: return QStringLiteral("sort_alpha");
    case HistorySortOption::titleDesc:
    case HistorySortOption::tagDesc:
    case HistorySortOption::contentTypeDesc: return QStringLiteral("text_rotation_none");
  }
  return {};
}

QString researchSortLabel(BriefResearchSortOption option) {
  switch (option) {
    case BriefResearchSortOption::newest: return QStringLiteral("Newest first");
    case BriefResearchSortOption::oldest: return QStringLiteral("Oldest first");
    case BriefResearchSortOption::titleAsc: return QStringLiteral("Title A-Z");
    case BriefResearchSortOption::titleDesc: return QStringLiteral("Title Z-A");
    case BriefResearchSortOption::sourceAsc: return QStringLiteral("Source A-Z");
    case BriefResearchSortOption::sourceDesc: return QStringLiteral("Source Z-A");
    case BriefResearchSortOption::typeAsc: return QStringLiteral("Type A-Z");
    case BriefResearchSortOption::typeDesc: return QStringLiteral("Type Z-A");
  }
  return {};
}

QString researchSortIcon(BriefResearchSortOption option) {
  switch (option) {
    case BriefResearchSortOption::newest: return QStringLiteral("arrow_down_circle");
    case BriefResearchSortOption::oldest: return QStringLiteral("arrow_up_circle");
    case BriefResearchSortOption::titleAsc:
    case BriefResearchSortOption::sourceAsc:
    case BriefResearchSortOption::typeAsc: return QStringLiteral("sort_alpha");
    case BriefResearchSortOption::titleDesc:
    case BriefResearchSortOption::sourceDesc:
    case BriefResearchSortOption::typeDesc: return QStringLiteral("text_rotation_none");
  }
  return {};
}

// ---- search ----

LibrarySearchField::LibrarySearchField(const QString& hint, Callbacks callbacks, QWidget* parent)
    : QLineEdit(parent), callbacks_(std::move(callbacks)) {
  setPlaceholderText(hint);
  setAccessibleName(hint);
  // Two signals are used on purpose below. textChanged fires for every change, including
  // setText(), and keeps the clear button right. textEdited fires only for edits by the user, so a
  // query set by setQuery() is not reported back through the changed callback.
  installSearchFieldEscape(this);
  search_ = addAction(QIcon(), QLineEdit::LeadingPosition);
  clear_ = addAction(QIcon(), QLineEdit::TrailingPosition);
  clear_->setToolTip(QStringLiteral("Clear search"));
  // The field starts empty, and textChanged will not fire until the text differs, so the button
  // has to be hidden by hand. Later it appears only for text that is more than blanks: three
  // spaces leave it hidden, although the changed callback still receives those spaces.
  clear_->setVisible(false);
  connect(clear_, &QAction::triggered, this, &LibrarySearchField::clearSearch);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { clear_->setVisible(!text.trimmed().isEmpty()); });
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (callbacks_.changed) callbacks_.changed(text);
  });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (callbacks_.submitted) callbacks_.submitted();
  });
  refreshIcons();
}

void LibrarySearchField::setQuery(const QString& query) {
  // A typed query goes out through the changed callback and can come back with the next snapshot.
  // Without this check setText() would then move the cursor to the end while the user is editing
  // in the middle: with "ac" changed to "abc", the cursor would jump from after the b to after the
  // c.
  if (query == text()) return;
  setText(query);
  setCursorPosition(int(query.size()));
}

void LibrarySearchField::clearSearch() {
  setText(QString());
  // setText() does not emit textEdited, so the empty query has to be reported here. The field is
  // emptied first, so a snapshot that returns the empty query finds nothing to change in
  // setQuery().
  if (callbacks_.changed) callbacks_.changed(QString());
}

bool LibrarySearchField::isClearShown() const { return clear_->isVisible(); }

void LibrarySearchField::keyPressEvent(QKeyEvent* event) {
  // The key is passed on to QLineEdit as well, so the callback adds to the normal handling and
  // does not replace it.
  if (event->key() == Qt::Key_Down && callbacks_.arrowDown) callbacks_.arrowDown();
  QLineEdit::keyPressEvent(event);
}

void LibrarySearchField::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void LibrarySearchField::refreshIcons() {
  // The ink is painted into the icon pixels and the colours are written into the style text, so
  // neither follows a palette change by itself. That is why changeEvent() calls this again.
  const QColor ink = withOpacity(palette().color(QPalette::WindowText), 0.6);
  search_->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("search"), 16, ink, 2.0))));
  clear_->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("close"), 16, ink, 2.0))));
  const KorvelColors colors = korvelColors(this);
  applyStyleSheet(this, QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 4px 4px; }"
                               "QLineEdit:focus { border-color: %3; }")
                    .arg(cssColor(palette().color(QPalette::Base)),
                         cssColor(withOpacity(palette().color(QPalette::WindowText), 0.22)),
                         cssColor(colors.selectionAccent)));
}

PinnedSearchBox::PinnedSearchBox(const QString& caption, const QString& hint, LibrarySearchField::Callbacks callbacks,
                                 QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = new QLabel(caption, this);
  label->setObjectName(QStringLiteral("searchCaption"));
  QFont f = smallerFont(font(), 1);
  f.setBold(true);
  label->setFont(f);
  field_ = new LibrarySearchField(hint, std::move(callbacks), this);
  column->addWidget(label);
  column->addWidget(field_);
}

// ---- sort ----

SortMenuButton::SortMenuButton(const QString& tooltip, QWidget* parent)
    : StudioIconButton(QStringLiteral("arrow_down_circle"), 30, 16, tooltip, parent) {
  connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

void SortMenuButton::setMenu(QString iconKey, std::function<std::vector<ToolbarMenuEntry>()> entries) {
  // The button's icon shows the current sort, while the entries are kept as a function and built
  // on each opening. The function holds the choice that was current when it was made, so it has to
  // be set again whenever the sort or the search state changes; applyData() does so each time.
  setIconKey(iconKey);
  entries_ = std::move(entries);
}

ToolbarMenu* SortMenuButton::openMenu() {
  // Until setMenu() has supplied a function there is nothing to list, and the caller gets null
  // instead of a menu.
  if (!entries_) return nullptr;
  auto* menu = new ToolbarMenu(entries_(), this);
  menu->setObjectName(toolTip());
  menu->popupUnder(this);
  return menu;
}

// ---- a section ----

LibrarySection::LibrarySection(Notifier<bool>& expansion, SortMenuButton* sort,
                               std::function<void(const BriefLibraryAsset&)> add, QWidget* parent)
    : QWidget(parent), expansion_(expansion), add_(std::move(add)), expanded_(expansion.state()) {
  setObjectName(QStringLiteral("librarySection"));
  body_ = new QVBoxLayout(this);
  body_->setContentsMargins(0, 8, 0, 8);
  body_->setSpacing(10);

  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("librarySectionHeader"));
  header_->setCursor(Qt::PointingHandCursor);
  // Mouse events on the header, including those its child widgets let through, go to eventFilter()
  // below, which makes the whole strip clickable without a header class of its own.
  header_->installEventFilter(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  title_ = new ClampedText(QString(), 2, header_);
  QFont bold = font();
  bold.setBold(true);
  title_->setFont(bold);
  count_ = new QLabel(header_);
  count_->setObjectName(QStringLiteral("itemCount"));
  count_->setAlignment(Qt::AlignCenter);
  count_->setFont(smallerFont(font(), 2));
  // The pointer opens the section anywhere on its header; the keyboard
  // reaches the chevron, which opens and closes it with Space or Return.
  chevron_ = new StudioIconButton(QStringLiteral("chevron_down"), 24, 18, QString(), header_);
  chevron_->setObjectName(QStringLiteral("sectionChevron"));
  // With this attribute the pointer passes through the chevron to the header, whose filter does
  // the toggling. The clicked connection below therefore serves the keyboard.
  chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(chevron_, &QAbstractButton::clicked, this, [this] { toggle(); });
  // The pane creates the sort button and keeps a pointer to it for setMenu(), but from here on the
  // header is its parent and deletes it.
  sort->setParent(header_);
  row->addWidget(title_, 1);
  row->addWidget(sort);
  row->addWidget(count_);
  row->addWidget(chevron_);
  body_->addWidget(header_);

  note_ = noteBox(this);
  body_->addWidget(note_);
  spinnerBox_ = new QWidget(this);
  auto* spinnerRow = new QHBoxLayout(spinnerBox_);
  spinnerRow->setContentsMargins(0, 20, 0, 20);
  spinner_ = new BusySpinner(spinnerBox_, 20);
  spinnerRow->addWidget(spinner_, 0, Qt::AlignCenter);
  body_->addWidget(spinnerBox_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("sectionError"));
  error_->setWordWrap(true);
  error_->setAlignment(Qt::AlignCenter);
  error_->setFont(smallerFont(font(), 2));
  body_->addWidget(error_);

  cardColumn_ = new QWidget(this);
  cardColumn_->setObjectName(QStringLiteral("libraryCards"));
  cardList_ = new QVBoxLayout(cardColumn_);
  cardList_->setContentsMargins(0, 0, 0, 4);
  cardList_->setSpacing(kCardGap);
  // This stretch stays the last item of the list and keeps a few cards at the top of a tall
  // column. syncCards() inserts by index in front of it.
  cardList_->addStretch(1);
  scroll_ = new QScrollArea(this);
  makeSeeThrough(scroll_);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->hide();
  body_->addWidget(cardColumn_);
  body_->addWidget(scroll_, 1);
  // When the scroll area is hidden, for instance in a collapsed section beside a long one, this
  // spacer takes the spare height and the header stays at the top. When the scroll area is
  // visible, its stretch of 1 claims that height.
  body_->addStretch(0);

  // Changes of the open state take effect here, whether they come from the header, the chevron or
  // the search box. expanded_ is this section's copy, and comparing with it avoids a rebuild when
  // the state is set to what it already is.
  expansion_.listen(this, [this](bool open) {
    if (open == expanded_) return;
    expanded_ = open;
    apply();
  });
  restyle();
  apply();
}

void LibrarySection::setConfig(const Config& config) {
  config_ = config;
  apply();
}

// Switches between a section that is as tall as its cards, for the shared scrolling column, and
// one that fills the height and scrolls its own cards. The one card column is moved in or out of
// the scroll area, so the cards and their state survive the switch.
void LibrarySection::setFillsColumn(bool fills) {
  if (fills == fills_) return;
  fills_ = fills;
  if (fills) {
    body_->removeWidget(cardColumn_);
    // setWidget() makes the scroll area the owner of the column and turns on the column's
    // autoFillBackground, which is why the see-through call follows it and why the other branch
    // turns the fill off again.
    scroll_->setWidget(cardColumn_);
    makeSeeThrough(scroll_);
  } else {
    // takeWidget() hands the column back without deleting it, so it needs a parent again at once.
    // Changing the parent also hides it; apply() at the end sets its visibility anew.
    scroll_->takeWidget();
    cardColumn_->setParent(this);
    cardColumn_->setAutoFillBackground(false);
    // Putting the column just before the scroll area restores its place after the error label,
    // where the constructor had it.
    body_->insertWidget(body_->indexOf(scroll_), cardColumn_);
  }
  setSizePolicy(QSizePolicy::Preferred, fills ? QSizePolicy::Expanding : QSizePolicy::Preferred);
  apply();
}

// Only the notifier is written here; expanded_ and the widgets follow through the listener, so
// they cannot drift from the shared state.
void LibrarySection::toggle() { expansion_.setState(!expanded_); }

QString LibrarySection::titleText() const { return title_->text(); }

QString LibrarySection::noteText() const {
  // isVisibleTo() asks whether the label would show if this section did, so the answer is also
  // right before the pane is on screen. The note is asked first, and the error text counts only
  // when no note is shown.
  if (note_->isVisibleTo(const_cast<LibrarySection*>(this))) return note_->text();
  if (error_->isVisibleTo(const_cast<LibrarySection*>(this))) return error_->text();
  return {};
}

QList<LibraryAssetCard*> LibrarySection::cards() const {
  QList<LibraryAssetCard*> out;
  // The closing stretch is an item without a widget, which the cast turns into null and the loop
  // skips.
  for (int i = 0; i < cardList_->count(); ++i)
    if (auto* card = qobject_cast<LibraryAssetCard*>(cardList_->itemAt(i)->widget())) out << card;
  return out;
}

// Brings every part of the section in line with config_ and expanded_, and may be called any
// number of times. Note, spinner, error and cards each have their own condition, and all but the
// note need the section to be open. While a first load runs in an open section there is no value,
// so the count is hidden and the spinner shows; a loaded empty list gives the count 0 and the
// empty text.
void LibrarySection::apply() {
  title_->setText(config_.title);
  const std::optional<std::vector<BriefLibraryAsset>> items = config_.items.value();
  count_->setVisible(items.has_value());
  if (items) count_->setText(QString::number(items->size()));
  chevron_->setIconKey(expanded_ ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"));
  const QString action = (expanded_ ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + config_.title;
  chevron_->setToolTip(action);
  chevron_->setAccessibleName(action);

  const bool showCards = expanded_ && items && !items->empty();
  note_->setVisible(!expanded_ || (items && items->empty()));
  if (!expanded_)
    note_->setText(QStringLiteral("Section collapsed. Click the header or press Enter on its arrow to expand."));
  else if (items && items->empty())
    note_->setText(config_.emptyText);
  spinnerBox_->setVisible(expanded_ && config_.items.isLoading());
  spinner_->setRunning(expanded_ && config_.items.isLoading());
  const auto* failure = config_.items.error();
  error_->setVisible(expanded_ && failure);
  if (failure) error_->setText(QStringLiteral("Unable to load assets: ") + failure->message);
  cardColumn_->setVisible(showCards);
  // In the stacked layout the scroll area holds no widget, so it stays hidden even when there are
  // cards; otherwise it would take up room as an empty box.
  scroll_->setVisible(showCards && fills_);
  syncCards();
}

// Matches the cards to the items by key, reusing a card whose item is still listed so that it
// keeps its own state, such as an open preview. A collapsed section walks no items, so all its
// cards are removed and new ones, with closed previews, are made when it opens again.
void LibrarySection::syncCards() {
  const std::optional<std::vector<BriefLibraryAsset>> items = config_.items.value();
  // Only an open section holds cards.
  std::map<QString, LibraryAssetCard*> kept;
  std::vector<LibraryAssetCard*> order;
  if (expanded_ && items) {
    for (const BriefLibraryAsset& asset : *items) {
      const bool added = config_.keys.contains(asset.key);
      LibraryAssetCard* card = nullptr;
      if (auto it = cards_.find(asset.key); it != cards_.end()) {
        card = it->second;
        // Taking each reused card out of cards_ means that what remains after the loop is exactly
        // the set of cards whose items are gone.
        cards_.erase(it);
        card->setAsset(asset, added);
      } else {
        card = new LibraryAssetCard(asset, added, {}, cardColumn_);
      }
      kept[asset.key] = card;
      order.push_back(card);
    }
  }
  for (auto& [key, card] : cards_) {
    cardList_->removeWidget(card);
    // The update may have been set off by a card's own add button, whose handler could still be
    // running, so deletion waits for the event loop.
    card->deleteLater();
  }
  cards_ = std::move(kept);
  for (std::size_t i = 0; i < order.size(); ++i) {
    LibraryAssetCard* card = order[i];
    // The action gets its own copy of the item, because the card's item can be replaced by a later
    // setAsset(). Every sync binds the action again, so it matches what the card shows.
    const BriefLibraryAsset asset = card->asset();
    // Bound to the item it shows now.
    card->setAddAction([this, asset] {
      if (add_) add_(asset);
    });
    // Removing and inserting in order sorts the list in place. If the cards A, B, C become C, A,
    // D, B is already gone and A, C remain: C goes to 0, A to 1 and the new D to 2, still in front
    // of the stretch.
    cardList_->removeWidget(card);
    cardList_->insertWidget(int(i), card);
    card->show();
  }
}

bool LibrarySection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Toggling waits for the release, and only inside the header, so a press can be called off by
    // dragging away from it.
    if (mouse->button() == Qt::LeftButton && header_->rect().contains(mouse->position().toPoint())) toggle();
    return true;
  }
  // The press is taken as well, so that it does not travel on to the section and the widgets
  // around it.
  if (watched == header_ && event->type() == QEvent::MouseButtonPress) return true;
  return QWidget::eventFilter(watched, event);
}

void LibrarySection::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) restyle();
}

// Builds the colours from the current palette and theme and runs again on each palette change,
// since style text holds fixed values. The error red is the exception and does not depend on the
// theme.
void LibrarySection::restyle() {
  const QColor text = palette().color(QPalette::WindowText);
  applyStyleSheet(note_, QStringLiteral("QLabel#sectionNote { border: 1px solid %1; border-radius: 12px; }")
                           .arg(cssColor(withOpacity(text, 0.16))));
  applyStyleSheet(count_, QStringLiteral("QLabel#itemCount { background: %1; border-radius: 9px; padding: 1px 8px;"
                                       " font-weight: 600; }")
                            .arg(cssColor(withOpacity(korvelColors(this).accent, 0.16))));
  applyStyleSheet(error_, QStringLiteral("QLabel { color: %1; }").arg(cssColor(QColor(0xEF, 0x44, 0x44))));
}

// ---- the pane ----

LibraryPane::LibraryPane(LibraryPaneCallbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("libraryPane"));
  // Beside the brief pane, Tab goes through the whole library first.
  markFocusGroup(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 0);
  column->setSpacing(12);
  auto* caption = new QLabel(QStringLiteral("Library"), this);
  caption->setObjectName(QStringLiteral("libraryCaption"));
  QFont big = scaledFont(caption->font(), 1.4);
  big.setBold(true);
  caption->setFont(big);
  column->addWidget(caption);

  searchRow_ = new QWidget(this);
  // A plain QBoxLayout is used because its direction can be switched later; arrange() stacks the
  // two search boxes or sets them side by side.
  auto* searchBox = new QBoxLayout(QBoxLayout::TopToBottom, searchRow_);
  searchBox->setContentsMargins(0, 0, 0, 0);
  searchBox->setSpacing(10);
  LibrarySearchField::Callbacks clipSearch;
  clipSearch.changed = [this](const QString& text) {
    if (callbacks_.setClipQuery) callbacks_.setClipQuery(text);
  };
  // Return in a search field opens its section, so results are not left behind a collapsed header.
  // Down does the same, and a section that is already open stays open.
  clipSearch.submitted = [this] { clipsOpen_.setState(true); };
  clipSearch.arrowDown = clipSearch.submitted;
  LibrarySearchField::Callbacks researchSearch;
  researchSearch.changed = [this](const QString& text) {
    if (callbacks_.setResearchQuery) callbacks_.setResearchQuery(text);
  };
  researchSearch.submitted = [this] { researchOpen_.setState(true); };
  researchSearch.arrowDown = researchSearch.submitted;
  clipsBox_ = new PinnedSearchBox(QStringLiteral("Clips"), QStringLiteral("Search history"), clipSearch, searchRow_);
  researchBox_ =
      new PinnedSearchBox(QStringLiteral("Research"), QStringLiteral("Search research"), researchSearch, searchRow_);
  searchBox->addWidget(clipsBox_, 1);
  searchBox->addWidget(researchBox_, 1);
  column->addWidget(searchRow_);

  clipSort_ = new SortMenuButton(QStringLiteral("Sort clips"), this);
  researchSort_ = new SortMenuButton(QStringLiteral("Sort research"), this);
  const auto add = [this](const BriefLibraryAsset& asset) {
    if (callbacks_.add) callbacks_.add(asset);
  };
  clips_ = new LibrarySection(clipsOpen_, clipSort_, add, this);
  clips_->setObjectName(QStringLiteral("clipsSection"));
  research_ = new LibrarySection(researchOpen_, researchSort_, add, this);
  research_->setObjectName(QStringLiteral("researchSection"));

  sectionsArea_ = new QWidget(this);
  auto* area = new QVBoxLayout(sectionsArea_);
  area->setContentsMargins(0, 0, 0, 0);
  narrowScroll_ = new QScrollArea(sectionsArea_);
  makeSeeThrough(narrowScroll_);
  narrowScroll_->setWidgetResizable(true);
  narrowScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  narrowColumn_ = new QWidget(narrowScroll_);
  narrowColumn_->setObjectName(QStringLiteral("libraryColumn"));
  auto* narrowBox = new QVBoxLayout(narrowColumn_);
  narrowBox->setContentsMargins(0, 0, 6, 12);
  narrowBox->setSpacing(4);
  narrowDivider_ = divider(QFrame::HLine, narrowColumn_);
  narrowBox->addWidget(narrowDivider_);
  narrowBox->addStretch(1);
  narrowScroll_->setWidget(narrowColumn_);
  makeSeeThrough(narrowScroll_);
  wideRow_ = new QWidget(sectionsArea_);
  auto* wideBox = new QHBoxLayout(wideRow_);
  wideBox->setContentsMargins(0, 0, 0, 0);
  wideBox->setSpacing(12);
  wideDivider_ = divider(QFrame::VLine, wideRow_);
  wideBox->addWidget(wideDivider_);
  area->addWidget(narrowScroll_);
  area->addWidget(wideRow_);
  column->addWidget(sectionsArea_, 1);
  // The sections enter a layout for the first time here, and narrow_ gets its first value.
  // resizeEvent() then moves them only when the width calls for the other layout.
  arrange(true);
  applyData();
}

void LibraryPane::setData(const LibraryPaneData& data) {
  data_ = data;
  applyData();
}

void LibraryPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A slim pane (Focus Mode) keeps its room for the cards.
  const int margin = width() < 320 ? 10 : 18;
  layout()->setContentsMargins(margin, 18, margin, 0);
  const bool narrow = width() < kWideFrom;
  // The sections are moved only when the limit is crossed, not on each resize step. A width of
  // exactly kWideFrom counts as wide.
  if (narrow != narrow_) arrange(narrow);
}

void LibraryPane::arrange(bool narrow) {
  narrow_ = narrow;
  static_cast<QBoxLayout*>(searchRow_->layout())
      ->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  auto* narrowBox = static_cast<QVBoxLayout*>(narrowColumn_->layout());
  auto* wideBox = static_cast<QHBoxLayout*>(wideRow_->layout());
  // A section sits in at most one of the two boxes, and removeWidget() does nothing for a widget
  // it does not hold, so both can be asked without checking.
  for (LibrarySection* section : {clips_, research_}) {
    narrowBox->removeWidget(section);
    wideBox->removeWidget(section);
  }
  if (narrow) {
    // With the sections out, the box holds the divider and a stretch. Inserting at 0 gives clips,
    // divider, stretch, and inserting at 2 then puts research between the divider and the stretch.
    // The wide box has no stretch, so there index 2 is the end.
    narrowBox->insertWidget(0, clips_);
    narrowBox->insertWidget(2, research_);
  } else {
    wideBox->insertWidget(0, clips_, 1);
    wideBox->insertWidget(2, research_, 1);
  }
  clips_->setFillsColumn(!narrow);
  research_->setFillsColumn(!narrow);
  // Moving a widget to another parent hides it, so both sections have to be shown again.
  clips_->show();
  research_->show();
  narrowScroll_->setVisible(narrow);
  wideRow_->setVisible(!narrow);
}

void LibraryPane::applyData() {
  // A query of only blanks counts as no search: the field keeps the blanks, but the title stays
  // "Latest Clips" and the empty text is the one for an empty library.
  const bool clipSearch = !data_.clipQuery.trimmed().isEmpty();
  const bool researchSearch = !data_.researchQuery.trimmed().isEmpty();
  clipsBox_->field()->setQuery(data_.clipQuery);
  researchBox_->field()->setQuery(data_.researchQuery);

  LibrarySection::Config clips;
  clips.title = clipSearch ? QStringLiteral("Clipboard Results") : QStringLiteral("Latest Clips");
  clips.emptyText = clipSearch ? QStringLiteral("No clipboard items matched your search.")
                               : QStringLiteral("No clips captured yet.");
  clips.items = data_.clips;
  clips.keys = data_.keys;
  clips_->setConfig(clips);
  LibrarySection::Config research;
  research.title = researchSearch ? QStringLiteral("Research Results") : QStringLiteral("Latest Research");
  research.emptyText = researchSearch ? QStringLiteral("No research items matched your search.")
                                      : QStringLiteral("No research saved yet.");
  research.items = data_.research;
  research.keys = data_.keys;
  research_->setConfig(research);

  // Without a search "Best match" is not offered, and a stored best match shows as newest.
  const HistorySortOption clipShown = effectiveSortOption(data_.clipSort, clipSearch);
  // The icon and the check mark use the effective sort, while data_.clipSort keeps the stored one.
  // With best match stored and no search, the button shows the icon of newest and that row is
  // checked. Choosing a row only reports it; the check moves when a new snapshot arrives.
  clipSort_->setMenu(clipLibrarySortIcon(clipShown), [this, clipSearch, clipShown] {
    std::vector<ToolbarMenuEntry> entries;
    for (HistorySortOption option : sortMenuOptions(clipSearch)) {
      ToolbarMenuEntry entry;
      entry.label = historySortLabel(option);
      entry.icon = clipLibrarySortIcon(option);
      entry.checked = option == clipShown;
      entry.minHeight = kMenuRowHeight;
      entry.action = [this, option] {
        if (callbacks_.setClipSort) callbacks_.setClipSort(option);
      };
      entries.push_back(entry);
    }
    return entries;
  });
  const BriefResearchSortOption researchShown = data_.researchSort;
  researchSort_->setMenu(researchSortIcon(researchShown), [this, researchShown] {
    std::vector<ToolbarMenuEntry> entries;
    // Walks the enum by number, so its values have to run from 0 without gaps and typeDesc has to
    // stay last; an option added after it would be missing from the menu. Unlike the clip menu,
    // the list is the same with and without a search.
    for (int i = 0; i <= int(BriefResearchSortOption::typeDesc); ++i) {
      const auto option = static_cast<BriefResearchSortOption>(i);
      ToolbarMenuEntry entry;
      entry.label = researchSortLabel(option);
      entry.icon = researchSortIcon(option);
      entry.checked = option == researchShown;
      entry.minHeight = kMenuRowHeight;
      entry.action = [this, option] {
        if (callbacks_.setResearchSort) callbacks_.setResearchSort(option);
      };
      entries.push_back(entry);
    }
    return entries;
  });
}

}  // namespace korvel
