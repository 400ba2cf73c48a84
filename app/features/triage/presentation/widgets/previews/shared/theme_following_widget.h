#pragma once

// A widget of `Base` (QWidget or one derived from it) that takes its colours
// from the theme around it when it is shown and again on every palette
// change, through its own `applyLook`.

#include <QEvent>

class QShowEvent;

namespace korvel {

template <class Base>
class ThemeFollowingWidget : public Base {
 public:
  using Base::Base;

 protected:
  // Sets the colours of the widget and its children from the theme around it.
  virtual void applyLook() = 0;

  void showEvent(QShowEvent* event) override {
    applyLook();
    Base::showEvent(event);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) applyLook();
    Base::changeEvent(event);
  }
};

}  // namespace korvel
