/*
 * Shows one library item as a card that can be expanded, opened in a detail dialog, added to a
 * brief or dragged. LibraryAssetCard holds the state and the mouse handling, while AssetCardShell
 * lays out and paints the face. Button clicks in the shell come back to the card through the
 * Actions callbacks; the card then calls setExpanded(), and a new asset or added flag arrives
 * through setAsset(), both ending in the shell's apply(). Adding runs the callback given to the
 * card and leaves the added flag alone until setAsset() brings a new one. A second shell without
 * actions serves as the picture under the pointer during a drag.
 */
#include "features/brief_studio/presentation/widgets/library_asset_card.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dismiss_barrier.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"
#include "features/brief_studio/presentation/widgets/brief_drag_data.h"
#include "features/brief_studio/presentation/widgets/looping_ticker_text.h"
#include "features/brief_studio/presentation/widgets/studio_widgets.h"
#include "features/brief_studio/domain/services/brief_secrets.h"

namespace korvel {

namespace {

// What a sensitive item shows in place of its text.
QString maskedAssetText(const BriefLibraryAsset& asset) {
  // The content is passed in just to name its kind; the sentence itself is what both the card and
  // the detail dialog put in place of the text.
  return briefSecretKind(asset.content) +
         QStringLiteral(" held back. Added to a brief, it stays masked until revealed.");
}

// Counted from the moment Qt delivers the ToolTip event, not from the moment the pointer enters
// the badge.
constexpr int kTooltipWaitMs = 250;
// dragPixmap() rounds its clip and shadow from a literal 16, so a new radius here has to be
// carried over there, or the dragged picture gets other corners than the card.
constexpr int kAssetCardRadius = 16;
const QColor kTeal(0x00, 0x96, 0x88);

// The "Already added" chip of the detail dialog.
QLabel* addedChip(QWidget* parent) {
  auto* chip = new QLabel(QStringLiteral("Already added"), parent);
  chip->setObjectName(QStringLiteral("alreadyAddedChip"));
  chip->setFont(smallerFont(parent->font(), 1));
  applyStyleSheet(chip, QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                     " padding: 2px 10px; font-weight: 600; }")
                          .arg(cssColor(kTeal), cssColor(withOpacity(kTeal, 0.10)),
                               cssColor(withOpacity(kTeal, 0.45))));
  // Keeps the chip at its size hint, so spare width in the dialog's head row goes to the title.
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return chip;
}

}  // namespace

// The match is exact and case-sensitive; any other section, an empty one included, gets the layers
// icon.
QString librarySourceBadgeIcon(const QString& section) {
  if (section == QLatin1String("Clips")) return QStringLiteral("clipboard");
  if (section == QLatin1String("Research")) return QStringLiteral("travel_explore");
  if (section == QLatin1String("Saved")) return QStringLiteral("snippet_folder");
  return QStringLiteral("layers");
}

// Missing, empty and blank types all end as "Content item", because the value is trimmed before
// the test: " Article " gives "Article", and "  " gives the fallback.
QString libraryContentTypeText(const BriefLibraryAsset& asset) {
  const QString type = briefMetadataText(asset.metadata, brief_metadata::contentType).value_or(QString()).trimmed();
  return type.isEmpty() ? QStringLiteral("Content item") : type;
}

// ---- badges ----

AssetMetaIcon::AssetMetaIcon(QString iconKey, const QString& tooltip, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), iconKey_(std::move(iconKey)), color_(std::move(color)) {
  setToolTip(tooltip);
  // The badge paints an icon and no text, so the tooltip doubles as its name for screen readers.
  setAccessibleName(tooltip);
  setFixedSize(26, 26);
}

bool AssetMetaIcon::event(QEvent* event) {
  // The tooltip waits a quarter of a second.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // Copied out now because the event no longer exists when the timer fires.
    const QPoint at = help->globalPos();
    QPointer<AssetMetaIcon> self(this);
    QTimer::singleShot(kTooltipWaitMs, this, [self, at] {
      // The pointer may have left during the wait, in which case nothing is shown.
      if (self && self->underMouse()) QToolTip::showText(at, self->toolTip(), self);
    });
    // Reports the event as handled; passing it on to QWidget::event() would show the tooltip at
    // once and skip the wait.
    return true;
  }
  return QWidget::event(event);
}

void AssetMetaIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Without a colour of its own the badge uses the window text colour, read at paint time so that
  // it follows a palette change.
  const QColor ink = color_.value_or(withOpacity(palette().color(QPalette::WindowText), 0.72));
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(ink, color_ ? 0.14 : 0.08));
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  // Centres the icon in the fixed 26 pixel square: 6 + 14 + 6. The device pixel ratio is passed
  // along so the icon stays sharp on dense screens.
  p.drawImage(QRectF(6, 6, 14, 14), KorvelIcons::render(iconKey_, 14, ink, devicePixelRatioF()));
}

// ---- the face ----

AssetCardShell::AssetCardShell(const BriefLibraryAsset& asset, bool alreadyAdded, bool expanded, Actions actions,
                               QWidget* parent)
    : QWidget(parent), asset_(asset), added_(alreadyAdded), expanded_(expanded), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("assetCardShell"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 12);
  column->setSpacing(6);

  badgeRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(badgeRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // The badges wrap onto a second line in a narrow card; the buttons stay right.
  badges_ = new QWidget(badgeRow_);
  // rebuildBadges() casts this layout back to FlowLayout without a check, so the two must change
  // together.
  auto* badgeFlow = new FlowLayout(6, badges_);
  badgeFlow->setContentsMargins(0, 0, 0, 0);
  QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Declares that the strip's height depends on its width, which is what wrapping onto a second
  // line needs.
  wrapping.setHeightForWidth(true);
  badges_->setSizePolicy(wrapping);
  row->addWidget(badges_, 1);
  // Makes one round button and appends it to the row after the badges, whose stretch of 1 pushes
  // it to the right. The action is copied into the connection, so it doesn't depend on the
  // caller's function object living on.
  auto mini = [this, row](const QString& icon, const QString& tip, const std::function<void()>& action) {
    auto* button = new StudioIconButton(icon, 26, 16, tip, badgeRow_);
    button->setRound(true);
    connect(button, &QAbstractButton::clicked, this, [action] {
      if (action) action();
    });
    row->addWidget(button);
    return button;
  };
  // A button exists only if its action was given, so apply() has to test add_ and toggle_ before
  // using them. The drag face passes no actions and gets no buttons.
  if (actions_.openDetail) detail_ = mini(QStringLiteral("open_in_full"), QStringLiteral("Open detail"), actions_.openDetail);
  if (actions_.add) add_ = mini(QStringLiteral("add_circled"), QStringLiteral("Add to Brief"), actions_.add);
  if (actions_.togglePreview)
    toggle_ = mini(QStringLiteral("chevron_down"), QStringLiteral("Expand preview"), actions_.togglePreview);
  column->addWidget(badgeRow_);

  // Holds two forms of the title, of which apply() shows one at a time: the elided label when
  // collapsed, the ticker when expanded. The card uses this area's rectangle as a tap target,
  // whichever form is visible.
  titleArea_ = new QWidget(this);
  auto* titleBox = new QVBoxLayout(titleArea_);
  titleBox->setContentsMargins(0, 2, 0, 0);
  QFont bold = font();
  bold.setBold(true);
  title_ = new ElidedLabel(titleArea_);
  title_->setObjectName(QStringLiteral("assetTitle"));
  title_->setFont(bold);
  ticker_ = new LoopingTickerText(asset_.title, titleArea_);
  ticker_->setObjectName(QStringLiteral("assetTitleTicker"));
  ticker_->setFont(bold);
  titleBox->addWidget(title_);
  titleBox->addWidget(ticker_);
  column->addWidget(titleArea_);

  preview_ = new ClampedText(QString(), 2, this);
  preview_->setObjectName(QStringLiteral("assetPreview"));
  preview_->setFont(smallerFont(font(), 2));
  preview_->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(preview_);

  contentBox_ = new QWidget(this);
  contentBox_->setObjectName(QStringLiteral("assetContentBox"));
  // Lets the style draw the background that apply() sets on this plain widget through a style
  // sheet.
  contentBox_->setAttribute(Qt::WA_StyledBackground, true);
  auto* contentColumn = new QVBoxLayout(contentBox_);
  contentColumn->setContentsMargins(10, 8, 10, 8);
  content_ = new ClampedText(QString(), 7, contentBox_);
  content_->setObjectName(QStringLiteral("assetContent"));
  content_->setFont(smallerFont(font(), 1));
  contentColumn->addWidget(content_);
  column->addWidget(contentBox_);
  // Has to come last, since it fills in the widgets created above; several of them start with an
  // empty text.
  apply();
}

QList<AssetMetaIcon*> AssetCardShell::badges() const {
  // Looks at direct children alone and returns a separate list, so rebuildBadges() can delete the
  // badges while it walks through it.
  return badges_->findChildren<AssetMetaIcon*>(QString(), Qt::FindDirectChildrenOnly);
}

void AssetCardShell::setAsset(const BriefLibraryAsset& asset, bool alreadyAdded) {
  // Without this test, a refresh that changes nothing would still delete and recreate the badges,
  // including one under the pointer.
  if (asset == asset_ && alreadyAdded == added_) return;
  asset_ = asset;
  added_ = alreadyAdded;
  apply();
}

void AssetCardShell::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  apply();
}

void AssetCardShell::rebuildBadges() {
  // Deleted at once rather than with deleteLater(), so the old badges are gone from both the
  // layout and badges() before new ones are added.
  for (AssetMetaIcon* badge : badges()) delete badge;
  auto* box = static_cast<FlowLayout*>(badges_->layout());
  box->addWidget(new AssetMetaIcon(asset_.icon, libraryContentTypeText(asset_), std::nullopt, badges_));
  box->addWidget(new AssetMetaIcon(librarySourceBadgeIcon(asset_.section), asset_.section, std::nullopt, badges_));
  if (added_)
    box->addWidget(new AssetMetaIcon(QStringLiteral("check_circle"), QStringLiteral("Already in this brief"), kTeal, badges_));
}

// Brings every widget in line with asset_, added_ and expanded_. It sets both states of each
// choice, so it can run any number of times, and it must run after a change to any of the three.
void AssetCardShell::apply() {
  rebuildBadges();
  if (add_) {
    add_->setIconKey(added_ ? QStringLiteral("check_circle") : QStringLiteral("add_circled"));
    const QString tip = added_ ? QStringLiteral("Already added") : QStringLiteral("Add to Brief");
    add_->setToolTip(tip);
    add_->setAccessibleName(tip);
    // The object name follows the state as well, so a lookup by name finds this button as "Add to
    // Brief" before adding and as "Already added" afterwards.
    add_->setObjectName(tip);
    // A disabled button hands its focus to the next Tab stop, which may lie
    // outside the card (a section of the brief): the focus goes on to the
    // card's next button instead, so the keyboard stays on the card just added.
    if (added_ && add_->hasFocus()) {
      // Must happen before the button is disabled below, because a disabled button has already
      // lost the focus and hasFocus() would be false. The preview toggle is preferred, then the
      // detail button.
      QWidget* next = toggle_ ? static_cast<QWidget*>(toggle_) : detail_;
      if (next) next->setFocus(Qt::TabFocusReason);
    }
    add_->setEnabled(!added_);
  }
  if (toggle_) {
    toggle_->setIconKey(expanded_ ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"));
    const QString tip = expanded_ ? QStringLiteral("Collapse preview") : QStringLiteral("Expand preview");
    toggle_->setToolTip(tip);
    toggle_->setAccessibleName(tip);
  }
  title_->setFullText(asset_.title);
  title_->setVisible(!expanded_);
  ticker_->setText(asset_.title);
  ticker_->setVisible(expanded_);
  // A search snippet shows its matches emphasised, as the history list does.
  preview_->setMarkedText(asset_.preview, korvelColors(this).accent);
  preview_->setMaxLines(expanded_ ? 3 : 2);
  // An empty preview is hidden, so it leaves no blank line between the title and the content.
  preview_->setVisible(!asset_.preview.isEmpty());
  // A secret's text waits for the section it becomes, which has its Reveal.
  content_->setText(marksSensitive(asset_.metadata) ? maskedAssetText(asset_) : asset_.content);
  contentBox_->setVisible(expanded_);
  const QColor contentTint = withOpacity(korvelColors(this).accent, shellIsDark(this) ? 0.10 : 0.08);
  // The selector names the box, so the tint and the rounding don't spread to the text widget
  // inside it.
  applyStyleSheet(contentBox_, QStringLiteral("#assetContentBox { background: %1; border-radius: 10px; }")
                                 .arg(cssColor(contentTint)));
}

void AssetCardShell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const KorvelColors colors = korvelColors(this);
  paintSoftCard(p, QRectF(rect()).adjusted(1, 1, -1.5, -3), kAssetCardRadius, palette().color(QPalette::Base),
                colors.hairline.color);
}

// ---- the card ----

LibraryAssetCard::LibraryAssetCard(const BriefLibraryAsset& asset, bool alreadyAdded, std::function<void()> add,
                                   QWidget* parent)
    : QWidget(parent), asset_(asset), added_(alreadyAdded), add_(std::move(add)) {
  setObjectName(QStringLiteral("libraryAssetCard"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  AssetCardShell::Actions actions;
  // The flag is read at click time, so a card marked as added after it was built no longer runs
  // the callback.
  actions.add = [this] {
    if (!added_ && add_) add_();
  };
  actions.togglePreview = [this] { togglePreview(); };
  actions.openDetail = [this] { showDetail(); };
  shell_ = new AssetCardShell(asset_, added_, expanded_, std::move(actions), this);
  box->addWidget(shell_);
  setCursor(Qt::OpenHandCursor);
}

void LibraryAssetCard::setAsset(const BriefLibraryAsset& asset, bool alreadyAdded) {
  asset_ = asset;
  added_ = alreadyAdded;
  shell_->setAsset(asset, alreadyAdded);
}

void LibraryAssetCard::togglePreview() {
  expanded_ = !expanded_;
  shell_->setExpanded(expanded_);
}

QMimeData* LibraryAssetCard::dragData() const {
  // An item already in the brief passes no key, so its drag doesn't name an asset to add.
  return briefAssetMimeData(added_ ? std::nullopt : std::optional<QString>(asset_.key));
}

QPixmap LibraryAssetCard::dragPixmap() const {
  // The same face, without its buttons, laid out at the drag's width.
  auto* face = new AssetCardShell(asset_, added_, expanded_, {}, const_cast<LibraryAssetCard*>(this));
  // Lets show() run the layout and polishing without the widget appearing on screen.
  face->setAttribute(Qt::WA_DontShowOnScreen);
  const int width = std::min(kDragFaceMaxWidth, std::max(120, this->width()));
  face->setFixedWidth(width);
  face->show();
  face->adjustSize();
  // The texts wrap, so the height must be asked for this exact width; heightForWidth() returns -1
  // if the layout has no such dependency, and the size hint is used then.
  face->resize(width, face->heightForWidth(width) > 0 ? face->heightForWidth(width) : face->sizeHint().height());
  const QPixmap picture = face->grab();
  delete face;

  constexpr int kShadow = 10;
  const qreal dpr = devicePixelRatioF();
  // The grabbed size is in device pixels, so it is divided by its ratio, given the shadow margin,
  // and multiplied back. At ratio 2, a 200 by 100 face is grabbed as 400 by 200, and the result is
  // 440 by 240.
  QPixmap out(QSize(picture.width() / picture.devicePixelRatio() + 2 * kShadow,
                    picture.height() / picture.devicePixelRatio() + 2 * kShadow) *
              dpr);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card(kShadow, kShadow - 2, picture.width() / picture.devicePixelRatio(),
                    picture.height() / picture.devicePixelRatio());
  // Five faint layers, at 10, 8, 6, 4 and 2, overlap so that the shadow darkens towards the card.
  // The largest reaches 5 pixels to the sides, 2.5 above and 10 below, which stays inside the
  // margin.
  for (int i = kShadow; i > 0; i -= 2) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 6));
    p.drawRoundedRect(card.adjusted(-i / 2.0, -i / 4.0, i / 2.0, i), 16 + i / 2.0, 16 + i / 2.0);
  }
  QPainterPath clip;
  clip.addRoundedRect(card, 16, 16);
  // Cuts off the square corners of the grabbed picture; set after the shadow, which would
  // otherwise be clipped away too.
  p.setClipPath(clip);
  p.drawPixmap(card.topLeft(), picture);
  return out;
}

void LibraryAssetCard::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to QWidget, which ignores them so that a parent can react. A left press stays
  // accepted, and the card then receives the moves and the release.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  pressAt_ = event->position().toPoint();
}

void LibraryAssetCard::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  // Smaller movements still count as a tap. With a distance of 10, a move of 6 across and 3 down
  // adds up to 9 and waits, while 6 and 4 start the drag.
  if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the drag starts, so a release that arrives later isn't taken for a tap.
  pressed_ = false;
  startDrag();
}

void LibraryAssetCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  const QPoint at = event->position().toPoint();
  // A tap on the badge row or the title flips the preview.
  const QRect row(shell_->mapTo(this, shell_->badgeRow()->pos()), shell_->badgeRow()->size());
  const QRect title(shell_->mapTo(this, shell_->titleArea()->pos()), shell_->titleArea()->size());
  // A tap elsewhere, such as on the preview or the content box, does nothing, and the buttons in
  // the row handle their own clicks.
  if (row.contains(at) || title.contains(at)) togglePreview();
}

void LibraryAssetCard::startDrag() {
  auto* drag = new QDrag(this);
  drag->setMimeData(dragData());
  const QPixmap picture = dragPixmap();
  drag->setPixmap(picture);
  const double scale = std::min(1.0, double(kDragFaceMaxWidth) / std::max(1, width()));
  // Keeps the grabbed point under the pointer. A card twice as wide as the maximum has scale 0.5,
  // so a press at x 200 lands at 110. The 10 and 8 are where dragPixmap() places the card inside
  // its shadow margin; y isn't scaled because the face is narrowed, not shrunk.
  drag->setHotSpot(QPoint(int(pressAt_.x() * scale) + 10, int(pressAt_.y()) + 8));
  auto* dim = new QGraphicsOpacityEffect(this);
  dim->setOpacity(0.45);
  setGraphicsEffect(dim);
  // exec() runs its own event loop until the drop, and a drop may cause the list to be rebuilt and
  // this card deleted. The effect is removed only if the card is still there; the widget owns the
  // effect and deletes it.
  QPointer<LibraryAssetCard> self(this);
  drag->exec(Qt::CopyAction);
  if (self) setGraphicsEffect(nullptr);
}

// ---- the detail dialog ----

QDialog* LibraryAssetCard::makeDetailDialog() {
  // The card is the parent because the handlers below use its members, so the dialog can't outlive
  // it. The texts and the added state are taken once here; a later setAsset() doesn't refresh an
  // open dialog.
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("libraryAssetDetail"));
  dialog->setWindowTitle(asset_.title);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);

  auto* head = new QHBoxLayout;
  auto* title = new QLabel(asset_.title, dialog);
  title->setObjectName(QStringLiteral("detailTitle"));
  title->setWordWrap(true);
  QFont headline = scaledFont(font(), 1.5);
  headline.setBold(true);
  title->setFont(headline);
  head->addWidget(title, 1);
  if (added_) head->addWidget(addedChip(dialog), 0, Qt::AlignTop);
  column->addLayout(head);

  auto* meta = new QHBoxLayout;
  meta->setSpacing(8);
  meta->addWidget(new AssetMetaIcon(librarySourceBadgeIcon(asset_.section), asset_.section, std::nullopt, dialog));
  meta->addWidget(new AssetMetaIcon(asset_.icon, libraryContentTypeText(asset_), std::nullopt, dialog));
  auto* preview = new ClampedText(QString(), 2, dialog);
  preview->setObjectName(QStringLiteral("detailPreview"));
  preview->setFont(smallerFont(font(), 2));
  preview->setForegroundRole(QPalette::PlaceholderText);
  preview->setText(asset_.preview);
  meta->addWidget(preview, 1);
  column->addLayout(meta);

  const bool masked = marksSensitive(asset_.metadata);
  auto* content = new QPlainTextEdit(masked ? maskedAssetText(asset_) : asset_.content, dialog);
  content->setObjectName(QStringLiteral("detailContent"));
  content->setReadOnly(true);
  // Must follow setReadOnly(), which sets interaction flags of its own; this adds selection by
  // keyboard.
  content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  content->setFrameShape(QFrame::NoFrame);
  applyStyleSheet(content, QStringLiteral("QPlainTextEdit { background: %1; border-radius: 10px; padding: 8px; }")
                             .arg(cssColor(withOpacity(palette().color(QPalette::WindowText), 0.04))));
  column->addWidget(content, 1);

  auto* actions = new QHBoxLayout;
  if (masked) {
    auto* reveal = new QPushButton(QStringLiteral("Reveal"), dialog);
    reveal->setObjectName(QStringLiteral("detailRevealButton"));
    reveal->setAutoDefault(false);
    reveal->setToolTip(QStringLiteral("Show the text of this item here"));
    // Unmasks the text in this dialog alone. The card stays masked, and the next opening builds a
    // new dialog that starts masked again.
    connect(reveal, &QPushButton::clicked, dialog, [this, content, reveal] {
      content->setPlainText(asset_.content);
      reveal->hide();
    });
    actions->addWidget(reveal);
  }
  actions->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), dialog);
  close->setObjectName(QStringLiteral("closeButton"));
  auto* add = new QPushButton(added_ ? QStringLiteral("Added") : QStringLiteral("Add to Brief"), dialog);
  add->setObjectName(QStringLiteral("detailAddButton"));
  add->setProperty("korvelButton", QStringLiteral("filled"));
  add->setIcon(shellIcon(added_ ? QStringLiteral("check") : QStringLiteral("add"),
                         added_ ? withOpacity(palette().color(QPalette::WindowText), 0.38)
                                : palette().color(QPalette::HighlightedText)));
  add->setEnabled(!added_);
  // Dialog buttons are auto-default unless told otherwise, and Enter could then press one, adding
  // the item without a deliberate click.
  for (QPushButton* b : {close, add}) b->setAutoDefault(false);
  connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(add, &QPushButton::clicked, dialog, [this, dialog] {
    // Checks the flag again, since the item may have been added by other means while the dialog
    // was open; the dialog closes either way.
    if (!added_ && add_) add_();
    dialog->accept();
  });
  actions->addWidget(close);
  actions->addWidget(add);
  column->addLayout(actions);

  const QWidget* window = this->window();
  // Leaves 64 pixels of the window free, within fixed limits: a 1000 by 600 window gives 820 by
  // 536, and a window 300 wide still gives a width of 320.
  dialog->resize(std::min(820, std::max(320, window->width() - 64)), std::min(640, std::max(240, window->height() - 64)));
  return dialog;
}

void LibraryAssetCard::showDetail() {
  QDialog* dialog = makeDetailDialog();
  // Each opening builds a new dialog, so it is freed on closing; otherwise they would pile up as
  // children of the card. makeDetailDialog() leaves this to its caller.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  openWithDismissBarrier(dialog);
}

}  // namespace korvel
