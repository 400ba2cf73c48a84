#pragma once

// One entry of the navigation rail: an icon, the label cut with an ellipsis,
// for folders a drag handle and a count badge. A selected tile has a tinted
// rounded background, its icon in the accent colour and a bolder label. A
// tile with a drop callback takes clips dragged onto it.

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace korvel {

struct NavigationTileData {
  QString label;
  QString iconKey;
  bool isSelected = false;
  std::function<void()> onTap;
  std::optional<int> count;                    // shown as a badge when above 0
  std::function<void(const QString&)> onDrop;  // receives the dragged clip's id
  bool hasDragHandle = false;
};

class NavigationTile : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kHeight = 36;

  NavigationTile(NavigationTileData data, QWidget* parent = nullptr);
  const NavigationTileData& data() const { return data_; }
  bool isDropHovered() const { return dropHover_; }
  // The drag handle's area (folders), in the tile's coordinates.
  QRect handleRect() const;
  // Takes a dropped clip id (what a drop on the tile does).
  void acceptClip(const QString& clipId);

  QSize sizeHint() const override;

 Q_SIGNALS:
  // A drag started on the handle.
  void handleDragStarted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Geometry {
    QString label;  // as shown, cut when needed
    QRect labelRect;
    QRect handle;
    QRectF badge;
  };
  Geometry tileGeometry() const;
  QFont labelFont() const;
  QFont badgeFont() const;
  void setDropHover(bool on);
  NavigationTileData data_;
  bool hovered_ = false;
  bool dropHover_ = false;
  double tint_ = 0;
  QVariantAnimation tintAnimation_;
  std::optional<QPoint> handlePress_;
};

}  // namespace korvel
