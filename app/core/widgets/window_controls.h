#pragma once

// The window's own close, minimise and maximise buttons: the window has no
// system title bar, so they sit in the top-left corner that the header bands
// keep free for them.

#include <QAbstractButton>
#include <QWidget>

namespace korvel {

inline constexpr int kWindowControlsWidth = 72;
// The height of the header bands that keep the corner free for them.
inline constexpr int kHeaderBandHeight = 52;

class WindowButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { close, minimise, maximise };
  WindowButton(Kind kind, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  QSize sizeHint() const override { return {20, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Kind kind_;
  bool hovered_ = false;
};

class WindowControls : public QWidget {
  Q_OBJECT
 public:
  explicit WindowControls(QWidget* parent = nullptr);

  WindowButton* closeButton() const { return close_; }
  WindowButton* minimiseButton() const { return minimise_; }
  WindowButton* maximiseButton() const { return maximise_; }

 private:
  WindowButton* close_;
  WindowButton* minimise_;
  WindowButton* maximise_;
};

}  // namespace korvel
