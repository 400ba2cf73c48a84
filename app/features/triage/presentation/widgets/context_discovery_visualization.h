#pragma once

// The discovery screen's graph of stored term connections: each term a pill
// at a random resting place in a 600-pixel panel (moved to the nearest free
// place where another pill is there), each connection a faint line, the
// pills swaying gently (an 18 s back-and-forth) while the
// application is in the foreground and the graph shows. Tapping a pill runs a site discovery for
// that one term. The map settings decide which connections show; any change
// of them lays the graph out anew. Nodes are painted from cached pictures,
// so a sway step costs no text layout.

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/state/halvex_dna_settings.h"
#include "core/widgets/ambient_clock.h"
#include "features/triage/presentation/widgets/discovery_graph_layout.h"

class QLabel;
class QStackedLayout;
class QVariantAnimation;

namespace korvel {

class ProviderContainer;
class DiscoveryGraphPanel;
class HalvexLoadingState;

// Paints the edges between the resting places of their two terms.
class GraphPainter {
 public:
  GraphPainter(const InsertionOrderedMap<QString, QPointF>& nodes, const std::vector<DiscoveryGraphEdge>& edges,
               QColor lineColor)
      : nodes_(nodes), edges_(edges), lineColor_(std::move(lineColor)) {}
  void paint(QPainter& painter) const;

 private:
  const InsertionOrderedMap<QString, QPointF>& nodes_;
  const std::vector<DiscoveryGraphEdge>& edges_;
  QColor lineColor_;
};

class ContextDiscoveryVisualization : public QWidget {
 public:
  static constexpr int kPanelHeight = 600;
  static constexpr int kVerticalMargin = 24;
  static constexpr int kSwayMs = 18000;
  static constexpr int kSwaySteps = 64;
  // The steps come every 94 ms where the sway is fastest.
  static constexpr int kSwayTickMs = 90;
  // Resting places are laid out for a panel this wide; a narrower panel
  // draws them closer together, so no node falls outside it.
  static constexpr double kLayoutWidth = 800;

  explicit ContextDiscoveryVisualization(ProviderContainer& container, QWidget* parent = nullptr);

  enum class Mode { loading, failed, empty, graph };
  Mode mode() const { return mode_; }
  bool isInitialized() const { return initialized_; }
  const DiscoveryGraphLayout& layoutData() const { return layout_; }
  bool isSwaying() const;
  // The sway's eased value (0…1) as painted, in steps of 1/kSwaySteps.
  double swayValue() const { return shownSway_; }
  // The sway `elapsedMs` after it started.
  static double swayAt(qint64 elapsedMs);
  // The pill of `term` where it stands now, in this widget's coordinates.
  std::optional<QRectF> nodeRect(const QString& term) const;
  // The pill of `term` at sway `sway`.
  std::optional<QRectF> nodeRectAt(const QString& term, double sway) const;
  // A resting place as drawn in the panel's current width.
  QPointF shownPlace(const QPointF& rest) const;
  // Where the node of `term` rests as drawn: its shown place, or the
  // nearest place to it where its pill, swaying, touches no other pill.
  std::optional<QPointF> placedAt(const QString& term) const;
  // The room a swaying pill of `term` takes about its resting place, in the panel's coordinates.
  QRectF swayRoom(const QString& term, const QPointF& place) const;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class DiscoveryGraphPanel;
  void swayTo(double value);
  void rebuild();
  void initializeGraph(const std::vector<HalvexConnection>& rows, const HalvexDnaSettings& settings);
  void syncAnimationState();
  void tapNode(const QString& term);
  const QPixmap& nodePixmap(const QString& term);
  double pillWidth(const QString& term) const;
  // Lays the nodes apart for the panel's width: after a new layout, width or font.
  void placeNodes();

  ProviderContainer& container_;
  QStackedLayout* stack_ = nullptr;
  HalvexLoadingState* loading_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* empty_ = nullptr;
  DiscoveryGraphPanel* panel_ = nullptr;
  AmbientClock* sway_ = nullptr;
  double shownSway_ = 0;  // the sway as painted
  Mode mode_ = Mode::loading;
  DiscoveryGraphLayout layout_;
  bool initialized_ = false;
  std::optional<HalvexDnaSettings> laidOutWith_;
  bool foreground_ = true;
  QHash<QString, QPixmap> pills_;  // term → pill picture at the screen's pixel ratio
  InsertionOrderedMap<QString, QPointF> placed_;  // term → resting place as drawn
  int placedForWidth_ = -1;
};

// The graph's loading view: the panel with a spinner around the hub icon and
// "MAPPING KNOWLEDGE GRAPH".
class HalvexLoadingState : public QWidget {
 public:
  explicit HalvexLoadingState(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* spin_ = nullptr;
};

}  // namespace korvel
