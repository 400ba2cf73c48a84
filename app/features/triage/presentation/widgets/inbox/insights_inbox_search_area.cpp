/*
 * Lets the user search the inbox and choose its tab, and shows how many entries the search leaves
 * in each. Typing goes through a restartable timer into the query provider, and a click on a tab
 * goes through tabChosen into the tab provider. Neither updates the counts or the active tab
 * directly: the providers' change signals run rebuild, which reads the state again and passes it
 * down to the field, the tabs and the status line. Colours take a separate path, through
 * refreshLook at construction and on each palette change.
 */
#include "features/triage/presentation/widgets/inbox/insights_inbox_search_area.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

#include "core/async/timer_source.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/inbox/insight_inbox_entries.h"

namespace korvel {

namespace {

}  // namespace

// ---- tab button ----

InsightTabButton::InsightTabButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  // The label doubles as the object name, so changing the wording also changes the name that style
  // sheets and lookups use.
  setObjectName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont f = font();
  f.setWeight(QFont::DemiBold);
  setFont(smallerFont(f, 1));
  fade_.setDuration(kFadeMs);
  fade_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    update();
  });
}

void InsightTabButton::setCount(int count) {
  if (count == count_) return;
  count_ = count;
  // The width depends on the digits, so going from 9 to 10 needs a new layout and not just a
  // repaint.
  updateGeometry();
  update();
}

// Sets the target state and either jumps to it or fades from the strength shown now. It is called
// on every rebuild, mostly with the state unchanged.
void InsightTabButton::setActive(bool active, bool animate) {
  // While a fade is running, a call with the same state goes on: without animation it ends the
  // fade at its final value, otherwise the fade starts again from the strength reached.
  if (active == active_ && fade_.state() != QAbstractAnimation::Running) {
    shown_ = active ? 1 : 0;
    return;
  }
  active_ = active;
  fade_.stop();
  // A hidden button has no fade to show and takes the end value directly.
  if (!animate || !isVisible()) {
    shown_ = active ? 1 : 0;
    update();
    return;
  }
  fade_.setStartValue(shown_);
  fade_.setEndValue(active ? 1.0 : 0.0);
  fade_.start();
}

// Mirrors the geometry in paintEvent: 12 px margins, an 8 px gap and a pill 14 px wider than its
// number. With a 40 px label and an 8 px number the pill is 22 and the whole 94; the pill then
// starts at 60 and leaves the label exactly 40.
QSize InsightTabButton::sizeHint() const {
  const QFontMetrics m(font());
  const int pill = m.horizontalAdvance(QString::number(count_)) + 14;
  return {12 + m.horizontalAdvance(text()) + 8 + pill + 12, std::max(32, m.height() + 14)};
}

// Keeps a layout from squeezing the tab below its full label and count.
QSize InsightTabButton::minimumSizeHint() const { return sizeHint(); }

// Everything that differs between a plain and an active tab is mixed by shown_, so a fade needs
// nothing but repaints.
void InsightTabButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DetailLook look = DetailLook::of(this);
  const QColor window = palette().color(QPalette::Window);
  const QColor panel = look.colors.panel;
  // The label and its count read on the window or a panel, under the chosen
  // tab's tint, and in the count's own pill.
  const QColor tab = withOpacity(look.colors.accent, 0.12);
  const QColor chosen[] = {composite(tab, window), composite(tab, panel)};
  const QColor pillTint = withOpacity(look.colors.accent, 0.14);
  const QColor accentInk = readableOnAll(
      look.colors.accent, {chosen[0], chosen[1], composite(pillTint, chosen[0]), composite(pillTint, chosen[1])});
  // The half pixel puts the 1 px outline on pixel centres, so it comes out sharp.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (shown_ > 0) {
    p.setPen(QPen(withOpacity(look.colors.accent, 0.45 * shown_), 1));
    p.setBrush(withOpacity(look.colors.accent, 0.12 * shown_));
    p.drawRoundedRect(box, 9, 9);
  }
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(accentInk, 0.8), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
  }
  const QColor muted = look.muted;
  const QColor plain = readableOnAll(muted, {window, panel, composite(withOpacity(muted, 0.14), window),
                                             composite(withOpacity(muted, 0.14), panel)});
  // Both ends of the mix are fitted to their own backgrounds: plain to the untinted tab, accentInk
  // to the tinted one.
  const QColor ink = lerpColor(plain, accentInk, shown_);
  const QFontMetrics m(font());
  const QString number = QString::number(count_);
  const double pillWidth = m.horizontalAdvance(number) + 14;
  // Placed from the right edge, so the pill keeps its full width and a narrow tab shortens the
  // label instead.
  const QRectF pill(width() - 12 - pillWidth, (height() - (m.height() + 2)) / 2.0, pillWidth, m.height() + 2);
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(ink, 0.14));
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  p.setPen(ink);
  p.setFont(font());
  p.drawText(pill, Qt::AlignCenter, number);
  const QRectF label(12, 0, pill.left() - 8 - 12, height());
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, m.elidedText(text(), Qt::ElideRight, int(label.width())));
}

// ---- tab bar ----

InsightInboxTabBar::InsightInboxTabBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("insightInboxTabBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  review_ = new InsightTabButton(QStringLiteral("Review"), this);
  nudges_ = new InsightTabButton(QStringLiteral("Nudges"), this);
  row->addWidget(review_, 1);
  row->addWidget(nudges_, 1);
  // A click just reports the choice. The tab becomes active when setTabs is called with the new
  // state.
  connect(review_, &QAbstractButton::clicked, this, [this] { Q_EMIT tabChosen(InsightInboxTab::insights); });
  connect(nudges_, &QAbstractButton::clicked, this, [this] { Q_EMIT tabChosen(InsightInboxTab::nudges); });
}

// Both buttons take their state from the one active value, so they cannot both be active.
void InsightInboxTabBar::setTabs(InsightInboxTab active, int reviewCount, int nudgeCount, bool animate) {
  review_->setCount(reviewCount);
  nudges_->setCount(nudgeCount);
  review_->setActive(active == InsightInboxTab::insights, animate);
  nudges_->setActive(active == InsightInboxTab::nudges, animate);
}

// ---- search area ----

InsightsInboxSearchArea::InsightsInboxSearchArea(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("insightsInboxSearchArea"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(10, 10, 10, 8);
  box->setSpacing(8);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("insightsSearchField"));
  // Set before the signals are connected, which is why the clear button's visibility is worked out
  // by hand below.
  field_->setText(insightInboxQueryProvider(container_).state());
  searchAction_ = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
  clearAction_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  clearAction_->setToolTip(QStringLiteral("Clear"));
  clearAction_->setVisible(!field_->text().isEmpty());
  connect(clearAction_, &QAction::triggered, this, &InsightsInboxSearchArea::clearSearch);
  // textChanged also fires when code sets the text, so the clear button follows every change.
  connect(field_, &QLineEdit::textChanged, this,
          [this](const QString& text) { clearAction_->setVisible(!text.isEmpty()); });
  // textEdited fires for the user's edits alone, so text that rebuild puts into the field does not
  // start the timer.
  connect(field_, &QLineEdit::textEdited, this, &InsightsInboxSearchArea::onTextEdited);
  box->addWidget(field_);

  tabs_ = new InsightInboxTabBar(this);
  connect(tabs_, &InsightInboxTabBar::tabChosen, this, [this](InsightInboxTab tab) { setInsightInboxTab(container_, tab); });
  box->addWidget(tabs_);

  auto* status = new QHBoxLayout;
  status->setSpacing(8);
  count_ = new ElidedLabel(this);
  count_->setObjectName(QStringLiteral("insightsCount"));
  stream_ = new ElidedLabel(this);
  stream_->setObjectName(QStringLiteral("insightsStream"));
  stream_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (ElidedLabel* label : {count_, stream_}) {
    label->setFont(smallerFont(label->font(), 2));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  QFont bold = count_->font();
  bold.setBold(true);
  count_->setFont(bold);
  status->addWidget(count_, 1);
  status->addWidget(stream_);
  box->addLayout(status);

  const auto again = [this] { rebuild(true); };
  for (NotifierBase* n : std::initializer_list<NotifierBase*>{
           &nudgeProvider(container_), &triageResultProvider(container_), &insightInboxQueryProvider(container_),
           &insightInboxTabProvider(container_)})
    connect(n, &NotifierBase::changed, this, again);
  // Both calls need the field, its actions, the tabs and the labels, so they come last. The first
  // rebuild does not animate; those started by a provider do.
  refreshLook();
  rebuild(false);
}

// Text typed within the last 150 ms is dropped and does not reach the query.
InsightsInboxSearchArea::~InsightsInboxSearchArea() { cancelPending(); }

// Resetting the handle matters as well as cancelling, since isUpdatePending tests it for null.
void InsightsInboxSearchArea::cancelPending() {
  if (pending_) pending_->cancel();
  pending_.reset();
}

// Each edit cancels the timer before it: keys at 0, 100 and 200 ms give one update at 350 ms.
void InsightsInboxSearchArea::onTextEdited(const QString& text) {
  // One update, 150 ms after the last key, with the text as typed.
  cancelPending();
  pending_ = timerSource(container_)->singleShot(std::chrono::milliseconds(kDebounceMs), this, [this, text] {
    // Reset first, so that whatever runs on the query's change finds no update pending.
    pending_.reset();
    insightInboxQueryProvider(container_).setState(text);
  });
}

// Clears without the delay. The timer goes first, or the text typed before would come back as the
// query a moment later. The field is cleared here because rebuild leaves it alone while it has the
// focus.
void InsightsInboxSearchArea::clearSearch() {
  cancelPending();
  field_->clear();
  insightInboxQueryProvider(container_).clear();
}

// Brings the field, the tabs and the status line in line with the providers. Both counts come from
// the same search, so the inactive tab shows its matches too.
void InsightsInboxSearchArea::rebuild(bool animate) {
  const QString query = insightInboxQueryProvider(container_).state();
  const InsightInboxTab tab = insightInboxTabProvider(container_).state();
  const InsightInboxBuckets buckets = insightInboxBuckets(container_, query);
  const int reviewCount = int(buckets.atomEntries.size());
  const int nudgeCount = int(buckets.nudgeEntries.size());
  field_->setPlaceholderText(tab == InsightInboxTab::nudges ? QStringLiteral("Search nudges...")
                                                            : QStringLiteral("Search insights..."));
  // A search text changed elsewhere reaches the field unless the user is typing in it.
  if (!field_->hasFocus() && field_->text() != query) {
    field_->setText(query);
    field_->setCursorPosition(int(query.size()));
  }
  tabs_->setTabs(tab, reviewCount, nudgeCount, animate);
  const int shown = tab == InsightInboxTab::nudges ? nudgeCount : reviewCount;
  // Just 1 takes the singular: "1 item found", but "0 items found".
  count_->setFullText(QString::number(shown) + (shown == 1 ? QStringLiteral(" item found") : QStringLiteral(" items found")));
  stream_->setFullText(tab == InsightInboxTab::nudges ? QStringLiteral("Routine stream") : QStringLiteral("Theme stream"));
}

void InsightsInboxSearchArea::refreshLook() {
  const QColor ink = palette().color(QPalette::WindowText);
  // A thin veil of white or black, so the window or panel behind the field shows through.
  const QColor faint = shellIsDark(this) ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 8);
  // HexArgb keeps the alpha in the name: black at alpha 8 becomes #08000000, where the default
  // format would give an opaque #000000. The QToolButton rule reaches the buttons that the line
  // edit makes for its two actions.
  field_->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 10px; padding: 6px 8px; border: none; background: %1; }"
                                       " QToolButton { padding: 0; min-width: 0; min-height: 0; border: none;"
                                       " background: transparent; }")
                            .arg(faint.name(QColor::HexArgb)));
  // The field's icons and the stream's name in the secondary text colour, on
  // the field's tint and on the window or panel.
  const QColor window = palette().color(QPalette::Window);
  const QColor panel = korvelColors(this).panel;
  const QColor muted = readableOnAll(korvelColors(this).textSecondary,
                                     {window, panel, composite(faint, window), composite(faint, panel)});
  // The icons are drawn in a fixed colour, so they have to be made again for each palette.
  searchAction_->setIcon(KorvelIcons::tintedIcon(QStringLiteral("search"), 14, muted));
  clearAction_->setIcon(KorvelIcons::tintedIcon(QStringLiteral("clear_circle"), 14, muted));
  stream_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(muted)));
  count_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(ink, 0.8))));
}

void InsightsInboxSearchArea::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // field_ is null until the constructor creates it, so a change that comes earlier is passed
  // over.
  if (event->type() == QEvent::PaletteChange && field_) {
    refreshLook();
    update();
  }
}

}  // namespace korvel
