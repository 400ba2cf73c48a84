#pragma once

// The settings' section rail ("Navigator"): one entry per section; the active
// entry is filled with the accent, and a slim bar on each entry's left edge
// shows its state by its height (34 active, 20 hovered, 12 otherwise). In a
// narrow window the rail keeps only the entries' icons (their titles become
// tooltips), so the page beside it keeps room for its controls.

#include <QAbstractButton>
#include <QList>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace korvel {

struct SettingsSectionData;

class SettingsNavigationItem : public QAbstractButton {
  Q_OBJECT
 public:
  SettingsNavigationItem(const QString& title, const QString& iconKey, QWidget* parent = nullptr);

  bool isActive() const { return active_; }
  void setActive(bool active);
  bool isHovered() const { return hovered_; }
  // The accent bar's height the entry is moving to.
  double targetBarHeight() const;
  QSize sizeHint() const override { return {compact_ ? 52 : 192, 44}; }
  bool isCompact() const { return compact_; }
  void setCompact(bool compact);
  // Where the label is drawn beside its icon (when not compact).
  QRectF labelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void animate();
  QString iconKey_;
  bool active_ = false;
  bool hovered_ = false;
  bool compact_ = false;
  double bar_ = 12;
  double fill_ = 0;  // 0 idle, 1 active
  QVariantAnimation anim_;
};

class SettingsSectionNavigation : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 208;
  static constexpr int kCompactWidth = 64;

  SettingsSectionNavigation(const QList<SettingsSectionData>& sections, int activeIndex,
                            std::function<void(int)> onSelect, QWidget* parent = nullptr);

  void setActiveIndex(int index);
  int activeIndex() const { return active_; }
  const QList<SettingsNavigationItem*>& items() const { return items_; }
  bool isCompact() const { return compact_; }
  void setCompact(bool compact);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<SettingsNavigationItem*> items_;
  QWidget* caption_ = nullptr;
  int active_;
  bool compact_ = false;
};

}  // namespace korvel
