#pragma once

// A header band that behaves like a title bar: dragging it moves the window,
// a double click maximises or restores it. Showing the first band sets the
// window up once (`EnhancedWindowManager`).

#include <QPoint>
#include <QWidget>

namespace korvel {

class WindowRunner : public QWidget {
  Q_OBJECT
 public:
  explicit WindowRunner(QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QWidget* child_;
  std::optional<QPoint> pressedAt_;
  bool started_ = false;
};

}  // namespace korvel
