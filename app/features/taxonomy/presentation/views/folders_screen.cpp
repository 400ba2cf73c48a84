/*
 * Shows the selected folder's contents, or a placeholder page while none is selected.
 * FoldersScreen listens to the selection and the folder list, and its rebuild() picks one page of
 * the stack. When folders exist but none is selected, it selects the first, and that change leads
 * back into rebuild(), which opens the details. A FolderDetailsView serves one folder id for its
 * whole life; the header, searches and clips have separate listeners, and the two sections are
 * emptied and refilled on each change.
 */
#include "features/taxonomy/presentation/views/folders_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/help_ui/help_look.h"
#include "core/icons/korvel_icons.h"
#include "core/state/app_state.h"
#include "core/state/folder_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/add_content_sheet.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/column_grid_layout.h"
#include "core/widgets/create_folder_dialog.h"
#include "core/widgets/korvel_empty_state.h"
#include "core/widgets/section_eyebrow.h"
#include "core/widgets/shell_look.h"
#include "features/taxonomy/presentation/widgets/folder_cards.h"

namespace korvel {

namespace {

// The folder's icon on a rounded tile tinted with its colour.
class FolderTile : public QWidget {
 public:
  explicit FolderTile(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }
  void setColor(const QColor& color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(color_, 0.25), 1));
    p.setBrush(withOpacity(color_, 0.1));
    // The half-pixel inset centres the 1-pixel outline on whole pixels; without it half of the
    // line would fall outside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // The folder's own colour, or a shade of it that reads on its tile (a
    // bright cyan folder vanishes on a pale window otherwise).
    const QColor window = palette().color(QPalette::Window);
    // Two grounds count here: the bare window, and the window with a tenth of the folder's colour
    // mixed in, which is how the tile's 0.1 fill looks on it.
    const QColor ink = readableOnAll(color_, {window, lerpColor(window, color_, 0.1)}, kIconContrast);
    p.drawImage(QRectF(12, 12, 24, 24), KorvelIcons::render(QStringLiteral("folders"), 24, ink, devicePixelRatioF()));
  }

 private:
  QColor color_;
};

// A section's faint rounded block for "nothing here yet".
class EmptyBlock : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    QPen pen(colors.hairline.color, 1, Qt::DashLine);
    p.setPen(pen);
    // Alpha runs to 255 here, so 6 and 4 are only about 2 percent of white or black.
    p.setBrush(shellIsDark(this) ? QColor(255, 255, 255, 6) : QColor(0, 0, 0, 4));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }
};

// Empties a box and goes one layout level down, not deeper. takeAt() hands each item to the
// caller, so the items are deleted here, while their widgets are hidden at once and deleted later;
// hiding keeps them from showing among the new content until then.
void clearBox(QVBoxLayout* box) {
  while (QLayoutItem* item = box->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // May be the tile whose click is being handled: it goes after this event.
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) {
      while (QLayoutItem* child = inner->takeAt(0)) {
        if (QWidget* w = child->widget()) {
          w->hide();
          w->deleteLater();
        }
        delete child;
      }
    }
    // For a nested layout the item is the layout itself, so this frees that too.
    delete item;
  }
}

// The error or empty text a section shows, if any.
QString messageIn(const QVBoxLayout* box) {
  // An error label lies directly in the box, while the empty text sits inside a block, so both
  // places are searched. showMessage() gives this object name to labels only, which the cast
  // relies on.
  for (int i = 0; i < box->count(); ++i) {
    QWidget* w = box->itemAt(i)->widget();
    if (!w) continue;
    if (w->objectName() == QLatin1String("sectionMessage")) return static_cast<QLabel*>(w)->text();
    if (auto* inner = w->findChild<QLabel*>(QStringLiteral("sectionMessage"))) return inner->text();
  }
  return {};
}

// The low 32 bits are read as alpha, red, green and blue: 0xFF00BCD4 gives an opaque colour with
// red 0, green 188 and blue 212.
QColor folderColor(const Collection& folder) { return QColor::fromRgba(QRgb(quint32(folder.colorValue))); }

}  // namespace

// ---- FolderDetailsView ----

FolderDetailsView::FolderDetailsView(ProviderContainer& container, qint64 collectionId, QWidget* parent)
    : QWidget(parent), container_(container), collectionId_(collectionId) {
  setObjectName(QStringLiteral("folderDetails"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(28, 22, 28, 18);
  header->setSpacing(14);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("folderBackButton"));
  back_->setIconSize(QSize(24, 24));
  back_->setCursor(Qt::PointingHandCursor);
  connect(back_, &QToolButton::clicked, this, [this] {
    // Read at the click, because the previous view may have changed since the view was built.
    // Without one the click does nothing.
    if (const std::optional<ViewType> previous = previousViewProvider(container_).state())
      selectedViewProvider(container_).select(*previous);
  });
  header->addWidget(back_, 0, Qt::AlignVCenter);
  tile_ = new FolderTile(this);
  header->addWidget(tile_, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = helpLabel(QString(), 1.6, QFont::Bold, this);
  title_->setObjectName(QStringLiteral("folderTitle"));
  titles->addWidget(title_);
  titles->addWidget(helpLabel(QStringLiteral("Unified findings and saved patterns"), 0.93, QFont::Normal, this,
                              QPalette::PlaceholderText));
  header->addLayout(titles, 1);
  add_ = new QToolButton(this);
  add_->setObjectName(QStringLiteral("folderAddButton"));
  add_->setToolTip(QStringLiteral("Add to this Folder"));
  add_->setAccessibleName(QStringLiteral("Add to this Folder"));
  add_->setIconSize(QSize(22, 22));
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QToolButton::clicked, this, [this] {
    // The result is not used here; the sections redraw only when their own providers report a
    // change.
    fireAndForget(showAddContentSheet(container_, collectionId_, this), QStringLiteral("Adding to a folder"));
  });
  header->addWidget(add_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll_);
  content->setAutoFillBackground(false);
  auto* sections = new QVBoxLayout(content);
  sections->setContentsMargins(28, 22, 28, 32);
  sections->setSpacing(14);
  sections->addWidget(new SectionEyebrow(QStringLiteral("insights"), QStringLiteral("SUGGESTED RESULTS"), content));
  // This box and clips_ stay in place for the life of the view. Rebuilds swap only what is inside
  // them, which keeps the sections in order.
  searches_ = new QVBoxLayout;
  searches_->setSpacing(10);
  sections->addLayout(searches_);
  sections->addSpacing(22);
  sections->addWidget(new SectionEyebrow(QStringLiteral("text"), QStringLiteral("CLIPBOARD ITEMS"), content));
  clips_ = new QVBoxLayout;
  clips_->setSpacing(0);
  sections->addLayout(clips_);
  // Takes up spare height, so short sections stay at the top.
  sections->addStretch(1);
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);

  collectionsProvider(container_).listen(this, [this](const auto&) { refreshHeader(); });
  previousViewProvider(container_).listen(this, [this](const auto&) { refreshHeader(); });
  collectionSearchesProvider(container_, collectionId_).listen(this, [this](const auto&) { rebuildSearches(); });
  collectionClipsProvider(container_, collectionId_).listen(this, [this](const auto&) { rebuildClips(); });
  // The first fill comes last, when all widgets and boxes these three calls write to exist.
  refreshHeader();
  rebuildSearches();
  rebuildClips();
}

// Starts from fallbacks, so a list that has not loaded, or one without this folder, gives the
// title "Folder" in the theme's accent. The colour has to be settled before accent() is called
// further down.
void FolderDetailsView::refreshHeader() {
  const auto folders = collectionsProvider(container_).state().value();
  // Without the reset, a folder that has left the list would keep its old colour.
  folderColor_.reset();
  QString name = QStringLiteral("Folder");
  if (folders) {
    for (const Collection& folder : *folders) {
      if (folder.id != collectionId_) continue;
      name = folder.name;
      folderColor_ = folderColor(folder);
      break;
    }
  }
  title_->setText(name);
  const QColor tone = accent();
  // The constructor puts a FolderTile into tile_, which this cast relies on.
  static_cast<FolderTile*>(tile_)->setColor(tone);
  // This icon lies straight on the window, so the window colour is the one ground it has to stand
  // out from.
  add_->setIcon(shellIcon(QStringLiteral("add"), readableOnAll(tone, {palette().color(QPalette::Window)}, kIconContrast)));
  const std::optional<ViewType> previous = previousViewProvider(container_).state();
  // With no previous view there is nowhere to go back to, so the button goes away and its old
  // tooltip is left alone.
  back_->setVisible(previous.has_value());
  if (previous) {
    back_->setToolTip(QStringLiteral("Back to ") + viewTypeName(*previous));
    back_->setAccessibleName(back_->toolTip());
  }
  back_->setIcon(shellIcon(QStringLiteral("back"), palette().color(QPalette::WindowText)));
}

// Gives the right colour only after refreshHeader() has looked the folder up; until then it is the
// theme's accent.
QColor FolderDetailsView::accent() const { return folderColor_.value_or(korvelColors(this).accent); }

QString FolderDetailsView::titleText() const { return title_->text(); }

// isVisibleTo() ignores whether this view itself is on screen, so null means the button was hidden
// for lack of a previous view, not that the view is hidden.
QToolButton* FolderDetailsView::backButton() const { return back_->isVisibleTo(this) ? back_ : nullptr; }

// Fills a section that has no rows to show and records the kind in the caller's state string. An
// error gives a bare italic line; otherwise a dashed block with an import button is added. It only
// appends, so the caller has to clear the box first.
void FolderDetailsView::showMessage(QVBoxLayout* box, QString& state, const QString& kind, const QString& text,
                                    bool error) {
  state = kind;
  if (error) {
    QLabel* label = helpLabel(text, 0.86, QFont::Normal, this, QPalette::BrightText);
    QFont italic = label->font();
    italic.setItalic(true);
    label->setFont(italic);
    // messageIn() finds the text by this name, here and in the empty block below.
    label->setObjectName(QStringLiteral("sectionMessage"));
    box->addWidget(label);
    return;
  }
  // Nothing yet: the text and a way to bring material in.
  auto* block = new EmptyBlock(this);
  auto* inner = new QVBoxLayout(block);
  inner->setContentsMargins(20, 20, 20, 20);
  inner->setSpacing(12);
  QLabel* label = helpLabel(text, 0.93, QFont::Normal, block, QPalette::PlaceholderText);
  label->setObjectName(QStringLiteral("sectionMessage"));
  label->setAlignment(Qt::AlignCenter);
  inner->addWidget(label);
  auto* import = new QPushButton(QStringLiteral("Import Content"), block);
  import->setObjectName(QStringLiteral("importContentButton"));
  import->setProperty("korvelButton", "chip");
  import->setCursor(Qt::PointingHandCursor);
  import->setIcon(shellIcon(QStringLiteral("add"), accent()));
  import->setIconSize(QSize(16, 16));
  // Opens the same sheet as the header's add button, for the same folder.
  connect(import, &QPushButton::clicked, this, [this] {
    fireAndForget(showAddContentSheet(container_, collectionId_, this), QStringLiteral("Adding to a folder"));
  });
  inner->addWidget(import, 0, Qt::AlignHCenter);
  box->addWidget(block);
}

void FolderDetailsView::rebuildSearches() {
  clearBox(searches_);
  const AsyncValue<std::vector<SavedSearch>>& state = collectionSearchesProvider(container_, collectionId_).state();
  // Loading is tested first and the error next, so value() is dereferenced only after both are
  // ruled out. The same order holds in rebuildClips().
  if (state.isLoading()) {
    searchesState_ = QStringLiteral("loading");
    auto* spinner = new BusySpinner(this, 20);
    spinner->setRunning(true);
    searches_->addWidget(spinner, 0, Qt::AlignLeft);
  } else if (const auto* failure = state.error()) {
    showMessage(searches_, searchesState_, QStringLiteral("error"),
                QStringLiteral("Failed to load discoveries: ") + failure->message, true);
  } else if (state.value()->empty()) {
    showMessage(searches_, searchesState_, QStringLiteral("empty"), QStringLiteral("No discoveries saved yet."), false);
  } else {
    searchesState_ = QStringLiteral("list");
    // Copied first, so the loop runs over a list of its own even if the provider's state is
    // replaced while the cards are built.
    const std::vector<SavedSearch> searches = *state.value();
    for (const SavedSearch& search : searches) searches_->addWidget(new FolderSearchCard(container_, search, this));
  }
}

void FolderDetailsView::rebuildClips() {
  // The old content goes first in every case, so a spinner, message or grid never piles up on the
  // one before.
  clearBox(clips_);
  const AsyncValue<std::vector<ClipEvent>>& state = collectionClipsProvider(container_, collectionId_).state();
  if (state.isLoading()) {
    clipsState_ = QStringLiteral("loading");
    auto* spinner = new BusySpinner(this, 20);
    spinner->setRunning(true);
    clips_->addWidget(spinner, 0, Qt::AlignLeft);
  } else if (const auto* failure = state.error()) {
    showMessage(clips_, clipsState_, QStringLiteral("error"),
                QStringLiteral("Failed to load clipboard items: ") + failure->message, true);
  } else if (state.value()->empty()) {
    showMessage(clips_, clipsState_, QStringLiteral("empty"), QStringLiteral("No clippings added yet."), false);
  } else {
    clipsState_ = QStringLiteral("list");
    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("folderClipGrid"));
    // The column count is worked out from the width the layout passes in, so it can follow the
    // view's width, while each card keeps one set height.
    auto* layout = new ColumnGridLayout(
        kClipTileGap,
        [](double width) { return ColumnGridLayout::columnsForMaxExtent(width, kClipTileMaxWidth, kClipTileGap); },
        FolderClipCard::kHeight, grid);
    const std::vector<ClipEvent> clips = *state.value();
    // The cards are children of the grid, so they go with it when clearBox() deletes it;
    // clearBox() does not look inside widgets.
    for (const ClipEvent& clip : clips) layout->addWidget(new FolderClipCard(container_, clip, grid));
    clips_->addWidget(grid);
  }
}

// Read back from the widgets on display and not from searchesState_.
QString FolderDetailsView::searchesMessage() const { return messageIn(searches_); }

QString FolderDetailsView::clipsMessage() const { return messageIn(clips_); }

void FolderDetailsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The tile and the icons hold colours worked out from the palette earlier, so a new palette
  // needs them worked out again.
  if (event->type() == QEvent::PaletteChange) refreshHeader();
}

// ---- FoldersScreen ----

FoldersScreen::FoldersScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("foldersScreen"));
  stack_ = new QStackedLayout(this);
  spinner_ = new QWidget(this);
  auto* centre = new QVBoxLayout(spinner_);
  auto* spinner = new BusySpinner(spinner_, 20);
  spinner->setRunning(true);
  centre->addWidget(spinner, 0, Qt::AlignCenter);
  error_ = new QLabel(this);
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  // Plain text shows a failure message as it is, even if it holds characters that look like
  // markup.
  error_->setTextFormat(Qt::PlainText);
  empty_ = new KorvelEmptyState(
      QStringLiteral("folders"), QStringLiteral("No Folders Created"),
      QStringLiteral("Folders allow you to segment and bundle related clipboard items, discoveries, and saved query "
                     "results into structured workspace units."),
      QStringLiteral("Create First Folder"), [this] { showCreateFolderDialog(container_, this); }, this);
  // The braced list needs a single element type, hence the casts. The details page is missing here
  // because rebuild() creates it once a folder is selected.
  for (QWidget* page : {spinner_, static_cast<QWidget*>(error_), static_cast<QWidget*>(empty_)}) stack_->addWidget(page);

  HelpAnchor::attach(this, container_, QStringLiteral("folder-library-view"), QStringLiteral("Folders and Collections"),
                     ViewType::folders);
  selectedCollectionIdProvider(container_).listen(this, [this](const auto&) { rebuild(); });
  collectionsProvider(container_).listen(this, [this](const auto&) { rebuild(); });
  rebuild();
}

void FoldersScreen::show(Shown shown, QWidget* page) {
  // Recorded together with the page switch so the two agree. The page has to be in the stack
  // already.
  shown_ = shown;
  stack_->setCurrentWidget(page);
}

void FoldersScreen::rebuild() {
  // A selection comes before anything the folder list says, so the details open even while the
  // list is loading or has failed.
  if (const std::optional<qint64> selected = selectedCollectionIdProvider(container_).state()) {
    // A view for the same id is kept, so a change in the folder list alone does not throw away its
    // sections or scroll position.
    if (!details_ || details_->collectionId() != *selected) {
      if (details_) {
        details_->hide();
        // This call may have started in one of the old view's own handlers, so the view has to
        // stay alive until control is back in the event loop.
        details_->deleteLater();
      }
      details_ = new FolderDetailsView(container_, *selected, this);
      stack_->addWidget(details_);
    }
    show(Shown::details, details_);
    return;
  }
  if (details_) {
    details_->hide();
    details_->deleteLater();
    // Cleared right away although the object still lives for a moment; the next rebuild() would
    // otherwise take the outgoing view for a usable one.
    details_ = nullptr;
  }
  const AsyncValue<std::vector<Collection>>& folders = collectionsProvider(container_).state();
  if (const auto* failure = folders.error()) {
    error_->setText(QStringLiteral("Error: ") + failure->message);
    show(Shown::error, error_);
    return;
  }
  const std::optional<std::vector<Collection>> list = folders.value();
  // Only a list that is present and empty leads to the empty page. An absent one has not arrived
  // yet and falls through to the spinner.
  if (list && list->empty()) {
    show(Shown::empty, empty_);
    return;
  }
  // The spinner covers two cases: the list is still on its way, or it has folders and the first is
  // about to be selected.
  show(Shown::spinner, spinner_);
  if (!list) return;
  // The first folder is selected after this frame, never while building it.
  QTimer::singleShot(0, this, [this] {
    // Everything is read afresh, since a folder may have been selected or the list emptied in the
    // meantime. Several rebuilds can each queue this call; once one of them has set a selection,
    // the others find it and do nothing.
    auto& selected = selectedCollectionIdProvider(container_);
    const auto current = collectionsProvider(container_).state().value();
    // The new selection reaches this screen's listener, and rebuild() then opens the details.
    if (!selected.state() && current && !current->empty()) selected.setState(current->front().id);
  });
}

// Keeps the last error text even after another page has taken over, since rebuild() does not clear
// the label.
QString FoldersScreen::errorText() const { return error_->text(); }

}  // namespace korvel
