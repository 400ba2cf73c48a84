#pragma once

// Small pieces the help screens share.

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace korvel {

// A wrapping plain-text label at `scale` times the theme's size, in `role`'s colour.
QLabel* helpLabel(const QString& text, double scale, QFont::Weight weight, QWidget* parent,
                  QPalette::ColorRole role = QPalette::WindowText);

// A KorvelIcons key drawn at paint time in a colour taken from the theme
// (the accent by default), so it follows theme switches.
class ThemedIcon : public QWidget {
  Q_OBJECT
 public:
  using ColorOf = std::function<QColor(const QWidget*)>;
  ThemedIcon(QString key, int size, QWidget* parent = nullptr, ColorOf color = {});
  const QString& key() const { return key_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString key_;
  int size_;
  ColorOf color_;
};

}  // namespace korvel
