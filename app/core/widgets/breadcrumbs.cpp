/*
 * Turns the history of views and the current one into a row of text buttons with chevrons between
 * them. The row's constructor creates the segments from a list of display items, and each resize
 * shares the width out again, cutting or hiding earlier items in favour of the current title. A
 * click on an earlier segment passes its index in the history to the callback; navigating, and
 * building a new row for a new history, is left to the owner.
 */
#include "core/widgets/breadcrumbs.h"

#include <QEvent>
#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

QString fixedViewTitle(ViewType view) {
  switch (view) {
    case ViewType::clipboard: return QStringLiteral("History");
    case ViewType::settings: return QStringLiteral("Settings");
    case ViewType::discovery: return QStringLiteral("Discovery");
    case ViewType::folders: return QStringLiteral("Folders");
    case ViewType::briefStudio: return QStringLiteral("Brief Studio");
    case ViewType::triage: return QStringLiteral("Review");
    case ViewType::dnaSettings: return QStringLiteral("Map Settings");
    case ViewType::taxonomy: return QStringLiteral("Taxonomy Settings");
  }
  // Reached only by a value that matches no case. The switch has no default label, so a compiler
  // can warn when a new view lacks a title.
  return {};
}

QString toolbarTitleForView(ViewType view, const std::optional<std::vector<Collection>>& folders,
                            std::optional<qint64> selectedFolderId) {
  // A folder id that yields no name falls through to the fixed title, so the toolbar still reads
  // "Folders".
  if (view == ViewType::folders && selectedFolderId)
    if (const auto name = collectionNameForId(folders, *selectedFolderId)) return *name;
  return fixedViewTitle(view);
}

bool showsFullTrail(ViewType view) {
  return view == ViewType::briefStudio || view == ViewType::triage || view == ViewType::taxonomy;
}

// The last entry is taken as the current view: it shows the given title instead of its fixed one
// and carries no index, which later leaves it without a click handler. An empty list gives no
// items.
std::vector<BreadcrumbDisplayItem> buildBreadcrumbDisplayItems(const QList<ViewType>& entries,
                                                               const QString& currentTitle, bool showFullTrail) {
  std::vector<BreadcrumbDisplayItem> items;
  for (int i = 0; i < entries.size(); ++i) {
    const bool last = i == entries.size() - 1;
    if (last)
      items.push_back({currentTitle, std::nullopt, true});
    else
      items.push_back({fixedViewTitle(entries.at(i)), i, false});
  }
  // The indexes were set before this cut, so they still count from the start of the history. With
  // four entries, items 0 and 1 go, and the one left beside the current title keeps index 2.
  if (!showFullTrail && items.size() > 2) items.erase(items.begin(), items.end() - 2);
  return items;
}

QString breadcrumbTrailText(const QList<ViewType>& history, const QString& currentTitle) {
  QStringList titles;
  for (ViewType view : history) titles << fixedViewTitle(view);
  titles << currentTitle;
  return titles.join(QStringLiteral(" / "));
}

// ---- segment ----

BreadcrumbSegment::BreadcrumbSegment(const BreadcrumbDisplayItem& item, QWidget* parent)
    : QAbstractButton(parent), item_(item) {
  setObjectName(QStringLiteral("breadcrumb"));
  setText(item.label);
  setToolTip(item.label);
  // Set on the widget itself so that fontMetrics() in the size hints measures the weight that is
  // painted; measuring a lighter weight would cut the bold current title.
  setFont(labelFont());
  // At most as wide as its label; narrower (cut) when the row runs short.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setCursor(item.isCurrent ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setFocusPolicy(item.isCurrent ? Qt::NoFocus : Qt::TabFocus);
}

QFont BreadcrumbSegment::labelFont() const {
  QFont f = font();
  f.setWeight(item_.isCurrent ? QFont::Bold : QFont::Medium);
  return f;
}

// The 14 is the slack plus the 6 pixels that paintEvent() keeps free on each side, so the two must
// change together.
QSize BreadcrumbSegment::sizeHint() const {
  // Two pixels of slack: an advance rounded down must not cut the label.
  return QSize(fontMetrics().horizontalAdvance(item_.label) + 14, fontMetrics().height() + 8);
}

void BreadcrumbSegment::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::FontChange) updateGeometry();
}

QSize BreadcrumbSegment::minimumSizeHint() const {
  // Two letters and the ellipsis: less than that says nothing.
  const int cut = fontMetrics().horizontalAdvance(item_.label.left(2) + QChar(0x2026)) + 14;
  // A very short label can be narrower whole than cut to two letters with an ellipsis, so the full
  // width is the cap.
  return QSize(std::min(cut, sizeHint().width()), sizeHint().height());
}

void BreadcrumbSegment::enterEvent(QEnterEvent* event) {
  if (!hovered_) {
    hovered_ = true;
    update();
  }
  QAbstractButton::enterEvent(event);
}

void BreadcrumbSegment::leaveEvent(QEvent* event) {
  if (hovered_) {
    hovered_ = false;
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void BreadcrumbSegment::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  // Keyboard focus shares the hover fill, so tabbing along the trail is visible. The current item
  // takes no focus and shows no fill under the mouse.
  if (!item_.isCurrent && (hovered_ || hasFocus())) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.hoverFill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  p.setFont(font());
  p.setPen(item_.isCurrent ? accentInk(this) : colors.textSecondary);
  const QRect text = rect().adjusted(6, 0, -6, 0);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(item_.label, Qt::ElideRight, text.width()));
}

// ---- row ----

ToolbarBreadcrumbs::ToolbarBreadcrumbs(const QList<ViewType>& history, ViewType current, const QString& currentTitle,
                                       bool showFullTrail, std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("breadcrumbs"));
  setToolTip(breadcrumbTrailText(history, currentTitle));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  QList<ViewType> entries = history;
  entries << current;
  const QColor chevron = korvelColors(parent).textSecondary;
  for (const BreadcrumbDisplayItem& item : buildBreadcrumbDisplayItems(entries, currentTitle, showFullTrail)) {
    // Added before every segment but the first, so chevron i stands between segments i and i + 1.
    // placeSegments() pairs them by that index.
    if (!segments_.isEmpty()) chevrons_ << KorvelIcons::icon(QStringLiteral("chevron_right"), 12, chevron, this);
    auto* segment = new BreadcrumbSegment(item, this);
    if (item.historyIndex) {
      const int index = *item.historyIndex;
      // The callback and the index are captured by value, because the loop's item and the
      // constructor's arguments are gone by the time of a click.
      connect(segment, &QAbstractButton::clicked, this, [onTap, index] {
        if (onTap) onTap(index);
      });
    }
    segments_ << segment;
  }
}

// The width of the uncut trail, counting hidden segments too, so a shortened row still asks for
// the room to show everything.
QSize ToolbarBreadcrumbs::sizeHint() const {
  int width = static_cast<int>(chevrons_.size()) * (kChevronWidth + 2 * kChevronGap);
  int height = 0;
  for (const BreadcrumbSegment* s : segments_) {
    width += s->sizeHint().width();
    height = std::max(height, s->sizeHint().height());
  }
  return QSize(width, height);
}

// The row may shrink until only the current title is left, itself cut, since placeSegments() can
// hide all the others.
QSize ToolbarBreadcrumbs::minimumSizeHint() const {
  return segments_.isEmpty() ? QSize() : QSize(segments_.last()->minimumSizeHint().width(), sizeHint().height());
}

void ToolbarBreadcrumbs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSegments();
}

void ToolbarBreadcrumbs::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The chevrons are drawn in the secondary text colour of the theme showing.
  if (event->type() != QEvent::PaletteChange) return;
  const QColor chevron = korvelColors(this).textSecondary;
  for (KorvelIconView* view : chevrons_) view->setColor(chevron);
}

void ToolbarBreadcrumbs::placeSegments() {
  const int n = static_cast<int>(segments_.size());
  if (n == 0) return;
  // The current view keeps its whole title while it can; the items before it
  // share what is left and are cut first, and an item that would show less
  // than two letters is left out, the oldest first.
  BreadcrumbSegment* current = segments_.last();
  // Index of the oldest item still shown. Say two earlier items need at least 50 pixels each,
  // chevron included, and the current title wants 200: in a row of 280, 180 would be left for the
  // title, so the oldest goes, and the 230 then left is enough.
  int first = 0;
  // Reads `first` by reference, so each step of the loop below gets the sum for the items that
  // remain.
  const auto othersMin = [&] {
    int sum = 0;
    for (int i = first; i < n - 1; ++i) sum += segments_[i]->minimumSizeHint().width() + kChevronWidth + 2 * kChevronGap;
    return sum;
  };
  while (first < n - 1 && width() - othersMin() < current->sizeHint().width()) ++first;
  int othersWant = 0;
  for (int i = first; i < n - 1; ++i) othersWant += segments_[i]->sizeHint().width();
  const int chevrons = (n - 1 - first) * (kChevronWidth + 2 * kChevronGap);
  // Falls below the title's full width only once every earlier item has been dropped; the title
  // then takes the whole row and is elided.
  const int currentWidth = std::min(current->sizeHint().width(), std::max(0, width() - chevrons));
  const int left = std::max(0, width() - chevrons - currentWidth);
  int x = 0;
  for (int i = 0; i < n; ++i) {
    BreadcrumbSegment* s = segments_[i];
    QWidget* chevron = i < n - 1 ? chevrons_[i] : nullptr;
    const bool shown = i >= first;
    s->setVisible(shown);
    if (chevron) chevron->setVisible(shown);
    // Hidden items do not advance x, so the first one shown starts at the left edge.
    if (!shown) continue;
    int w = currentWidth;
    if (i < n - 1) {
      const int want = s->sizeHint().width();
      // Short of room, each earlier item gets a share in proportion to its full width, but not
      // less than its minimum: with 90 pixels left, items wanting 60 and 120 get 30 and 60. The
      // product is taken in 64 bits so that it cannot overflow an int.
      w = othersWant <= left ? want
                             : std::max(s->minimumSizeHint().width(),
                                        othersWant > 0 ? static_cast<int>(static_cast<qint64>(left) * want / othersWant) : 0);
    }
    const int h = s->sizeHint().height();
    s->setGeometry(x, (height() - h) / 2, w, h);
    x += w;
    if (chevron) {
      chevron->setGeometry(x + kChevronGap, (height() - kChevronWidth) / 2, kChevronWidth, kChevronWidth);
      x += kChevronWidth + 2 * kChevronGap;
    }
  }
}

}  // namespace korvel
