#pragma once

// One line of text that, when it is wider than its place, glides to its end
// and back: an animation of 8 seconds forwards and 8 backwards, without end.
// Text that fits stands still.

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

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QVariantAnimation animation_;
};

}  // namespace korvel
