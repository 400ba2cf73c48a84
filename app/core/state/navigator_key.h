#pragma once

// The application's one navigator key: how code outside any view (menu bar
// actions, hotkeys, the tray, the clipboard service) reaches the main window
// and its provider container. The root application attaches them; both are
// null before that and after quit.

#include <QPointer>
#include <QWidget>

namespace korvel {

class ProviderContainer;

class NavigatorKey {
 public:
  struct Context {
    QWidget* window = nullptr;
    ProviderContainer* container = nullptr;
    explicit operator bool() const { return window && container; }
  };

  void attach(QWidget* window, ProviderContainer* container) {
    window_ = window;
    container_ = container;
  }
  void detach() {
    window_ = nullptr;
    container_ = nullptr;
  }

  // The current context, or an empty one when no window is attached.
  Context currentContext() const { return Context{window_.data(), window_ ? container_ : nullptr}; }

 private:
  QPointer<QWidget> window_;
  ProviderContainer* container_ = nullptr;
};

// Made once, on first use.
NavigatorKey& navigatorKey();

// Shows the main window, restored and raised, and gives it the focus; does
// nothing while no window is attached.
void showAndFocusMainWindow();

}  // namespace korvel
