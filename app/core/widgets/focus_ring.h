#pragma once

// The keyboard's focus ring over a page: while the user moves with the
// keyboard, a ring in the theme's readable accent (`accentInk`) goes round
// the control that has the focus, whatever that control draws itself. A
// pointer press hides it until the next key. It follows the control as it
// moves, resizes or scrolls, and keeps to the part of it that shows.

#include <QPointer>
#include <QWidget>

namespace korvel {

// A dialog with this property set true gets no ring of its own (a card whose
// keys move a selection of its own, as the command palette's).
inline constexpr const char* kNoFocusRingProperty = "korvelNoFocusRing";

// From now on every dialog of the application gets a ring of its own the
// first time it shows (the main window's pages have theirs); once per
// application, by the root application.
void installFocusRingsInDialogs();

class FocusRing : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 2;
  static constexpr int kGap = 2;

  // Draws over the descendants of `page` (its parent).
  explicit FocusRing(QWidget* page);
  ~FocusRing() override;

  // Shows the ring from now on, as a navigation key would (a page opened from
  // the keyboard).
  void showForKeyboard();

  // The control the ring is round, or null while it is hidden.
  QWidget* target() const { return isVisible() ? target_.data() : nullptr; }
  // The ring's rectangle in the page's coordinates (empty while hidden).
  QRect ringRect() const { return isVisible() ? geometry() : QRect(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow(QWidget* focus);
  void watchChain(bool watch);
  void schedulePlace();
  void place();

  QPointer<QWidget> target_;
  QList<QPointer<QWidget>> watched_;
  bool keyboard_ = false;
  bool placePending_ = false;
};

}  // namespace korvel
