/*
 * Builds the controls above the clip list: search field, result count, sort menu, list/grid
 * toggle, keyword pills and suggestion chips. The controls write to the container's providers, and
 * the providers' changed signals bring the new state back through rebuild(), which reads
 * everything afresh. Typed text takes a slower way: it waits in pendingText_ behind a single-shot
 * timer until commitSearch() joins it with the pills' keywords into one query. Clearing the field
 * or choosing a suggestion stops that timer first, so older text cannot overwrite the newer
 * search. Palette changes go through refreshLook(), which remakes the coloured parts and then
 * rebuilds.
 */
#include "core/widgets/history_search_area.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/help_engine/help_anchor_registry.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/pane_focus_order.h"
#include "core/database/search_query.h"

namespace korvel {

namespace {

// The ascending text orders share one named icon; their descending partners fall through to the
// mark painted below, as would a new option without a case.
QIcon sortIcon(HistorySortOption option, const QColor& color) {
  switch (option) {
    case HistorySortOption::relevance: return KorvelIcons::tintedIcon("sparkles", 16, color);
    case HistorySortOption::newest: return KorvelIcons::tintedIcon("arrow_down_circle", 16, color);
    case HistorySortOption::oldest: return KorvelIcons::tintedIcon("arrow_up_circle", 16, color);
    case HistorySortOption::titleAsc:
    case HistorySortOption::tagAsc:
    case HistorySortOption::contentTypeAsc: return KorvelIcons::tintedIcon("sort_alpha", 16, color);
    default: break;
  }
  // The descending orders draw the letters "zyx".
  QPixmap mark(QSize(32, 32));
  // 32 device pixels at ratio 2 make a square of 16 logical units, so the text rectangle below is
  // 16 x 16 and the mark is as large as the named icons.
  mark.setDevicePixelRatio(2.0);
  // A new pixmap's content is undefined until it is filled, and the letters cover only part of it.
  mark.fill(Qt::transparent);
  QPainter p(&mark);
  QFont font;
  font.setBold(true);
  font.setPointSizeF(12.8 * 0.6);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("zyx"));
  return QIcon(mark);
}

}  // namespace

// The tag orders are worded as "Source" for the user. With no default case, a compiler can warn
// when a new option has no label.
QString historySortLabel(HistorySortOption option) {
  switch (option) {
    case HistorySortOption::relevance: return QStringLiteral("Best match");
    case HistorySortOption::newest: return QStringLiteral("Newest first");
    case HistorySortOption::oldest: return QStringLiteral("Oldest first");
    case HistorySortOption::titleAsc: return QStringLiteral("Title A-Z");
    case HistorySortOption::titleDesc: return QStringLiteral("Title Z-A");
    case HistorySortOption::tagAsc: return QStringLiteral("Source A-Z");
    case HistorySortOption::tagDesc: return QStringLiteral("Source Z-A");
    case HistorySortOption::contentTypeAsc: return QStringLiteral("Type A-Z");
    case HistorySortOption::contentTypeDesc: return QStringLiteral("Type Z-A");
  }
  // A value outside the cases above gets an empty label.
  return {};
}

// Best match needs a query to match against, so without one it counts as newest first. Only the
// returned value differs: the stored choice stays relevance and applies again once a search
// begins. Any other choice passes through unchanged.
HistorySortOption effectiveSortOption(HistorySortOption chosen, bool hasQuery) {
  return (!hasQuery && chosen == HistorySortOption::relevance) ? HistorySortOption::newest : chosen;
}

// Casts 0 to kHistorySortOptionCount - 1 to options, so the enumerators must run from 0 without
// gaps and the count must keep up with them. The menu follows the enumerators' order.
QList<HistorySortOption> sortMenuOptions(bool hasQuery) {
  QList<HistorySortOption> options;
  for (int i = 0; i < kHistorySortOptionCount; ++i) {
    const auto option = static_cast<HistorySortOption>(i);
    if (option == HistorySortOption::relevance && !hasQuery) continue;
    options.append(option);
  }
  return options;
}

// A search's count that reaches the page size may have been cut there, so it gets a plus. With a
// page size of 50, a search counting 50 reads "50+ items found" and one counting 49 reads "49
// items found"; without a query 50 stays "50 items found". The singular is kept for an exact 1, so
// "1+" still takes "items".
QString historyCountText(qint64 count, bool hasQuery, int pageSize) {
  const bool more = hasQuery && count >= pageSize;
  const bool one = count == 1 && !more;
  return QString::number(count) + (more ? QStringLiteral("+") : QString()) +
         (one ? QStringLiteral(" item found") : QStringLiteral(" items found"));
}

HeaderIconButton::HeaderIconButton(const QString& icon, const QString& tooltip, std::function<void()> onTap,
                                   QWidget* parent)
    : QToolButton(parent), icon_(icon) {
  // The tooltip is also the object name, so rewording it changes what a lookup by name or a style
  // sheet selector has to use.
  setObjectName(tooltip);
  setAutoRaise(true);
  setToolTip(tooltip);
  tint();
  setIconSize(QSize(18, 18));
  setStyleSheet(QStringLiteral("QToolButton { padding: 6px; border-radius: 6px; }"));
  // Calling an empty std::function throws, so a button made without an action ignores its click.
  connect(this, &QToolButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

// The colour is fixed when the icon is made, so the icon has to be made again whenever the palette
// changes.
void HeaderIconButton::tint() {
  setIcon(KorvelIcons::tintedIcon(icon_, 18, withOpacity(palette().color(QPalette::WindowText), 0.7)));
}

void HeaderIconButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) tint();
}

// Creates the widgets first, then connects the providers, and calls refreshLook() last, because
// that runs rebuild(), which touches the field, count, sort button, toggles and both chip boxes.
SidebarSearchArea::SidebarSearchArea(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("historySearchArea"));
  HelpAnchor::attach(this, container_, QStringLiteral("history-search-panel"),
                     QStringLiteral("History search and controls"), ViewType::clipboard);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(10, 10, 10, 8);
  box->setSpacing(8);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("historySearchField"));
  field_->setPlaceholderText(QStringLiteral("Search history..."));
  markViewFirstFocus(field_, 2);  // when the list has no clip to show
  field_->setToolTip(QString::fromUtf8(search::kSearchSyntaxHelp));
  // The field holds only the free words of the search; its keywords are shown as pills. The text
  // is set before textChanged is connected, so the clear icon's first visibility is set by hand
  // below.
  field_->setText(historyFreeTextAsTyped(searchQueryProvider(container_).state(),
                                        historyHalvexQueryStateProvider(container_).state().keywords));
  // Both actions start with empty icons; refreshLook() gives them tinted ones at the end of the
  // constructor.
  searchAction_ = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
  clearAction_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  clearAction_->setToolTip(QStringLiteral("Clear"));
  clearAction_->setVisible(!field_->text().isEmpty());
  connect(clearAction_, &QAction::triggered, this, &SidebarSearchArea::clearSearch);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { clearAction_->setVisible(!text.isEmpty()); });
  // textEdited comes only from the user's edits, while textChanged also follows setText(). Text
  // set by syncField() or chooseSuggestion() therefore updates the clear icon but never starts the
  // debounce timer.
  connect(field_, &QLineEdit::textEdited, this, &SidebarSearchArea::onTextEdited);
  // The filter is how this widget learns that the field has lost the focus.
  field_->installEventFilter(this);
  box->addWidget(field_);

  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  count_ = new ElidedLabel(this);
  count_->setObjectName(QStringLiteral("historyCount"));
  QFont bold = count_->font();
  bold.setBold(true);
  bold = smallerFont(bold, 3);
  count_->setFont(bold);
  // The count asks for its whole text and gives way only when the row is too
  // narrow for it, the sort button and the toggle.
  count_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The stretch gives the count all the spare width, which keeps the sort button and the toggle at
  // the right edge.
  row->addWidget(count_, 1);

  sort_ = new QToolButton(this);
  sort_->setObjectName(QStringLiteral("historySortButton"));
  sort_->setToolTip(QStringLiteral("Sort results"));
  sort_->setAutoRaise(true);
  sort_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  sort_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the label
  QFont sortFont = sort_->font();
  sortFont = smallerFont(sortFont, 3);
  sort_->setFont(sortFont);
  // A new menu is built on each click, so its entries and check mark fit the query and order of
  // that moment.
  connect(sort_, &QToolButton::clicked, this, [this] {
    QMenu* menu = buildSortMenu();
    menu->popup(sort_->mapToGlobal(QPoint(0, sort_->height())));
  });
  row->addWidget(sort_);

  auto* toggle = new QFrame(this);
  toggle->setObjectName(QStringLiteral("historyArrangementToggle"));
  toggle->setStyleSheet(QStringLiteral("#historyArrangementToggle { border: 1px solid rgba(128,128,128,50); border-radius: 8px; }"));
  auto* toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(1, 1, 1, 1);
  toggleRow->setSpacing(0);
  const auto makeToggle = [this, toggle](const QString& name, HistoryLayoutMode mode) {
    auto* button = new QToolButton(toggle);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(24, 22);
    // The click only stores the mode. The button's active look comes from rebuild(), which the
    // layout provider's signal runs.
    connect(button, &QToolButton::clicked, this,
            [this, mode] { historyLayoutProvider(container_).setLayout(mode); });
    return button;
  };
  listToggle_ = makeToggle(QStringLiteral("list"), HistoryLayoutMode::list);
  gridToggle_ = makeToggle(QStringLiteral("square_grid_2x2"), HistoryLayoutMode::grid);
  toggleRow->addWidget(listToggle_);
  toggleRow->addWidget(gridToggle_);
  row->addWidget(toggle);
  box->addLayout(row);

  pillBox_ = new QWidget(this);
  pillFlow_ = new FlowLayout(8, pillBox_);
  box->addWidget(pillBox_);
  suggestionBox_ = new QWidget(this);
  suggestionFlow_ = new FlowLayout(8, suggestionBox_);
  box->addWidget(suggestionBox_);

  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  debounce_->setInterval(kSearchDebounceMs);
  connect(debounce_, &QTimer::timeout, this, [this] { commitSearch(pendingText_); });

  const auto again = [this] { rebuild(); };
  // The raw query provider is not in this list: changes of the search arrive through the parsed
  // query state. Passing this as the context ends the connections with the widget.
  for (NotifierBase* n : std::initializer_list<NotifierBase*>{
           &historyHalvexQueryStateProvider(container_), &historySortOptionProvider(container_),
           &searchSuggestionsProvider(container_), &searchLimitProvider(container_), &clipsCountProvider(container_),
           &historyLayoutProvider(container_), &historyHalvexVocabularyProvider(container_)})
    connect(n, &NotifierBase::changed, this, again);
  refreshLook();
}

// The colours are written into style sheets and icons as fixed values, so none of them follows a
// new palette by itself. Runs at the end of the constructor and on every palette change.
void SidebarSearchArea::refreshLook() {
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor faint = shellIsDark(this) ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 8);
  // The field's icons are tool buttons inside it: without the theme's icon
  // button padding, so they sit on the text's centre line.
  field_->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 10px; padding: 6px 8px; border: none; background: %1; }"
                                       " QToolButton { padding: 0; min-width: 0; min-height: 0; border: none;"
                                       " background: transparent; }")
                            .arg(faint.name(QColor::HexArgb)));
  // The field's icons in the secondary text colour: quieter than the text, still readable.
  const KorvelColors colors = korvelColors(this);
  // The tone without its alpha, since the alpha goes to lerpColor() separately as the share of the
  // blend: white at alpha 15 is a share of 15 / 255, about 0.06.
  const QColor fieldTone(faint.red(), faint.green(), faint.blue());
  // Checked against two grounds, the window background and the panel colour, each with the field's
  // tone mixed in.
  const QColor muted = readableOnAll(colors.textSecondary, {lerpColor(colors.background, fieldTone, faint.alphaF()),
                                                            lerpColor(colors.panel, fieldTone, faint.alphaF())});
  searchAction_->setIcon(KorvelIcons::tintedIcon("search", 14, muted));
  clearAction_->setIcon(KorvelIcons::tintedIcon("clear_circle", 14, muted));
  // Compact, so the count keeps its room in the narrowest pane; its label in
  // the text's own ink as the count's, since its small face draws thin strokes.
  sort_->setStyleSheet(QStringLiteral("QToolButton { padding: 3px 0px; color: %1; }").arg(ink.name()));
  sort_->setIcon(KorvelIcons::tintedIcon("chevron_down", 10, ink));
  sort_->setIconSize(QSize(10, 10));
  // Pills and chips carry the accent: make them again.
  remakeChips_ = true;
  // The flag matters here because a palette change leaves the words as they were, and both chip
  // builders would return early. It is lowered right after, so ordinary rebuilds keep that
  // shortcut.
  rebuild();
  remakeChips_ = false;
}

void SidebarSearchArea::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The test of field_ covers a palette change that arrives before the constructor has made the
  // field.
  if (event->type() == QEvent::PaletteChange && field_) refreshLook();
}

// A pending commit is dropped, not flushed: text typed within the last debounce interval does not
// become the search.
SidebarSearchArea::~SidebarSearchArea() { debounce_->stop(); }

QList<QAbstractButton*> SidebarSearchArea::pills() const { return pillBox_->findChildren<QAbstractButton*>(); }
QList<QAbstractButton*> SidebarSearchArea::suggestions() const {
  return suggestionBox_->findChildren<QAbstractButton*>();
}
bool SidebarSearchArea::isCommitPending() const { return debounce_->isActive(); }

// Commits at once what the timer would have committed later. Without a pending edit it does
// nothing, so an old pendingText_ cannot replace a search set since then.
void SidebarSearchArea::flushPendingSearch() {
  if (!debounce_->isActive()) return;
  debounce_->stop();
  commitSearch(pendingText_);
}

void SidebarSearchArea::onTextEdited(const QString& text) {
  // Every change restarts the one pending commit.
  pendingText_ = text;
  debounce_->start();
}

void SidebarSearchArea::commitSearch(const QString& text) {
  // A field the user empties empties the search, its keyword pills too, as
  // the clear button does: a pill kept behind an empty field would narrow
  // every later search.
  if (text.trimmed().isEmpty()) {
    searchQueryProvider(container_).set(QString());
    return;
  }
  // The field shows only the free words, so the current keywords are added back here; without them
  // the next typed letter would remove every pill.
  const auto& state = historyHalvexQueryStateProvider(container_).state();
  searchQueryProvider(container_).set(composeHistorySearchQuery(text, state.keywords));
}

// The timer goes first, or a pending commit would bring the old text back as the search. The field
// is emptied directly because syncField() leaves a focused field alone.
void SidebarSearchArea::clearSearch() {
  debounce_->stop();
  field_->clear();
  searchQueryProvider(container_).set(QString());
}

// The tag replaces whatever was typed, while the pills stay, as commitSearch() carries their
// keywords along. The commit is immediate, since setText() does not start the timer.
void SidebarSearchArea::chooseSuggestion(const QString& tag) {
  debounce_->stop();
  field_->setText(tag);
  commitSearch(tag);
}

QMenu* SidebarSearchArea::buildSortMenu() {
  const bool hasQuery = historyHalvexQueryStateProvider(container_).state().hasQuery();
  // Checks the order in effect, not the stored one: with relevance stored and no query, "Newest
  // first" is checked, as relevance is not in the menu then.
  const HistorySortOption current = effectiveSortOption(historySortOptionProvider(container_).state(), hasQuery);
  const KorvelColors colors = korvelColors(this);
  const QColor other = palette().color(QPalette::PlaceholderText).isValid() ? palette().color(QPalette::WindowText)
                                                                            : palette().color(QPalette::WindowText);
  auto* menu = new QMenu(this);
  // The menu frees itself when it closes, so a caller must not keep the pointer after that. One
  // that is never shown lives as long as this widget.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (HistorySortOption option : sortMenuOptions(hasQuery)) {
    const bool isCurrent = option == current;
    QAction* action = menu->addAction(sortIcon(option, isCurrent ? accentInk(this) : other), historySortLabel(option));
    action->setCheckable(true);
    action->setChecked(isCurrent);
    QFont font = action->font();
    font.setWeight(isCurrent ? QFont::Bold : QFont::Medium);
    action->setFont(font);
    connect(action, &QAction::triggered, this,
            [this, option] { historySortOptionProvider(container_).setState(option); });
  }
  return menu;
}

// The zero-delay timer lets the field finish handling the event before its text is replaced, and
// syncField() checks the focus again in case it has come back. With a commit pending, the sync is
// left to the rebuild that follows the commit. The event is only watched, not consumed.
bool SidebarSearchArea::eventFilter(QObject* watched, QEvent* event) {
  // Once the field is let go, it shows the search as it now stands (unless
  // the typed text is still on its way to becoming the search).
  if (watched == field_ && event->type() == QEvent::FocusOut && !debounce_->isActive())
    QTimer::singleShot(0, this, [this] { syncField(); });
  return QWidget::eventFilter(watched, event);
}

void SidebarSearchArea::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // An earlier sync may have passed over the field because it had the focus, so it is brought up
  // to date on each show.
  syncField();
}

void SidebarSearchArea::syncField() {
  // While the field is in use its text stays as typed.
  if (field_->hasFocus()) return;
  const HistoryHalvexQueryState& state = historyHalvexQueryStateProvider(container_).state();
  // Text that already says the search's free words stays as the user wrote
  // it ("Lisbon Tram" is not made "lisbon tram").
  const QSet<QString>& vocabulary = historyHalvexVocabularyProvider(container_).state();
  // Matching free words are not enough: text that still contains a keyword is rewritten too,
  // because keywords belong on the pills. Both sides are compared in parsed form, so differences
  // the parser removes, such as capitals, do not count.
  if (parseHistoryHalvexQuery(field_->text(), vocabulary).freeText == state.freeText &&
      parseHistoryHalvexQuery(field_->text(), vocabulary).keywords.isEmpty())
    return;
  const QString shown = historyFreeTextAsTyped(searchQueryProvider(container_).state(), state.keywords);
  field_->setText(shown);
  field_->setCursorPosition(static_cast<int>(shown.size()));
}

// The one refresh for all the connected providers. It does not ask which of them changed, so it
// can run often, and the costly steps below skip work whose result is already on show.
void SidebarSearchArea::rebuild() {
  syncField();
  const auto& state = historyHalvexQueryStateProvider(container_).state();
  const bool hasQuery = state.hasQuery();

  const auto& count = clipsCountProvider(container_).state();
  // Tests whether there is a count, not whether it is above zero: an empty result still reads "0
  // items found".
  if (const auto n = count.value()) {
    count_->setFullText(historyCountText(*n, hasQuery, searchLimitProvider(container_).state()));
  } else {
    // While there is no count the label is blank, so a number from the previous search does not
    // stay beside the new one.
    count_->setFullText(QString());
  }

  // Shows the order in effect, so the label agrees with the entry checked in the menu.
  sort_->setText(historySortLabel(effectiveSortOption(historySortOptionProvider(container_).state(), hasQuery)));

  const KorvelColors colors = korvelColors(this);
  // The 0.1 blends below stand for the active button's background, which is this accent at opacity
  // 0.1; change them together, or the icon's contrast is worked out for another ground.
  const QColor primary = accentInk(this);  // the accent that reads here
  // The chosen arrangement's icon stands on the accent's tint; the other one
  // is quieter, in the secondary text colour.
  const QColor chosen = readableOnAll(primary, {lerpColor(colors.panel, primary, 0.1),
                                                lerpColor(colors.background, primary, 0.1)},
                                      kIconContrast);
  const QColor inactive = colors.textSecondary;
  const HistoryLayoutMode layout = historyLayoutProvider(container_).state();
  for (auto [button, mode, key] : {std::tuple{listToggle_, HistoryLayoutMode::list, "list"},
                                   std::tuple{gridToggle_, HistoryLayoutMode::grid, "square_grid_2x2"}}) {
    const bool active = layout == mode;
    button->setIcon(KorvelIcons::tintedIcon(key, 14, active ? chosen : inactive));
    // The sheet below carries the tint itself and has no selector for this property.
    button->setProperty("active", active);
    // Compact: no padding, so the 14-pixel icon sits in its 24 x 22 button.
    const QString sheet =
        QStringLiteral("QToolButton { padding: 0; min-width: 24px; max-width: 24px; min-height: 22px;"
                       " max-height: 22px; border-radius: 6px; background: %1; }")
            .arg(active ? withOpacity(primary, 0.1).name(QColor::HexArgb) : QStringLiteral("transparent"));
    // This runs on every copy (the count changes): a style sheet set again,
    // even the same one, has the button polished anew.
    if (button->styleSheet() != sheet) button->setStyleSheet(sheet);
  }
  rebuildPills();
  rebuildSuggestions();
}

// Returns early while the keywords are the same, because rebuild() also runs for changes that have
// nothing to do with them, and remaking the pills would replace a button the user may be pressing.
void SidebarSearchArea::rebuildPills() {
  const auto& state = historyHalvexQueryStateProvider(container_).state();
  if (!remakeChips_ && state.keywords == shownPills_) return;
  shownPills_ = state.keywords;
  pillFlow_->clear();
  const KorvelColors colors = korvelColors(this);
  for (const QString& keyword : state.keywords) {
    // Upper case is for display only; the click handler keeps the keyword in its own spelling.
    auto* pill = new QPushButton(keyword.toUpper(), pillBox_);
    pill->setObjectName(QStringLiteral("keywordPill"));
    QColor tint = colors.accent;
    // Alpha 18 of 255 is about 7% of the accent, so the ground under the word is mostly the pane's
    // colour. That is why the ink is checked against the blended colours and not against the
    // accent.
    tint.setAlpha(18);
    // The word lies on the pill's tint, over the list pane's faint grey or not.
    const QColor ink =
        readableOnAll(accentInk(this),
                      {compositeOver(tint, colors.background),
                       compositeOver(tint, compositeOver(QColor(128, 128, 128, 14), colors.background))},
                      kTextContrast + 0.2);
    pill->setIcon(KorvelIcons::tintedIcon("clear_circle", 13, ink));
    // Right-to-left order puts the clear icon after the word.
    pill->setLayoutDirection(Qt::RightToLeft);
    QFont font = pill->font();
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    pill->setFont(font);
    QColor border = colors.accent;
    border.setAlpha(64);
    pill->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 11px; padding: 3px 10px; }")
                            .arg(ink.name(), tint.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    // The keyword is captured by value, but the query state is read at the time of the click:
    // pills are not remade when only the free words change, so a captured state could bring back
    // old text.
    connect(pill, &QPushButton::clicked, this, [this, keyword] {
      const auto& current = historyHalvexQueryStateProvider(container_).state();
      // A pill's keyword is part of the search, so toggling it takes it out; the pill then goes
      // with the rebuild.
      searchQueryProvider(container_).set(toggleHistoryKeywordInQuery(keyword, current));
    });
    pillFlow_->addWidget(pill);
  }
  // A hidden box takes no room in the layout, so no gap is left when there are no pills.
  pillBox_->setVisible(!state.keywords.isEmpty());
}

void SidebarSearchArea::rebuildSuggestions() {
  const auto value = searchSuggestionsProvider(container_).state().value();
  // Suggestions without a value count as none, so the old chips disappear until a new list
  // arrives.
  const QStringList tags = value.value_or(QStringList());
  if (!remakeChips_ && tags == shownSuggestions_) return;
  shownSuggestions_ = tags;
  suggestionFlow_->clear();
  const KorvelColors colors = korvelColors(this);
  const QColor sparkle = accentInk(this);
  for (const QString& tag : tags) {
    auto* chip = new QPushButton(tag.toUpper(), suggestionBox_);
    chip->setObjectName(QStringLiteral("suggestionChip"));
    // The label is in upper case, so the tag's own spelling is kept here for whoever needs to read
    // it from the chip.
    chip->setProperty("tag", tag);
    chip->setIcon(KorvelIcons::tintedIcon("sparkles", 10, sparkle));
    chip->setIconSize(QSize(10, 10));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFlat(true);
    QFont font = chip->font();
    font.setBold(true);
    font.setPointSizeF(9);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    chip->setFont(font);
    chip->setMaximumWidth(220);
    chip->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 6px; text-align: left; } QPushButton:hover { background: %1; border-radius: 6px; }")
                            .arg(colors.hoverFill.name(QColor::HexArgb)));
    // Searches for the tag as it was suggested, not for the upper-case label.
    connect(chip, &QPushButton::clicked, this, [this, tag] { chooseSuggestion(tag); });
    suggestionFlow_->addWidget(chip);
  }
  // The early return above skips this line, so the first run relies on remakeChips_ being set: an
  // empty list would otherwise equal the empty shownSuggestions_ and the box would never be
  // hidden.
  suggestionBox_->setVisible(!tags.isEmpty());
}

}  // namespace korvel
