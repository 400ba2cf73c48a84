#pragma once

// The compact filled button of the media panes ("Play", "Pause",
// "Extract text"): an icon and a label on the primary colour. While busy
// the icon turns into a small spinner. Space and Enter press it.

#include <QAbstractButton>
#include <QString>
#include <QTimer>

namespace korvel {

class PreviewFilledButton : public QAbstractButton {
  Q_OBJECT
 public:
  PreviewFilledButton(QString iconKey, QString label, QWidget* parent = nullptr, int iconSize = 16);

  const QString& iconKey() const { return iconKey_; }
  void setIconKey(QString key);
  void setLabel(const QString& label);
  // Shows the spinner in place of the icon.
  void setBusy(bool busy);
  bool isBusy() const { return spin_.isActive(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString iconKey_;
  int iconSize_;
  QTimer spin_;
  int angle_ = 0;
  bool keyboardFocus_ = false;
};

}  // namespace korvel
