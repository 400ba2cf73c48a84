#pragma once

// The small pills of the map settings: an excluded word with its remove
// mark, a "+N more" pill, and a round icon button (36 × 36, 15-px icon).

#include <QAbstractButton>
#include <QString>

namespace korvel {

class ExclusionPill : public QAbstractButton {
 public:
  ExclusionPill(const QString& word, QWidget* parent = nullptr);
  QString word() const { return text(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

class MorePill : public QAbstractButton {
 public:
  MorePill(const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class IconPillButton : public QAbstractButton {
 public:
  IconPillButton(const QString& iconKey, const QString& tooltip, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString iconKey_;
  bool hovered_ = false;
};

}  // namespace korvel
