#pragma once

// In front of the history map while no clip is open: the chips of the
// keywords the history search selects (top centre) and the count, exploring,
// zoom, help and settings pills (bottom right). Only the chips and pills take
// the pointer; the map behind gets everything else.

#include <QImage>
#include <QWidget>

#include <functional>
#include <QList>

#include <optional>

#include "core/widgets/kept_look_controls.h"
#include "core/widgets/kept_picture.h"
#include "core/widgets/kept_text_line.h"

class QHBoxLayout;
class QSlider;

namespace korvel {

class ProviderContainer;

// A rounded pill: an icon, then a label unless it is icon only. With an
// action it shows the click cursor, a stronger fill and an accent border.
class MapMetricPill : public QWidget {
  Q_OBJECT
 public:
  MapMetricPill(const QString& icon, const QString& label, std::function<void()> action, const QString& tooltip,
             bool iconOnly, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  bool hasAction() const { return static_cast<bool>(action_); }
  void setBadge(std::optional<QString> badge);
  void setLabel(const QString& label);
  void setAction(std::function<void()> action);
  const std::optional<QString>& badge() const { return badge_; }
  void click();
  QSize sizeHint() const override;
  // How many times its look (capsule, icon and badge) was drawn, and its
  // words laid out: both are kept between paints.
  int capsuleDrawings() const { return capsule_.drawn(); }
  int textLayouts() const { return labelText_.layouts() + badgeText_.layouts(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString icon_;
  QString label_;
  std::function<void()> action_;
  bool iconOnly_;
  std::optional<QString> badge_;
  KeptPicture capsule_;  // its capsule (with the halo of a pill with an action), icon and badge
  KeptLookKey look_;     // the colours and badge width they are drawn in
  KeptTextLine labelText_;
  KeptTextLine badgeText_;
  QString badgeMeasured_;  // the badge's text and font as last measured, and its width
  QFont badgeFont_;
  double badgeAdvance_ = 0;
};

// The zoom pill: minus, a continuous slider from 0.65 to 1.55, plus.
class HalvexZoomPill : public QWidget {
  Q_OBJECT
 public:
  explicit HalvexZoomPill(ProviderContainer& container, QWidget* parent = nullptr);
  QSlider* slider() const { return slider_; }
  void zoomOut();
  void zoomIn();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void follow();
  void restyle();
  ProviderContainer& container_;
  QSlider* slider_;
  double shownZoom_ = 1.0;
  KeptPicture capsule_;
};

class WorkspaceOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit WorkspaceOverlay(ProviderContainer& container, QWidget* parent = nullptr);

  MapMetricPill* countPill() const { return countPill_; }
  MapMetricPill* settingsPill() const { return settingsPill_; }
  MapMetricPill* exploringPill() const { return exploringPill_; }
  HalvexZoomPill* zoomPill() const { return zoomPill_; }
  QStringList chipKeywords() const;
  // Where the chips and pills lie (each one's box, in this overlay's
  // coordinates): what the map behind keeps its words out from under.
  QList<QRect> controlAreas() const;

 signals:
  // The chips or pills moved, came or went.
  void controlsPlaced();

 public:
  // What a fade animates: the chips and the pills, each on its own (an
  // effect on the masked overlay itself would draw them out of place).
  QList<QWidget*> fadeParts() const { return {chips_, pills_}; }

  // The dialogs the count and help pills open.
  void showStatsDialog();
  void showInstructionsDialog();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuildChips();
  void refreshPills();
  void placeAndMask();
  // The count and exploring pills beside the controls, or on a row above
  // them when one row is wider than `room`.
  void arrangePills(int room);
  bool filtering() const;
  std::optional<qint64> historyCount() const;

  ProviderContainer& container_;
  QWidget* chips_ = nullptr;
  QWidget* pills_ = nullptr;
  MapMetricPill* countPill_ = nullptr;
  MapMetricPill* exploringPill_ = nullptr;
  HalvexZoomPill* zoomPill_ = nullptr;
  MapMetricPill* settingsPill_ = nullptr;
  QHBoxLayout* statusRow_ = nullptr;
  QHBoxLayout* controlRow_ = nullptr;
  QList<QRect> placedAreas_;
};

}  // namespace korvel
