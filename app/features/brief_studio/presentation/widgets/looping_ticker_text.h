#pragma once

// One line of text that, when it is wider than its place, glides to its end
// and back: an animation of 8 seconds forwards and 8 backwards, without end.
// Text that fits stands still, and so does text out of sight: the animation
// runs only while the text overflows a shown widget, and it repaints only when
// the text has moved by half a pixel.

#include <QVariantAnimation>
#include <QWidget>

namespace korvel {

class LoopingTickerText : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSweepMs = 8000;
  static constexpr int kTrailingGap = 20;

  explicit LoopingTickerText(QString text, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  // Whether the text is wider than the widget (and so moves).
  bool isScrolling() const;
  // How far the text is shifted left now, in pixels.
  double shift() const;
  // Whether the glide's clock runs.
  bool isMoving() const { return animation_.state() == QAbstractAnimation::Running; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Runs the glide while the text overflows a shown widget, pauses it otherwise.
  void syncAnimation();
  QString text_;
  QVariantAnimation animation_;
  int shownHalfPixels_ = 0;  // the shift last painted, in half pixels
};

}  // namespace korvel
