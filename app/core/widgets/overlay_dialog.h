#pragma once

// A dialog over the main window that covers it: the window's picture blurred
// once, a dimmed barrier, and a card in the middle. The card fades in over
// 200 ms while it grows from 0.95 to 1.0 (painted from the live card, which
// takes keys from the start). A click on the barrier or Escape closes it.
// The command palette and the quick clip finder are made of it.

#include <QDialog>
#include <QImage>
#include <QPointer>

class QVariantAnimation;
class QVBoxLayout;

namespace korvel {

class OverlayEntranceEffect;

class OverlayDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTransitionMs = 200;
  static constexpr double kStartScale = 0.95;
  static constexpr double kBarrierOpacity = 0.45;

  // Covers the window of `context`; `barrierLabel` names the barrier (and
  // the dialog) for assistive technology.
  OverlayDialog(QWidget* context, const QString& barrierLabel);
  ~OverlayDialog() override;

  // How the card's height follows `size`: exactly, or its content up to it.
  enum class CardHeight { fixed, upTo };
  // The card in the middle; the dialog takes it. `size` is its width and
  // height, both kept inside the window.
  void setCard(QWidget* card, QSize size, CardHeight height);
  QWidget* card() const { return card_; }

  // 0 when shown, 1 once the entrance has ended.
  double transitionProgress() const { return progress_; }
  bool isSettled() const { return progress_ >= 1.0; }
  const QImage& blurredBackdrop() const { return blurred_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followWindow();
  void fitCard();
  void setProgress(double progress);

  QPointer<QWidget> window_;
  QVBoxLayout* column_ = nullptr;
  QWidget* card_ = nullptr;
  QSize cardSize_;
  CardHeight cardHeight_ = CardHeight::upTo;
  QPointer<OverlayEntranceEffect> effect_;
  QVariantAnimation* entrance_ = nullptr;
  QImage sharp_;
  QImage blurred_;
  double progress_ = 0;
};

}  // namespace korvel
