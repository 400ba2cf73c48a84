#pragma once

// The pieces every settings section is built from: the section card with its
// caption, rows, group labels, dividers, the route badge, the outlined action
// button and the "Unlimited" pill.

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvel {

// The red of destructive actions.
inline const QColor kSettingsDangerRed{0xE5, 0x39, 0x35};
// The danger red as a button's face: the shade under which white text reads.
QColor settingsDangerFill();

// A label drawn in a palette role, so it follows theme switches:
// WindowText, PlaceholderText (muted), Highlight (primary), BrightText (error).
QLabel* settingsLabel(const QString& text, double pixelSize, QFont::Weight weight, QPalette::ColorRole role,
                      QWidget* parent);

// The caption (icon tile and upper-case header) over a rounded card whose
// body stacks the section's rows.
class SettingsSectionCard : public QWidget {
  Q_OBJECT
 public:
  SettingsSectionCard(const QString& header, const QString& iconKey, QWidget* parent = nullptr);
  QVBoxLayout* body() const { return body_; }
  QString header() const { return header_; }

 private:
  QString header_;
  QVBoxLayout* body_;
};

// Title and description on the left, the trailing control on the right (top
// aligned). With a tap action the whole row is clickable.
class SettingsRow : public QWidget {
  Q_OBJECT
 public:
  SettingsRow(const QString& title, std::optional<QString> description, QWidget* trailing,
              std::function<void()> onTap = {}, QWidget* parent = nullptr);

  void setDescription(std::optional<QString> description);
  QString title() const { return title_->text(); }
  QString description() const;
  QWidget* trailing() const { return trailing_; }
  bool isTappable() const { return static_cast<bool>(onTap_); }
  void tap();
  // True while the trailing control stands under the title: the row is too
  // narrow for both side by side (a small window), so it reflows rather than
  // pushing the control out of sight.
  bool isStacked() const { return stacked_; }
  // As narrow as the title's room or the control, whichever is wider: the
  // row reflows below its side-by-side width.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* title_;
  QLabel* description_;
  QWidget* trailing_;
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool stacked_ = false;

  int sideBySideWidth() const;
  void placeTrailing();
};

// A small caption inside a section, shown in upper case.
class SettingsGroupLabel : public QLabel {
  Q_OBJECT
 public:
  explicit SettingsGroupLabel(const QString& label, QWidget* parent = nullptr);
};

// A 1 px horizontal rule.
class SettingsDivider : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A bordered badge with a chevron: the row opens another view.
class RouteBadge : public QWidget {
  Q_OBJECT
 public:
  explicit RouteBadge(const QString& label, QWidget* parent = nullptr);
  QString label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont labelFont() const;
  QString label_;
};

// An outlined, accent-tinted button with an icon and a heavy label. With
// `expand` it spans the available width.
class SettingsActionButton : public QAbstractButton {
  Q_OBJECT
 public:
  SettingsActionButton(const QString& label, const QString& iconKey, bool expand, QWidget* parent = nullptr);

  void setLabel(const QString& label, const QString& iconKey);
  QString iconKey() const { return iconKey_; }
  bool isHovered() const { return hovered_; }
  bool isPressedDown() const { return pressed_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setHovered(bool hovered);
  void setPressed(bool pressed);
  QFont labelFont() const;
  QString iconKey_;
  bool hovered_ = false;
  bool pressed_ = false;
  double hover_ = 0;
  QVariantAnimation hoverAnim_;
};

// The "Unlimited" pill beside a stepper: strongest when selected, medium when
// hovered, faint otherwise.
class LimitModeButton : public QAbstractButton {
  Q_OBJECT
 public:
  LimitModeButton(const QString& label, bool selected, std::optional<QColor> color = {}, QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void animateTo(double strength);
  double targetStrength() const;
  bool selected_;
  bool hovered_ = false;
  std::optional<QColor> color_;
  double strength_;
  QVariantAnimation anim_;
};

// A full-width destructive button: red text on a faint red ground, or (filled)
// white on red. While busy it shows a turning ring and its busy text and
// takes no clicks.
class SettingsDangerButton : public QAbstractButton {
  Q_OBJECT
 public:
  SettingsDangerButton(const QString& label, const QString& iconKey, bool filled, QWidget* parent = nullptr);

  void setBusy(bool busy, const QString& busyLabel = {});
  bool isBusy() const { return busy_; }
  QString shownText() const { return busy_ ? busyLabel_ : text(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QString iconKey_;
  bool filled_;
  bool busy_ = false;
  QString busyLabel_;
  int angle_ = 0;
  int timer_ = 0;
};

}  // namespace korvel
