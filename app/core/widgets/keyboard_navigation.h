#pragma once

// Arrow-key and Enter navigation over a list: a keyboard position that Up and
// Down move (wrapping at both ends) and Enter activates. The owner says how
// many items there are and how to bring an item into view.

#include <functional>
#include <optional>

class QKeyEvent;

namespace korvel {

class KeyboardNavigationMixin {
 public:
  virtual ~KeyboardNavigationMixin() = default;

  // How many items the list shows now.
  virtual int keyboardItemCount() const = 0;

  int keyboardSelectedIndex() const { return keyboardSelectedIndex_; }

  struct Options {
    // Brings the item at an index into view (the list's own scrolling).
    std::function<void(int)> scrollIntoView;
    std::function<void(int)> onSelectionChanged;
  };

  // Down and Up move the position; Enter activates it. Only key presses
  // count (repeats are ignored), and only while the list has items. Returns
  // true when the key was handled.
  bool handleKeyboardNavigation(const QKeyEvent& event, const std::function<void(int)>& onActivate,
                                const Options& options = {});

  // Moves the position to `index` modulo the item count; when it changes,
  // tells `onSelectionChanged` and scrolls the item into view.
  void setKeyboardSelectedIndex(int index, const Options& options = {});

  // Keeps the position inside the list after it changed.
  void clampKeyboardSelection();

 protected:
  // Called when the position changed (repaint).
  virtual void keyboardSelectionChanged() {}

 private:
  int keyboardSelectedIndex_ = 0;
};

}  // namespace korvel
