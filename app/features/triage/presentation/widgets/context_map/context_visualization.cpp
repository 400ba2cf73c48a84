#include "features/triage/presentation/widgets/context_map/context_visualization.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/services/memory_release.h"
#include "core/state/app_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/word_case.h"
#include "core/widgets/ambient_beat.h"
#include "features/triage/presentation/widgets/context_map/context_map_colors.h"

namespace korvel {

namespace {

const QString kGhostLabel = QStringLiteral("No word pills for the current filter");

QSet<QString> normalizeSelectionSet(const QSet<QString>& keywords) {
  QSet<QString> out;
  for (const QString& k : keywords) out.insert(text::keywordCase(k));
  return out;
}

// The map as assistive technology sees it: one node, "Keyword cloud", whose
// value names the count of words and the selection.
class ContextVisualizationAccessible : public QAccessibleWidget {
 public:
  explicit ContextVisualizationAccessible(ContextVisualization* map) : QAccessibleWidget(map, QAccessible::Graphic) {}
  QString text(QAccessible::Text t) const override {
    auto* map = static_cast<ContextVisualization*>(widget());
    const bool empty = map->model().words.empty();
    if (t == QAccessible::Name) return empty ? kGhostLabel : QStringLiteral("Keyword cloud");
    if (t == QAccessible::Value) return empty ? QString() : map->accessibleValue();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 0; }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
  if (auto* map = dynamic_cast<ContextVisualization*>(object)) return new ContextVisualizationAccessible(map);
  return nullptr;
}

// The idle drift is painted about 4 times a second (every eighth frame), and
// the whole map repaints each time: between two paints most words move four
// or five pixels and the fastest tenth, in front, up to twenty or so (see
// bench_context_map_bench's idle drift). While only the drift moves, the
// timer wakes at that pace too, and each tick takes the motion's steps since
// the last (see `tick`).
constexpr qint64 kIdlePaintIntervalUs = 264'000;
// The orbit arcs of a selected word turn about seven degrees (a few pixels
// at their ends) between two paints at 7.5 a second; only their area
// repaints between the drift's frames (every second paint), and the timer
// wakes at that pace: each paint wakes the application several times (the
// timer, the display server's answer), so this keeps a map with a selection
// well under a hundred wake-ups a second.
constexpr qint64 kOrbitPaintIntervalUs = kIdlePaintIntervalUs / 2;
// A wake-up at a slower pace than the frame rate this much early still
// paints the drift: the last paint came a little after the tick that asked for it.
constexpr qint64 kIdlePaintSlackUs = 20'000;
// Past this many steps behind (the application stalled) the motion takes one
// long step instead, as the timer at the frame rate would.
constexpr int kMostCatchUpSteps = 10;

}  // namespace

ContextVisualization::ContextVisualization(ProviderContainer& container, ContextVisualizationConfig config,
                                           QWidget* parent, ContextVisualizationOptions options)
    : QWidget(parent), container_(container), config_(std::move(config)), options_(std::move(options)) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(accessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled)
  setObjectName(QStringLiteral("contextVisualization"));
  setAttribute(Qt::WA_OpaquePaintEvent, static_cast<bool>(options_.underlay));
  layers_.setUnderlay(options_.underlay);
  grabGesture(Qt::PinchGesture);

  if (options_.clockUs) {
    stopwatch_ = options_.clockUs;
  } else {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    stopwatch_ = [clock] { return clock->nsecsElapsed() / 1000; };
  }
  const std::optional<double> dpr =
      options_.devicePixelRatio ? options_.devicePixelRatio
                                : (QGuiApplication::primaryScreen()
                                       ? std::optional<double>(QGuiApplication::primaryScreen()->devicePixelRatio())
                                       : std::nullopt);
  motion_.frameBudgetUs = adaptiveFrameBudget(dpr).count() * 1000;

  settings_ = halvexDnaSettingsProvider(container).state();
  currentSelection_ = normalizeSelectionSet(config_.selectedKeywords);
  previousSelection_ = currentSelection_;
  appInForeground_ = appForegroundProvider(container).state();
  applicationActive_ = QGuiApplication::applicationState() != Qt::ApplicationHidden &&
                       QGuiApplication::applicationState() != Qt::ApplicationSuspended;

  stillRelease_ = new QTimer(this);
  stillRelease_->setSingleShot(true);
  stillRelease_->setInterval(kReleaseAfterStillMs);
  connect(stillRelease_, &QTimer::timeout, this, [this] { releasePicturesIfStill(); });

  selection_ = new QVariantAnimation(this);
  selection_->setDuration(200);
  selection_->setStartValue(0.0);
  selection_->setEndValue(1.0);
  connect(selection_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  focus_ = new QVariantAnimation(this);
  focus_->setDuration(780);
  focus_->setStartValue(0.0);
  focus_->setEndValue(1.0);
  connect(focus_, &QVariantAnimation::valueChanged, this, [this] { onFocusTick(); });
  exploringLook_ = new QVariantAnimation(this);
  exploringLook_->setDuration(600);
  exploringLook_->setEasingCurve(QEasingCurve::InOutCubic);
  exploringLook_->setStartValue(0.0);
  exploringLook_->setEndValue(0.0);
  connect(exploringLook_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  ghost_ = new QVariantAnimation(this);
  ghost_->setDuration(1800);
  ghost_->setStartValue(0.0);
  ghost_->setEndValue(1.0);
  ghost_->setLoopCount(-1);
  // Only the capsule moves while the map is empty; the background stands still.
  connect(ghost_, &QVariantAnimation::valueChanged, this, [this] { update(ghostBox().toAlignedRect().adjusted(-2, -2, 2, 2)); });
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    if (pressAt_ && !dragging_) startLasso(*pressAt_);
  });

  connect(&halvexDnaSettingsProvider(container), &NotifierBase::changed, this, [this] {
    checkForRebuild();
    paceTicks();  // the rain may have been turned on or off
  });
  connect(&themeVariantProvider(container), &NotifierBase::changed, this, [this] {
    paceTicks();  // the rain falls at the frame rate
    update();
  });
  connect(&appForegroundProvider(container), &NotifierBase::changed, this, [this] {
    const bool now = appForegroundProvider(container_).state();
    if (now == appInForeground_) return;
    appInForeground_ = now;
    QTimer::singleShot(0, this, [this] { updateTickerState(); });
  });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    applicationActive_ = state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
    updateTickerState();
  });

  applyInteractivity();
  checkForRebuild();
  updateTickerState();
}

ContextVisualization::~ContextVisualization() {
  delete tickTimer_;
  tickTimer_ = nullptr;
}

qint64 ContextVisualization::nowUs() const { return stopwatch_(); }

std::chrono::milliseconds ContextVisualization::frameBudget() const {
  return std::chrono::milliseconds(motion_.frameBudgetUs / 1000);
}

bool ContextVisualization::isFocusTurning() const { return focus_->state() == QAbstractAnimation::Running; }
bool ContextVisualization::isSelectionAnimating() const {
  return selection_->state() == QAbstractAnimation::Running;
}
double ContextVisualization::selectionProgress() const {
  const QVariant v = selection_->currentValue();
  return selection_->state() == QAbstractAnimation::Stopped && selection_->currentTime() == 0 ? 1.0
                                                                                                : (v.isValid() ? v.toDouble() : 1.0);
}

double ContextVisualization::helixRadius() const { return ContextMapModel::helixRadius(model_.size, settings_); }

void ContextVisualization::setConfig(ContextVisualizationConfig next) {
  const QSet<QString> before = normalizeSelectionSet(config_.selectedKeywords);
  const QSet<QString> after = normalizeSelectionSet(next.selectedKeywords);
  const bool wasExploring = config_.isExploring;
  config_ = std::move(next);
  if (before != after) {
    selectionDirection_ = after.size() < before.size() ? -1 : 1;
    previousSelection_ = before;
    currentSelection_ = after;
    selection_->stop();
    selection_->setCurrentTime(0);
    selection_->start();
    startFocusOnKeywords(after);
  }
  if (!wasExploring && config_.isExploring) startExplorationNudge();
  const bool exploringIdle = config_.isExploring && config_.selectedKeywords.isEmpty();
  const double target = exploringIdle ? 1.0 : 0.0;
  if (exploringLook_->endValue().toDouble() != target) {
    const QVariant from = exploringLook_->currentValue();
    exploringLook_->stop();
    exploringLook_->setStartValue(from.isValid() ? from.toDouble() : 0.0);
    exploringLook_->setEndValue(target);
    exploringLook_->start();
  }
  applyInteractivity();
  checkForRebuild();
  updateTickerState();
  update();
}

void ContextVisualization::applyInteractivity() {
  setCursor(config_.isInteractive ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setMouseTracking(config_.isInteractive);
  if (!config_.isInteractive) {
    hovered_.reset();
    longPress_->stop();
  }
}

void ContextVisualization::checkForRebuild() {
  const HalvexDnaSettings& current = halvexDnaSettingsProvider(container_).state();
  const quint64 hash = ContextMapModel::atomContentHash(config_.atoms, KeywordSanitizer(current));
  if (config_.atoms.size() == lastAtoms_.size() && hash == lastAtomHash_ && current == settings_) return;
  lastAtoms_ = config_.atoms;
  lastAtomHash_ = hash;
  settings_ = current;
  rebuildCanvas(model_.size);
}

void ContextVisualization::rebuildCanvas(const QSizeF& size) {
  model_ = ContextMapModel::build(size, config_.atoms, settings_);
  canvas_.forgetWordBoxes();
  pillFit_ = pillFitForRoom(model_.words, model_.size, keepClear_);
  if (model_.words.empty()) {
    canvas_.evictStaleTextLayouts({});
  } else {
    canvas_.evictStaleTextLayouts(ContextMapModel::wordToKeywordSet(model_.words));
  }
  updateGhostAnimation();
  if (!config_.selectedKeywords.isEmpty() && !model_.words.empty()) {
    QTimer::singleShot(0, this, [this] { startFocusOnKeywords(normalizeSelectionSet(config_.selectedKeywords)); });
  }
  update();
}

void ContextVisualization::updateGhostAnimation() {
  const bool showGhost = model_.words.empty() && isVisible();
  if (showGhost && ghost_->state() != QAbstractAnimation::Running) {
    ghost_->start();
  } else if (!showGhost && ghost_->state() == QAbstractAnimation::Running) {
    ghost_->stop();
  }
}

bool ContextVisualization::lifecycleActive() const {
  if (!applicationActive_ || !isVisible()) return false;
  const QWidget* top = window();
  return top && top->isVisible() && !(top->windowState() & Qt::WindowMinimized);
}

bool ContextVisualization::motionAllowed() const {
  return !config_.isMotionPaused && lifecycleActive() && appInForeground_;
}

void ContextVisualization::updateTickerState() {
  if (!motionAllowed()) {
    delete tickTimer_;
    tickTimer_ = nullptr;
    motion_.forgetTickTimes();
    if (focus_->state() == QAbstractAnimation::Running) focus_->stop();
    return;
  }
  if (!tickTimer_) {
    tickTimer_ = new QTimer(this);
    tickTimer_->setTimerType(Qt::PreciseTimer);
    connect(tickTimer_, &QTimer::timeout, this, [this] { tick(); });
  }
  paceTicks();
}

bool ContextVisualization::calm() const {
  return !motion_.isInteracting && !lassoActive_ && !isFocusTurning() && !isSelectionAnimating() &&
         motion_.dragEnergy < ContextMapFrame::kDragVisible && !backgroundNow(QColor()).drawsRain();
}

bool ContextVisualization::onlyDrifting() const { return calm() && config_.selectedKeywords.isEmpty(); }

void ContextVisualization::paceTicks() {
  if (!tickTimer_) return;
  // While only drifting: the first tick of the frame rate's at or past the
  // paint interval, which is when a tick at the frame rate would paint. The
  // orbit arcs turn at their own pace, the motion's steps taken in between.
  const qint64 frame = motion_.frameBudgetUs;
  const auto pace = [frame](qint64 interval) { return (interval + frame - 1) / frame * frame; };
  const qint64 period =
      onlyDrifting() ? pace(kIdlePaintIntervalUs) : calm() ? std::max(kOrbitPaintIntervalUs, frame) : frame;
  const int interval = int(period / 1000);
  if (tickTimer_->interval() != interval || !tickTimer_->isActive()) tickTimer_->start(interval);
}

int ContextVisualization::tickIntervalMs() const { return tickTimer_ ? tickTimer_->interval() : 0; }

void ContextVisualization::tick() {
  const bool sized = model_.size.width() > 0 && model_.size.height() > 0;
  const bool canTick = sized && motionAllowed();
  const qint64 now = nowUs();
  // A timer that woke at the pace of the idle paints finds several of the
  // motion's steps due: each is taken at its own time, so the words turn as
  // far and the heartbeat beats as at the frame rate.
  const qint64 step = motion_.frameBudgetUs;
  const qint64 last = motion_.lastTickAtUs;
  bool moved = false;
  if (canTick && last != 0 && now - last >= 2 * step - ContextMapMotion::kEarlyToleranceUs &&
      now - last <= kMostCatchUpSteps * step) {
    for (qint64 at = last + step; at <= now + ContextMapMotion::kEarlyToleranceUs; at += step)
      moved = motion_.onTick(at, model_.words, true, isFocusTurning()) != ContextMapMotion::Tick::ignored || moved;
  } else {
    moved = motion_.onTick(now, model_.words, canTick, isFocusTurning()) != ContextMapMotion::Tick::ignored;
  }
  if (!moved) return;
  paceTicks();
  // Paint only a tick that changes what the user sees, and the slow idle
  // drift at most every kIdlePaintIntervalUs; a drag, a turn or a selection
  // change is painted at the full rate. The orbit arcs of a selection turn
  // on every tick: between the frames they alone are painted, in their area.
  const bool brisk = motion_.isInteracting || isFocusTurning() || isSelectionAnimating() ||
                     motion_.dragEnergy >= ContextMapFrame::kDragVisible;
  const qint64 slack = tickTimer_ && tickTimer_->interval() * 1000 > step ? kIdlePaintSlackUs : 0;
  if (!painted_ || (painted_->differsVisiblyFrom(frameNow()) &&
                    (brisk || now - paintedAtUs_ >= kIdlePaintIntervalUs - slack))) {
    update();
    lendFrame();
    return;
  }
  if (!config_.selectedKeywords.isEmpty()) {
    const QRect orbits = canvas_.orbitArea().toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
    if (!orbits.isEmpty()) {
      update(orbits);
      lendFrame();
    }
  }
}

void ContextVisualization::lendFrame() {
  // The window paints now and again at the next tick: the slow ambient
  // animations elsewhere in it (the toolbar's eye) step with these paints
  // rather than waking the application for paints of their own.
  if (AmbientBeat* beat = AmbientBeat::existing(); beat && tickTimer_) beat->frame(tickTimer_->interval());
}

QRectF ContextVisualization::ghostBox() const {
  return QRectF(QPointF(width() / 2.0 - 95, height() / 2.0 - 29), QSizeF(190, 58));
}

ContextMapFrame ContextVisualization::frameNow() const {
  const StaticHalvexBackground background = backgroundNow(QColor());  // the colours do not move
  return ContextMapFrame::capture(model_.size, model_.words, background.intensity, motion_.phase, motion_.dragEnergy,
                                  background.drawsRain());
}

void ContextVisualization::startFocusOnKeywords(const QSet<QString>& keywords) {
  if (const auto turn = focusTurnFor(model_.words, keywords)) animateFocus(turn->first, turn->second);
}

void ContextVisualization::animateFocus(double pitch, double yaw) {
  motion_.startFocus(pitch, yaw);
  focus_->stop();
  focus_->setCurrentTime(0);
  focus_->start();
}

void ContextVisualization::onFocusTick() {
  if (model_.words.empty() || !motionAllowed()) return;
  motion_.onFocusStep(focus_->currentValue().toDouble(), model_.words);
  update();
}

void ContextVisualization::startExplorationNudge() {
  if (model_.words.empty()) return;
  animateFocus(0.06 * std::cos(0.7 * motion_.phase), 0.1 + 0.16 * std::sin(0.9 * motion_.phase));
}

std::optional<QPointF> ContextVisualization::wordPoint(int index) const {
  if (index < 0 || size_t(index) >= model_.words.size()) return std::nullopt;
  const std::vector<QRectF>& laid = canvas_.wordBoxes();
  if (laid.size() == model_.words.size()) {
    if (laid[size_t(index)].isEmpty()) return std::nullopt;
    return laid[size_t(index)].center();
  }
  return projectWordPosition(model_.words[size_t(index)], QPointF(model_.size.width() / 2, model_.size.height() / 2));
}

void ContextVisualization::setKeepClear(std::vector<QRectF> areas) {
  if (areas == keepClear_) return;
  keepClear_ = std::move(areas);
  pillFit_ = pillFitForRoom(model_.words, model_.size, keepClear_);
  update();
}

std::optional<int> ContextVisualization::hitTest(const QPointF& point) const {
  if (model_.words.empty() || !(model_.size.width() > 0) || !(model_.size.height() > 0)) return std::nullopt;
  // A point on a pill as laid is that word; pills never overlap.
  const std::vector<QRectF>& laid = canvas_.wordBoxes();
  if (laid.size() == model_.words.size())
    for (size_t i = 0; i < laid.size(); ++i)
      if (!laid[i].isEmpty() && laid[i].contains(point)) return int(i);
  std::optional<int> best;
  double bestDistance = 0;
  for (size_t i = 0; i < model_.words.size(); ++i) {
    const CanvasWord& word = model_.words[i];
    const auto q = wordPoint(int(i));
    if (!q) continue;
    const double depth = std::clamp((word.z / 250 + 1) / 2, 0.0, 1.0);
    const double w = std::clamp(word.weight, 0.0, 1.0);
    const double radius = std::lerp(0.68, 1.08, depth) * 72 * std::lerp(0.58, 1, w);
    const double distance = std::hypot(q->x() - point.x(), q->y() - point.y());
    if (distance <= radius && (!best || distance < bestDistance)) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return best;
}

void ContextVisualization::updateHover(const QPointF& point) {
  if (model_.words.empty()) return;
  const auto hit = hitTest(point);
  const std::optional<QString> next = hit ? std::optional(model_.words[size_t(*hit)].keyword) : std::nullopt;
  if (next == hovered_) return;
  hovered_ = next;
  update();
}

void ContextVisualization::tapAt(const QPointF& point) {
  if (!config_.isInteractive || model_.words.empty()) return;
  const auto hit = hitTest(point);
  if (hit && config_.onKeywordTap) config_.onKeywordTap(model_.words[size_t(*hit)].keyword);
}

void ContextVisualization::scaleStart() {
  motion_.isInteracting = true;
  zoomAtScaleStart_ = settings_.zoom;
  updateTickerState();
}

void ContextVisualization::scaleUpdate(double scale, const QPointF& delta) {
  if (std::abs(scale - 1) > 0.01) {
    const double zoom = std::clamp(zoomAtScaleStart_ * scale, 0.5, 3.0);
    if (std::abs(zoom - settings_.zoom) > 0.002) halvexDnaSettingsProvider(container_).setZoom(zoom);
  }
  motion_.spinX = delta.x() * 0.006;
  motion_.spinY = -delta.y() * 0.006;
  motion_.dragEnergy = std::max(motion_.dragEnergy, std::clamp(std::hypot(delta.x(), delta.y()) / 26, 0.0, 1.0));
  rotateAll(model_.words, motion_.spinX, motion_.spinY);
  ++motion_.canvasRepaint;
  update();
}

void ContextVisualization::scaleEnd() {
  motion_.isInteracting = false;
  updateTickerState();
}

void ContextVisualization::startLasso(const QPointF& point) {
  if (model_.words.empty()) return;
  lassoActive_ = true;
  lassoPoints_ = {point};
  motion_.isInteracting = true;
  update();
  updateTickerState();
}

void ContextVisualization::extendLasso(const QPointF& point) {
  if (!lassoActive_) return;
  if (!lassoPoints_.empty()) {
    const QPointF last = lassoPoints_.back();
    if (std::hypot(last.x() - point.x(), last.y() - point.y()) <= 4) return;
  }
  lassoPoints_.push_back(point);
  update();
}

void ContextVisualization::finishLasso() {
  if (!lassoActive_) return;
  const QStringList caught = keywordsInsideLasso(lassoPoints_);
  lassoActive_ = false;
  lassoPoints_.clear();
  motion_.isInteracting = false;
  update();
  updateTickerState();
  if (config_.onKeywordTap)
    for (const QString& keyword : caught) config_.onKeywordTap(keyword);
}

QStringList ContextVisualization::keywordsInsideLasso(const std::vector<QPointF>& points) const {
  if (points.size() < 3 || !(model_.size.width() > 0) || !(model_.size.height() > 0)) return {};
  const auto inside = [&points](const QPointF& p) {
    bool in = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const QPointF& vi = points[i];
      const QPointF& vj = points[j];
      if ((p.y() < vi.y()) != (p.y() < vj.y())) {
        const double x = (vj.x() - vi.x()) * (p.y() - vi.y()) / (vj.y() - vi.y() + 0.0001) + vi.x();
        if (p.x() < x) in = !in;
      }
    }
    return in;
  };
  std::vector<const CanvasWord*> caught;
  for (size_t i = 0; i < model_.words.size(); ++i) {
    const auto q = wordPoint(int(i));
    if (q && inside(*q)) caught.push_back(&model_.words[i]);
  }
  std::stable_sort(caught.begin(), caught.end(),
                   [](const CanvasWord* a, const CanvasWord* b) { return a->weight > b->weight; });
  QStringList keywords;
  for (const CanvasWord* word : caught) keywords << word->keyword;
  return keywords;
}

QString ContextVisualization::accessibleValue() const {
  QStringList selected(config_.selectedKeywords.begin(), config_.selectedKeywords.end());
  selected.sort();
  return QString::number(model_.words.size()) + QStringLiteral(" concepts. Selected: ") +
         (selected.isEmpty() ? QStringLiteral("none") : selected.join(QStringLiteral(", ")));
}

StaticHalvexBackground ContextVisualization::backgroundNow() const { return backgroundNow(korvelColors(this).accent); }

StaticHalvexBackground ContextVisualization::backgroundNow(const QColor& accent) const {
  StaticHalvexBackground background;
  const double ecg = calculateEcgPulse(motion_.phase);
  const double pulse = std::sin(std::numbers::pi * selectionProgress());
  background.cues = {config_.isDarkMode, accent, ecg, pulse, selectionDirection_,
                     motion_.dragEnergy, motion_.phase};
  background.exploringIdle = config_.isExploring && config_.selectedKeywords.isEmpty();
  background.intensity = 0.6 * ecg + 0.4 * pulse;
  background.helixRadius = helixRadius();
  background.themeVariant = themeVariantProvider(container_).state();
  background.enableBioglowMatrixEffect = settings_.enableBioglowMatrixEffect;
  return background;
}

void ContextVisualization::paintEvent(QPaintEvent* event) {
  // A paint of part of the map (the orbit arcs, or what a widget over the map
  // uncovers) shows the words where the last whole frame has them (they may
  // have drifted on since, the fastest by up to twenty pixels or so): it
  // keeps that frame's background, strokes and words, so its edges meet the
  // rest.
  // (QRegion::contains(QRect) says whether they overlap: the region must leave nothing of the map out.)
  const bool whole = !painted_ || (QRegion(rect()) - event->region()).isEmpty();
  if (whole) {
    painted_ = frameNow();
    paintedAtUs_ = nowUs();
    laidWords_ = model_.words;
  }
  QPainter p(this);
  const QSizeF size = this->size();
  // Looked up once: finding the theme walks up the widget tree.
  const KorvelColors colors = korvelColors(this);
  const QColor accent = colors.accent;
  const StaticHalvexBackground background = backgroundNow(accent);
  const QVariant look = exploringLook_->currentValue();
  const bool dark = config_.isDarkMode;
  const bool words = !model_.words.empty();
  const QSizeF canvasSize = model_.size;
  QString stillKey =
      words ? QStringLiteral("grid %1x%2").arg(canvasSize.width()).arg(canvasSize.height()) : QString();
  if (options_.underlayKey) stillKey += QStringLiteral("|under ") + options_.underlayKey();
  // The layer under the words (background, rain, rings and links) is drawn
  // afresh for a whole frame; a part of one shows the last.
  if (words && !whole) hairlines_.keep(size, devicePixelRatioF());
  background.paint(
      p, size, rain_, look.isValid() ? look.toDouble() : 0.0, layers_, stillKey,
      [&](QPainter& still) {
        if (words) canvas_.paintStill(still, canvasSize, dark, accent);
      },
      words ? &hairlines_ : nullptr);
  if (model_.words.empty()) {
    // The empty state: a small capsule with the helix ghost, in the middle.
    const QRectF box = ghostBox();
    p.setRenderHint(QPainter::Antialiasing);
    QColor surface = colors.panel;
    surface.setAlphaF(0.78f);
    QColor outline = config_.isDarkMode ? QColor(255, 255, 255, 24) : QColor(15, 23, 42, 24);
    p.setPen(QPen(outline, 1));
    p.setBrush(surface);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 29, 29);
    p.save();
    p.translate(box.topLeft());
    const QVariant value = ghost_->currentValue();
    paintEmptyHelixGhost(p, box.size(), value.isValid() ? value.toDouble() : 0.0, config_.isDarkMode, colors.accent);
    p.restore();
    return;
  }
  CanvasPaintInput input;
  // A part shows its words where the whole frame around it has them.
  input.words = whole ? &model_.words : &laidWords_;
  input.connections = &model_.connections;
  input.isDarkMode = config_.isDarkMode;
  input.accent = accent;
  input.backdrop = palette().color(QPalette::Window);
  input.currentSelection = currentSelection_;
  input.previousSelection = previousSelection_;
  input.selectionProgress = selectionProgress();
  input.hoveredKeyword = hovered_;
  input.orbitPhase = config_.selectedKeywords.isEmpty() ? 0.0 : motion_.phase;
  input.themeVariant = background.themeVariant;
  input.stillLayerDrawn = true;
  input.hairlines = &hairlines_;
  if (!whole) input.area = event->region().boundingRect();
  input.keepClear = keepClear_;
  input.pillFit = pillFit_;
  p.save();
  p.setClipRect(rect());
  canvas_.paint(p, model_.size, input);
  p.restore();
  hairlines_.finishFrame();
  if (lassoActive_ && lassoPoints_.size() > 1) paintLasso(p, lassoPoints_, input.accent, config_.isDarkMode);
  stillRelease_->start();
}

void ContextVisualization::releasePicturesIfStill() {
  if (motionAllowed()) return;  // frames go on: the pictures serve each of them
  layers_.release();
  hairlines_.release();
  canvas_.releasePictures();
  // The next paint draws a whole frame, whatever part of the map it is for.
  painted_.reset();
  if (options_.releaseUnderlay) options_.releaseUnderlay();
  requestMemoryRelease();
}

void ContextVisualization::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSizeF size = this->size();
  if (size == model_.size || !std::isfinite(size.width()) || !std::isfinite(size.height())) return;
  QTimer::singleShot(0, this, [this] {
    const QSizeF now = this->size();
    if (now != model_.size) rebuildCanvas(now);
  });
}

void ContextVisualization::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressAt_ = event->position();
  lastDragAt_ = event->position();
  dragging_ = false;
  if (config_.isInteractive) longPress_->start();
}

void ContextVisualization::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (!pressAt_) {
    if (config_.isInteractive) updateHover(at);
    return;
  }
  if (!config_.isInteractive) return;
  if (lassoActive_) {
    extendLasso(at);
    return;
  }
  if (!dragging_) {
    if (std::hypot(at.x() - pressAt_->x(), at.y() - pressAt_->y()) <= kDragSlop) return;
    longPress_->stop();
    dragging_ = true;
    scaleStart();
  }
  scaleUpdate(1.0, at - lastDragAt_);
  lastDragAt_ = at;
}

void ContextVisualization::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return;
  longPress_->stop();
  if (lassoActive_) {
    finishLasso();
  } else if (dragging_) {
    scaleEnd();
  } else {
    tapAt(event->position());
  }
  pressAt_.reset();
  dragging_ = false;
}

void ContextVisualization::leaveEvent(QEvent* event) {
  if (hovered_) {
    hovered_.reset();
    update();
  }
  QWidget::leaveEvent(event);
}

bool ContextVisualization::event(QEvent* event) {
  if (event->type() == QEvent::Gesture && config_.isInteractive) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      switch (pinch->state()) {
        case Qt::GestureStarted:
          scaleStart();
          break;
        case Qt::GestureUpdated:
          scaleUpdate(pinch->totalScaleFactor(), pinch->centerPoint() - pinch->lastCenterPoint());
          break;
        default:
          scaleEnd();
          break;
      }
      gestures->accept(pinch);
      return true;
    }
  }
  return QWidget::event(event);
}

void ContextVisualization::watchWindow() {
  QWidget* top = window();
  if (top == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = top;
  if (top && top != this) top->installEventFilter(this);
}

bool ContextVisualization::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ &&
      (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // A window shown again (the tray's "show" does not focus it) is in view:
    // the map moves until the application next loses the foreground.
    if (event->type() == QEvent::Show) appInForeground_ = true;
    QTimer::singleShot(0, this, [this] { updateTickerState(); });
  }
  return QWidget::eventFilter(watched, event);
}

void ContextVisualization::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchWindow();
  updateGhostAnimation();
  updateTickerState();
}

void ContextVisualization::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateGhostAnimation();
  updateTickerState();
}

}  // namespace korvel
