/*
 * Lets the user choose a target for each dropped file and answers through a future with the import
 * jobs, or with nothing when closed otherwise. The list model holds the targets; the per-file
 * menus and the bulk buttons write to it, and done() reads it back to build the jobs. Changes to
 * the collections flow through takeFolders, which refreshes the delegate, the model and the bulk
 * menu together. On first showing, the real panel is hidden and a picture of it is animated over
 * the blurred window, until the animation ends and the panel takes its place. The promise is
 * finished once, by done() or else by the destructor.
 */
#include "features/ingestion/presentation/widgets/multi_file_drop_dialog.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/help_engine/help_anchor_registry.h"
#include "core/icons/korvel_icons.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "core/widgets/backdrop_blur.h"
#include "core/utils/literal_menu_text.h"
#include "features/ingestion/presentation/widgets/multi_file_drop_list.h"
#include "core/utils/count_text.h"

namespace korvel {

namespace {

constexpr int kPanelWidth = 600;
constexpr int kPanelHeight = 500;
constexpr double kBarrierOpacity = 0.54;
// The blur's full strength (a Gaussian sigma of 20 is about a radius of 50),
// applied to a quarter-size picture.
constexpr double kDropBackdropScale = 0.25;
// This is 12.5 pixels in the shrunken picture, which look like 50 once it is stretched back to
// four times its size.
constexpr double kDropBlurRadius = 50 * kDropBackdropScale;

// Draws at 24 by 24 real pixels with a ratio of 2, so the icon counts as 12 by 12 and stays sharp
// on dense screens; the dot is 8 wide with a margin of 2 on each side.
QIcon dotIcon(const QColor& color) {
  QPixmap dot(QSize(12, 12) * 2);
  dot.setDevicePixelRatio(2);
  dot.fill(Qt::transparent);
  QPainter p(&dot);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QRectF(2, 2, 8, 8));
  return QIcon(dot);
}

// A check box drawn in the theme's colours: an outlined square, filled with
// the accent and ticked when on (the platform's box is all but invisible on
// the dark panels).
class ThemedCheckBox : public QCheckBox {
 public:
  static constexpr int kBox = 16;
  static constexpr int kGap = 8;
  using QCheckBox::QCheckBox;

  // A label 150 wide in a font 14 high gives 16 + 8 + 150 + 2 = 176 by max(16, 14) + 4 = 20. The
  // painting below uses the same box and gap, so change them together.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {kBox + kGap + metrics.horizontalAdvance(text()) + 2, std::max(kBox, metrics.height()) + 4};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // The whole widget takes the click, since the style's own hit area would not match the box
  // painted here.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    // The inset of 0.75 is half the 1.5 outline, so the stroke stays inside the 16-pixel square;
    // at a height of 20 the top lies at 2 + 0.75 = 2.75.
    const QRectF box(0.75, (height() - kBox) / 2.0 + 0.75, kBox - 1.5, kBox - 1.5);
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(colors.accent);
      p.drawRoundedRect(box, 4, 4);
      QPainterPath tick;
      tick.moveTo(box.left() + 3.5, box.center().y());
      tick.lineTo(box.left() + 6.5, box.bottom() - 4);
      tick.lineTo(box.right() - 3.5, box.top() + 4);
      p.setPen(QPen(colors.background, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    } else {
      p.setPen(QPen(colors.textSecondary, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box, 4, 4);
    }
    // Both branches above leave the brush empty, so this ring does not paint over the box or its
    // tick.
    if (hasFocus()) {
      p.setPen(QPen(withOpacity(colors.accent, 0.6), 1));
      p.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5, 5);
    }
    p.setPen(colors.textPrimary);
    p.drawText(QRect(kBox + kGap, 0, width() - kBox - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

// The row of "Remember this behavior": a click anywhere on it toggles the box.
class ToggleRow : public QWidget {
 public:
  ToggleRow(QCheckBox* box, QWidget* parent) : QWidget(parent), box_(box) {}

 protected:
  // Toggles on a left release inside the row, so dragging off it first cancels. A click on the box
  // itself is consumed by the box and does not toggle it a second time here.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) box_->toggle();
  }

 private:
  QCheckBox* box_;
};

}  // namespace

QFuture<std::optional<QList<ImportJob>>> MultiFileDropDialog::show(QWidget* context, ProviderContainer& container,
                                                                   const QStringList& files) {
  auto* dialog = new MultiFileDropDialog(container, files, context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Taken before the dialog opens, as the dialog deletes itself on closing; the future keeps its
  // own share of the result. This result() hides QDialog's integer result code.
  QFuture<std::optional<QList<ImportJob>>> future = dialog->result();
  dialog->open();
  return future;
}

// The order matters: buildPanel makes the model, delegate and menu that takeFolders fills, and
// applyLook needs all of these to colour them.
MultiFileDropDialog::MultiFileDropDialog(ProviderContainer& container, const QStringList& files, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      container_(container),
      files_(files),
      promise_(std::make_shared<QPromise<std::optional<QList<ImportJob>>>>()) {
  // Started here so that the future from result() counts as running until the dialog answers.
  promise_->start();
  setObjectName(QStringLiteral("multiFileDropDialog"));
  setAccessibleName(QStringLiteral("Drop Dialog"));
  setWindowTitle(QStringLiteral("Import Assets"));
  setModal(true);
  // It covers its window; alone it leaves a margin of barrier around the panel.
  if (parent && parent->window()) {
    setGeometry(parent->window()->geometry());
  } else {
    // 760 by 620 leaves 80 pixels of barrier at the sides and 60 above and below.
    resize(kPanelWidth + 160, kPanelHeight + 120);
  }
  buildPanel();

  CollectionsNotifier& collections = collectionsProvider(container_);
  // While the collections load, or after they failed, there is no value and an empty list goes on
  // to takeFolders.
  const auto take = [this](const AsyncValue<std::vector<Collection>>& value) {
    QList<Collection> folders;
    if (const auto list = value.value())
      for (const Collection& folder : *list) folders.push_back(folder);
    takeFolders(folders);
  };
  collections.listen(this, take);
  // Feeds in the state already at hand, so the folders do not have to wait for the next change.
  take(collections.state());

  entrance_ = new QVariantAnimation(this);
  entrance_->setStartValue(0.0);
  entrance_->setEndValue(1.0);
  entrance_->setDuration(kEntranceMs);
  connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toDouble();
    update();
  });
  // Dropping the picture stops paintEvent from drawing it beneath the real panel. Focus is set
  // after show(), because a hidden button cannot take it, and a progress of 1 keeps showEvent from
  // playing the entrance again.
  connect(entrance_, &QVariantAnimation::finished, this, [this] {
    progress_ = 1;
    panelPicture_ = QPixmap();
    panel_->show();
    importButton_->setFocus();
    update();
  });
  applyLook();
}

MultiFileDropDialog::~MultiFileDropDialog() {
  // A dialog destroyed without closing gives no jobs.
  if (!promise_->future().isFinished()) {
    promise_->addResult(std::nullopt);
    promise_->finish();
  }
}

// The panel sits in no layout of the dialog, so it has a fixed size and is centred by hand here
// and once more in showEvent.
void MultiFileDropDialog::buildPanel() {
  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("dropDialogPanel"));
  panel_->setFixedSize(kPanelWidth, kPanelHeight);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header: icon, title and count, close.
  auto* header = new QWidget(panel_);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 18, 14, 14);
  headerRow->setSpacing(12);
  headerRow->addWidget(KorvelIcons::icon(QStringLiteral("copy"), 22, std::nullopt, header), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("IMPORT ASSETS"), header);
  title->setObjectName(QStringLiteral("dropDialogTitle"));
  QFont mono(QStringLiteral("JetBrains Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(16);
  mono.setWeight(QFont::Bold);
  mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  title->setFont(mono);
  auto* count = new QLabel(
      QStringLiteral("Review ") + countText(qint64(files_.size()), QStringLiteral("item"), QStringLiteral("items")) +
          QStringLiteral(" for ingestion"),
      header);
  count->setObjectName(QStringLiteral("dropDialogCount"));
  // Labels collected here get the secondary text colour in applyLook, again after each palette
  // change.
  mutedLabels_ << count;
  titles->addWidget(title);
  titles->addWidget(count);
  headerRow->addLayout(titles, 1);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("dropDialogClose"));
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setProperty("iconKey", QStringLiteral("close"));
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  headerRow->addWidget(close, 0, Qt::AlignTop);
  column->addWidget(header);

  // Bulk actions.
  auto* bulk = new QWidget(panel_);
  bulk->setObjectName(QStringLiteral("dropDialogBulk"));
  HelpAnchor::attach(bulk, container_, QStringLiteral("multi-file-bulk-actions"),
                     QStringLiteral("Multi-file import bulk actions"));
  auto* bulkRow = new QHBoxLayout(bulk);
  bulkRow->setContentsMargins(20, 8, 20, 8);
  bulkRow->setSpacing(8);
  auto* bulkLabel = new QLabel(QStringLiteral("BULK ACTION:"), bulk);
  QFont small = bulkLabel->font();
  small.setPixelSize(11);
  small.setWeight(QFont::DemiBold);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  bulkLabel->setFont(small);
  mutedLabels_ << bulkLabel;
  bulkRow->addWidget(bulkLabel);
  auto* allToInbox = new QPushButton(QStringLiteral("ALL TO INBOX"), bulk);
  allToInbox->setObjectName(QStringLiteral("allToInbox"));
  allToInbox->setProperty("korvelButton", QStringLiteral("chip"));
  // Push buttons in a dialog are auto-default; switching that off keeps Enter on IMPORT ALL even
  // when this button has the focus.
  allToInbox->setAutoDefault(false);
  connect(allToInbox, &QPushButton::clicked, this, &MultiFileDropDialog::setAllToInbox);
  bulkRow->addWidget(allToInbox);
  allToFolder_ = new QPushButton(QStringLiteral("ALL TO FOLDER"), bulk);
  allToFolder_->setObjectName(QStringLiteral("allToFolder"));
  allToFolder_->setProperty("korvelButton", QStringLiteral("chip"));
  allToFolder_->setAutoDefault(false);
  allToFolder_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the words
  // Hides the style's own menu arrow, since applyLook sets a chevron icon in its place.
  allToFolder_->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { image: none; width: 0; }"));
  bulkMenu_ = new QMenu(allToFolder_);
  bulkMenu_->setObjectName(QStringLiteral("bulkFolderMenu"));
  bulkMenu_->setToolTip(QStringLiteral("Select Target Folder for all"));
  bulkMenu_->setToolTipsVisible(true);
  allToFolder_->setMenu(bulkMenu_);
  allToFolder_->setToolTip(QStringLiteral("Select Target Folder for all"));
  bulkRow->addWidget(allToFolder_);
  bulkRow->addStretch(1);
  column->addWidget(bulk);

  auto* topRule = new QFrame(panel_);
  topRule->setFrameShape(QFrame::HLine);
  column->addWidget(topRule);

  // The files.
  model_ = new DropFileListModel(files_, this);
  // The view does not take ownership of its model or delegate, so both are children of the dialog.
  delegate_ = new DropFileDelegate(this);
  list_ = new QListView(panel_);
  list_->setObjectName(QStringLiteral("dropFileList"));
  HelpAnchor::attach(list_, container_, QStringLiteral("multi-file-list"),
                     QStringLiteral("Multi-file import review list"));
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // The list stays out of the focus chain, leaving the keyboard to the buttons.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFrameShape(QFrame::NoFrame);
  // Lets the view receive mouse moves with no button held.
  list_->setMouseTracking(true);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->viewport()->setAutoFillBackground(false);
  // The menu is built afresh for each request, so it shows the folders of that moment. popup()
  // returns at once, hence the menu deletes itself on closing.
  connect(delegate_, &DropFileDelegate::targetMenuRequested, this, [this](int row, const QPoint& at) {
    QMenu* menu = makeTargetMenu(row);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
  });
  column->addWidget(list_, 1);

  auto* bottomRule = new QFrame(panel_);
  bottomRule->setFrameShape(QFrame::HLine);
  column->addWidget(bottomRule);

  // Footer: remember, Cancel, IMPORT ALL.
  auto* footer = new QWidget(panel_);
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(20, 12, 20, 14);
  footerRow->setSpacing(10);
  rememberBox_ = new ThemedCheckBox(QStringLiteral("Remember this behavior"), footer);
  rememberBox_->setObjectName(QStringLiteral("rememberDropBehavior"));
  auto* rememberRow = new ToggleRow(rememberBox_, footer);
  HelpAnchor::attach(rememberRow, container_, QStringLiteral("multi-file-remember-choice"),
                     QStringLiteral("Remember import behavior"));
  auto* rememberLayout = new QHBoxLayout(rememberRow);
  rememberLayout->setContentsMargins(0, 0, 0, 0);
  rememberLayout->addWidget(rememberBox_);
  // remember_ mirrors the box and is written nowhere else; setRemember goes through the box too,
  // so the two cannot drift apart.
  connect(rememberBox_, &QCheckBox::toggled, this, [this](bool on) { remember_ = on; });
  footerRow->addWidget(rememberRow);
  footerRow->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), footer);
  cancel->setObjectName(QStringLiteral("dropDialogCancel"));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  footerRow->addWidget(cancel);
  importButton_ = new QPushButton(QStringLiteral("IMPORT ALL"), footer);
  importButton_->setObjectName(QStringLiteral("importAll"));
  importButton_->setProperty("korvelButton", QStringLiteral("filled"));
  importButton_->setDefault(true);
  HelpAnchor::attach(importButton_, container_, QStringLiteral("multi-file-import-action"),
                     QStringLiteral("Import all files"));
  connect(importButton_, &QPushButton::clicked, this, &MultiFileDropDialog::handleImport);
  footerRow->addWidget(importButton_);
  column->addWidget(footer);

  // In a window of 1400 by 900 the panel lands at 400, 200.
  panel_->move((width() - kPanelWidth) / 2, (height() - kPanelHeight) / 2);
}

void MultiFileDropDialog::applyLook() {
  const KorvelColors colors = korvelColors(this);
  delegate_->setColors(colors);
  // The selector names the panel, so its border and background do not spread to the child widgets.
  // The colours are written with their alpha, which a plain hex name would drop.
  panel_->setStyleSheet(QStringLiteral("#dropDialogPanel { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(colors.panel.name(QColor::HexArgb), colors.hairline.color.name(QColor::HexArgb)));
  for (QLabel* label : mutedLabels_) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colors.textSecondary);
    label->setPalette(palette);
  }
  if (auto* close = panel_->findChild<QToolButton*>(QStringLiteral("dropDialogClose")))
    close->setIcon(KorvelIcons::tintedIcon(QStringLiteral("close"), 18, colors.textSecondary));
  allToFolder_->setIcon(KorvelIcons::tintedIcon(QStringLiteral("chevron_down"), 14, colors.textPrimary));
  rebuildBulkMenu();
  list_->viewport()->update();
}

void MultiFileDropDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // A palette change can arrive before buildPanel has made the delegate, when there is nothing to
  // recolour yet.
  if (event->type() == QEvent::PaletteChange && delegate_) applyLook();
}

// Runs for the first state and for each later change of the collections, even while the user is
// choosing. The model is given the ids still on offer: if folder 7 goes and 3 stays, it gets just
// 3. With no folders the bulk folder button is hidden.
void MultiFileDropDialog::takeFolders(const QList<Collection>& folders) {
  folders_ = folders;
  delegate_->setFolders(folders);
  QList<qint64> ids;
  for (const Collection& folder : folders) ids << folder.id;
  model_->keepOnlyTargets(ids);
  allToFolder_->setVisible(!folders.isEmpty());
  rebuildBulkMenu();
  list_->viewport()->update();
}

void MultiFileDropDialog::rebuildBulkMenu() {
  // Clearing also deletes the actions this menu owns, along with the callbacks they hold.
  bulkMenu_->clear();
  for (const Collection& folder : folders_) {
    // The id is copied for the callback, since `folder` ends with the loop and folders_ may be
    // replaced before the click.
    const qint64 id = folder.id;
    bulkMenu_->addAction(dotIcon(folderColor(folder)), literalMenuText(folder.name), this,
                         [this, id] { setAllToFolder(id); });
  }
}

// The caller has to see to the menu's deletion; otherwise it lives as long as the dialog. Each
// action keeps the row it was built for, and an empty target stands for the Inbox.
QMenu* MultiFileDropDialog::makeTargetMenu(int row) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("fileTargetMenu"));
  menu->addAction(KorvelIcons::tintedIcon(QStringLiteral("inbox"), 16, accentInk(this)), QStringLiteral("Add to Inbox"),
                  this,
                  [this, row] { setTarget(row, std::nullopt); });
  for (const Collection& folder : folders_) {
    const qint64 id = folder.id;
    menu->addAction(dotIcon(folderColor(folder)), literalMenuText(folder.name), this,
                    [this, row, id] { setTarget(row, id); });
  }
  return menu;
}

// Built from the folders rather than from a menu, so it has to follow the entries and order of
// makeTargetMenu.
QStringList MultiFileDropDialog::targetMenuEntries() const {
  QStringList entries{QStringLiteral("Add to Inbox")};
  for (const Collection& folder : folders_) entries << folder.name;
  return entries;
}

// Reads the real menu and undoes the doubling: a folder "R&D" is held as "R&&D" and comes back as
// "R&D".
QStringList MultiFileDropDialog::bulkMenuEntries() const {
  QStringList entries;
  // isHidden() tells whether the button itself was hidden by takeFolders; isVisible() would also
  // be false while the panel is hidden for the entrance.
  if (allToFolder_->isHidden()) return entries;
  // As shown: a folder's "&" is doubled only for the menu.
  for (const QAction* action : bulkMenu_->actions())
    entries << QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
  return entries;
}

// A row outside the list reads a default-made entry instead of failing.
std::optional<qint64> MultiFileDropDialog::targetOf(int row) const { return model_->files().value(row).target; }

void MultiFileDropDialog::setTarget(int row, std::optional<qint64> folderId) { model_->setTarget(row, folderId); }

void MultiFileDropDialog::setAllToInbox() { model_->setAllTargets(std::nullopt); }

void MultiFileDropDialog::setAllToFolder(qint64 folderId) { model_->setAllTargets(folderId); }

void MultiFileDropDialog::setRemember(bool remember) { rememberBox_->setChecked(remember); }

// Both tests are needed: before the dialog is first shown the panel has not been hidden yet, but
// progress is still 0.
bool MultiFileDropDialog::isSettled() const { return !panel_->isHidden() && progress_ >= 1; }

void MultiFileDropDialog::handleImport() {
  // importing_ is not set back, so a second trigger while the choice is being stored does nothing.
  if (importing_) return;
  importing_ = true;
  importButton_->setText(QStringLiteral("STARTING..."));
  importButton_->setEnabled(false);
  const QList<DroppedFile>& files = model_->files();
  // A choice is remembered when all files share one target: 4, 4, 4 stores the folder behaviour, a
  // list all bound for the Inbox stores the clipboard behaviour, and 4 next to Inbox stores
  // nothing and goes straight on to the import.
  if (remember_ && !files.isEmpty()) {
    const std::optional<qint64> first = files.front().target;
    const bool uniform =
        std::all_of(files.begin(), files.end(), [&first](const DroppedFile& file) { return file.target == first; });
    if (uniform) {
      // The folder itself is not kept: later drops go to the folder selected then.
      const ExternalDropBehavior behavior = first ? ExternalDropBehavior::folder : ExternalDropBehavior::clipboard;
      QFuture<void> storing = externalDropBehaviorProvider(container_).setBehavior(behavior);
      // The dialog stays open until the setting is stored. A failure is logged and the import goes
      // ahead all the same.
      whenFinished(storing, this, [this](QFuture<void> stored) {
        if (std::exception_ptr error = futureError(stored))
          logger().warning("Failed to remember the drop behavior: " + describeError(error));
        finishImport();
      });
      // Without this return the dialog would close at once instead of waiting for the callback.
      return;
    }
  }
  finishImport();
}

void MultiFileDropDialog::finishImport() {
  // The user can still cancel while the choice is being stored; done() has then answered with no
  // jobs, and accepting a closed dialog has to be avoided.
  if (!isVisible()) return;
  accept();
}

// accept(), reject() and Escape all end up here. The answer is given before QDialog::done, which
// closes the dialog and so starts its deletion.
void MultiFileDropDialog::done(int result) {
  // Keeps a second call from adding another result to a finished promise.
  if (!promise_->future().isFinished()) {
    if (result == QDialog::Accepted) {
      QList<ImportJob> jobs;
      for (const DroppedFile& file : model_->files()) jobs.push_back(ImportJob{file.path, file.target});
      // Wrapped explicitly, so that even an empty list counts as an answer and differs from the
      // nullopt of a cancelled dialog.
      promise_->addResult(std::optional<QList<ImportJob>>(jobs));
    } else {
      promise_->addResult(std::nullopt);
    }
    promise_->finish();
  }
  QDialog::done(result);
}

// ---- the entrance ----

void MultiFileDropDialog::captureBackdrop() {
  QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
  // With no visible window the pictures stay null, and paintEvent falls back to the plain fill and
  // barrier.
  if (!window || !window->isVisible()) return;
  // On the window's own colour, so that what the window leaves transparent
  // does not show the barrier through the blur.
  WindowBackdrop captured = captureWindowBackdrop(window, kDropBackdropScale, kDropBlurRadius);
  backdrop_ = std::move(captured.sharp);
  blurredBackdrop_ = std::move(captured.blurred);
}

void MultiFileDropDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A further show event, during the entrance or after it, must not restart the animation.
  if (entrance_->state() == QAbstractAnimation::Running || progress_ >= 1) return;
  panel_->move((width() - kPanelWidth) / 2, (height() - kPanelHeight) / 2);
  captureBackdrop();
  // The layout has to be settled before the grab, or the picture could show children at stale
  // places; the panel is hidden afterwards so that it does not cover its own animated picture.
  panel_->layout()->activate();
  panelPicture_ = panel_->grab();
  panel_->hide();
  entrance_->start();
}

void MultiFileDropDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The backdrop is stretched to the dialog and the panel picture is scaled at each step, so both
  // need smoothing.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double t = std::clamp(progress_, 0.0, 1.0);
  p.fillRect(rect(), palette().color(QPalette::Window));
  if (!backdrop_.isNull()) {
    p.drawImage(rect(), backdrop_);
    // The blurred picture fades in over the sharp one, so the window seems to go out of focus.
    // Opacity returns to 1 afterwards, or the barrier, whose alpha already follows t, would be
    // faded twice.
    p.setOpacity(t);
    p.drawImage(rect(), blurredBackdrop_);
    p.setOpacity(1);
  }
  // The alpha is 0 at the start, int(68.85) = 68 halfway and int(137.7) = 137 at the end.
  p.fillRect(rect(), QColor(0, 0, 0, int(255 * kBarrierOpacity * t)));
  // The picture exists during the entrance; after that the real panel paints itself as a child
  // widget.
  if (!panelPicture_.isNull()) {
    // Fades in and grows from 0.8, overshooting a little before it settles.
    const double scale = 0.8 + 0.2 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
    const QRectF target(panel_->geometry());
    const QPointF centre = target.center();
    // Where the curve peaks at about 1.1, the scale is 0.8 + 0.22 = 1.02 and the picture about 612
    // by 510; at t = 1 it matches the 600 by 500 panel, so the switch does not jump.
    const QSizeF size = target.size() * scale;
    p.setOpacity(t);
    p.drawPixmap(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
                 panelPicture_, QRectF(panelPicture_.rect()));
  }
}

}  // namespace korvel
