/*
 * Keeps one index in step with a list whose length is asked for afresh on each call. Arrow keys
 * and direct moves go through setKeyboardSelectedIndex, which wraps the index and reports real
 * changes only; clampKeyboardSelection is for the owner to call once the list has changed, and it
 * neither scrolls nor tells onSelectionChanged.
 */
#include "core/widgets/keyboard_navigation.h"

#include <QKeyEvent>

#include <algorithm>

namespace korvel {

bool KeyboardNavigationMixin::handleKeyboardNavigation(const QKeyEvent& event,
                                                       const std::function<void(int)>& onActivate,
                                                       const Options& options) {
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  const int count = keyboardItemCount();
  if (count < 1) return false;
  switch (event.key()) {
    case Qt::Key_Down: setKeyboardSelectedIndex(keyboardSelectedIndex_ + 1, options); return true;
    case Qt::Key_Up: setKeyboardSelectedIndex(keyboardSelectedIndex_ - 1, options); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The list may have shrunk since the index was set: with index 7 and 5 items, Enter
      // activates 4.
      if (onActivate) onActivate(std::clamp(keyboardSelectedIndex_, 0, count - 1));
      return true;
    default: return false;
  }
}

void KeyboardNavigationMixin::setKeyboardSelectedIndex(int index, const Options& options) {
  const int count = keyboardItemCount();
  if (count == 0) {
    if (keyboardSelectedIndex_ != 0) {
      keyboardSelectedIndex_ = 0;
      keyboardSelectionChanged();
    }
    return;
  }
  // The remainder of a negative number is negative in C++, hence the added count: with 5 items, -1
  // becomes -1, 4, 4, and 5 becomes 0, 5, 0. An empty list has returned above, as a remainder by
  // zero is undefined.
  const int wrapped = ((index % count) + count) % count;
  if (wrapped == keyboardSelectedIndex_) return;
  keyboardSelectedIndex_ = wrapped;
  keyboardSelectionChanged();
  if (options.onSelectionChanged) options.onSelectionChanged(wrapped);
  if (options.scrollIntoView) options.scrollIntoView(wrapped);
}

void KeyboardNavigationMixin::clampKeyboardSelection() {
  const int count = keyboardItemCount();
  if (count > 0 && keyboardSelectedIndex_ >= count) {
    keyboardSelectedIndex_ = count - 1;
    keyboardSelectionChanged();
  } else if (count == 0 && keyboardSelectedIndex_ != 0) {
    keyboardSelectedIndex_ = 0;
    keyboardSelectionChanged();
  }
}

}  // namespace korvel
