#pragma once

// A bordered, rounded tile that is one button: the whole tile is the click
// target (pointer, Space and Enter), it fills with the theme's hover colour
// under the pointer, and its contents are ordinary child widgets laid out
// inside it. Buttons inside it take their own clicks.

#include <QAbstractButton>

namespace korvel {

class TappableTile : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TappableTile(QWidget* parent = nullptr, double radius = 14);
  bool isHovered() const { return hovered_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  double radius_;
  bool hovered_ = false;
};

}  // namespace korvel
