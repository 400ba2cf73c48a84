/*
 * Shows the rows of the active tab, or a spinner, a failure line or an empty text in their place,
 * and turns taps and keys into selections. The state lives in the providers: a tap, an arrow step
 * or a Tab entry calls selectInsightEntry, and a change in a watched provider runs rebuild, which
 * either updates the tiles in place or replaces the whole body. A tile holds a copy of its entry
 * and reaches the list through its callback and the list's event filter. Code that makes a
 * selection must expect its tiles to have been replaced afterwards.
 */
#include "features/triage/presentation/widgets/inbox/insights_inbox_list.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/clamped_text.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/elided_label.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "core/widgets/pane_focus_order.h"

namespace korvel {

namespace {

// Both members point at string literals, so a copy stays valid for the whole run. buildEmptyState
// reads them with fromLatin1, so new texts should keep to plain ASCII.
struct EmptyText {
  const char* title;
  const char* hint;
};

EmptyText emptyTextFor(InsightInboxTab tab, bool searching) {
  if (tab == InsightInboxTab::nudges)
    return searching ? EmptyText{"No matching nudges",
                                 "Nudges can also match routine names, messages, keywords, and source clips."}
                     : EmptyText{"No active nudges",
                                 "The routine engine will add nudges here when it finds something timely to act on."};
  return searching ? EmptyText{"No matching insights", "Try a theme label, keyword, or connected clip phrase."}
                   : EmptyText{"No insights yet", "Themes appear after the analytical pass groups related clips."};
}

// Tells rebuild whether the tiles on screen can stay. Rows are compared position by position, so
// the same entries in another order count as a change. Anything else in an entry that a tile shows
// or its tap uses has to be compared here too, or a kept tile would go on with the old value.
bool sameRows(const QList<InsightInboxTile*>& tiles, const std::vector<InsightInboxEntry>& entries) {
  // Equal sizes also keep the index into entries in range below.
  if (tiles.size() != qsizetype(entries.size())) return false;
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    const InsightInboxEntry& a = tiles[i]->entry();
    const InsightInboxEntry& b = entries[size_t(i)];
    if (a.selection != b.selection || a.title != b.title || a.subtitle != b.subtitle || a.trailing != b.trailing ||
        a.atom != b.atom)
      return false;
  }
  return true;
}

}  // namespace

// ---- tile ----

InsightInboxTile::InsightInboxTile(InsightInboxEntry entry, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), selected_(selected), shown_(selected ? 1 : 0), onTap_(std::move(onTap)) {
  // A tile built as selected starts with shown_ at 1, so a rebuilt list shows its selection at
  // full strength and fades nothing in.
  setObjectName(QStringLiteral("insightInboxTile"));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  // This is the policy of a tile on its own; within the list, updateTabStop replaces it.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(entry_.title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 12, 8);
  row->setSpacing(10);
  const bool nudge = entry_.selection.type == InsightInboxItemType::suggestion;
  icon_ = KorvelIcons::icon(nudge ? QStringLiteral("lightbulb") : QStringLiteral("layers"), 17, std::nullopt, this);
  row->addWidget(icon_, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new ElidedLabel(this);
  title_->setObjectName(QStringLiteral("tileTitle"));
  // Plain text keeps a title such as "<b>x</b>" as typed instead of reading it as markup. The
  // trailing text is treated the same way.
  title_->setTextFormat(Qt::PlainText);
  title_->setFullText(entry_.title);
  texts->addWidget(title_);
  subtitle_ = new ClampedText(entry_.subtitle, 2, this);
  subtitle_->setObjectName(QStringLiteral("tileSubtitle"));
  subtitle_->setFont(smallerFont(font(), 1.5));
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);

  trailing_ = new QLabel(entry_.trailing, this);
  trailing_->setObjectName(QStringLiteral("tileTrailing"));
  trailing_->setTextFormat(Qt::PlainText);
  // A small figure: drawn a weight heavier, so its thin strokes keep their colour.
  QFont figureFont = smallerFont(font(), 2);
  figureFont.setWeight(QFont::DemiBold);
  trailing_->setFont(figureFont);
  row->addWidget(trailing_, 0, Qt::AlignTop);

  fade_.setDuration(kFadeMs);
  fade_.setEasingCurve(QEasingCurve::OutCubic);
  // The animation writes into shown_, and paintEvent reads nothing else for the strength of the
  // selection.
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    update();
  });
  // Comes last because it colours the icon and all three texts, which must exist by then.
  applyLook();
}

// Flips the state and the text colours at once, while the fill and the bar fade to the new state
// through shown_.
void InsightInboxTile::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  applyLook();
  // The old fade has to stop before shown_ is set by hand, or its next tick would overwrite the
  // value.
  fade_.stop();
  // A tile that is not visible has no fade to show, so it goes straight to its end value.
  if (!isVisible()) {
    shown_ = selected ? 1 : 0;
    update();
    return;
  }
  // Starting from the current strength avoids a jump when the selection changes in mid-fade: a
  // tile at 0.4 that is deselected fades from 0.4 to 0.
  fade_.setStartValue(shown_);
  fade_.setEndValue(selected ? 1.0 : 0.0);
  fade_.start();
}

// Sets the colours and the title's weight for the current selected_ and palette. Nothing here
// follows the fade, so it has to run again after a change of either.
void InsightInboxTile::applyLook() {
  const DetailLook look = DetailLook::of(this);
  const QColor window = palette().color(QPalette::Window);
  const QColor primary = look.colors.textPrimary.isValid() ? look.colors.textPrimary : look.text;
  const QColor secondary = look.colors.textSecondary.isValid() ? look.colors.textSecondary : look.muted;
  // The texts are matched to the background they end up on: the selection fill laid over the
  // window for a selected row, the bare window otherwise.
  const QColor background = selected_ ? composite(look.colors.selectionFill, window) : window;
  icon_->setColor(selected_ ? primary : legibleOn(look.colors.accent, background, 4.5));
  QFont titleFont = font();
  titleFont.setWeight(selected_ ? QFont::Bold : QFont::DemiBold);
  title_->setFont(titleFont);
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(primary)));
  const QColor muted = legibleOn(secondary, background, 4.5);
  subtitle_->setColor(muted);
  trailing_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(muted)));
}

void InsightInboxTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  // The inset leaves room for the glow: the bar starts 6 px in and the widest glow reaches 4.5 px
  // to its left, which still falls inside the tile.
  const QRectF box = QRectF(rect()).adjusted(6, 1, -6, -1);
  QPainterPath shape;
  shape.addRoundedRect(box, 10, 10);
  // Hover is drawn under the selection while that fades, and is left out once the selection is at
  // full strength.
  if (hovered_ && shown_ < 1) p.fillPath(shape, colors.hoverFill);
  if (shown_ > 0) {
    QColor fill = colors.selectionFill;
    // Scales the theme's own alpha instead of replacing it, so a translucent fill keeps its look:
    // alpha 0.2 at half strength is drawn at 0.1.
    fill.setAlphaF(fill.alphaF() * shown_);
    p.fillPath(shape, fill);
    // The bar along the left edge, with its glow.
    const QRectF bar(box.left(), box.top() + 8, 3, box.height() - 16);
    // Goes from the widest and faintest layer to the narrowest. At full strength i = 3 gives alpha
    // 0.04 and grows the bar by 4.5 px sideways and 3 px up and down; i = 1 gives 0.12, 1.5 px and
    // 1 px.
    for (int i = 3; i >= 1; --i) {
      QColor glow = colors.selectionAccent;
      glow.setAlphaF(0.12 * shown_ / i);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawRoundedRect(bar.adjusted(-i * 1.5, -i, i * 1.5, i), 3, 3);
    }
    QColor accent = colors.selectionAccent;
    accent.setAlphaF(shown_);
    p.setBrush(accent);
    p.drawRoundedRect(bar, 1.5, 1.5);
  }
  // The keyboard's focus shows through the window's focus ring.
}

void InsightInboxTile::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release inside the tile, so dragging off it before letting go cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
    onTap_();
    // The tap may have made the list replace this tile, so nothing of the tile is used after it.
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// Up and Down do not get here for a tile in the list, since the list's event filter takes them
// first.
void InsightInboxTile::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void InsightInboxTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void InsightInboxTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void InsightInboxTile::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && icon_) applyLook();
}

// ---- list ----

InsightsInboxList::InsightsInboxList(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("insightsInboxList"));
  // The layout must exist before the first rebuild below, which adds the body to it.
  box_ = new QVBoxLayout(this);
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(0);
  const auto again = [this] { rebuild(); };
  for (NotifierBase* n : std::initializer_list<NotifierBase*>{
           &nudgeProvider(container_), &triageResultProvider(container_), &insightInboxQueryProvider(container_),
           &insightInboxTabProvider(container_), &selectedInsightInboxItemProvider(container_)})
    connect(n, &NotifierBase::changed, this, again);
  rebuild();
}

// Returns the tiles in the order they were created, which is the order of the entries; sameRows
// and step rely on that. The result is empty for the other faces, where scroll_ is null.
QList<InsightInboxTile*> InsightsInboxList::tiles() const {
  if (!scroll_ || !scroll_->widget()) return {};
  return scroll_->widget()->findChildren<InsightInboxTile*>(Qt::FindDirectChildrenOnly);
}

QString InsightsInboxList::emptyTitle() const { return face_ == Face::empty ? emptyTitle_ : QString(); }
QString InsightsInboxList::emptyHint() const { return face_ == Face::empty ? emptyHint_ : QString(); }

// A rebuild can start inside a tile's own mouse or key handler. deleteLater keeps the old tiles
// alive until that handler has returned, and hiding the body takes it off the screen and out of
// the layout at once. For the entries face body_ and scroll_ are the same widget, so both are
// reset together.
void InsightsInboxList::clearBody() {
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = nullptr;
  scroll_ = nullptr;
}

// Works out the face from the providers, then takes one of two ways. If rows were shown and the
// same rows are to be shown again, the tiles stay and just take the new selection; otherwise the
// body is thrown away and built anew.
void InsightsInboxList::rebuild() {
  const QString query = insightInboxQueryProvider(container_).state();
  const InsightInboxTab tab = insightInboxTabProvider(container_).state();
  const AsyncValue<TriageResult>& triage = triageResultProvider(container_).state();
  const InsightInboxBuckets buckets = insightInboxBuckets(container_, query);
  const std::vector<InsightInboxEntry>& entries = buckets.forTab(tab);
  const std::optional<InsightInboxSelection> shown = selectedInsightInboxItemProvider(container_).state();

  Face face = Face::empty;
  // Rows win over the triage state, so entries that exist stay on screen while a result is loading
  // or after it has failed.
  if (!entries.empty())
    face = Face::entries;
  else if (triage.isLoading())
    face = Face::loading;
  else if (triage.hasError())
    face = Face::failed;

  // Set before the early return below, because the tap callbacks of kept tiles read it.
  shownSelection_ = shown;
  // Keeping the tiles preserves the scroll position and the keyboard focus, and lets the old and
  // the new selection fade.
  if (face == Face::entries && face_ == Face::entries && scroll_ && sameRows(tiles(), entries)) {
    // With nothing selected, shown is empty and equals no entry, so every tile is deselected.
    for (InsightInboxTile* tile : tiles()) tile->setSelected(shown == tile->entry().selection);
    updateTabStop();
    return;
  }

  // Read before clearBody drops scroll_. A list that comes after another face starts at the top.
  const int keptScroll = (face_ == Face::entries && scroll_) ? scroll_->verticalScrollBar()->value() : 0;
  clearBody();
  face_ = face;
  // Cleared for every face; buildEmptyState fills them in again.
  emptyTitle_.clear();
  emptyHint_.clear();
  switch (face) {
    case Face::loading: {
      body_ = new QWidget(this);
      auto* centre = new QVBoxLayout(body_);
      auto* spinner = new BusySpinner(body_, 20);
      spinner->setObjectName(QStringLiteral("insightsLoading"));
      spinner->setRunning(true);
      centre->addWidget(spinner, 0, Qt::AlignCenter);
      break;
    }
    case Face::failed: {
      body_ = new QWidget(this);
      auto* centre = new QVBoxLayout(body_);
      auto* label = new QLabel(QStringLiteral("Insights could not load"), body_);
      label->setObjectName(QStringLiteral("insightsFailed"));
      label->setAlignment(Qt::AlignCenter);
      centre->addWidget(label, 0, Qt::AlignCenter);
      break;
    }
    // A query of nothing but spaces does not count as a search, so it gets the general text and
    // not the "No matching" one.
    case Face::empty: body_ = buildEmptyState(tab, !query.trimmed().isEmpty()); break;
    case Face::entries: {
      scroll_ = new QScrollArea(this);
      scroll_->setObjectName(QStringLiteral("insightsScroll"));
      scroll_->setWidgetResizable(true);
      scroll_->setFrameShape(QFrame::NoFrame);
      scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll_->viewport()->setAutoFillBackground(false);
      auto* content = new QWidget(scroll_);
      content->setAutoFillBackground(false);
      auto* column = new QVBoxLayout(content);
      column->setContentsMargins(0, 4, 0, 8);
      column->setSpacing(2);
      // The tile and its callback each take a copy of the entry, as buckets lasts no longer than
      // this call.
      for (const InsightInboxEntry& entry : entries) {
        // A tap passes the selection that the list shows at that moment.
        auto* tile = new InsightInboxTile(entry, shown == entry.selection,
                                          [this, entry] { selectInsightEntry(container_, shownSelection_, entry); },
                                          content);
        // Lets the list see the arrow keys and the focus of a row before the row does.
        tile->installEventFilter(this);
        column->addWidget(tile);
      }
      // Takes up the spare height, so a few rows stay together at the top.
      column->addStretch(1);
      scroll_->setWidget(content);
      // The scroll area is the body here, so clearBody removes it with all its tiles.
      body_ = scroll_;
      break;
    }
  }
  box_->addWidget(body_, 1);
  if (scroll_) scroll_->verticalScrollBar()->setValue(keptScroll);
  updateTabStop();
}

// Must run after each change of the rows or of the selection. The other tiles keep ClickFocus, so
// Tab passes them by while a click can still focus them.
void InsightsInboxList::updateTabStop() {
  const QList<InsightInboxTile*> shown = tiles();
  InsightInboxTile* stop = nullptr;
  for (InsightInboxTile* tile : shown)
    if (tile->isSelected()) stop = tile;
  if (!stop && !shown.isEmpty()) stop = shown.first();
  for (InsightInboxTile* tile : shown) {
    tile->setFocusPolicy(tile == stop ? Qt::StrongFocus : Qt::ClickFocus);
    // The review's keyboard starts on the list's stop.
    tile->setProperty(kViewFirstFocusProperty, tile == stop ? QVariant(1) : QVariant());
  }
}

// Moves the selection by delta rows from the given tile and puts the focus on the row it reaches.
void InsightsInboxList::step(InsightInboxTile* from, int delta) {
  const QList<InsightInboxTile*> shown = tiles();
  const qsizetype at = shown.indexOf(from);
  if (at < 0 || shown.isEmpty()) return;
  const qsizetype n = shown.size();
  // Adding n before the second remainder handles the negative case: with 5 rows, going up from row
  // 0 gives -1, then 4; going down from row 4 gives 5, then 0. The entry is copied because
  // selecting it may replace the tiles in shown.
  const InsightInboxEntry entry = shown[((at + delta) % n + n) % n]->entry();
  // With a single row the step lands where it began. Selecting a selected entry again would
  // deselect it, so that case is skipped.
  if (shownSelection_ != entry.selection) selectInsightEntry(container_, shownSelection_, entry);
  // Selecting may have rebuilt the rows: the focus goes to the row of the entry.
  for (InsightInboxTile* tile : tiles()) {
    if (tile->entry().selection != entry.selection) continue;
    updateTabStop();
    tile->setFocus(Qt::OtherFocusReason);
    if (scroll_) scroll_->ensureWidgetVisible(tile, 0, 4);
    return;
  }
}

bool InsightsInboxList::eventFilter(QObject* watched, QEvent* event) {
  auto* tile = qobject_cast<InsightInboxTile*>(watched);
  if (tile && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      // A held arrow moves one row, as in the history list.
      if (!key->isAutoRepeat()) step(tile, key->key() == Qt::Key_Down ? 1 : -1);
      // A repeated arrow is swallowed too, so that it does not go on to scroll the area.
      return true;
    }
  } else if (tile && event->type() == QEvent::FocusIn && !shownSelection_) {
    // Entering the list from the keyboard selects the row it lands on.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus from a click is left out: the press would select the row and the tap on release would
    // deselect it again.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
      const InsightInboxEntry entry = tile->entry();
      // Selecting waits until the focus event is over, since it may replace the very tile that is
      // receiving it. The entry is copied for that reason, and the selection is checked again
      // because another one may have been made in between.
      QTimer::singleShot(0, this, [this, entry] {
        if (!shownSelection_) selectInsightEntry(container_, shownSelection_, entry);
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Builds the widget and also stores the texts that emptyTitle and emptyHint return. Its colours
// are fixed here, so a new palette needs a new widget.
QWidget* InsightsInboxList::buildEmptyState(InsightInboxTab tab, bool searching) {
  const EmptyText text = emptyTextFor(tab, searching);
  emptyTitle_ = QString::fromLatin1(text.title);
  emptyHint_ = QString::fromLatin1(text.hint);
  auto* state = new QWidget(this);
  state->setObjectName(QStringLiteral("insightsEmptyState"));
  auto* column = new QVBoxLayout(state);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  // One part of the spare height goes above and two below, which sets the text higher than the
  // middle: of 300 px, 100 are above and 200 below.
  column->addStretch(1);
  const KorvelColors colors = korvelColors(this);
  auto* icon = KorvelIcons::icon(tab == InsightInboxTab::nudges ? QStringLiteral("lightbulb") : QStringLiteral("layers"),
                                 42, withOpacity(colors.accent, 0.22), state);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  auto* title = new QLabel(emptyTitle_, state);
  title->setObjectName(QStringLiteral("emptyTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  auto* hint = new QLabel(emptyHint_, state);
  hint->setObjectName(QStringLiteral("emptyHint"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  hint->setFont(smallerFont(hint->font(), 1.5));
  const DetailLook look = DetailLook::of(this);
  hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(legibleOn(look.muted, palette().color(QPalette::Window), 4.5))));
  column->addWidget(hint);
  column->addStretch(2);
  return state;
}

// The rows need nothing here, since each tile recolours itself on its own palette change.
void InsightsInboxList::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The empty state draws theme colours into its icon and text.
  if (event->type() == QEvent::PaletteChange && face_ == Face::empty) {
    face_ = Face::loading;
    rebuild();
  }
}

}  // namespace korvel
