/*
 * Builds the left rail from shared notifiers. Clicks and drops write to a notifier or the
 * database, and the tiles are made anew once a notifier reports a change, so no handler edits a
 * tile in place. The sidebar stacks the window band, the view tiles, the folders header and the
 * folder list. A folder drag begins at a tile's handle, travels as a list index in a private mime
 * type and ends in the list's drop handler, which turns the pointer height into a position and
 * stores a new id order.
 */
#include "core/widgets/navigation_sidebar.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/theme/font_scale.h"
#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/state/app_state.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/create_folder_dialog.h"
#include "core/widgets/navigation_tile.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/window_controls.h"
#include "core/widgets/window_runner.h"

namespace korvel {

namespace {

// The payload is the dragged tile's index in the list, written as decimal text, and not the
// folder's id.
constexpr const char* kFolderMime = "application/x-korvel-folder-index";

struct ViewEntry {
  const char* label;
  const char* icon;
  ViewType view;
};
// The rail shows the views in this order. NavigationTile also takes the label as its object name,
// so changing a label renames the widget too.
constexpr ViewEntry kViewEntries[] = {{"History", "history", ViewType::clipboard},
                                      {"Discovery", "discovery", ViewType::discovery},
                                      {"Review", "insights", ViewType::triage},
                                      {"Brief Studio", "brief_studio", ViewType::briefStudio}};

// The folders header's chevron: a quarter turn anticlockwise while collapsed.
class Chevron : public QWidget {
 public:
  explicit Chevron(bool collapsed, QWidget* parent) : QWidget(parent), angle_(collapsed ? -90 : 0) {
    setFixedSize(16, 16);
    // Presses pass through to the FoldersToggle around it, which is the widget that emits clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_.setDuration(200);
    QObject::connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      angle_ = v.toDouble();
      update();
    });
  }
  // Starts from the angle shown now, so a flip in mid-turn has no jump: expanding at -40 degrees
  // turns from -40 to 0.
  void setCollapsed(bool collapsed) {
    turn_.stop();
    turn_.setStartValue(angle_);
    turn_.setEndValue(collapsed ? -90.0 : 0.0);
    turn_.start();
  }
  double angle() const { return angle_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the rotation turns the icon about its own middle and the
    // rectangle from -6 to 6 stays centred.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle_);
    const QColor ink = withOpacity(palette().color(QPalette::WindowText), 0.55);
    p.drawImage(QRectF(-6, -6, 12, 12), KorvelIcons::render(QStringLiteral("chevron_down"), 12, ink, devicePixelRatioF()));
  }

 private:
  double angle_;
  QVariantAnimation turn_;
};

// The chevron and the caption as one button that collapses the section.
class FoldersToggle : public QAbstractButton {
 public:
  FoldersToggle(bool collapsed, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("foldersToggle"));
    setText(QStringLiteral("FOLDERS"));
    setAccessibleName(QStringLiteral("Folders"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    chevron_ = new Chevron(collapsed, this);
    row->addWidget(chevron_);
    auto* caption = new QLabel(QStringLiteral("FOLDERS"), this);
    // Like the chevron, the caption must not take the press, or the button would miss clicks on
    // its own text.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = caption->font();
    f.setBold(true);
    f = smallerFont(f, 4);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    caption->setFont(f);
    caption->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(caption);
    row->addStretch();
  }
  Chevron* chevron() const { return chevron_; }
  // The button's content is its child widgets, so the size comes from their layout, with a height
  // of at least 28.
  QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 28)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The chevron and caption paint themselves; the button adds only a rounded fill that marks
    // keyboard focus.
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(korvelColors(this).hoverFill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }

 private:
  Chevron* chevron_;
};

}  // namespace

// An `oldIndex` outside the list gives the ids back unchanged, and `newIndex` is clamped to 0 …
// size. With {10, 20, 30}, moving 0 to 3 erases 10, lowers the target to 2 and gives {20, 30, 10}.
// Moving 0 to 1 lowers the target to 0 and changes nothing.
std::vector<qint64> reorderedFolderIds(const std::vector<qint64>& ids, int oldIndex, int newIndex) {
  std::vector<qint64> out = ids;
  if (oldIndex < 0 || oldIndex >= static_cast<int>(out.size())) return out;
  newIndex = std::clamp(newIndex, 0, static_cast<int>(out.size()));
  const qint64 moved = out[static_cast<size_t>(oldIndex)];
  out.erase(out.begin() + oldIndex);
  // The list reports the position among all tiles, the moved one included.
  if (newIndex > oldIndex) --newIndex;
  out.insert(out.begin() + newIndex, moved);
  return out;
}

// ---- folder list ----

FoldersList::FoldersList(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("foldersList"));
  setAcceptDrops(true);
  box_ = new QVBoxLayout(this);
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(0);
  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("foldersEmpty"));
  auto* hint = new QVBoxLayout(empty_);
  hint->setContentsMargins(12, 6, 12, 6);
  hint->setSpacing(4);
  auto* heading = new QLabel(QStringLiteral("Organize your work"), empty_);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  hint->addWidget(heading);
  auto* text = new QLabel(QStringLiteral("No folders yet. Create one to group your clips and research."), empty_);
  text->setWordWrap(true);
  text->setForegroundRole(QPalette::PlaceholderText);
  QFont small = text->font();
  small = smallerFont(small, 2);
  text->setFont(small);
  hint->addWidget(text);
  // The hint stays in the layout for good as its first item; rebuild() only shows or hides it and
  // adds the tiles after it.
  box_->addWidget(empty_);
  empty_->hide();

  // Folders, view and selection all affect how the tiles look, so a change in any of the three
  // runs the same full rebuild.
  const auto again = [this] { rebuild(); };
  for (NotifierBase* n : std::initializer_list<NotifierBase*>{&collectionsWithCountProvider(container_),
                                                             &selectedViewProvider(container_),
                                                             &selectedCollectionIdProvider(container_)})
    connect(n, &NotifierBase::changed, this, again);
  // The signals report later changes only, so the state present now has to be read once here.
  rebuild();
}

// Replaces all tiles with ones made from the notifiers' current state. A tile's click can lead
// here through the notifiers, while that tile is still emitting its signal, so old tiles are
// hidden at once, which frees their room in the layout, and deleted later.
void FoldersList::rebuild() {
  for (NavigationTile* tile : tiles_) {
    tile->hide();
    tile->deleteLater();
  }
  tiles_.clear();
  shownIds_.clear();
  const auto folders = collectionsWithCountProvider(container_).state().value();
  // While loading, and when the list failed, nothing is shown.
  empty_->setVisible(folders && folders->empty());
  // The old tiles are already gone at this point, so the list stays blank until a value arrives.
  if (!folders) return;
  const bool foldersView = selectedViewProvider(container_).state() == ViewType::folders;
  const std::optional<qint64> selected = selectedCollectionIdProvider(container_).state();
  ProviderContainer* c = &container_;
  for (const CollectionWithCount& entry : *folders) {
    const qint64 id = entry.collection.id;
    NavigationTileData data;
    data.label = entry.collection.name;
    data.iconKey = QStringLiteral("folders");
    // The selected id can stay set while another view is open, so a folder is highlighted only in
    // the folders view. With no selection the comparison is false for every id.
    data.isSelected = foldersView && selected == id;
    data.count = static_cast<int>(entry.count);
    data.hasDragHandle = true;
    // The callbacks hold the container's address and the id by value, so they don't depend on the
    // loop's entry or on this list's members.
    data.onTap = [c, id] {
      selectedViewProvider(*c).select(ViewType::folders);
      selectedCollectionIdProvider(*c).setState(id);
    };
    data.onDrop = [c, id](const QString& clipId) {
      fireAndForget(dbProvider(*c).addClipToCollection(clipId, id), QStringLiteral("Dropping a clip on a folder"));
    };
    auto* tile = new NavigationTile(std::move(data), this);
    tile->setProperty("folderId", id);
    // The index is taken before the tile is appended, so it equals the tile's position in both
    // `tiles_` and `shownIds_`. The two must be filled together, because a drag carries this index
    // and reorder() applies it to the ids.
    const int index = static_cast<int>(tiles_.size());
    connect(tile, &NavigationTile::handleDragStarted, this, [this, index] { startDrag(index); });
    tiles_ << tile;
    shownIds_.push_back(id);
    box_->addWidget(tile);
  }
}

// Works on the ids as shown. It doesn't touch `tiles_` or `shownIds_`, so these keep the old order
// until rebuild() runs.
QFuture<void> FoldersList::reorder(int oldIndex, int newIndex) {
  const std::vector<qint64> ids = reorderedFolderIds(shownIds_, oldIndex, newIndex);
  // A drop onto the folder's own place, or an index out of range, ends here with a finished future
  // and no database write.
  if (ids == shownIds_) return QtFuture::makeReadyFuture();
  // The tiles move when the watched list reports the new order.
  QFuture<void> stored = dbProvider(container_).updateCollectionsOrder(ids);
  fireAndForget(stored, QStringLiteral("Reordering folders"));
  return stored;
}

// Counts the tiles whose middle lies at or above `y`. With tiles 36 high, the middles are at 17
// and 53, so y = 10 gives 0, y = 17 to 52 gives 1, and a point below the last middle gives the
// number of tiles.
int FoldersList::dropIndexAt(int y) const {
  for (int i = 0; i < tiles_.size(); ++i)
    if (y < tiles_.at(i)->geometry().center().y()) return i;
  return static_cast<int>(tiles_.size());
}

void FoldersList::startDrag(int index) {
  if (index < 0 || index >= tiles_.size()) return;
  NavigationTile* tile = tiles_.at(index);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kFolderMime), QByteArray::number(index));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(tile->grab());
  // Keeps the picture under the pointer at the spot where the tile was grabbed.
  drag->setHotSpot(tile->mapFromGlobal(QCursor::pos()));
  // exec() returns only when the drag is over. dropEvent() and a rebuild may have run by then, so
  // `tile` must not be used after it; the indicator is cleared however the drag ended.
  drag->exec(Qt::MoveAction);
  dropIndicator_ = -1;
  update();
}

// source() is set only for drags begun in this application, so the index of a folder drag from
// another process is refused.
void FoldersList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() && event->mimeData()->hasFormat(QString::fromLatin1(kFolderMime))) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

void FoldersList::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasFormat(QString::fromLatin1(kFolderMime))) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const int at = dropIndexAt(event->position().toPoint().y());
  // Moves arrive far more often than the position changes, so the list repaints only when the line
  // has to move.
  if (at != dropIndicator_) {
    dropIndicator_ = at;
    update();
  }
}

void FoldersList::dragLeaveEvent(QDragLeaveEvent*) {
  dropIndicator_ = -1;
  update();
}

// The indicator is cleared first, on every path, since Qt sends no leave event after a drop.
void FoldersList::dropEvent(QDropEvent* event) {
  dropIndicator_ = -1;
  update();
  if (!event->mimeData()->hasFormat(QString::fromLatin1(kFolderMime))) {
    event->ignore();
    return;
  }
  bool ok = false;
  const int from = event->mimeData()->data(QString::fromLatin1(kFolderMime)).toInt(&ok);
  if (!ok) return;
  event->acceptProposedAction();
  // `from` needs no range check here, because reorderedFolderIds() returns the ids unchanged for a
  // bad index.
  reorder(from, dropIndexAt(event->position().toPoint().y()));
}

void FoldersList::paintEvent(QPaintEvent*) {
  if (dropIndicator_ < 0 || tiles_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The line goes above the tile at the drop position. Position size has no such tile, so the line
  // goes just below the last one.
  const int y = dropIndicator_ < tiles_.size() ? tiles_.at(dropIndicator_)->geometry().top()
                                               : tiles_.last()->geometry().bottom() + 1;
  p.setPen(QPen(korvelColors(this).accent, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, y), QPointF(width() - 8, y));
}

// ---- the rail ----

NavigationSidebar::NavigationSidebar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("navigationSidebar"));
  setFixedWidth(kWidth);
  auto* outer = new QVBoxLayout(this);
  // The free pixel on the right is where paintEvent() draws the rail's edge; children would cover
  // it otherwise.
  outer->setContentsMargins(0, 0, 1, 0);
  outer->setSpacing(0);

  // The band at the top moves the window, like the toolbar beside it; the
  // window buttons sit in its left corner.
  auto* band = new QWidget;
  band->setObjectName(QStringLiteral("railBand"));
  auto* runner = new WindowRunner(band, this);
  // Together with the one-pixel divider this makes exactly kHeaderBandHeight, which puts the
  // divider on the row where paintEvent() draws the hairline.
  runner->setFixedHeight(kHeaderBandHeight - 1);
  outer->addWidget(runner);
  auto* divider = new QWidget(this);
  divider->setObjectName(QStringLiteral("railDivider"));
  divider->setFixedHeight(1);
  outer->addWidget(divider);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("railScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  column->setAutoFillBackground(false);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(10, 10, 10, 16);
  box->setSpacing(0);
  viewsBox_ = new QVBoxLayout;
  viewsBox_->setSpacing(2);
  box->addLayout(viewsBox_);
  box->addSpacing(20);

  header_ = new QWidget(column);
  header_->setObjectName(QStringLiteral("foldersHeader"));
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 4);
  headerRow->setSpacing(0);
  // The starting state goes in through the constructor, so the chevron appears at its final angle
  // without turning.
  auto* toggle = new FoldersToggle(areFoldersCollapsedProvider(container_).state(), header_);
  chevron_ = toggle->chevron();
  // A click changes only the notifier. The chevron and the list follow its signal below, so a
  // toggle made elsewhere has the same effect.
  connect(toggle, &QAbstractButton::clicked, this, [this] { areFoldersCollapsedProvider(container_).toggle(); });
  headerRow->addWidget(toggle, 1);
  auto* add = new QToolButton(header_);
  add->setObjectName(QStringLiteral("newFolderButton"));
  add->setToolTip(QStringLiteral("New Folder"));
  add->setAccessibleName(QStringLiteral("New Folder"));
  add->setAutoRaise(true);
  add->setIconSize(QSize(14, 14));
  add->setStyleSheet(QStringLiteral("QToolButton { padding: 4px; min-width: 0; min-height: 0; }"));
  connect(add, &QToolButton::clicked, this, [this] { showCreateFolderDialog(); });
  // Must be set before paintNewFolderIcon(), which puts the icon on this member.
  newFolder_ = add;
  paintNewFolderIcon();
  headerRow->addWidget(add);
  box->addWidget(header_);

  folders_ = new FoldersList(container_, column);
  box->addWidget(folders_);
  box->addStretch(1);
  scroll->setWidget(column);
  outer->addWidget(scroll, 1);

  // Sets the first visibility by hand, as the handler below runs only on later changes.
  folders_->setVisible(!areFoldersCollapsedProvider(container_).state());
  connect(&areFoldersCollapsedProvider(container_), &NotifierBase::changed, this, [this] {
    const bool collapsed = areFoldersCollapsedProvider(container_).state();
    // `chevron_` is kept as a plain QWidget because Chevron is local to this source file; it is
    // always the one made by FoldersToggle, so the cast holds.
    static_cast<Chevron*>(chevron_)->setCollapsed(collapsed);
    folders_->setVisible(!collapsed);
  });
  connect(&selectedViewProvider(container_), &NotifierBase::changed, this, [this] { refreshViewTiles(); });
  refreshViewTiles();
}

// Makes the tiles anew to move the highlight. As in the folder list, the clicked tile may still be
// emitting its signal, so the old ones are hidden now and deleted later.
void NavigationSidebar::refreshViewTiles() {
  for (NavigationTile* tile : viewTiles_) {
    tile->hide();
    tile->deleteLater();
  }
  viewTiles_.clear();
  const ViewType current = selectedViewProvider(container_).state();
  ProviderContainer* c = &container_;
  for (const ViewEntry& entry : kViewEntries) {
    NavigationTileData data;
    data.label = QString::fromLatin1(entry.label);
    data.iconKey = QString::fromLatin1(entry.icon);
    data.isSelected = current == entry.view;
    const ViewType view = entry.view;
    data.onTap = [c, view] { selectedViewProvider(*c).select(view); };
    auto* tile = new NavigationTile(std::move(data), this);
    viewTiles_ << tile;
    viewsBox_->addWidget(tile);
  }
}

CreateFolderDialog* NavigationSidebar::showCreateFolderDialog() { return korvel::showCreateFolderDialog(container_, this); }

// In the theme's text colour, made again when the theme changes (an icon
// made once kept the light theme's ink on the dark rail).
void NavigationSidebar::paintNewFolderIcon() {
  const QColor ink = readableOnAll(withOpacity(palette().color(QPalette::WindowText), 0.7),
                                   {korvelColors(this).panel, korvelColors(this).background}, kIconContrast);
  // The stored ink starts as an invalid colour, so the first call sets the icon; later calls with
  // the same ink skip the rendering.
  if (ink == newFolderInk_) return;
  newFolderInk_ = ink;
  static_cast<QToolButton*>(newFolder_)
      ->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("add"), 14, ink, 2.0))));
}

void NavigationSidebar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A palette change can arrive during construction, before the button exists, hence the null
  // check.
  if (event->type() == QEvent::PaletteChange && newFolder_) paintNewFolderIcon();
}

void NavigationSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool dark = shellIsDark(this);
  const KorvelColors colors = korvelColors(this);
  QColor surface = colors.panel;
  // The fill is translucent, so what lies behind the rail shows through: 170 of 255 is about two
  // thirds opaque, 215 about 84 percent.
  surface.setAlpha(dark ? 170 : 215);
  p.fillRect(rect(), surface);
  // The band's hairline and the rail's right edge.
  p.fillRect(QRect(0, kHeaderBandHeight - 1, width(), 1), colors.hairline.color);
  p.fillRect(QRect(width() - 1, 0, 1, height()), colors.hairline.color);
}

}  // namespace korvel
