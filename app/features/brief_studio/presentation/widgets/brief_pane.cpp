/*
 * Shows the brief's sections as a column of cards and takes two kinds of drag: a section moved to
 * another place, and a library item dropped in. setSections() matches cards to sections by id and
 * keeps the cards that still apply. cards_ holds the order on screen; moveSection() changes it
 * first and then reports the new order. Everything the user does leaves through callbacks_, and an
 * unset callback is skipped.
 */
#include "features/brief_studio/presentation/widgets/brief_pane.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "features/brief_studio/domain/services/brief_studio_rules.h"
#include "features/brief_studio/presentation/widgets/brief_drag_data.h"
#include "features/brief_studio/presentation/widgets/brief_section_card.h"
#include "features/brief_studio/presentation/widgets/studio_widgets.h"

namespace korvel {

namespace {

constexpr int kMargin = 18;

}  // namespace

BriefPane::BriefPane(ProviderContainer& container, Callbacks callbacks, AssetLookup lookup, QWidget* parent)
    : QFrame(parent), container_(container), callbacks_(std::move(callbacks)), lookup_(std::move(lookup)) {
  setObjectName(QStringLiteral("briefPane"));
  setAcceptDrops(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, 0);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Your Brief"), this);
  title->setObjectName(QStringLiteral("briefPaneTitle"));
  QFont big = scaledFont(title->font(), 1.4);
  big.setBold(true);
  title->setFont(big);
  mode_ = new QLabel(QStringLiteral("Standard export"), this);
  mode_->setObjectName(QStringLiteral("exportModeLabel"));
  mode_->setFont(smallerFont(font(), 1));
  mode_->setForegroundRole(QPalette::PlaceholderText);
  header->addWidget(title, 1);
  header->addWidget(mode_, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addLayout(header);

  intro_ = new QLabel(this);
  intro_->setObjectName(QStringLiteral("briefPaneIntro"));
  intro_->setWordWrap(true);
  intro_->setContentsMargins(14, 10, 14, 10);
  intro_->setText(QStringLiteral(
      "Arrange sections in order. Your brief will be structured and ready to copy or export."));
  column->addWidget(intro_);

  stack_ = new QStackedWidget(this);
  empty_ = new QLabel(
      QStringLiteral("Your brief is empty. Add a Framing, Background, or Directive section to begin."), stack_);
  empty_->setObjectName(QStringLiteral("emptyBriefText"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setContentsMargins(24, 0, 24, 24);
  empty_->setForegroundRole(QPalette::PlaceholderText);
  scroll_ = new QScrollArea(stack_);
  makeSeeThrough(scroll_);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column_ = new QWidget(scroll_);
  column_->setObjectName(QStringLiteral("briefSectionColumn"));
  column_->setAutoFillBackground(false);
  list_ = new QVBoxLayout(column_);
  list_->setContentsMargins(0, 0, 4, kMargin);
  list_->setSpacing(kCardGap);
  // The stretch stays last, since cards are inserted at indexes before it; it holds a short list
  // at the top.
  list_->addStretch(1);
  scroll_->setWidget(column_);
  makeSeeThrough(scroll_);
  // The marker is a child of the column but not in its layout, so it is placed by hand in column
  // coordinates and scrolls with the cards.
  marker_ = new QWidget(column_);
  marker_->setObjectName(QStringLiteral("dropMarker"));
  marker_->setAttribute(Qt::WA_TransparentForMouseEvents);
  marker_->hide();
  stack_->addWidget(empty_);
  stack_->addWidget(scroll_);
  column->addWidget(stack_, 1);

  hoverFade_.setDuration(kHoverFadeMs);
  connect(&hoverFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    hoverShown_ = value.toDouble();
    update();
  });
  // The end of a hover is put off to the next pass of the event loop. An enter or a drop that
  // comes first stops the timer, so a leave followed at once by an enter does not report
  // hoverEnds.
  leaveCheck_.setSingleShot(true);
  leaveCheck_.setInterval(0);
  connect(&leaveCheck_, &QTimer::timeout, this, [this] {
    if (!assetOver_) return;
    assetOver_ = false;
    if (callbacks_.hoverEnds) callbacks_.hoverEnds();
  });
  restyle();
}

// Null for an id without a card, which the drag handlers use to turn away sections that are not in
// this brief.
BriefSectionCard* BriefPane::card(const QString& sectionId) const {
  for (BriefSectionCard* c : cards_)
    if (c->section().id == sectionId) return c;
  return nullptr;
}

// Cards whose id is still present are updated in place, new ids get a new card, and the remaining
// old cards are removed. cards_ is replaced only after that, because card() searches the old list
// during the matching.
void BriefPane::setSections(const std::vector<BriefSectionModel>& sections) {
  sections_ = sections;
  QList<BriefSectionCard*> next;
  for (const BriefSectionModel& section : sections) {
    BriefSectionCard* existing = card(section.id);
    if (existing) {
      existing->setSection(section);
      next << existing;
      continue;
    }
    auto* made = new BriefSectionCard(container_, section, {}, column_);
    // The callbacks read the section from the card when they fire, so they pass on what the last
    // setSection() stored, not the copy from creation. The guard turns them into no-ops once the
    // card is deleted.
    QPointer<BriefSectionCard> guard(made);
    const QString id = section.id;
    BriefSectionCard::Callbacks callbacks;
    callbacks.remove = [this, id] {
      if (callbacks_.remove) callbacks_.remove(id);
    };
    callbacks.toggleCollapse = [this, guard] {
      if (guard && callbacks_.toggleCollapse) callbacks_.toggleCollapse(guard->section());
    };
    callbacks.titleChanged = [this, guard](const QString& text) {
      if (guard && callbacks_.titleChanged) callbacks_.titleChanged(guard->section(), text);
    };
    callbacks.contentChanged = [this, guard](const QString& text) {
      if (guard && callbacks_.contentChanged) callbacks_.contentChanged(guard->section(), text);
    };
    callbacks.startDrag = [this, guard] {
      if (guard) startSectionDrag(guard);
    };
    made->setCallbacks(std::move(callbacks));
    next << made;
  }
  for (BriefSectionCard* old : cards_) {
    if (next.contains(old)) continue;
    // Gone from the brief: its review is not sent, even before the card itself goes.
    old->cancelReview();
    old->hide();
    // The card leaves the layout now, as its deletion waits for the event loop.
    list_->removeWidget(old);
    old->deleteLater();
  }
  cards_ = next;
  // Taking each card out and putting it back at its index makes the layout follow cards_, whatever
  // the order was before.
  for (int i = 0; i < cards_.size(); ++i) {
    list_->removeWidget(cards_[i]);
    list_->insertWidget(i, cards_[i]);
    cards_[i]->show();
  }
  stack_->setCurrentWidget(cards_.isEmpty() ? static_cast<QWidget*>(empty_) : scroll_);
}

void BriefPane::setCompactExport(bool compact) {
  mode_->setText(compact ? QStringLiteral("Compact export") : QStringLiteral("Standard export"));
}

void BriefPane::setDropHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  intro_->setText(hover ? QStringLiteral("Drop here to add this to your brief.")
                        : QStringLiteral("Arrange sections in order. Your brief will be structured and ready to copy "
                                         "or export."));
  // The fade starts from the strength now shown, so a hover that ends at 0.4 runs from 0.4 to 0
  // without a jump.
  hoverFade_.stop();
  hoverFade_.setStartValue(hoverShown_);
  hoverFade_.setEndValue(hover ? 1.0 : 0.0);
  hoverFade_.start();
}

// `from` is a card's index, but `to` is a gap between cards, so it may equal the number of cards,
// meaning after the last. Out-of-range values and moves that change nothing return before the
// callback.
void BriefPane::moveSection(int from, int to) {
  std::vector<QString> ids;
  ids.reserve(cards_.size());
  for (BriefSectionCard* c : cards_) ids.push_back(c->section().id);
  if (from < 0 || from >= int(ids.size()) || to < 0 || to > int(ids.size())) return;
  const std::vector<QString> next = reorderedSectionIds(ids, from, to);
  if (next == ids) return;
  // The cards move at once; the stored order follows through the controller.
  QList<BriefSectionCard*> moved;
  for (const QString& id : next) moved << card(id);
  cards_ = moved;
  for (int i = 0; i < cards_.size(); ++i) {
    list_->removeWidget(cards_[i]);
    list_->insertWidget(i, cards_[i]);
  }
  if (callbacks_.reorder) callbacks_.reorder(next);
}

// With card centres at 50, 150 and 250 in the column, a y of 120 gives gap 1 and a y of 300 gives
// gap 3. Mapping into the column takes the scroll position into account.
int BriefPane::gapAt(const QPoint& pos) const {
  const QPoint at = column_->mapFrom(this, pos);
  for (int i = 0; i < cards_.size(); ++i)
    if (at.y() < cards_[i]->geometry().center().y()) return i;
  return int(cards_.size());
}

void BriefPane::startSectionDrag(BriefSectionCard* card) {
  // Grabbed before the card is dimmed, so the picture under the pointer has full strength.
  const QPixmap face = card->grab(card->face());
  auto* drag = new QDrag(card);
  drag->setMimeData(briefSectionMimeData(card->section().id));
  drag->setPixmap(face);
  // The hot spot counts from the picture's corner, which is the face's corner, so that is
  // subtracted from the handle's centre.
  drag->setHotSpot(card->dragHandle()->geometry().center() - card->face().topLeft());
  auto* dim = new QGraphicsOpacityEffect(card);
  dim->setOpacity(0.45);
  card->setGraphicsEffect(dim);
  // exec() returns only when the drag is over, and a drop handled meanwhile can lead to the card's
  // deletion, so it is checked before the dimming is undone. The marker is cleared here too, for
  // drags that end elsewhere.
  QPointer<BriefSectionCard> guard(card);
  drag->exec(Qt::MoveAction);
  if (guard) guard->setGraphicsEffect(nullptr);
  showMarker(std::nullopt);
}

// The line goes just above the first card, midway between two cards, or below the last one. With
// the first card at the column's top, gap 0 comes to -2 and is raised to 0 to stay visible.
void BriefPane::showMarker(std::optional<int> gap) {
  if (!gap || cards_.isEmpty()) {
    marker_->hide();
    return;
  }
  int y = 0;
  if (*gap < cards_.size())
    y = cards_[*gap]->geometry().top() - (*gap == 0 ? 2 : kCardGap / 2 + 1);
  else
    y = cards_.last()->geometry().bottom() + kCardGap / 2 - 1;
  marker_->setGeometry(8, std::max(0, y), column_->width() - 20, 3);
  marker_->raise();
  marker_->show();
}

// Scrolls 18 pixels per move event within 40 pixels of an edge: in a viewport 600 high, a y of 39
// scrolls up and 561 scrolls down. The scroll bar keeps the value in its range.
void BriefPane::autoScroll(const QPoint& pos) {
  const QPoint at = scroll_->viewport()->mapFrom(this, pos);
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (at.y() < 40)
    bar->setValue(bar->value() - 18);
  else if (at.y() > scroll_->viewport()->height() - 40)
    bar->setValue(bar->value() + 18);
}

void BriefPane::dragEnterEvent(QDragEnterEvent* event) {
  if (const auto id = briefSectionId(event->mimeData()); id && card(*id)) {
    event->acceptProposedAction();
    showMarker(gapAt(event->position().toPoint()));
    return;
  }
  // A library item is taken only if the lookup knows its key; a drag without a key is refused
  // here.
  const auto key = briefAssetKey(event->mimeData());
  if (!key || !lookup_ || !lookup_(*key)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Cancels a leave still waiting, in which case assetOver_ is still set and hoverBegins is not
  // sent again.
  leaveCheck_.stop();
  if (!assetOver_) {
    assetOver_ = true;
    if (callbacks_.hoverBegins) callbacks_.hoverBegins();
  }
}

void BriefPane::dragMoveEvent(QDragMoveEvent* event) {
  if (const auto id = briefSectionId(event->mimeData()); id && card(*id)) {
    event->acceptProposedAction();
    // Scrolling comes before gapAt(), because it moves the cards under the pointer.
    autoScroll(event->position().toPoint());
    showMarker(gapAt(event->position().toPoint()));
    return;
  }
  // The key was looked up on entering, so moves rely on the flag alone.
  if (assetOver_) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

void BriefPane::dragLeaveEvent(QDragLeaveEvent* event) {
  showMarker(std::nullopt);
  if (assetOver_) leaveCheck_.start();
  event->accept();
}

void BriefPane::dropEvent(QDropEvent* event) {
  showMarker(std::nullopt);
  if (const auto id = briefSectionId(event->mimeData()); id && card(*id)) {
    event->acceptProposedAction();
    // The dragged card is still in the column, so gapAt() counts it like the others.
    moveSection(int(cards_.indexOf(card(*id))), gapAt(event->position().toPoint()));
    return;
  }
  const auto key = briefAssetKey(event->mimeData());
  // The asset is looked up again, since it may have stopped being droppable after the drag
  // entered. An accepted drop is reported through the drop callback alone; hoverEnds is sent only
  // when the lookup fails.
  const std::optional<BriefLibraryAsset> asset = key && lookup_ ? lookup_(*key) : std::nullopt;
  leaveCheck_.stop();
  assetOver_ = false;
  if (!asset) {
    event->ignore();
    if (callbacks_.hoverEnds) callbacks_.hoverEnds();
    return;
  }
  event->acceptProposedAction();
  if (callbacks_.drop) callbacks_.drop(*asset);
}

void BriefPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  if (hoverShown_ > 0) p.fillRect(rect(), withOpacity(colors.selectionFill, 0.43 * hoverShown_));
  const QColor divider = withOpacity(palette().color(QPalette::WindowText), 0.16);
  const QColor border = lerpColor(divider, colors.selectionAccent, hoverShown_);
  // The half-pixel inset keeps the one-pixel border inside the intro's rectangle. The box is
  // painted by the pane, so the intro's text lies over it.
  const QRectF box = QRectF(intro_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(border, 1));
  p.setBrush(withOpacity(palette().color(QPalette::Base), 0.55));
  p.drawRoundedRect(box, 12, 12);
}

// The marker's colour is written into its style sheet and must be renewed with the palette, while
// paintEvent() reads its colours each time.
void BriefPane::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) restyle();
}

void BriefPane::restyle() {
  applyStyleSheet(marker_, QStringLiteral("#dropMarker { background: %1; border-radius: 1px; }")
                             .arg(korvelColors(this).accent.name(QColor::HexArgb)));
}

}  // namespace korvel
