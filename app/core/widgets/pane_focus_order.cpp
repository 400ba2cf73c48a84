#include "core/widgets/pane_focus_order.h"

#include <QAbstractScrollArea>
#include <QScrollArea>

#include <algorithm>

namespace korvel {

namespace {

bool takesTab(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && !w->focusProxy();
}

// The part of a pane that shows on screen: a pane squeezed to nothing (a
// list pane animated shut) offers no control.
bool hasRoom(const QWidget* pane) {
  return pane->isVisible() && pane->width() > 0 && pane->height() > 0 && !pane->visibleRegion().isEmpty();
}

struct Placed {
  QWidget* widget;
  QRect rect;
  bool group;
};

// The group `w` belongs to below `root`: its nearest ancestor under `root`
// that keeps its controls together, or `root` itself.
QWidget* groupOf(QWidget* w, QWidget* root) {
  for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
    if (isFocusGroup(p)) return p;
  return root;
}

// Reading order of `placed`: lines from the top, left to right on a line. A
// control whose top lies within half a height (the smaller of the two) of
// the line's first control belongs to that line, so a tall control (a
// scroll area, a column of controls) keeps a line to itself.
void sortByReading(std::vector<Placed>& placed) {
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
  size_t start = 0;
  while (start < placed.size()) {
    const QRect first = placed[start].rect;
    size_t end = start + 1;
    while (end < placed.size() &&
           placed[end].rect.top() <= first.top() + std::min(first.height(), placed[end].rect.height()) / 2)
      ++end;
    std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(start), placed.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
    start = end;
  }
}

// The controls of `root` (a pane or a group inside it) in reading order; a
// group inside it stands as one block at its place and brings its own
// controls there, in their reading order.
void appendReadingOrder(QWidget* root, QWidget* pane, QList<QWidget*>& order) {
  std::vector<Placed> placed;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(pane) || w->isWindow() || groupOf(w, root) != root) continue;
    const bool group = isFocusGroup(w);
    if (!group && !takesTab(w)) continue;
    placed.push_back({w, QRect(w->mapTo(root, QPoint(0, 0)), w->size()), group});
  }
  sortByReading(placed);
  for (const Placed& p : placed) {
    if (!p.group) {
      order.append(p.widget);
      continue;
    }
    if (takesTab(p.widget)) order.append(p.widget);
    appendReadingOrder(p.widget, pane, order);
  }
}

}  // namespace

bool isFocusGroup(const QWidget* widget) {
  return widget->property(kFocusGroupProperty).toBool() || qobject_cast<const QAbstractScrollArea*>(widget);
}

void markFocusGroup(QWidget* widget) { widget->setProperty(kFocusGroupProperty, true); }

QList<QWidget*> paneFocusOrder(QWidget* pane) {
  if (!pane || !hasRoom(pane)) return {};
  QList<QWidget*> order;
  if (takesTab(pane)) order.append(pane);
  appendReadingOrder(pane, pane, order);
  return order;
}

QWidget* nextPaneFocus(const QList<QWidget*>& panes, QWidget* current, bool forward) {
  QList<QWidget*> all;
  int paneOfCurrent = -1;
  int firstOfPane = 0;
  for (int p = 0; p < panes.size(); ++p) {
    if (current && panes[p] && (panes[p] == current || panes[p]->isAncestorOf(current))) {
      paneOfCurrent = p;
      firstOfPane = static_cast<int>(all.size());
    }
    all += paneFocusOrder(panes[p]);
  }
  if (all.isEmpty()) return nullptr;
  int at = current ? static_cast<int>(all.indexOf(current)) : -1;
  if (at < 0 && current) {
    // Focus on something Tab does not stop at (a child of a control, a
    // control just hidden): go on from the pane that holds it.
    for (int i = 0; i < all.size(); ++i)
      if (all[i]->isAncestorOf(current)) at = i;
    if (at < 0 && paneOfCurrent >= 0) at = forward ? firstOfPane - 1 : firstOfPane;
  }
  const int n = static_cast<int>(all.size());
  if (at < 0) return forward ? all.first() : all.last();
  return all[((forward ? at + 1 : at - 1) % n + n) % n];
}

void markViewFirstFocus(QWidget* widget, int rank) { widget->setProperty(kViewFirstFocusProperty, rank); }

QWidget* viewFirstFocus(const QList<QWidget*>& panes, QWidget* contentPane) {
  QWidget* best = nullptr;
  int bestRank = 0;
  for (QWidget* pane : panes) {
    if (!pane || !hasRoom(pane)) continue;
    for (QWidget* w : pane->findChildren<QWidget*>()) {
      const QVariant rank = w->property(kViewFirstFocusProperty);
      if (!rank.isValid() || !w->isVisibleTo(pane) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
      if (!best || rank.toInt() < bestRank) {
        best = w;
        bestRank = rank.toInt();
      }
    }
  }
  if (best) return best;
  if (const QList<QWidget*> order = paneFocusOrder(contentPane); !order.isEmpty()) return order.first();
  for (QWidget* pane : panes)
    if (const QList<QWidget*> order = paneFocusOrder(pane); !order.isEmpty()) return order.first();
  return nullptr;
}

void scrollIntoSight(QWidget* target) {
  for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      if (scroll->widget() && scroll->widget()->isAncestorOf(target)) scroll->ensureWidgetVisible(target, 8, 8);
    }
  }
}

void focusAsTab(QWidget* target, bool forward) {
  if (!target) return;
  target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  scrollIntoSight(target);
}

}  // namespace korvel
