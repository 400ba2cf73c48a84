#pragma once

// One coloured dot of the browser-window mock drawn above web previews.

#include <QColor>
#include <QWidget>

namespace korvel {

class BrowserDot : public QWidget {
  Q_OBJECT
 public:
  explicit BrowserDot(QColor color, QWidget* parent = nullptr);
  const QColor& color() const { return color_; }
  QSize sizeHint() const override { return {8, 8}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace korvel
