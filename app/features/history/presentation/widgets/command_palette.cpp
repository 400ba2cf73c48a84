/*
 * Shows the palette as a card in a dialog and turns typing, clicks and keys into one chosen entry.
 * Each text change replaces the followed search, then rebuilds the body below the field as
 * switcher, error, spinner, empty note or list; later deliveries of the same search rebuild it
 * too. The entries, the tiles and the keyboard index run in parallel, so they have to change
 * together. Every way out that the palette handles itself sets a shared closed flag before it
 * acts, so a second click or key press does nothing.
 */
#include "features/history/presentation/widgets/command_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/help_content/help_catalog.h"
#include "core/icons/korvel_icons.h"
#include "core/widgets/discard_widget.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/navigator_key.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/ink_label.h"
#include "core/widgets/overlay_dialog.h"
#include "features/history/presentation/widgets/overlay_bodies.h"
#include "features/history/presentation/widgets/palette_tiles.h"

namespace korvel {

namespace {

// Cap on the list's height in pixels: tiles that need 300 get 300, tiles that need 900 get 440 and
// scroll.
constexpr int kPaletteListMaxHeight = 440;

// The line gets its colour later: restyle finds it by this object name and sets the Window colour,
// which the automatic background fill then paints.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("paletteDivider"));
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  return line;
}

struct SwitcherTarget {
  const char* icon;
  const char* label;
  ViewType view;
};

// The switcher shows its items in this order. Icon keys and labels are read as Latin-1, so other
// characters would come out wrong.
constexpr SwitcherTarget kSwitcherTargets[] = {
    {"history", "History", ViewType::clipboard},
    {"discovery", "Discovery", ViewType::discovery},
    {"folders", "Folders", ViewType::folders},
    {"code", "Brief Studio", ViewType::briefStudio},
};

}  // namespace

OverlayDialog* CommandPalette::show(QWidget* context) {
  // One palette at a time: asked for again (the shortcut pressed twice),
  // the one on screen takes the keyboard back.
  static QPointer<OverlayDialog> shown;
  // A dialog that is closed but not yet deleted still fills the pointer, so visibility is checked
  // as well; a hidden one is replaced by a new palette.
  if (shown && shown->isVisible()) {
    shown->raise();
    shown->activateWindow();
    if (auto* palette = shown->findChild<CommandPalette*>()) palette->searchField()->setFocus();
    return shown;
  }
  const NavigatorKey::Context main = navigatorKey().currentContext();
  // Without a main window there is no container to search, so callers can get a null dialog. The
  // context only chooses the dialog's parent; the container is the main window's in either case.
  if (!main) return nullptr;
  auto* dialog = new OverlayDialog(context ? context : main.window, QStringLiteral("Command Palette"));
  shown = dialog;
  dialog->setObjectName(QStringLiteral("commandPaletteDialog"));
  QPointer<OverlayDialog> guard = dialog;
  // Made inside the dialog, so it reads the window's theme from the start.
  auto* palette = new CommandPalette(*main.container, [guard](bool ranEntry) {
    // The dialog may be gone by the time the palette reports back, and then there is nothing left
    // to close.
    if (!guard) return;
    if (ranEntry) guard->accept();
    else guard->reject();
  }, dialog);
  dialog->setCard(palette, QSize(kWidth, kMaxHeight), OverlayDialog::CardHeight::upTo);
  dialog->open();
  // After the first frame: the caret in the field, which passes the
  // navigation keys on to the palette.
  QTimer::singleShot(0, palette, [palette] {
    // The palette is the timer's context, so the call is dropped if it is destroyed first; this
    // check covers one that was merely closed in the meantime.
    if (!palette->isVisible()) return;
    palette->setFocus();
    palette->searchField()->setFocus();
  });
  return dialog;
}

CommandPalette::CommandPalette(ProviderContainer& container, std::function<void(bool ranEntry)> close, QWidget* parent)
    : QWidget(parent), container_(container), close_(std::move(close)) {
  setObjectName(QStringLiteral("commandPalette"));
  setFocusPolicy(Qt::StrongFocus);
  // The palette filters its own events too, so the navigation keys work the same whether it or the
  // field holds the focus.
  installEventFilter(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Search row.
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(20, 14, 14, 14);
  searchRow->setSpacing(12);
  searchRow->addWidget(KorvelIcons::icon(QStringLiteral("search"), 20, std::nullopt, this));
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("paletteSearchField"));
  field_->setPlaceholderText(QStringLiteral("Search anything across Korvel..."));
  field_->setFrame(false);
  field_->setFont(pixelFont(font(), 19, QFont::Normal));
  field_->installEventFilter(this);
  searchRow->addWidget(field_, 1);
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("paletteClearButton"));
  clear_->setAutoRaise(true);
  clear_->setCursor(Qt::PointingHandCursor);
  clear_->setToolTip(QStringLiteral("Clear"));
  // A click on the button leaves the caret in the field.
  clear_->setFocusPolicy(Qt::NoFocus);
  clear_->hide();
  connect(clear_, &QToolButton::clicked, this, [this] {
    // The selection stays where it was; the list it pointed into goes.
    const QSignalBlocker block(field_);
    // With the signals blocked setQuery does not run, as it would move the selection to the first
    // row. Its other steps are therefore repeated here, in the same order: query, search, body.
    field_->clear();
    query_.clear();
    followSearch();
    rebuildBody();
    clear_->hide();
  });
  searchRow->addWidget(clear_);
  column->addLayout(searchRow);
  column->addWidget(divider(this));

  bodyHolder_ = new QVBoxLayout;
  bodyHolder_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(bodyHolder_, 1);
  column->addWidget(divider(this));

  // Footer.
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(20, 10, 20, 10);
  footer->setSpacing(16);
  footer->addWidget(makeFooterHint(QStringLiteral("check_circle"), QStringLiteral("to select"), this));
  footer->addWidget(makeFooterHint(QStringLiteral("chevron_down"), QStringLiteral("to navigate"), this));
  footer->addStretch(1);
  const QColor grey = korvelColors(this).textSecondary;
  auto* cap = new KeyCap(displayKeyText(QStringLiteral("⌘K")), QString(), grey, this);
  footer->addWidget(cap);
  footer->addWidget(inkLabel(QStringLiteral("Instant full-text search"), pixelFont(font(), 11, QFont::Medium), grey, this));
  column->addLayout(footer);

  // This signal also fires when code sets the text, so a query put into the field by a caller is
  // searched like a typed one.
  connect(field_, &QLineEdit::textChanged, this, &CommandPalette::setQuery);
  // Enter is taken by the key filter alone, so one press runs one entry.
  restyle();
  rebuildBody();
}

CommandPalette::~CommandPalette() {
  // Members are destroyed before the QObject base drops its connections. Cutting this one first
  // keeps a late change from rebuilding a body on a half-destroyed palette.
  if (searchConnection_) disconnect(searchConnection_);
}

void CommandPalette::setQuery(const QString& text) {
  query_ = text;
  clear_->setVisible(!query_.isEmpty());
  // The index is reset before the rebuild because buildList reads it to mark the selected tile.
  setKeyboardSelectedIndex(0);
  followSearch();
  rebuildBody();
}

void CommandPalette::followSearch() {
  // The old search is cut off and released before the new one is taken, so a delivery for the
  // previous query can't redraw the body. The entries go as well, which leaves Enter nothing stale
  // to run. The connection reports only later changes, so the callers rebuild the body right
  // afterwards to show the state the search already has.
  if (searchConnection_) disconnect(searchConnection_);
  search_.reset();
  entries_.clear();
  if (query_.isEmpty()) return;
  search_ = commandPaletteSearchProvider(container_, query_);
  searchConnection_ = connect(search_.get(), &NotifierBase::changed, this, [this] { rebuildBody(); });
}

void CommandPalette::rebuildBody() {
  // This test comes first because followSearch leaves no search for an empty query. A query of
  // blanks alone is not empty here: its search yields an empty list, so the "Nothing matched."
  // body is shown.
  if (query_.isEmpty()) {
    entries_.clear();
    showBody(buildSwitcher(), QStringLiteral("switcher"));
    return;
  }
  const AsyncValue<std::vector<PaletteEntry>> state = search_->state();
  if (const auto* error = state.error()) {
    entries_.clear();
    QLabel* text = overlayErrorBody(error->message, font(), QColor(0xE5, 0x39, 0x35), 32, this);
    text->setObjectName(QStringLiteral("paletteError"));
    showBody(text, QStringLiteral("error"));
    return;
  }
  const std::optional<std::vector<PaletteEntry>> list = state.value();
  if (!list) {
    entries_.clear();
    showBody(overlayLoadingBody(18, 32, this), QStringLiteral("loading"));
    return;
  }
  entries_ = *list;
  // A new delivery can hold fewer entries than the last, so the index is brought into range before
  // buildList uses it.
  clampKeyboardSelection();
  if (entries_.empty()) {
    showBody(buildEmpty(), QStringLiteral("empty"));
    return;
  }
  showBody(buildList(), QStringLiteral("list"));
}

void CommandPalette::showBody(QWidget* body, const QString& name) {
  // The tiles belong to the body that is about to be discarded, so their pointers are dropped
  // first.
  tiles_.clear();
  // Null for every body except the list, which also leaves the tiles empty and turns scrolling to
  // a tile into a no-op.
  list_ = qobject_cast<QScrollArea*>(body);
  discardWidget(body_);
  body_ = body;
  shownBody_ = name;
  bodyHolder_->addWidget(body);
  if (list_) {
    // Children are listed in the order they were made, so tile i stands for entry i; the cast
    // skips the layout, which is a child too. Raising or lowering a tile would change that order
    // and break the match.
    if (QWidget* content = list_->widget()) tiles_ = [content] {
        std::vector<PaletteTile*> found;
        for (QObject* child : content->children())
          if (auto* tile = qobject_cast<PaletteTile*>(child)) found.push_back(tile);
        return found;
      }();
  }
  keyboardSelectionChanged();
}

QWidget* CommandPalette::buildSwitcher() {
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("quickNavigate"));
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(12);
  column->addWidget(inkLabel(QStringLiteral("QUICK NAVIGATE"), pixelFont(font(), 11, QFont::Bold, 1.1),
                               korvelColors(this).textSecondary, holder));
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  const ViewType current = selectedViewProvider(container_).state();
  for (const SwitcherTarget& target : kSwitcherTargets) {
    const ViewType view = target.view;
    auto* item = new SwitcherItem(QString::fromLatin1(target.icon), QString::fromLatin1(target.label),
                                  current == view, [this, view] {
                                    // The flag is set before the view changes, so a second click
                                    // while the dialog is closing does not select again.
                                    if (closed_) return;
                                    closed_ = true;
                                    selectedViewProvider(container_).select(view);
                                    close_(true);
                                  },
                                  holder);
    row->addWidget(item, 1);
  }
  column->addLayout(row);
  return holder;
}

QWidget* CommandPalette::buildEmpty() {
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("paletteEmpty"));
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(20, 28, 20, 20);
  column->setSpacing(10);
  const QColor grey = korvelColors(this).textSecondary;
  column->addWidget(KorvelIcons::icon(QStringLiteral("search"), 40, grey, holder), 0, Qt::AlignHCenter);
  auto* text = inkLabel(QStringLiteral("Nothing matched."), pixelFont(font(), 14, QFont::Medium), grey, holder);
  text->setObjectName(QStringLiteral("nothingMatched"));
  column->addWidget(text, 0, Qt::AlignHCenter);
  // The entry only supplies the tile's icon and label and has no action of its own; the callback
  // given to the tile does the work.
  const ActionEntry discover{QStringLiteral("Search and Discover \"") + query_ + QStringLiteral("\"..."),
                             QStringLiteral("discovery"), std::nullopt, {}};
  auto* tile = new ActionTile(discover, true, [this] { searchAndDiscover(); }, holder);
  column->addWidget(tile);
  return holder;
}

QWidget* CommandPalette::buildList() {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("paletteList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list takes no focus, so typing goes on in the field after a click or a scroll.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget(scroll);
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(2);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const bool selected = i == keyboardSelectedIndex();
    // The callback keeps the index, not the entry. That works because a new list of entries always
    // comes with a new set of tiles.
    const auto run = [this, i] { executeEntry(i); };
    PaletteTile* tile = nullptr;
    if (const auto* action = std::get_if<ActionEntry>(&entries_[i])) {
      tile = new ActionTile(*action, selected, run, content);
    } else {
      tile = new SearchResultTile(container_, std::get<SearchResultEntry>(entries_[i]).result, selected, run, content);
    }
    column->addWidget(tile);
  }
  column->addStretch(1);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  // Shrink-wrapped: as tall as the tiles, up to what the card leaves.
  scroll->setFixedHeight(std::min(kPaletteListMaxHeight, content->sizeHint().height()));
  return scroll;
}

void CommandPalette::searchAndDiscover() {
  if (closed_) return;
  closed_ = true;
  selectedViewProvider(container_).select(ViewType::discovery);
  close_(true);
}

void CommandPalette::executeEntry(int index) {
  // The empty check also protects the clamp below, whose upper bound would be -1 for an empty
  // list.
  if (closed_ || entries_.empty()) return;
  closed_ = true;
  // Copied, so the entry outlasts whatever its action does to the list. With 3 entries, index 5
  // runs the last one and -1 the first.
  const PaletteEntry entry = entries_[std::clamp(index, 0, static_cast<int>(entries_.size()) - 1)];
  if (const auto* action = std::get_if<ActionEntry>(&entry)) {
    // Calling an empty std::function would throw, so an entry without an action just closes the
    // palette.
    if (action->action) action->action();
  } else {
    // The clip is selected before the view is switched, so the history view already finds its clip
    // when it comes up.
    selectedClipIdProvider(container_).setState(std::get<SearchResultEntry>(entry).result.clip.id);
    selectedViewProvider(container_).select(ViewType::clipboard);
  }
  // Closing comes last, as the dialog owns this palette and nothing here is touched afterwards.
  close_(true);
}

KeyboardNavigationMixin::Options CommandPalette::navigationOptions() {
  Options options;
  options.scrollIntoView = [this](int index) {
    // The tiles are looked up when the scroll happens, not when the options are made. The margin
    // keeps 4 pixels free above or below the tile.
    if (list_ && index >= 0 && index < static_cast<int>(tiles_.size())) list_->ensureWidgetVisible(tiles_[index], 0, 4);
  };
  return options;
}

void CommandPalette::keyboardSelectionChanged() {
  for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) tiles_[i]->setSelected(i == keyboardSelectedIndex());
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == field_ || watched == this) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape is consumed even when the palette is already closing, so it does not reach the
    // dialog's own Escape handling and the close is reported once, as a rejection.
    if (key->key() == Qt::Key_Escape) {
      if (!closed_) {
        closed_ = true;
        close_(false);
      }
      return true;
    }
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Nothing matched: the one row on show, "Search and Discover", is what Enter runs.
        if (shownBody_ == QLatin1String("empty") && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
          // A held Enter key repeats; the repeats are swallowed but run nothing, so only a fresh
          // press opens Discovery.
          if (!key->isAutoRepeat()) searchAndDiscover();
          return true;
        }
        handleKeyboardNavigation(*key, [this](int index) { executeEntry(index); }, navigationOptions());
        // Enter in the field never reaches its own submit.
        return true;
      // Other keys pass through, so letters and the left and right arrows edit the text as usual.
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CommandPalette::paintEvent(QPaintEvent*) {
  const KorvelColors colors = korvelColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colors.hairline.color, 1));
  p.setBrush(colors.panel);
  // The pen is 1 pixel wide and centred on its path. At a width of 100 the path runs from 0.5 to
  // 99.5, so the border fills the outermost pixels instead of being cut in half.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void CommandPalette::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) restyle();
}

// Only children are styled here, not the palette itself, so a palette change does not set off
// another one. The constructor calls this after the field, the clear button and both dividers
// exist.
void CommandPalette::restyle() {
  const KorvelColors colors = korvelColors(this);
  for (QFrame* line : findChildren<QFrame*>(QStringLiteral("paletteDivider"))) {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colors.hairline.color);
    line->setPalette(palette);
  }
  clear_->setIcon(KorvelIcons::glyphIcon(KorvelIcons::data(QStringLiteral("check_circle")), colors.textSecondary, 18));
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                            .arg(colors.textPrimary.name(QColor::HexArgb)));
}

}  // namespace korvel
