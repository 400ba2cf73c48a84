#pragma once

// The controls the clip detail sections share besides the collapsible card
// (`AccordionSection`, accordion_section.h): the filled `PrimaryActionButton`
// and outlined `SecondaryActionButton`, the capitalised `HeaderBadge` and the
// label and value pair `DetailInfoRow`. They draw with the theme around them.

#include <QAbstractButton>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace korvel {

// A button with an icon and a label, drawn by the two looks below.
class DetailActionButton : public QAbstractButton {
  Q_OBJECT
 public:
  DetailActionButton(QString iconKey, QString label, std::function<void()> onPressed, QWidget* parent = nullptr);
  const QString& iconKey() const { return iconKey_; }
  void setIconKey(const QString& key);
  void setLabel(const QString& label);
  QSize sizeHint() const override;

 protected:
  QFont labelFont() const;
  QString iconKey_;
};

// Filled with the primary colour; its shadow grows while hovered (200 ms).
class PrimaryActionButton : public DetailActionButton {
  Q_OBJECT
 public:
  static constexpr int kHoverMs = 200;
  PrimaryActionButton(QString iconKey, QString label, std::function<void()> onPressed, QWidget* parent = nullptr);
  double hoverValue() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void animateTo(double value);
  double hover_ = 0;
  QVariantAnimation hoverAnimation_;
};

// Outlined with the hairline colour; the hover fill lies over it while hovered.
class SecondaryActionButton : public DetailActionButton {
  Q_OBJECT
 public:
  SecondaryActionButton(QString iconKey, QString label, std::function<void()> onPressed, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A small box with its text in capitals: tinted with the primary colour when
// highlighted, neutral otherwise.
class HeaderBadge : public QLabel {
  Q_OBJECT
 public:
  HeaderBadge(const QString& text, bool highlighted, QWidget* parent = nullptr);
  bool isHighlighted() const { return highlighted_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();
  bool highlighted_;
};

// A label in small letter-spaced type above its value, both muted; the label
// keeps the case it is given.
class DetailInfoRow : public QWidget {
  Q_OBJECT
 public:
  DetailInfoRow(const QString& label, const QString& value, QWidget* parent = nullptr);
  QString label() const;
  QString value() const;
  void setValue(const QString& value);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();
  QLabel* label_;
  QLabel* value_;
};

}  // namespace korvel
