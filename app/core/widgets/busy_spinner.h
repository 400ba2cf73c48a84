#pragma once

// A small spinning arc that says "working": turns while running, hidden
// otherwise. Draws in the theme's accent colour. It turns only where it can
// be seen: out of sight (its page not shown) or with the application in the
// background, its clock stands still, so a loading state left behind in a
// stacked page does not wake the application.

#include <QWidget>

namespace korvel {

class AmbientClock;

class BusySpinner : public QWidget {
 public:
  explicit BusySpinner(QWidget* parent = nullptr, int diameter = 14);

  void setRunning(bool running);
  bool isRunning() const { return running_; }
  // Whether its clock ticks now (running, in sight, the application in the foreground).
  bool isTurning() const;

  QSize sizeHint() const override { return {diameter_, diameter_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int diameter_;
  int angle_ = 0;
  bool running_ = false;
  AmbientClock* clock_;
};

}  // namespace korvel
