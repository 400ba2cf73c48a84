/*
 * Shows discovered sites as a list or a card grid, and lets the user open a site, add it to the
 * inbox or a folder, or save the whole search. The owner pushes a DiscoveryState into the section
 * through setState, which rebuilds the tiles only when the results differ from those shown; a
 * change of the history layout mode rebuilds them too. Tiles start an add through the discovery
 * provider and leave the outcome to reportAdd, which shows a snack bar once the future ends. Icons
 * are rendered in a fixed colour, so the palette handlers have to render them again, while the
 * painted badges, pills and bars look their colours up as they paint.
 */
#include "features/triage/presentation/widgets/discovery_results_section.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/icons/korvel_icons.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/future_watch.h"
#include "core/widgets/add_content_sheet.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/column_grid_layout.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_eyebrow.h"
#include "core/widgets/shell_look.h"
#include "core/utils/literal_menu_text.h"
#include "features/triage/presentation/widgets/discovery_workbench_model.h"
#include "core/utils/count_text.h"

namespace korvel {

namespace {

// The site's initial on an accent-tinted rounded square.
class InitialBadge : public QWidget {
 public:
  // A size of 40 and up gets the larger letter, and paintEvent switches the corner radius at the
  // same limit. The list rows use 40 and the cards 28, so the two end up on different sides of it.
  InitialBadge(QString letter, int size, QWidget* parent) : QWidget(parent), letter_(std::move(letter)) {
    setFixedSize(size, size);
    QFont f = scaledFont(font(), size >= 40 ? 1.25 : 0.95);
    f.setBold(true);
    setFont(f);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = korvelColors(this).accent;
    p.setPen(QPen(withOpacity(accent, 0.3), 1));
    p.setBrush(withOpacity(accent, 0.14));
    const double radius = width() >= 40 ? 12 : 8;
    // The half-pixel inset centres the one-pixel border on the pixels, so it stays inside the
    // widget and is not cut at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(accentInk(this));
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
};

// The match percentage in a small pill.
class MatchPill : public QWidget {
 public:
  MatchPill(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    QFont f = scaledFont(font(), 0.78);
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // Leaves 8 pixels at either side of the text and 3 above and below. A text 30 wide in a font 14
  // high gives 46 by 20. The Fixed size policy makes layouts keep to this size.
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text_) + 16, m.height() + 6};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = korvelColors(this).accent;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.14));
    // A radius of half the height turns both ends into half circles at any font size.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(accentInk(this));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// A thin bar filled to the match.
class MatchBar : public QWidget {
 public:
  // The fraction is stored as given and scales the width in paintEvent, so it is expected to lie
  // between 0 and 1.
  MatchBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) { setFixedHeight(4); }
  double fraction() const { return fraction_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = korvelColors(this).accent;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.14));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    // Without a match only the pale track is drawn. Otherwise a bar 200 wide with a fraction of
    // 0.75 is filled for 150 pixels.
    if (fraction_ <= 0) return;
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 2, 2);
  }

 private:
  double fraction_;
};

// The colour is given as a palette role and not as a fixed value, so the label follows a theme
// change without being recoloured by its owner.
QLabel* plainLabel(const QString& text, double scale, QFont::Weight weight, QPalette::ColorRole role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont f = scaledFont(label->font(), scale);
  f.setWeight(weight);
  label->setFont(f);
  label->setForegroundRole(role);
  return label;
}

// Sets up an eliding label in the same way as plainLabel does a plain one. The uncut text stays
// available through fullText, which the tile's accessors return.
ElidedLabel* elided(const QString& text, double scale, QFont::Weight weight, QPalette::ColorRole role, QWidget* parent) {
  auto* label = new ElidedLabel(parent);
  QFont f = scaledFont(label->font(), scale);
  f.setWeight(weight);
  label->setFont(f);
  label->setForegroundRole(role);
  label->setFullText(text);
  return label;
}

// Shows a site's add outcome while `view` is on screen.
void reportAdd(QFuture<QString> adding, QWidget* view, QString success, QString failurePrefix) {
  // The messages are moved into the callback because it runs after this function has returned and
  // its parameters are gone.
  whenFinished(adding, view, [view, success = std::move(success), failurePrefix = std::move(failurePrefix)](
                                 QFuture<QString> done) {
    // isVisible is also false when a parent of the view is hidden, so an add that ends after the
    // user has moved to another page gives no message. The add itself is not affected.
    if (!view->isVisible()) return;
    // A failed future is told by its exception: the prefix and the described error go out
    // together, with the last argument marking the message as an error.
    if (const std::exception_ptr error = futureError(done)) {
      showJoyfulSnackBar(view, failurePrefix + describeError(error), true);
    } else {
      showJoyfulSnackBar(view, success);
    }
  });
}

// Builds an icon-only button, so the tooltip doubles as its accessible name. The icon key is kept
// as a dynamic property, because the rendered icon no longer tells which key it came from and
// recolor needs it.
QToolButton* iconButton(const QString& key, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(shellIcon(key, accentInk(parent)));
  button->setIconSize(QSize(18, 18));
  button->setProperty("iconKey", key);
  return button;
}

// Works for buttons made by iconButton, since it relies on the iconKey property set there.
void recolor(QToolButton* button) {
  button->setIcon(shellIcon(button->property("iconKey").toString(), accentInk(button)));
}

}  // namespace

// ---- SmallActionButton ----

SmallActionButton::SmallActionButton(const QString& iconKey, const QString& label, bool accent, QWidget* parent)
    : QAbstractButton(parent), iconKey_(iconKey), accent_(accent) {
  // The label is kept in the base class; sizeHint and paintEvent both read it back through text().
  setText(label);
  setToolTip(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QFont f = scaledFont(font(), 0.86);
  f.setBold(true);
  setFont(f);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The width is padding 12, icon 14, gap 6, the text and padding 12 again, so a text 40 wide gives
// 84. The height is at least 28: a font 16 high stays at 28, one 20 high gives 30. paintEvent uses
// the same offsets, so the two must change together.
QSize SmallActionButton::sizeHint() const {
  const QFontMetrics m(font());
  return {12 + 14 + 6 + m.horizontalAdvance(text()) + 12, std::max(28, m.height() + 10)};
}

void SmallActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor tone = accent_ ? colors.accent : colors.textSecondary;
  const QColor ink = accent_ ? accentInk(this) : palette().color(QPalette::WindowText);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Keyboard focus shows only as a stronger border, while hovering and pressing show only in the
  // fill. The button is painted entirely here, so no style draws a focus frame for it.
  p.setPen(QPen(hasFocus() ? withOpacity(tone, 0.7) : withOpacity(tone, accent_ ? 0.3 : 0.35), 1));
  p.setBrush(withOpacity(tone, (hovered_ || isDown()) ? 0.22 : 0.12));
  p.drawRoundedRect(box, 8, 8);
  const double icon = 14;
  // Rendering at the device pixel ratio keeps the icon sharp on scaled screens; the target
  // rectangle stays 14 by 14 in logical pixels.
  p.drawImage(QRectF(12, (height() - icon) / 2, icon, icon), KorvelIcons::render(iconKey_, icon, ink, devicePixelRatioF()));
  p.setPen(ink);
  // The text starts at 32, behind padding, icon and gap, and its rectangle runs to the right edge.
  p.drawText(QRect(12 + 14 + 6, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Hover is tracked by hand for paintEvent, and update() asks for the repaint that makes it
// visible. leaveEvent undoes both.
void SmallActionButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SmallActionButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- FolderActionSelector ----

FolderActionSelector::FolderActionSelector(ProviderContainer& container, DiscoveredSite site, QWidget* parent)
    : QWidget(parent), container_(container), site_(std::move(site)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  button_ = new SmallActionButton(QStringLiteral("folders"), QStringLiteral("Add to Folder"), false, this);
  button_->setObjectName(QStringLiteral("addToFolderButton"));
  row->addWidget(button_);
  connect(button_, &QAbstractButton::clicked, this, [this] {
    // The menu is built anew on each click, so it lists the folders as they are at that moment.
    // popup returns at once, which is why the menu deletes itself on closing instead of being
    // deleted here.
    QMenu* menu = buildMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button_->mapToGlobal(QPoint(0, button_->height() + 4)));
  });
  collectionsProvider(container_).listen(this, [this](const auto&) { refresh(); });
  // Sets the first visibility from the present state; the listener above takes care of later
  // changes.
  refresh();
}

// Without folder data the selector is hidden, so its menu cannot be reached by a click. A list
// that has loaded but is empty keeps it visible, and buildMenu then shows a disabled note.
void FolderActionSelector::refresh() { setVisible(collectionsProvider(container_).state().hasData()); }

QMenu* FolderActionSelector::buildMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("addToFolderMenu"));
  const std::vector<Collection> folders = collectionsProvider(container_).state().value().value_or(std::vector<Collection>{});
  if (folders.empty()) menu->addAction(QStringLiteral("No folders created yet"))->setEnabled(false);
  for (const Collection& folder : folders) {
    // The stored number is cut to 32 bits and read as alpha, red, green and blue. fromRgba keeps
    // the alpha byte, which fromRgb would replace with full opacity: 0x80FF0000 stays a
    // half-transparent red.
    const QColor color = QColor::fromRgba(QRgb(quint32(folder.colorValue)));
    // QMenu takes an ampersand in an action's text as a shortcut mark, so the folder name passes
    // through literalMenuText first.
    QAction* action = menu->addAction(shellIcon(QStringLiteral("folders"), color), literalMenuText(folder.name));
    // The id and name are captured by value, because `folders` is local and gone by the time an
    // entry is chosen.
    connect(action, &QAction::triggered, this, [this, id = folder.id, name = folder.name] { addTo(id, name); });
  }
  return menu;
}

// Takes the same ingest call as the Add buttons but with a folder id. The selector itself is the
// view for the report, so the message depends on the selector still being visible.
void FolderActionSelector::addTo(qint64 folderId, const QString& name) {
  reportAdd(discoveryProvider(container_).ingestDiscoveredSite(site_, folderId), this,
            QStringLiteral("Added to ") + name, QStringLiteral("Failed to add to folder: "));
}

// ---- DiscoveredSiteListTile ----

DiscoveredSiteListTile::DiscoveredSiteListTile(ProviderContainer& container, DiscoveredSite site, QWidget* parent)
    : TappableTile(parent, 16), site_(std::move(site)) {
  setObjectName(QStringLiteral("discoveredSiteRow"));
  // An untitled site goes by its domain here and in the visible title below, so screen reader and
  // screen agree. The card falls back to the address instead.
  setAccessibleName(site_.title.isEmpty() ? site_.domain : site_.title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(14);
  initial_ = discoverySiteInitial(site_.domain);
  row->addWidget(new InitialBadge(initial_, 40, this), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  // The title takes the stretch of its row and is elided when space is short, while the match pill
  // keeps its full width.
  title_ = elided(site_.title.isEmpty() ? site_.domain : site_.title, 1.0, QFont::Bold, QPalette::WindowText, this);
  titleRow->addWidget(title_, 1);
  match_ = discoveryMatchText(site_.similarityScore);
  titleRow->addWidget(new MatchPill(match_, this), 0, Qt::AlignVCenter);
  texts->addLayout(titleRow);
  subtitle_ = elided(site_.description.isEmpty() ? site_.url : site_.description, 0.9, QFont::Normal,
                     QPalette::PlaceholderText, this);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  add_ = new SmallActionButton(QStringLiteral("add"), QStringLiteral("Add"), true, this);
  add_->setObjectName(QStringLiteral("addSiteButton"));
  row->addWidget(add_, 0, Qt::AlignVCenter);
  // The container is captured by its address, so it has to outlive the tile. Calling without a
  // folder id is what sends the site to the inbox.
  connect(add_, &QAbstractButton::clicked, this, [this, c = &container] {
    reportAdd(discoveryProvider(*c).ingestDiscoveredSite(site_), this, QStringLiteral("Added to Inbox"),
              QStringLiteral("Error: "));
  });
  // The whole tile is a button as well. A click on the Add button is taken by that child and does
  // not reach the tile, so adding a site does not also open it.
  connect(this, &QAbstractButton::clicked, this, [this] { openDiscoveredSite(site_.url); });
}

// Returns the full title even while the label shows an elided one.
QString DiscoveredSiteListTile::titleText() const { return title_->fullText(); }
QString DiscoveredSiteListTile::subtitleText() const { return subtitle_->fullText(); }
QString DiscoveredSiteListTile::matchText() const { return match_; }
QString DiscoveredSiteListTile::initial() const { return initial_; }

// ---- DiscoveredSiteCard ----

DiscoveredSiteCard::DiscoveredSiteCard(ProviderContainer& container, DiscoveredSite site, QWidget* parent)
    : TappableTile(parent, 18), site_(std::move(site)) {
  setObjectName(QStringLiteral("discoveredSiteCard"));
  // The same fallback to the address is used for the visible title, so an untitled card is
  // announced by what it shows.
  setAccessibleName(site_.title.isEmpty() ? site_.url : site_.title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 14);
  column->setSpacing(10);

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(new InitialBadge(discoverySiteInitial(site_.domain), 28, this), 0, Qt::AlignVCenter);
  top->addWidget(elided(site_.domain, 0.9, QFont::DemiBold, QPalette::PlaceholderText, this), 1, Qt::AlignVCenter);
  match_ = discoveryMatchText(site_.similarityScore);
  top->addWidget(new MatchPill(match_, this), 0, Qt::AlignVCenter);
  column->addLayout(top);

  // Title and description are clamped to two and three lines, which bounds the height a long text
  // can give the card.
  title_ = new ClampedText(site_.title.isEmpty() ? site_.url : site_.title, 2, this);
  QFont titleFont = scaledFont(title_->font(), 1.06);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  column->addWidget(title_);
  auto* description = new ClampedText(site_.description.isEmpty() ? site_.url : site_.description, 3, this);
  description->setFont(scaledFont(description->font(), 0.9));
  // This is a fixed colour and not a palette role, so changeEvent has to set it again when the
  // theme changes.
  description->setColor(korvelColors(parent).textSecondary);
  description->setObjectName(QStringLiteral("siteDescription"));
  column->addWidget(description);
  // The stretch takes any spare height, which keeps the bar and the buttons at the bottom of a
  // card with little text.
  column->addStretch(1);
  auto* bar = new MatchBar(discoveryMatchFraction(site_.similarityScore), this);
  // The fraction is read back from the bar and kept, so the accessor needs no pointer to the bar.
  barFraction_ = bar->fraction();
  column->addWidget(bar);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  add_ = new SmallActionButton(QStringLiteral("add"), QStringLiteral("Add"), true, this);
  add_->setObjectName(QStringLiteral("addSiteButton"));
  actions->addWidget(add_);
  // The selector gets the site as its own object and does the folder add without going through the
  // card.
  folders_ = new FolderActionSelector(container, site_, this);
  actions->addWidget(folders_);
  actions->addStretch(1);
  open_ = iconButton(QStringLiteral("url"), QStringLiteral("Open source"), this);
  open_->setObjectName(QStringLiteral("openSourceButton"));
  actions->addWidget(open_);
  column->addLayout(actions);

  connect(add_, &QAbstractButton::clicked, this, [this, c = &container] {
    reportAdd(discoveryProvider(*c).ingestDiscoveredSite(site_), this, QStringLiteral("Added to Inbox"),
              QStringLiteral("Failed to add: "));
  });
  connect(open_, &QToolButton::clicked, this, [this] { openDiscoveredSite(site_.url); });
  // The card's own click does the same as the open button; clicks on the buttons inside are taken
  // by those buttons.
  connect(this, &QAbstractButton::clicked, this, [this] { openDiscoveredSite(site_.url); });
}

QString DiscoveredSiteCard::titleText() const { return title_->text(); }
QString DiscoveredSiteCard::matchText() const { return match_; }
double DiscoveredSiteCard::barFraction() const { return barFraction_; }

// The base class handles the event first. After a palette change only the parts holding a fixed
// colour need work: the open button's rendered icon and the description. The description is found
// by the object name given in the constructor, so the two names must stay equal.
void DiscoveredSiteCard::changeEvent(QEvent* event) {
  TappableTile::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  recolor(open_);
  if (auto* description = findChild<ClampedText*>(QStringLiteral("siteDescription")))
    description->setColor(korvelColors(this).textSecondary);
}

// ---- DiscoveryResultsSection ----

DiscoveryResultsSection::DiscoveryResultsSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("discoveryResults"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(new SectionEyebrow(QStringLiteral("layers"), QStringLiteral("RESULTS"), this));
  // Title and keyword line start empty and are filled by setState.
  title_ = plainLabel(QString(), 1.3, QFont::Bold, QPalette::WindowText, this);
  title_->setWordWrap(true);
  texts->addWidget(title_);
  basedOn_ = plainLabel(QString(), 0.93, QFont::Normal, QPalette::PlaceholderText, this);
  basedOn_->setWordWrap(true);
  texts->addWidget(basedOn_);
  header->addLayout(texts, 1);
  save_ = iconButton(QStringLiteral("folders"), QStringLiteral("Save Search to Folder"), this);
  save_->setObjectName(QStringLiteral("saveSearchButton"));
  connect(save_, &QToolButton::clicked, this, [this] { showSaveSearchDialog(container_, this); });
  header->addWidget(save_, 0, Qt::AlignTop);
  column->addLayout(header);

  // The list and the grid each have a box of their own inside one parent. Both exist all the time;
  // rebuildSites fills one and hides the other.
  sites_ = new QWidget(this);
  auto* sitesBox = new QVBoxLayout(sites_);
  sitesBox->setContentsMargins(0, 0, 0, 0);
  listBox_ = new QWidget(sites_);
  list_ = new QVBoxLayout(listBox_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(12);
  gridBox_ = new QWidget(sites_);
  // The column count is worked out from the available width by the function passed in, so the grid
  // can follow the width of the section.
  gridLayout_ = new ColumnGridLayout(kDiscoveryCardGap, [](double width) { return discoveryResultColumns(width); },
                                     std::nullopt, gridBox_);
  sitesBox->addWidget(listBox_);
  sitesBox->addWidget(gridBox_);
  column->addWidget(sites_);

  refresh_ = new QPushButton(QStringLiteral("Refresh Suggestions"), this);
  refresh_->setObjectName(QStringLiteral("refreshSuggestionsButton"));
  refresh_->setProperty("korvelButton", "chip");
  refresh_->setCursor(Qt::PointingHandCursor);
  refresh_->setIcon(shellIcon(QStringLiteral("bolt"), accentInk(parent)));
  refresh_->setIconSize(QSize(16, 16));
  refresh_->setMinimumHeight(36);
  // The future is not awaited here. New results reach the section through setState, as on the
  // first search.
  connect(refresh_, &QPushButton::clicked, this, [this] {
    fireAndForget(discoveryProvider(container_).discover(), QStringLiteral("Analysing the library for discovery"));
  });
  column->addWidget(refresh_, 0, Qt::AlignHCenter);

  // The new mode is ignored as an argument because rebuildSites reads it from the provider itself.
  historyLayoutProvider(container_).listen(this, [this](HistoryLayoutMode) { rebuildSites(); });
}

void DiscoveryResultsSection::setState(const DiscoveryState& state) {
  // Stored first, because rebuildSites reads the results from state_ and not from the parameter.
  state_ = state;
  title_->setText(discoveryResultsTitle(state));
  basedOn_->setText(state.activeKeywords.isEmpty() ? QString()
                                                   : QStringLiteral("Based on ") + state.activeKeywords.join(", "));
  // The line is hidden when there are no keywords, so that an empty label takes no space in the
  // column.
  basedOn_->setVisible(!state.activeKeywords.isEmpty());
  // Comparing with the results last built keeps the tiles when only the title or keywords change.
  // Replacing them would lose focus and hover, and with them the views that running adds report
  // to.
  if (shown_ != state.results) rebuildSites();
}

// Remembers what is being built, empties both layouts, then fills the one for the current mode in
// the order of the results. Clearing both matters because a mode change leaves the old tiles in
// the other layout.
void DiscoveryResultsSection::rebuildSites() {
  shown_ = state_.results;
  grid_ = historyLayoutProvider(container_).state() == HistoryLayoutMode::grid;
  // takeAt hands over the layout item, which must be deleted here, but not its widget. The widget
  // is hidden at once and deleted later, so a tile whose event is still being handled is not
  // destroyed under it.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  gridLayout_->clear();
  for (const DiscoveredSite& site : state_.results) {
    if (grid_) {
      gridLayout_->addWidget(new DiscoveredSiteCard(container_, site, gridBox_));
    } else {
      list_->addWidget(new DiscoveredSiteListTile(container_, site, listBox_));
    }
  }
  listBox_->setVisible(!grid_);
  gridBox_->setVisible(grid_);
}

QString DiscoveryResultsSection::titleText() const { return title_->text(); }
QString DiscoveryResultsSection::basedOnText() const { return basedOn_->text(); }

// Collects the rows in layout order, which is the order of the results. In grid mode the list has
// been emptied, so the answer is an empty list; cards() is its counterpart.
QList<DiscoveredSiteListTile*> DiscoveryResultsSection::rows() const {
  QList<DiscoveredSiteListTile*> out;
  for (int i = 0; i < list_->count(); ++i)
    if (auto* row = qobject_cast<DiscoveredSiteListTile*>(list_->itemAt(i)->widget())) out << row;
  return out;
}

QList<DiscoveredSiteCard*> DiscoveryResultsSection::cards() const {
  QList<DiscoveredSiteCard*> out;
  for (int i = 0; i < gridLayout_->count(); ++i)
    if (auto* card = qobject_cast<DiscoveredSiteCard*>(gridLayout_->itemAt(i)->widget())) out << card;
  return out;
}

// Only the two rendered icons are refreshed here. The labels follow their palette roles, and the
// cards handle their own palette change.
void DiscoveryResultsSection::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  recolor(save_);
  refresh_->setIcon(shellIcon(QStringLiteral("bolt"), accentInk(this)));
}

// ---- the save-search dialog ----

SaveSearchDialog::SaveSearchDialog(ProviderContainer& container, QWidget* context)
    : QDialog(context ? context->window() : nullptr),
      container_(container),
      context_(context),
      state_(discoveryProvider(container).state()) {
  // The dialog deletes itself on closing, so pointers to it must not be used after that. Its
  // parent is the window of the given view, or none when the view is null.
  setObjectName(QStringLiteral("saveSearchDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* column = dialogColumn(this, QStringLiteral("Save Search"));
  setFixedWidth(420 + 40);
  query_ = new QLabel(QStringLiteral("Query: ") + state_.activeKeywords.join(QStringLiteral(", ")), this);
  query_->setTextFormat(Qt::PlainText);
  query_->setWordWrap(true);
  query_->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(query_);
  column->addSpacing(6);
  // A failed or loading folder list offers the library alone.
  const std::vector<Collection> folders = collectionsProvider(container).state().value().value_or(std::vector<Collection>{});
  for (const Collection& folder : folders) {
    auto* entry = new AddContentRow(QStringLiteral("folders"), QStringLiteral("Save to ") + folder.name, std::nullopt,
                                    std::nullopt, this);
    // The id and name are captured by value because the folder list is local to the constructor.
    // The entry also joins entries_, through which save disables and enables the choices together.
    connect(entry, &QAbstractButton::clicked, this, [this, id = folder.id, name = folder.name] { save(id, name); });
    entries_ << entry;
    column->addWidget(entry);
  }
  auto* library = new AddContentRow(QStringLiteral("layers"), QStringLiteral("Save to Library (No Folder)"),
                                    std::nullopt, std::nullopt, this);
  // An empty folder id stands for the library, and save picks its closing message by the same
  // test.
  connect(library, &QAbstractButton::clicked, this, [this] { save(std::nullopt, QString()); });
  entries_ << library;
  column->addWidget(library);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setProperty("korvelButton", "text");
  // Cancel goes through reject, which closes the dialog without saving anything.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addSpacing(6);
  column->addWidget(buttons);
}

QString SaveSearchDialog::queryText() const { return query_->text(); }

void SaveSearchDialog::save(std::optional<qint64> folderId, const QString& folderName) {
  // One row per choice: the entries wait until this insert has ended.
  for (QAbstractButton* entry : entries_) entry->setEnabled(false);
  // The query is stored with its keywords joined by spaces, unlike the label, which puts commas
  // between them: jazz and piano are shown as "jazz, piano" and saved as "jazz piano". The results
  // are saved along with it as JSON.
  QFuture<qint64> saving = dbProvider(container_).saveSearch(state_.activeKeywords.join(u' '),
                                                             discoveryResultsJson(state_.results), folderId);
  // A failed insert goes to the global handler; the dialog stays open.
  fireAndForget(saving, QStringLiteral("Saving a search"));
  whenFinished(saving, this, [this, folderId, folderName](QFuture<qint64> done) {
    // The entries are enabled before the error check, so after a failed insert the user can choose
    // again in the open dialog.
    for (QAbstractButton* entry : entries_) entry->setEnabled(true);
    if (futureError(done)) return;
    // The view is held in a local guarded pointer, so the message below does not depend on the
    // dialog after accept() has closed it. The pointer is null if the view has been destroyed, and
    // a hidden view gets no message.
    QPointer<QWidget> context = context_;
    accept();
    if (context && context->isVisible())
      showJoyfulSnackBar(context, folderId ? QStringLiteral("Search saved to ") + folderName
                                           : QStringLiteral("Search saved to Library"));
  });
}

// open() shows the dialog as window-modal and returns at once, so the choice is handled later by
// the dialog's own connections. The returned pointer is good only until the dialog closes.
SaveSearchDialog* showSaveSearchDialog(ProviderContainer& container, QWidget* context) {
  auto* dialog = new SaveSearchDialog(container, context);
  dialog->open();
  return dialog;
}

}  // namespace korvel
