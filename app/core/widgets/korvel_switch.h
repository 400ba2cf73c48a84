#pragma once

// An on/off switch: a rounded track with a sliding knob, filled with the
// accent colour while on. A click flips it and emits `clicked(bool)`; views
// that follow a notifier set it back from the notifier's state.

#include <QAbstractButton>
#include <QVariantAnimation>

namespace korvel {

class KorvelSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit KorvelSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {40, 22}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void checkStateSet() override;
  void nextCheckState() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void slideTo(bool on);
  double position_ = 0;  // 0 = off, 1 = on
  bool hovered_ = false;
  QVariantAnimation slide_;
};

}  // namespace korvel
