/*
 * Shows the briefs as a searchable, sortable list in the sidebar and turns gestures on a tile into
 * controller calls. A change of the documents, the open brief, the search text or the sort mode
 * leads to rebuild(), which picks one page of a stack and, when there are rows, replaces the whole
 * list with fresh tiles. A tile keeps its own copy of the brief and tells click, long press and
 * horizontal drag apart before it runs an action. Rename and delete first pass through a dialog;
 * the resulting change reaches the list through the providers, not through the dialog.
 */
#include "features/brief_studio/presentation/widgets/brief_studio_sidebar_section.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/providers/provider_container.h"
#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/clock.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvel_empty_state.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"
#include "core/widgets/search_field_escape.h"

namespace korvel {

namespace {

// These values are the page indexes in the stack, so the constructor must add the pages in exactly
// this order.
enum Page { loadingPage, errorPage, listPage, emptyPage, noMatchPage };

QLabel* smallCentredText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(24, 0, 24, 0);
  QFont font = label->font();
  label->setFont(scaledFont(font, 0.9));
  return label;
}

// A category over its briefs.
class BriefGroupHeader : public ElidedLabel {
 public:
  BriefGroupHeader(const QString& category, const QColor& accent, QWidget* parent) : ElidedLabel(parent) {
    QFont font = this->font();
    font.setPointSizeF(10);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    setFont(font);
    setContentsMargins(16, 14, 16, 6);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, accent);
    setPalette(p);
    // Upper case is for display only; the grouping was done on the category as stored.
    setFullText(category.toUpper());
  }
};

}  // namespace

// ---- the tile ----

BriefDocTile::BriefDocTile(BriefDocumentModel brief, bool isOpen, Actions actions, QWidget* parent)
    : QWidget(parent), brief_(std::move(brief)), open_(isOpen), actions_(std::move(actions)), longPress_(new QTimer(this)) {
  setObjectName(QStringLiteral("briefDocTile"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The timer runs once per press. If the button is still down and no drag has begun, the press
  // becomes a rename. longPressed_ is set before the action runs, so the later release does not
  // open the brief as well.
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    if (!pressed_ || dragging_) return;
    longPressed_ = true;
    if (actions_.rename) actions_.rename();
  });
}

// Adds the card's outer inset (4), its padding (10), the two text lines and the gap of 2 between
// them, as paintEvent() lays them out. Lines of 17 and 14 give 61. The vertical size policy is
// fixed, so this height is what the tile gets; the width is only a hint.
QSize BriefDocTile::sizeHint() const {
  const QFontMetrics title(font());
  const QFont small = scaledFont(font(), 0.85);
  const QFontMetrics subtitle(small);
  return {200, 4 + 10 + title.height() + 2 + subtitle.height() + 10 + 4};
}

// Shifts only the painted card; the widget keeps its place, so the layout does not move during a
// drag. springBack() animates the same offset.
void BriefDocTile::setSwipeOffset(qreal offset) {
  offset_ = offset;
  update();
}

void BriefDocTile::paintEvent(QPaintEvent*) {
  const KorvelColors colors = korvelColors(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(10, 4, -10, -4);
  const qreal dpr = devicePixelRatioF();

  // What a drag reveals underneath.
  if (offset_ != 0) {
    // The layer underneath stays at the resting position while the card slides over it. A drag to
    // the right uncovers the pin on the left, a drag to the left the trash on the right.
    QPainterPath under;
    under.addRoundedRect(card, 12, 12);
    const bool pin = offset_ > 0;
    painter.fillPath(under, pin ? colors.accent : QColor(220, 53, 69));
    const QImage icon = KorvelIcons::render(pin ? QStringLiteral("pin") : QStringLiteral("trash"), 18, Qt::white, dpr);
    const qreal y = card.center().y() - 9;
    // Both icons stand 14 from their edge; on the right that is 32, the 18 of the icon plus 14.
    painter.drawImage(QRectF(pin ? card.left() + 14 : card.right() - 32, y, 18, 18), icon);
  }

  const QRectF tile = card.translated(offset_, 0);
  QPainterPath shape;
  shape.addRoundedRect(tile, 12, 12);
  if (open_) {
    painter.fillPath(shape, colors.selectionFill);
    QColor border = colors.selectionAccent;
    border.setAlpha(150);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
  } else if (offset_ != 0) {
    // A closed tile at rest has no fill of its own. Once shifted it needs an opaque face, or the
    // coloured layer would show through behind the text.
    painter.fillPath(shape, palette().color(QPalette::Window));
  }

  const QRectF inner = tile.adjusted(10, 10, -10, -10);
  const QColor muted = open_ ? colors.textPrimary : colors.textSecondary;
  const QImage icon =
      KorvelIcons::render(brief_.isPinned ? QStringLiteral("star") : QStringLiteral("document"), 15, muted, dpr);
  QFont titleFont = font();
  titleFont.setWeight(open_ ? QFont::Bold : QFont::DemiBold);
  const QFont small = scaledFont(font(), 0.85);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF smallMetrics(small);
  // The text starts after the 15-wide icon and a gap of 8, and ends 8 before the health dot.
  const qreal textLeft = inner.left() + 15 + 8;
  const qreal dotSize = 6;
  const qreal textRight = inner.right() - dotSize - 8;
  // A very narrow tile would give a negative width, so it stops at zero.
  const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
  painter.drawImage(QRectF(inner.left(), inner.top() + (titleMetrics.height() - 15) / 2, 15, 15), icon);

  painter.setFont(titleFont);
  painter.setPen(open_ ? colors.textPrimary : palette().color(QPalette::WindowText));
  painter.drawText(QRectF(textLeft, inner.top(), textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(brief_.title, Qt::ElideRight, textWidth));
  painter.setFont(small);
  painter.setPen(colors.textSecondary);
  // The relative time is worked out at each paint, so its age is that of the last repaint.
  const QString subtitle = briefTileSubtitle(brief_, clockNowDateTime());
  painter.drawText(QRectF(textLeft, inner.top() + titleMetrics.height() + 2, textWidth, smallMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));

  QColor dot;
  // The dot shows the tone of the health score: a score of 80 is green, 79 orange and 49 red.
  switch (briefHealthTone(brief_.healthScore)) {
    case BriefHealthTone::good: dot = QColor(52, 199, 89); break;
    case BriefHealthTone::fair: dot = QColor(255, 149, 0); break;
    case BriefHealthTone::poor: dot = QColor(255, 59, 48); break;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(dot);
  painter.drawEllipse(QRectF(inner.right() - dotSize, inner.center().y() - dotSize / 2, dotSize, dotSize));
}

void BriefDocTile::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class and leave the gesture state untouched.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  dragging_ = false;
  longPressed_ = false;
  pressAt_ = event->position();
  longPress_->start();
}

void BriefDocTile::mouseMoveEvent(QMouseEvent* event) {
  // After a long press has fired, further movement is ignored, so the card cannot slide behind the
  // rename dialog.
  if (!pressed_ || longPressed_) return;
  const QPointF delta = event->position() - pressAt_;
  // A drag begins once the pointer is more than 8 to the side and further sideways than up or
  // down: (12, 5) starts one, (12, 20) does not. Once begun it stays a drag, whatever the later
  // direction, and the long press is called off.
  if (!dragging_ && std::abs(delta.x()) > 8 && std::abs(delta.x()) > std::abs(delta.y())) {
    dragging_ = true;
    longPress_->stop();
  }
  if (dragging_) setSwipeOffset(delta.x());
}

void BriefDocTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  longPress_->stop();
  // The long press has already run its action, so the release adds nothing.
  if (longPressed_) return;
  // A press that never became a drag counts as a click.
  if (!dragging_) {
    if (actions_.select) actions_.select();
    return;
  }
  dragging_ = false;
  // Copied first, because the animation started by springBack() writes to offset_ from then on.
  const qreal offset = offset_;
  // The tile never leaves the list: it always comes back, whatever the outcome.
  springBack();
  // Reaching the threshold exactly is enough on either side. A shorter drag runs no action and the
  // card just slides back.
  if (offset >= dismissThreshold()) {
    if (actions_.togglePin) actions_.togglePin();
  } else if (offset <= -dismissThreshold()) {
    if (actions_.remove) actions_.remove();
  }
}

// The animation deletes itself when it has run its 180 ms; as a child of the tile it also goes
// away if the tile is destroyed sooner.
void BriefDocTile::springBack() {
  auto* animation = new QPropertyAnimation(this, "swipeOffset", this);
  animation->setDuration(180);
  animation->setStartValue(offset_);
  animation->setEndValue(0.0);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- the section ----

BriefStudioSidebarSection::BriefStudioSidebarSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("briefStudioSidebarSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(0);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("briefSearch"));
  search_->setPlaceholderText(QStringLiteral("Search documents"));
  installSearchFieldEscape(search_);
  search_->setClearButtonEnabled(true);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 0, 16, 0);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);
  column->addSpacing(10);

  auto* segmentsRow = new QHBoxLayout;
  segmentsRow->setContentsMargins(16, 0, 16, 0);
  segmentsRow->setSpacing(0);
  segments_ = new QButtonGroup(this);
  segments_->setExclusive(true);
  int index = 0;
  // The order must match BriefSidebarSort, because the button ids 0, 1 and 2 are cast straight to
  // recency, content and metadata.
  for (const char* label : {"Recency", "Content", "Metadata"}) {
    auto* button = new QPushButton(QString::fromLatin1(label), this);
    button->setObjectName(QStringLiteral("briefSortSegment"));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = button->font();
    font.setPointSizeF(12 * 0.75 * 96.0 / 72.0 > 0 ? 9 : 9);
    button->setFont(font);
    segments_->addButton(button, index++);
    segmentsRow->addWidget(button);
  }
  segments_->button(0)->setChecked(true);
  column->addLayout(segmentsRow);
  column->addSpacing(10);

  // Pages are added in the order of the Page enum, which rebuild() uses to select them.
  pages_ = new QStackedWidget(this);
  auto* loading = new QWidget(pages_);
  auto* loadingLayout = new QVBoxLayout(loading);
  auto* spinner = new BusySpinner(loading, 16);
  spinner->setRunning(true);
  loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
  pages_->addWidget(loading);
  pages_->addWidget(smallCentredText(QStringLiteral("Couldn't load your briefs"), pages_));
  // An empty widget holds the list's index until rebuild() has rows to show. Without it, the two
  // pages added after it would each sit one index too low.
  listPage_ = new QWidget(pages_);
  pages_->addWidget(listPage_);
  pages_->addWidget(new KorvelEmptyState(
      QStringLiteral("document"), QStringLiteral("No Briefs Yet"),
      QStringLiteral("Start by creating a new brief to direct your AI workflows."), QStringLiteral("Create First Brief"),
      [this] {
        fireAndForget(briefStudioControllerProvider(container_).createDocument(), QStringLiteral("Create First Brief"));
      },
      pages_));
  pages_->addWidget(smallCentredText(QStringLiteral("Nothing matched"), pages_));
  column->addWidget(pages_, 1);

  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  // idClicked reports only clicks by the user, so the setChecked() in setSortMode() does not call
  // back into it.
  connect(segments_, &QButtonGroup::idClicked, this,
          [this](int id) { setSortMode(static_cast<BriefSidebarSort>(id)); });
  // Passing this section as the context ends both connections when it is destroyed. The open brief
  // matters here because makeList() marks its tile when it builds it.
  QObject::connect(&briefDocumentsProvider(container), &NotifierBase::changed, this, [this] { rebuild(); });
  QObject::connect(&selectedBriefDocumentIdProvider(container), &NotifierBase::changed, this, [this] { rebuild(); });
  restyle();
  // The signals report only later changes, so the first page has to be chosen here.
  rebuild();
}

// Serves both a click and a call from code. Checking a button that is already checked does
// nothing, and the exclusive group unchecks the others.
void BriefStudioSidebarSection::setSortMode(BriefSidebarSort sort) {
  sort_ = sort;
  if (QAbstractButton* button = segments_->button(static_cast<int>(sort))) button->setChecked(true);
  rebuild();
}

void BriefStudioSidebarSection::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The style sheets and the search icon hold fixed colours, so they must be written again for a
  // new palette.
  if (event->type() == QEvent::PaletteChange) restyle();
}

void BriefStudioSidebarSection::restyle() {
  const KorvelColors colors = korvelColors(this);
  const QColor text = palette().color(QPalette::WindowText);
  const QColor muted = colors.textSecondary;
  // HexArgb keeps the alpha channel in the colour text; the default form would drop it and the 35%
  // border would turn solid.
  search_->setStyleSheet(QStringLiteral("QLineEdit#briefSearch { border: 1px solid %1; border-radius: 10px; "
                                        "padding: 4px 8px; background: %2; }")
                             .arg(withOpacity(muted, 0.35).name(QColor::HexArgb), colors.panel.name(QColor::HexArgb)));
  // Takes out the search icon of the previous call, as otherwise each palette change would add
  // another. actions() returns a copy of the list, so removing while looping over it is fine.
  for (QAction* action : search_->actions()) search_->removeAction(action);
  search_->addAction(KorvelIcons::glyphIcon(KorvelIcons::data(QStringLiteral("search")), muted, 15),
                     QLineEdit::LeadingPosition);
  // Set on the section itself, this reaches the three sort buttons through their shared object
  // name.
  setStyleSheet(QStringLiteral("QPushButton#briefSortSegment { border: 1px solid %1; padding: 4px 6px; "
                               "background: transparent; color: %2; }"
                               "QPushButton#briefSortSegment:checked { background: %3; color: %4; }")
                    .arg(withOpacity(muted, 0.35).name(QColor::HexArgb), muted.name(QColor::HexArgb),
                         colors.selectionFill.name(QColor::HexArgb), text.name(QColor::HexArgb)));
}

// Picks the page for the current state. Loading and error are checked first because the value is
// dereferenced below, which needs a finished load.
void BriefStudioSidebarSection::rebuild() {
  const auto& documents = briefDocumentsProvider(container_).state();
  if (documents.isLoading()) {
    pages_->setCurrentIndex(loadingPage);
    return;
  }
  if (documents.hasError()) {
    pages_->setCurrentIndex(errorPage);
    return;
  }
  const std::vector<BriefDocumentModel> briefs = *documents.value();
  // No briefs at all leads to the page that offers to create one; briefs that the search has
  // filtered out lead to "Nothing matched" further down.
  if (briefs.empty()) {
    pages_->setCurrentIndex(emptyPage);
    return;
  }
  const std::vector<BriefSidebarRow> rows = buildBriefSidebarRows(briefs, search_->text(), sort_);
  if (rows.empty()) {
    pages_->setCurrentIndex(noMatchPage);
    return;
  }
  QWidget* list = makeList(rows, selectedBriefDocumentIdProvider(container_).state());
  // The new list goes in at the list's index and pushes the old one up by one; removing the old
  // one then brings the later pages back to their numbers. The stack takes ownership of the new
  // list.
  pages_->insertWidget(listPage, list);
  pages_->removeWidget(listPage_);
  // removeWidget() does not delete the page. Deletion waits for the event loop, because a tile's
  // own action could lead back here while its mouse handler is still running.
  listPage_->deleteLater();
  listPage_ = list;
  pages_->setCurrentIndex(listPage);
}

// Returns a scroll area without a parent; the caller must hand it to an owner, as rebuild() does
// by inserting it into the stack.
QWidget* BriefStudioSidebarSection::makeList(const std::vector<BriefSidebarRow>& rows,
                                             const std::optional<QString>& openId) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("briefList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(0);
  const QColor accent = korvelColors(this).accent;
  // The select and pin actions hold this reference, so the controller must outlive the tiles.
  auto& controller = briefStudioControllerProvider(container_);
  for (const BriefSidebarRow& row : rows) {
    if (row.isHeader) {
      layout->addWidget(new BriefGroupHeader(row.label, accent, content));
      continue;
    }
    const BriefDocumentModel brief = row.document;
    BriefDocTile::Actions actions;
    // Opening needs only the id, while the pin call takes the whole brief, so each action captures
    // a copy of what it passes on.
    actions.select = [&controller, id = brief.id] {
      fireAndForget(controller.selectDocument(id), QStringLiteral("Open brief"));
    };
    actions.togglePin = [&controller, brief] {
      fireAndForget(controller.toggleDocumentPin(brief), QStringLiteral("Pin brief"));
    };
    actions.rename = [this, brief] { showRenameDialog(brief); };
    actions.remove = [this, brief] { confirmDelete(brief); };
    // With no brief open, openId is empty and no tile is marked.
    layout->addWidget(new BriefDocTile(brief, openId && *openId == brief.id, actions, content));
  }
  // Takes up the spare height, so a short list stays at the top.
  layout->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

void BriefStudioSidebarSection::showRenameDialog(const BriefDocumentModel& brief) {
  // Rename and delete share dialog_, so opening either one closes the other before it.
  if (dialog_) dialog_->close();
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("renameBriefDialog"));
  dialog->setWindowTitle(QStringLiteral("Rename brief"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(QStringLiteral("Rename brief"), dialog);
  QFont headingFont = heading->font();
  headingFont = scaledFont(headingFont, 1.2);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  layout->addWidget(heading);
  auto* form = new QFormLayout;
  auto* field = new QLineEdit(brief.title, dialog);
  field->setObjectName(QStringLiteral("renameBriefField"));
  field->setMinimumWidth(280);
  form->addRow(QStringLiteral("Title"), field);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
  // Enter in the title field then saves.
  save->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // The id is copied because `brief` may refer to the copy held by a tile, and a rebuild can
  // delete that tile while the dialog is open. The title is read before accept() closes the dialog
  // that owns the field.
  connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, field, id = brief.id] {
    const QString title = field->text();
    dialog->accept();
    fireAndForget(briefStudioControllerProvider(container_).renameDocument(id, title), QStringLiteral("Rename brief"));
  });
  dialog_ = dialog;
  // open() shows the dialog and returns at once, so the lines below still run: they focus the
  // field and select the old title, and typing replaces it.
  dialog->open();
  field->setFocus();
  field->selectAll();
}

void BriefStudioSidebarSection::confirmDelete(const BriefDocumentModel& brief) {
  if (dialog_) dialog_->close();
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("deleteBriefDialog"));
  dialog->setWindowTitle(QStringLiteral("Delete this brief?"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(QStringLiteral("Delete this brief?"), dialog);
  QFont headingFont = heading->font();
  headingFont = scaledFont(headingFont, 1.2);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  layout->addWidget(heading);
  auto* text = new QLabel(QStringLiteral("Delete \"") + brief.title +
                              QStringLiteral("\" and all of its sections, exports, and history?"),
                          dialog);
  text->setObjectName(QStringLiteral("deleteBriefText"));
  // The title is the user's own text; as plain text, any markup in it is shown literally instead
  // of being rendered.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setMinimumWidth(300);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* remove = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::AcceptRole);
  remove->setObjectName(QStringLiteral("deleteBriefButton"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // As in the rename dialog, the id is copied so that it outlasts the tile. Nothing is deleted
  // unless the accept button is pressed; Cancel only closes the dialog.
  connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, id = brief.id] {
    dialog->accept();
    fireAndForget(briefStudioControllerProvider(container_).deleteDocument(id), QStringLiteral("Delete brief"));
  });
  dialog_ = dialog;
  dialog->open();
}

}  // namespace korvel
