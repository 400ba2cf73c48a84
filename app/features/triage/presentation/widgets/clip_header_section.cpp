/*
 * Draws the top card of a clip's details (badges, title, source line, action buttons) and the
 * controls that put the clip into folders. The card is built once from the clip; for a url clip,
 * stored page metadata later rewrites the title and source line. The folder button, its dialog and
 * the folder chips share no state with each other: they each watch the clip's folder ids in the
 * database. A click in the dialog only sends a change through the collection manager, and ticks,
 * count and chips follow when those watches report the new ids. Button and chips also wait for the
 * folder list and stay hidden until it has loaded.
 */
#include "features/triage/presentation/widgets/clip_header_section.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/clip_copy_back.h"
#include "core/services/platform_util.h"
#include "core/state/app_state.h"
#include "core/state/folder_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme_host.h"
#include "core/models/clip_utils.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/create_folder_dialog.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/future_watch.h"
#include "core/utils/literal_menu_text.h"
#include "features/triage/domain/clip_kind_label.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/triage_widgets.h"

namespace korvel {

namespace {

// Marks the folders that hold the clip; the other rows use the same icon in a dimmed text colour,
// so colour alone tells them apart.
const QColor kTicked(0xFF4CAF50u);

bool holds(const std::vector<qint64>& ids, qint64 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// ---- the section ----

ClipHeaderSection::ClipHeaderSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), container_(container), clip_(clip) {
  setObjectName(QStringLiteral("clipHeaderSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 20);
  column->setSpacing(12);

  badges_ = new QWidget(this);
  auto* badgeRow = new FlowLayout(8, badges_);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->addWidget(new HeaderBadge(clip.tag.value_or(QStringLiteral("UNTAGGED")), true, badges_));
  const QString type = clip_utils::contentTypeLabel(clip);
  const QString subtype = clip_utils::subtypeLabel(clip);
  badgeRow->addWidget(new HeaderBadge(type, false, badges_));
  // A file of no known kind is only "File": the badge is not said twice.
  if (subtype.compare(type, Qt::CaseInsensitive) != 0) {
    auto* kind = new HeaderBadge(subtype, false, badges_);
    badgeRow->addWidget(kind);
    // A copied text is named for the language its code reads as, once read.
    if (kindReadFromText(clip)) {
      // The label is worked out on a pool thread, so a long text does not hold up the window. The
      // payload is captured by value because the clip reference may be gone by the time the thread
      // runs.
      QFuture<QString> reading = QtConcurrent::run([payload = clip.payload] { return textKindLabel(payload); });
      whenFinished(reading, kind, [kind](QFuture<QString> done) {
        // result() rethrows a failed future's exception, so the error is checked first; on failure
        // the badge keeps its subtype label.
        if (!futureError(done)) kind->setText(done.result().toUpper());
      });
    }
  }
  column->addWidget(badges_);

  // Up to three lines; a longer title (or one long word, a link) ends in an ellipsis.
  title_ = new ClampedText(QString(), 3, this);
  title_->setObjectName(QStringLiteral("clipTitle"));
  title_->setFont(pixelFont(font(), 22, QFont::ExtraBold));
  column->addWidget(title_);
  source_ = plainLabel(QString(), QString(), this);
  source_->setObjectName(QStringLiteral("clipSourceLine"));
  wrapFreely(source_);
  source_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  source_->setFont(pixelFont(font(), 13, QFont::Normal));
  column->addWidget(source_);

  auto* actions = new QWidget(this);
  auto* actionRow = new FlowLayout(10, actions);
  actionRow->setContentsMargins(0, 4, 0, 0);
  if (clip_utils::clipCanOpenNatively(clip)) {
    // Being a PDF changes only the icon and the words on the button; both cases open through the
    // same call.
    const bool pdf = clip_utils::isDirectPdfTarget(clip.payload);
    // A file named by a text kept as copied (a "file://" address, a line end) opens at its path.
    const QString payload =
        isFileBackedContentType(clip.contentType) ? normalizeLocalArtifactPath(clip.payload) : clip.payload;
    actionRow->addWidget(new PrimaryActionButton(
        pdf ? QStringLiteral("file") : QStringLiteral("url"),
        pdf ? QStringLiteral("OPEN PDF") : QStringLiteral("OPEN IN NATIVE APP"),
        [payload] { (void)PlatformUtil::openNative(payload); }, actions));
  }
  // Reads clip_ at the time of the click, through this; the button is a descendant of the section
  // and so cannot outlive it.
  actionRow->addWidget(new SecondaryActionButton(QStringLiteral("copy"), QStringLiteral("COPY SOURCE"), [this] {
    copyClipBack(clip_.id, clip_.contentType, clip_.payload);
    showJoyfulSnackBar(this, QStringLiteral("Source copied to clipboard"));
  }, actions));
  actionRow->addWidget(new FolderSelector(container, clip.id, actions));
  column->addWidget(actions);
  column->addWidget(new BelongsToFolders(container, clip.id, this));

  // Fills both lines from the clip alone, so that they have text before any metadata exists and
  // for clips that are not urls.
  showMetadata(std::nullopt);
  if (clip.contentType == QLatin1String("url")) {
    UrlMetadataNotifier& metadata = urlMetadataProvider(container, clip.id);
    // The listener is for later changes only; the call after it shows the row that may already be
    // there.
    metadata.listen(this, [this, &metadata](const auto&) { showMetadata(metadata.row()); });
    showMetadata(metadata.row());
  }
  // Has to come after title_ and source_ are created, as it colours both.
  applyLook();
}

ClipHeaderSection::~ClipHeaderSection() = default;

// Follows the order of creation: tag, type, then the subtype if it differs from the type. The last
// one changes once the language of a copied text has been read.
QStringList ClipHeaderSection::badgeTexts() const {
  QStringList out;
  for (HeaderBadge* badge : badges_->findChildren<HeaderBadge*>()) out << badge->text();
  return out;
}

QString ClipHeaderSection::title() const { return title_->text(); }

// An empty metadata value means there is no page data yet. Colours are left alone, because
// applyLook derives them from clip_ and not from the metadata.
void ClipHeaderSection::showMetadata(const std::optional<UrlMetadataData>& metadata) {
  title_->setText(clip_utils::clipDisplayTitle(clip_, metadata));
  source_->setText(clip_utils::clipSourceLine(clip_, metadata));
}

void ClipHeaderSection::applyLook() {
  const DetailLook look = DetailLook::of(this);
  // A title generated for the clip, rather than taken from it, is shown in the muted colour like a
  // placeholder.
  const bool placeholder = clip_utils::isGeneratedClipboardTitle(clip_);
  title_->setProperty("muted", placeholder);
  title_->setColor(placeholder ? look.muted : look.text);
  source_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.muted)));
}

void ClipHeaderSection::changeEvent(QEvent* event) {
  // Title and source line store their colours, so a theme change has to set them again. The card's
  // own colours are read afresh in paintEvent and need nothing here.
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void ClipHeaderSection::paintEvent(QPaintEvent*) {
  const DetailLook look = DetailLook::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // A pen is centred on its path, so the half-pixel inset keeps a border of width 1 inside the
  // widget: at 200 px wide the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.colors.radius, look.colors.radius);
  // A theme may leave the panel colour unset, which shows as an invalid QColor; the plain surface
  // colour then fills the card.
  painter.fillPath(path, look.colors.panel.isValid() ? look.colors.panel : look.surface);
  painter.setPen(QPen(look.colors.hairline.color, look.colors.borderWidth));
  painter.drawPath(path);
}

// ---- the folder button ----

FolderSelector::FolderSelector(ProviderContainer& container, QString clipId, QWidget* parent)
    : QWidget(parent), container_(container), clipId_(std::move(clipId)) {
  setObjectName(QStringLiteral("folderSelector"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  button_ = new SecondaryActionButton(QStringLiteral("folders"), QStringLiteral("ADD TO FOLDER"),
                                      [this] { openDialog(); }, this);
  row->addWidget(button_);
  // membership_ must be set before either listener or the first refresh() runs, since refresh()
  // reads its value without a null check.
  membership_ = dbProvider(container).watchCollectionIdsForClip(clipId_);
  membership_->listen(this, [this](const std::vector<qint64>&) { refresh(); });
  collectionsProvider(container).listen(this, [this](const auto&) { refresh(); });
  refresh();
}

FolderSelector::~FolderSelector() = default;

void FolderSelector::refresh() {
  const bool ready = collectionsProvider(container_).state().hasData();
  button_->setVisible(ready);  // loading or failed: nothing to offer
  // Ids that have not loaded yet count as none, so the button first offers to add the clip.
  const std::vector<qint64> ids = membership_->value().value_or(std::vector<qint64>{});
  if (ids.empty()) {
    button_->setIconKey(QStringLiteral("folders"));
    button_->setLabel(QStringLiteral("ADD TO FOLDER"));
  } else {
    button_->setIconKey(QStringLiteral("folders_open"));
    // Counts the ids themselves: two ids give "INDEXED IN 2" even if one of them has no folder in
    // the loaded list, in which case BelongsToFolders shows one chip.
    button_->setLabel(QStringLiteral("INDEXED IN %1").arg(ids.size()));
  }
}

// Returns null while the folder list is not loaded. Otherwise open() returns at once without
// waiting for an answer, and the dialog deletes itself on closing, so a caller must not keep the
// pointer beyond that.
FolderSelectionDialog* FolderSelector::openDialog() {
  const auto folders = collectionsProvider(container_).state().value();
  if (!folders) return nullptr;
  // The dialog gets the folder list as it is now and does not follow later changes to it; the
  // membership passed here is only its starting state.
  auto* dialog = new FolderSelectionDialog(container_, clipId_, *folders,
                                           membership_->value().value_or(std::vector<qint64>{}), window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

// ---- the folder dialog ----

FolderSelectionDialog::FolderSelectionDialog(ProviderContainer& container, QString clipId,
                                             std::vector<Collection> folders, std::vector<qint64> membership,
                                             QWidget* parent)
    : QDialog(parent),
      container_(container),
      clipId_(std::move(clipId)),
      folders_(std::move(folders)),
      membership_(std::move(membership)) {
  setObjectName(QStringLiteral("folderSelectionDialog"));
  setModal(true);
  QVBoxLayout* column = dialogColumn(this, QStringLiteral("ADD TO FOLDER"));
  // With no folders, rows_ stays empty and showMembership has nothing to mark.
  if (folders_.empty()) {
    auto* none = new QLabel(QStringLiteral("No folders created yet."), this);
    none->setObjectName(QStringLiteral("noFolders"));
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 16, 0, 8);
    column->addWidget(none);
    // The way to a first folder, with this clip in it.
    auto* create = new QPushButton(QStringLiteral("New Folder"), this);
    create->setObjectName(QStringLiteral("newFolderButton"));
    create->setProperty("korvelButton", QStringLiteral("outlined"));
    create->setIcon(shellIcon(QStringLiteral("folder_badge_plus"), palette().color(QPalette::WindowText)));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { createFolder(); });
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addSpacing(8);
  } else {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const Collection& folder : folders_) {
      auto* row = new QPushButton(list);
      row->setObjectName(QStringLiteral("folderRow"));
      // showMembership reads this property back to learn which folder a row stands for.
      row->setProperty("folderId", folder.id);
      // A button takes "&" in its text as a shortcut mark, so a folder named "R&D" would lose the
      // sign if its name were set raw.
      row->setText(literalMenuText(folder.name));
      row->setIconSize(QSize(18, 18));
      row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      row->setCursor(Qt::PointingHandCursor);
      row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; background: transparent; }"
                                        "QPushButton:hover { background: %1; }")
                             .arg(cssColor(korvelColors(this).hoverFill)));
      const qint64 id = folder.id;
      connect(row, &QPushButton::clicked, this, [this, id] { toggle(id); });
      rows->addWidget(row);
      rows_ << row;
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the background fill of its widget on.
    list->setAutoFillBackground(false);
    // Measured after the rows are added. A list 150 px high gets a minimum of 150 and needs no
    // scrolling; one of 900 px is held at 400 and scrolls.
    scroll->setMinimumHeight(std::min(400, list->sizeHint().height()));
    scroll->setMaximumHeight(400);
    column->addWidget(scroll);
  }
  auto* done = new QPushButton(QStringLiteral("DONE"), this);
  done->setObjectName(QStringLiteral("folderDialogDone"));
  done->setProperty("korvelButton", QStringLiteral("text"));
  done->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(done);

  // Gives the rows their icons from the ids passed in, without waiting for the watch below to
  // deliver.
  showMembership(membership_);
  live_ = dbProvider(container).watchCollectionIdsForClip(clipId_);
  live_->listen(this, [this](const std::vector<qint64>& ids) { showMembership(ids); });
}

FolderSelectionDialog::~FolderSelectionDialog() = default;

QList<QAbstractButton*> FolderSelectionDialog::rows() const { return rows_; }

bool FolderSelectionDialog::isTicked(qint64 folderId) const { return holds(membership_, folderId); }

// Takes the new ids as the whole truth and marks all rows again. The constructor passes
// membership_ itself, which makes the assignment below a harmless self-assignment.
void FolderSelectionDialog::showMembership(const std::vector<qint64>& membership) {
  membership_ = membership;
  const QColor dimmed = withOpacity(palette().color(QPalette::WindowText), 0.3);
  for (QAbstractButton* row : rows_) {
    const bool ticked = holds(membership_, row->property("folderId").toLongLong());
    row->setProperty("ticked", ticked);
    row->setIcon(shellIcon(QStringLiteral("check_circle"), ticked ? kTicked : dimmed));
  }
}

// Opens the naming dialog and hands it a function that creates the folder and then files the clip
// in it. The function captures the container's address and a copy of the clip id, so it reads no
// member of this dialog; self tells it whether the dialog still exists.
CreateFolderDialog* FolderSelectionDialog::createFolder() {
  ProviderContainer* c = &container_;
  const QString clipId = clipId_;
  QPointer<FolderSelectionDialog> self = this;
  auto* dialog = new CreateFolderDialog(
      [c, clipId, self](const QString& name, qint64 color) -> QFuture<qint64> {
        // Once this dialog is gone no folder is created, and the caller receives a failed future
        // instead of an id.
        if (!self) return QtFuture::makeExceptionalFuture<qint64>(std::make_exception_ptr(std::runtime_error("closed")));
        // The dialog is the context of the continuation, so it runs on the dialog's thread and is
        // dropped if the dialog is destroyed first.
        return dbProvider(*c).createCollection(name, color).then(self.data(), [c, clipId](qint64 id) {
          // The new id is returned without waiting for this step. If adding the clip fails, the
          // folder still exists and its creation still counts as a success.
          fireAndForget(collectionManagerProvider(*c).addClipToCollection(clipId, id),
                        QStringLiteral("Adding the clip to its new folder"));
          return id;
        });
      },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The clip is in its new folder: there is nothing left to pick here.
  connect(dialog, &QDialog::accepted, this, &QDialog::accept);
  dialog->open();
  return dialog;
}

// Picks the direction from the last known ids: with {3, 7}, a click on 7 removes the clip from it
// and a click on 5 adds it. The tick is not touched here; it changes when live_ delivers the new
// list.
void FolderSelectionDialog::toggle(qint64 folderId) {
  CollectionManager& manager = collectionManagerProvider(container_);
  QFuture<void> change = isTicked(folderId) ? manager.removeClipFromCollection(clipId_, folderId)
                                            : manager.addClipToCollection(clipId_, folderId);
  fireAndForget(change, QStringLiteral("Changing the clip's folders"));
}

// ---- the folder chips ----

BelongsToFolders::BelongsToFolders(ProviderContainer& container, QString clipId, QWidget* parent)
    : QWidget(parent), container_(container), clipId_(std::move(clipId)) {
  setObjectName(QStringLiteral("belongsToFolders"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(8);
  heading_ = new QLabel(QStringLiteral("BELONGS TO FOLDERS"), this);
  heading_->setObjectName(QStringLiteral("belongsHeading"));
  heading_->setFont(pixelFont(font(), 11, QFont::Bold, 1.2));
  column->addWidget(heading_);
  chipRow_ = new FlowLayout(8);
  column->addLayout(chipRow_);
  // As refresh() reads membership_, the watch has to exist before the listeners and the first
  // refresh().
  membership_ = dbProvider(container).watchCollectionIdsForClip(clipId_);
  membership_->listen(this, [this](const std::vector<qint64>&) { refresh(); });
  collectionsProvider(container).listen(this, [this](const auto&) { refresh(); });
  refresh();
}

BelongsToFolders::~BelongsToFolders() = default;

QList<FolderChip*> BelongsToFolders::chips() const { return findChildren<FolderChip*>(); }

// Rebuilds the chips from nothing on each change of the ids or the folder list. Clearing comes
// first so that the early return leaves no old chips behind.
void BelongsToFolders::refresh() {
  chipRow_->clear();
  const auto folders = collectionsProvider(container_).state().value();
  const std::vector<qint64> ids = membership_->value().value_or(std::vector<qint64>{});
  if (!folders || ids.empty()) {
    // A hidden widget takes no room in its parent's layout, so heading and chips leave no gap for
    // a clip without folders.
    hide();
    return;
  }
  heading_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(DetailLook::of(this).muted)));
  // Chips follow the order of the folder list, not of the ids: folders 1, 2, 3 with ids {3, 1, 9}
  // give chips for 1 and 3.
  for (const Collection& folder : *folders) {
    if (!holds(ids, folder.id)) continue;  // an id without a folder gets no chip
    auto* chip = new FolderChip(folder, this);
    const qint64 id = folder.id;
    connect(chip, &FolderChip::clicked, this, [this, id] {
      // The folder is chosen before the view is switched, so the folders view opens with the
      // selection already made.
      selectedCollectionIdProvider(container_).setState(id);
      selectedViewProvider(container_).select(ViewType::folders);
    });
    chipRow_->addWidget(chip);
  }
  // Undoes the hide() of an earlier refresh that had nothing to show.
  show();
}

FolderChip::FolderChip(const Collection& folder, QWidget* parent) : QAbstractButton(parent), folder_(folder) {
  setObjectName(QStringLiteral("folderChip"));
  setText(folder.name);
  // paintEvent may cut a long name short; the tooltip still gives it in full.
  setToolTip(folder.name);
  setCursor(Qt::PointingHandCursor);
}

// The stored number is read as 0xAARRGGBB: 0xFF4CAF50 gives an opaque colour with red 4C, green AF
// and blue 50.
QColor FolderChip::color() const { return QColor::fromRgba(static_cast<QRgb>(folder_.colorValue)); }

QSize FolderChip::sizeHint() const {
  // Left padding 12, icon 14, gap 6, the text, right padding 12: a name 50 px wide asks for 94 px.
  // paintEvent uses the same numbers, so change both together.
  return QSize(12 + 14 + 6 + fontMetrics().horizontalAdvance(text()) + 12, fontMetrics().height() + 12);
}

void FolderChip::paintEvent(QPaintEvent*) {
  const DetailLook look = DetailLook::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tone = color();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  // A radius of half the height rounds the ends fully into a pill.
  path.addRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.fillPath(path, withOpacity(tone, underMouse() ? 0.2 : 0.12));
  painter.setPen(QPen(withOpacity(tone, 0.7), 1));
  painter.drawPath(path);
  const qreal ratio = devicePixelRatioF();
  // Centres the icon by height: in a chip 28 px high it starts at 7.
  painter.drawImage(QRectF(12, (height() - 14) / 2.0, 14, 14), KorvelIcons::render(QStringLiteral("folders"), 14, tone, ratio));
  painter.setPen(look.text);
  // The text starts at 32, which is 12 + 14 + 6 from sizeHint(). At the hinted 94 px it has 54 px
  // for a 50 px name, so the ellipsis appears only when the layout makes the chip narrower.
  painter.drawText(QRect(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width() - 40));
}

}  // namespace korvel
