#pragma once

// A small spinning arc that says "working": turns while running, hidden
// otherwise. Draws in the theme's accent colour.

#include <QTimer>
#include <QWidget>

namespace korvel {

class BusySpinner : public QWidget {
 public:
  explicit BusySpinner(QWidget* parent = nullptr, int diameter = 14);

  void setRunning(bool running);
  bool isRunning() const { return timer_.isActive(); }

  QSize sizeHint() const override { return {diameter_, diameter_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int diameter_;
  int angle_ = 0;
  QTimer timer_;
};

}  // namespace korvel
