#pragma once

// The studio's two panes in one of four arrangements: the library at 340
// pixels beside the brief, the library above the brief (4 : 6), both halves
// equal, or the library at 200 pixels beside the brief. Beside the brief the
// library gives way (down to 200) where the window is narrow, so the brief
// keeps kBriefMinWidth. A change of
// arrangement fades the new one in while it slides up from 1 % of its height
// below (400 ms, ease-out cubic) and fades the old one out (ease-in cubic).
// The brief pane keeps its cards across a change; the library pane is made
// anew for each arrangement.

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "features/brief_studio/presentation/providers/brief_studio_provider.h"

class QLabel;

namespace korvel {

class AnimatedLayoutBody : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTransitionMs = 400;
  static constexpr int kSideBySideLibraryWidth = 340;
  static constexpr int kFocusLibraryWidth = 200;
  // The least the brief pane keeps beside the library (a card's title, its
  // badge and its buttons on one line).
  static constexpr int kBriefMinWidth = 380;
  // The library's width in `mode` beside a brief in a body `bodyWidth` wide.
  static int libraryWidthFor(BriefLayoutMode mode, int bodyWidth);

  // `makeLibrary` makes a library pane for a new arrangement.
  AnimatedLayoutBody(BriefLayoutMode mode, std::function<QWidget*(QWidget* parent)> makeLibrary, QWidget* briefPane,
                     QWidget* parent = nullptr);

  BriefLayoutMode mode() const { return mode_; }
  // Changes the arrangement (nothing when it is the current one).
  void setMode(BriefLayoutMode mode, bool animate = true);
  // The arrangement on screen; its object name is its identity
  // ("sideBySide", "topBottom", "balanced", "expanded").
  QWidget* arrangement() const { return arrangement_; }
  QWidget* libraryPane() const { return library_; }
  bool isAnimating() const { return transition_.state() == QAbstractAnimation::Running; }

  static QString identity(BriefLayoutMode mode);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* build(BriefLayoutMode mode);
  void place(double progress);

  BriefLayoutMode mode_;
  std::function<QWidget*(QWidget*)> makeLibrary_;
  QWidget* brief_;
  QWidget* library_ = nullptr;
  QWidget* arrangement_ = nullptr;
  QPointer<QLabel> outgoing_;
  QVariantAnimation transition_;
};

}  // namespace korvel
