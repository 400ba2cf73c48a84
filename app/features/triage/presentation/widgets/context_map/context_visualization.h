#pragma once

// The keyword context map ("Keyword cloud"): the keywords of the workspace
// clusters as word pills on a slowly turning double helix, with their links,
// over a living background. One custom widget: the model (context_map_model.h)
// is rebuilt only when the atoms, the settings or the size change; the motion
// (context_map_motion.h) runs on one precise timer that exists only while
// ticking is allowed (motion not paused, window shown, application active and
// in the foreground); painting caches text layouts and blurred glows.
// Hover, tap, lasso (long press and drag), pinch and one-pointer drag answer
// the user; the only things that leave the map are `onKeywordTap` and the zoom
// written through the settings notifier.

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/state/halvex_dna_settings.h"
#include "core/state/settings_state.h"
#include "core/models/triage_result.h"
#include "features/triage/presentation/widgets/context_map/context_map_effects.h"
#include "features/triage/presentation/widgets/context_map/context_map_frame.h"
#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"
#include "features/triage/presentation/widgets/context_map/context_map_model.h"
#include "features/triage/presentation/widgets/context_map/context_map_motion.h"
#include "features/triage/presentation/widgets/context_map/context_map_painter.h"

class QPainter;
class QTimer;
class QVariantAnimation;

namespace korvel {

class ProviderContainer;

struct ContextVisualizationConfig {
  std::vector<ThematicAtom> atoms = {};
  bool isDarkMode = true;
  QSet<QString> selectedKeywords = {};
  std::function<void(const QString&)> onKeywordTap = {};
  bool isMotionPaused = false;
  bool isInteractive = true;
  bool isExploring = false;
};

struct ContextVisualizationOptions {
  // Monotonic microseconds; none: a stopwatch started with the map.
  std::function<qint64()> clockUs;
  // The pixel ratio the tick period follows; none: the screen's.
  std::optional<double> devicePixelRatio;
  // The parent's picture of what it draws under the map (over the map's
  // whole rectangle), and a key that changes when that does. With it the map
  // lays it into its kept background and paints opaque, so the parent is not
  // painted again under every frame.
  std::function<MapUnderlay()> underlay;
  std::function<QString()> underlayKey;
  // Called when the map lets go of its pictures (see `kReleaseAfterStillMs`),
  // for the parent to let go of what it keeps for the underlay.
  std::function<void()> releaseUnderlay;
};

class ContextVisualization : public QWidget {
 public:
  static constexpr int kLongPressMs = 500;
  // A map that has not moved for this long while it may not move (the
  // window in the background, hidden or the map paused) lets go of the
  // pictures it keeps for its frames, about 8 MB at the history view's size;
  // the next frame draws them again. A minute: a user switching windows back
  // and forth keeps them.
  static constexpr int kReleaseAfterStillMs = 60000;
  static constexpr double kDragSlop = 3.0;

  ContextVisualization(ProviderContainer& container, ContextVisualizationConfig config, QWidget* parent = nullptr,
                       ContextVisualizationOptions options = {});
  ~ContextVisualization() override;

  // A new configuration from the parent (selection, pause, exploring, atoms…).
  void setConfig(ContextVisualizationConfig config);
  const ContextVisualizationConfig& config() const { return config_; }

  const ContextMapModel& model() const { return model_; }
  ContextMapMotion& motion() { return motion_; }
  const HalvexDnaSettings& laidOutSettings() const { return settings_; }
  bool isTicking() const { return tickTimer_ != nullptr; }
  // How often the timer wakes: at the frame rate, at the pace of the idle
  // paints while only the idle drift moves (no drag, turn, selection or rain),
  // or at the pace of the orbit arcs while they move too (a settled selection).
  int tickIntervalMs() const;
  // When the last whole frame was painted (on the map's clock); a paint of
  // part of the map (the orbit arcs) leaves it.
  qint64 wholeFramePaintedAtUs() const { return paintedAtUs_; }
  std::chrono::milliseconds frameBudget() const;
  bool isFocusTurning() const;
  bool isSelectionAnimating() const;
  double selectionProgress() const;
  int selectionDirection() const { return selectionDirection_; }
  const QSet<QString>& currentSelection() const { return currentSelection_; }
  const QSet<QString>& previousSelection() const { return previousSelection_; }
  double helixRadius() const;
  StaticHalvexBackground backgroundNow() const;
  // The same with the theme's accent given.
  StaticHalvexBackground backgroundNow(const QColor& accent) const;

  // One tick at the clock's time (what the timer runs).
  void tick();
  // The word under a point, by index into the model's words.
  std::optional<int> hitTest(const QPointF& point) const;
  // Where a word is shown: the centre of its pill as the last whole frame
  // laid it, or before any frame, its point on the helix.
  std::optional<QPointF> wordPoint(int index) const;
  // The controls over the map (in its coordinates): no word is laid under them.
  void setKeepClear(std::vector<QRectF> areas);
  const std::vector<QRectF>& keepClear() const { return keepClear_; }
  std::optional<QString> hoveredKeyword() const { return hovered_; }
  QStringList keywordsInsideLasso(const std::vector<QPointF>& points) const;
  bool isLassoActive() const { return lassoActive_; }
  const std::vector<QPointF>& lassoPoints() const { return lassoPoints_; }
  QString accessibleValue() const;

  // The gestures' steps, also driven by tests.
  void scaleStart();
  void scaleUpdate(double scale, const QPointF& focalDelta);
  void scaleEnd();
  void startLasso(const QPointF& point);
  void extendLasso(const QPointF& point);
  void finishLasso();
  void tapAt(const QPointF& point);
  void updateHover(const QPointF& point);
  void startExplorationNudge();

  CanvasPainter& canvasPainter() { return canvas_; }
  const CanvasPainter& canvasPainter() const { return canvas_; }
  const BackgroundLayerCache& backgroundLayers() const { return layers_; }
  // Lets go of the kept pictures when the map may not move (what the timer
  // of `kReleaseAfterStillMs` runs); nothing while it moves.
  void releasePicturesIfStill();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void checkForRebuild();
  void rebuildCanvas(const QSizeF& size);
  void updateTickerState();
  // Nothing moves at the frame rate: no drag, lasso, turn, selection change or rain.
  bool calm() const;
  bool onlyDrifting() const;
  // Sets the timer's period for what moves now.
  void paceTicks();
  // Tells the application's ambient beat that the window paints now and at the next tick.
  void lendFrame();
  bool lifecycleActive() const;
  bool motionAllowed() const;
  void startFocusOnKeywords(const QSet<QString>& keywords);
  void animateFocus(double pitch, double yaw);
  void onFocusTick();
  void applyInteractivity();
  void updateGhostAnimation();
  void watchWindow();
  qint64 nowUs() const;
  // What a paint now would show, for pacing the ticks' paints.
  ContextMapFrame frameNow() const;
  // The empty state's capsule, in the middle.
  QRectF ghostBox() const;

  ProviderContainer& container_;
  ContextVisualizationConfig config_;
  ContextVisualizationOptions options_;
  HalvexDnaSettings settings_;  // of the last layout
  std::vector<ThematicAtom> lastAtoms_;
  quint64 lastAtomHash_ = 0;
  ContextMapModel model_;
  ContextMapMotion motion_;
  CanvasPainter canvas_;
  MatrixRainPainter rain_;
  BackgroundLayerCache layers_;
  HairlineLayer hairlines_;  // the links and faint rings of a frame

  QTimer* tickTimer_ = nullptr;
  QVariantAnimation* selection_ = nullptr;  // 200 ms, starts finished
  QVariantAnimation* focus_ = nullptr;      // 780 ms
  QVariantAnimation* exploringLook_ = nullptr;  // 600 ms towards the exploring glow
  QVariantAnimation* ghost_ = nullptr;      // 1800 ms, repeating while the map is empty
  std::function<qint64()> stopwatch_;
  bool appInForeground_ = true;
  bool applicationActive_ = true;
  QPointer<QWidget> watchedWindow_;
  std::optional<ContextMapFrame> painted_;  // the last frame painted
  qint64 paintedAtUs_ = 0;                  // and when
  std::vector<CanvasWord> laidWords_;       // and its words, where it laid them

  QSet<QString> previousSelection_, currentSelection_;
  int selectionDirection_ = 1;
  std::optional<QString> hovered_;
  bool lassoActive_ = false;
  std::vector<QPointF> lassoPoints_;
  std::vector<QRectF> keepClear_;
  double pillFit_ = 1;  // pillFitForRoom of the model, the size and the controls
  double zoomAtScaleStart_ = 1.0;

  // The mouse: a press becomes a tap, a drag or (held still) a lasso.
  std::optional<QPointF> pressAt_;
  QPointF lastDragAt_;
  bool dragging_ = false;
  QTimer* longPress_ = nullptr;
  QTimer* stillRelease_ = nullptr;  // restarted by every paint
};

}  // namespace korvel
