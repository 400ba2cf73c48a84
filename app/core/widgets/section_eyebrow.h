#pragma once

// A small heading over a block of a screen: an icon, then a short upper-case
// label, both in the theme's accent (a shade of it that reads on the window).

#include <QWidget>

namespace korvel {

class SectionEyebrow : public QWidget {
  Q_OBJECT
 public:
  SectionEyebrow(QString iconKey, QString label, QWidget* parent = nullptr);
  const QString& text() const { return label_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconKey_;
  QString label_;
};

}  // namespace korvel
