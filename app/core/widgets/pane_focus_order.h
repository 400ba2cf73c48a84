#pragma once

// Tab and Shift+Tab across the window's panes. Qt's own chain follows the
// order widgets were made in, and panes rebuild their parts as the user moves
// around, so the chain drifts. Here the order is the panes' order, and inside
// a pane the reading order of its controls: line by line from the top, left
// to right on a line.

#include <QList>
#include <QWidget>

namespace korvel {

// A group keeps its controls together: Tab goes through all of them, in
// their own reading order, before it goes on to what lies beside the group
// (a column of controls beside a page, a scroll area's content however far it
// is scrolled). Every scroll area is one; other widgets are marked.
inline constexpr const char* kFocusGroupProperty = "korvelFocusGroup";
bool isFocusGroup(const QWidget* widget);
void markFocusGroup(QWidget* widget);

// The controls of `pane` that Tab may reach (taking focus by Tab, enabled and
// shown), in reading order. Nothing when the pane is hidden or has no room.
QList<QWidget*> paneFocusOrder(QWidget* pane);

// The control after (or before) `current` when the panes' orders follow one
// another, wrapping at both ends; null when no pane has one. A `current`
// outside every pane leads to the first (or last) control.
QWidget* nextPaneFocus(const QList<QWidget*>& panes, QWidget* current, bool forward);

// Where the keyboard starts in a view the user switches to: the control the
// view marks as its first (a list, a search field; the lowest `rank` among
// those shown), else the first control of `contentPane`, else of any pane.
inline constexpr const char* kViewFirstFocusProperty = "korvelViewFirstFocus";
void markViewFirstFocus(QWidget* widget, int rank = 1);
QWidget* viewFirstFocus(const QList<QWidget*>& panes, QWidget* contentPane);

// Scrolls `target` into view inside any scroll area that holds it.
void scrollIntoSight(QWidget* target);

// Moves the keyboard focus to `target` as Tab would and scrolls it into view
// inside any scroll area that holds it.
void focusAsTab(QWidget* target, bool forward);

}  // namespace korvel
