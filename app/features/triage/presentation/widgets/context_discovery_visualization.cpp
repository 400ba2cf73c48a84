#include "features/triage/presentation/widgets/context_discovery_visualization.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/state/app_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/box_placement.h"
#include "core/widgets/kept_picture.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/providers/discovery_provider.h"

namespace korvel {

namespace {

constexpr int kGlow = 6;           // room around a pill for its glow
constexpr double kPillHeight = 26;
constexpr double kPillPadding = 12;

QRectF panelRect(const QWidget* widget) {
  return QRectF(0.5, ContextDiscoveryVisualization::kVerticalMargin + 0.5, widget->width() - 1.0,
                ContextDiscoveryVisualization::kPanelHeight - 1.0);
}

QPainterPath panelShape(const QWidget* widget) {
  const double radius = korvelColors(widget).radius;
  QPainterPath shape;
  shape.addRoundedRect(panelRect(widget), radius, radius);
  return shape;
}

// The rounded panel both the graph and its loading view stand on.
QPainterPath paintPanel(QPainter& p, const QWidget* widget) {
  const KorvelColors colors = korvelColors(widget);
  const bool dark = shellIsDark(widget);
  const QPainterPath shape = panelShape(widget);
  p.setPen(QPen(dark ? QColor(255, 255, 255, 20) : colors.hairline.color, 1));
  p.setBrush(dark ? QColor(255, 255, 255, 8) : QColor(0, 0, 0, 6));
  p.drawPath(shape);
  return shape;
}

QColor errorColor(const QWidget* widget) {
  if (const KorvelThemeHost* host = KorvelThemeHost::of(widget); host && host->theme()) return host->theme()->scheme.error;
  return QColor(0xE5, 0x48, 0x4D);
}

}  // namespace

// The panel with the sway: edges, then the pills on top. What stays still
// (the panel, its circle and the edges) is one kept picture; a step of the
// sway repaints only where the pills were and now are.
class DiscoveryGraphPanel : public QWidget {
 public:
  explicit DiscoveryGraphPanel(ContextDiscoveryVisualization* owner) : QWidget(owner), owner_(owner) {
    setMouseTracking(true);
  }

  std::optional<QString> nodeAt(const QPointF& point) const {
    const auto& entries = owner_->layout_.nodes.entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (const auto rect = owner_->nodeRect(it->first); rect && rect->contains(point)) return it->first;
    }
    return std::nullopt;
  }

  // The still part of the graph drawn afresh: after a new layout, size or look.
  void forgetStill() { stillKey_.clear(); }

  // What a pill of `term` covers, glow included, at sway `t`.
  QRect pillArea(const QString& term, double t) const {
    const QRectF pill = owner_->nodeRectAt(term, t).value_or(QRectF());
    return pill.adjusted(-kGlow - 1, -kGlow - 1, kGlow + 1, kGlow + 1).toAlignedRect();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Any change of the layout, the look or the size draws the still part again.
    if (stillKey_.isEmpty()) stillKey_ = QString::number(++stillVersion_);
    const QImage& still = still_.picture(stillKey_, size(), devicePixelRatioF(), [this](QPainter& q) {
      q.setRenderHint(QPainter::Antialiasing);
      const QPainterPath shape = paintPanel(q, this);
      q.setClipPath(shape);
      q.translate(0, ContextDiscoveryVisualization::kVerticalMargin);
      const QColor accent = korvelColors(this).accent;
      QColor circle = accent;
      circle.setAlpha(12);
      q.setPen(Qt::NoPen);
      q.setBrush(circle);
      q.drawEllipse(QRectF(-100, -100, 400, 400));
      QColor line = accent;
      line.setAlpha(40);
      InsertionOrderedMap<QString, QPointF> shown;
      for (const auto& [term, rest] : owner_->layout_.nodes) shown.set(term, owner_->placedAt(term).value_or(rest));
      GraphPainter(shown, owner_->layout_.edges, line).paint(q);
    });
    // A rectangle at a time: over a region of many (the pills of a step of
    // the sway) the paint engine shares the copy out to its worker threads
    // and wakes them all each step; within one rectangle it is a plain copy.
    for (const QRect& area : event->region()) {
      p.setClipRect(area);
      p.drawImage(QPointF(0, 0), still);
    }
    p.setClipPath(panelShape(this));
    const QRect dirty = event->rect();
    const double t = owner_->swayValue();
    for (const auto& [term, rest] : owner_->layout_.nodes) {
      if (!pillArea(term, t).intersects(dirty)) continue;
      const QPointF origin = discoveryNodeOrigin(owner_->placedAt(term).value_or(rest), term, t) +
                             QPointF(0, ContextDiscoveryVisualization::kVerticalMargin);
      p.drawPixmap(origin - QPointF(kGlow, kGlow), owner_->nodePixmap(term));
    }
  }

  void mousePressEvent(QMouseEvent* event) override { pressed_ = nodeAt(event->position()); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const std::optional<QString> released = nodeAt(event->position());
    if (released && released == pressed_) owner_->tapNode(*released);
    pressed_.reset();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    setCursor(nodeAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }

 private:
  ContextDiscoveryVisualization* owner_;
  std::optional<QString> pressed_;
  KeptPicture still_;
  QString stillKey_;
  int stillVersion_ = 0;
};

void GraphPainter::paint(QPainter& painter) const {
  painter.save();
  painter.setPen(QPen(lineColor_, 1));
  for (const DiscoveryGraphEdge& edge : edges_) {
    const QPointF* a = nodes_.find(edge.a);
    const QPointF* b = nodes_.find(edge.b);
    if (a && b) painter.drawLine(*a, *b);
  }
  painter.restore();
}

ContextDiscoveryVisualization::ContextDiscoveryVisualization(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("contextDiscoveryVisualization"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  loading_ = new HalvexLoadingState(this);
  error_ = new QLabel(this);
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  empty_ = new QWidget(this);
  panel_ = new DiscoveryGraphPanel(this);
  for (QWidget* page : {static_cast<QWidget*>(loading_), static_cast<QWidget*>(error_), empty_,
                        static_cast<QWidget*>(panel_)})
    stack_->addWidget(page);

  // The pills circle 5 px around their places: the sway moves in steps of
  // about half a pixel, on a clock that ticks about as often as the steps
  // come where they come fastest, and a step repaints only the pills.
  sway_ = new AmbientClock(kSwayTickMs, [this](qint64 ms) { swayTo(swayAt(ms)); }, this);

  foreground_ = appForegroundProvider(container).state();
  connect(&halvexConnectionsProvider(container), &NotifierBase::changed, this, [this] { rebuild(); });
  connect(&halvexDnaSettingsProvider(container), &NotifierBase::changed, this, [this] { rebuild(); });
  connect(&appForegroundProvider(container), &NotifierBase::changed, this, [this] {
    const bool now = appForegroundProvider(container_).state();
    if (now == foreground_) return;
    foreground_ = now;
    // After the current frame, and only while the view is there.
    QTimer::singleShot(0, this, [this] { syncAnimationState(); });
  });
  rebuild();
  syncAnimationState();
}

bool ContextDiscoveryVisualization::isSwaying() const { return sway_->isRunning(); }

double ContextDiscoveryVisualization::swayAt(qint64 elapsedMs) {
  // Forward over kSwayMs, then back, eased at both ends.
  const qint64 inPeriod = elapsedMs % (2 * kSwayMs);
  const double linear = double(inPeriod <= kSwayMs ? inPeriod : 2 * kSwayMs - inPeriod) / kSwayMs;
  // A turn of the circle is about 31 px: 64 steps a turn move a pill by half a pixel.
  return std::round(easeInOutCubic(linear) * kSwaySteps) / kSwaySteps;
}

void ContextDiscoveryVisualization::swayTo(double value) {
  if (value == shownSway_) return;
  QRegion dirty;
  if (mode_ == Mode::graph && panel_->isVisible())
    for (const auto& [term, rest] : layout_.nodes)
      dirty += panel_->pillArea(term, shownSway_).united(panel_->pillArea(term, value));
  shownSway_ = value;
  if (!dirty.isEmpty()) panel_->update(dirty);
}

void ContextDiscoveryVisualization::syncAnimationState() {
  // In the background, or out of sight, the pills stand still and cost nothing.
  if (!sway_->isStarted()) sway_->start();
  if (foreground_ && isVisible()) sway_->release();
  else sway_->hold();
}

void ContextDiscoveryVisualization::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  syncAnimationState();
}

void ContextDiscoveryVisualization::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  syncAnimationState();
}

void ContextDiscoveryVisualization::rebuild() {
  const AsyncValue<std::vector<HalvexConnection>>& rows = halvexConnectionsProvider(container_).state();
  if (rows.isLoading()) {
    mode_ = Mode::loading;
    stack_->setCurrentWidget(loading_);
    setFixedHeight(kPanelHeight + 2 * kVerticalMargin);
    return;
  }
  if (const auto* failure = rows.error()) {
    mode_ = Mode::failed;
    error_->setText(QStringLiteral("Error loading Context Visualization: ") + failure->message);
    QFont small = font();
    small.setPixelSize(11);
    error_->setFont(small);
    QPalette palette = error_->palette();
    palette.setColor(QPalette::WindowText, errorColor(this));
    error_->setPalette(palette);
    stack_->setCurrentWidget(error_);
    setFixedHeight(error_->sizeHint().height() + 8);
    return;
  }
  const std::vector<HalvexConnection> list = *rows.value();
  if (list.empty()) {
    mode_ = Mode::empty;
    stack_->setCurrentWidget(empty_);
    setFixedHeight(0);
    return;
  }
  const HalvexDnaSettings& settings = halvexDnaSettingsProvider(container_).state();
  if (!initialized_ || !laidOutWith_ || !(*laidOutWith_ == settings)) initializeGraph(list, settings);
  mode_ = Mode::graph;
  stack_->setCurrentWidget(panel_);
  setFixedHeight(kPanelHeight + 2 * kVerticalMargin);
}

void ContextDiscoveryVisualization::initializeGraph(const std::vector<HalvexConnection>& rows,
                                                    const HalvexDnaSettings& settings) {
  layout_ = layoutDiscoveryGraph(rows, settings, [] { return QRandomGenerator::global()->generateDouble(); });
  initialized_ = true;
  laidOutWith_ = settings;
  placeNodes();
  panel_->forgetStill();
  panel_->update();
}

void ContextDiscoveryVisualization::tapNode(const QString& term) {
  fireAndForget(discoveryProvider(container_).confirmDiscovery({term}), QStringLiteral("Discovery"));
}

std::optional<QRectF> ContextDiscoveryVisualization::nodeRect(const QString& term) const {
  return nodeRectAt(term, swayValue());
}

std::optional<QRectF> ContextDiscoveryVisualization::nodeRectAt(const QString& term, double sway) const {
  const std::optional<QPointF> place = placedAt(term);
  if (!place) return std::nullopt;
  const QPointF origin = discoveryNodeOrigin(*place, term, sway) + QPointF(0, kVerticalMargin);
  return QRectF(origin, QSizeF(pillWidth(term), kPillHeight));
}

double ContextDiscoveryVisualization::pillWidth(const QString& term) const {
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(11);
  return std::ceil(QFontMetricsF(bold).horizontalAdvance(term)) + 2 * kPillPadding;
}

std::optional<QPointF> ContextDiscoveryVisualization::placedAt(const QString& term) const {
  if (const QPointF* place = placed_.find(term); place && placedForWidth_ == width()) return *place;
  const QPointF* rest = layout_.nodes.find(term);
  if (!rest) return std::nullopt;
  return shownPlace(*rest);
}

QRectF ContextDiscoveryVisualization::swayRoom(const QString& term, const QPointF& place) const {
  // The pill at rest (its top-left corner 40 and 20 pixels before its
  // place), grown by the sway's reach on every side.
  constexpr double kSway = 5;
  return QRectF(place - QPointF(40, 20), QSizeF(pillWidth(term), kPillHeight))
      .adjusted(-kSway, -kSway, kSway, kSway);
}

void ContextDiscoveryVisualization::placeNodes() {
  // Two pills swaying on their own phases come at most twice the sway
  // nearer: each keeps the sway's reach around it clear, and a little more.
  constexpr double kGap = 2;
  placed_ = {};
  placedForWidth_ = width();
  BoxPlacer placer;
  placer.begin(QRectF(0, 0, width(), kPanelHeight).adjusted(1, 1, -1, -1), kGap);
  for (const auto& [term, rest] : layout_.nodes) {
    const QPointF wanted = shownPlace(rest);
    const QRectF room = swayRoom(term, wanted);
    const QPointF centre = placer.place(room.center(), room.size());
    placed_.set(term, wanted + (centre - room.center()));
  }
  panel_->forgetStill();
  panel_->update();
}

void ContextDiscoveryVisualization::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (initialized_ && placedForWidth_ != width()) placeNodes();
}

QPointF ContextDiscoveryVisualization::shownPlace(const QPointF& rest) const {
  const double scale = std::min(1.0, width() / kLayoutWidth);
  return {rest.x() * scale, rest.y()};
}

const QPixmap& ContextDiscoveryVisualization::nodePixmap(const QString& term) {
  if (auto it = pills_.constFind(term); it != pills_.cend()) return *it;
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(11);
  const QFontMetricsF metrics(bold);
  const QSizeF pill(std::ceil(metrics.horizontalAdvance(term)) + 2 * kPillPadding, kPillHeight);
  const qreal dpr = devicePixelRatioF();
  QPixmap picture((pill + QSizeF(2 * kGlow, 2 * kGlow)).toSize() * dpr);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);

  const KorvelColors colors = korvelColors(this);
  const bool dark = shellIsDark(this);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body(QPointF(kGlow, kGlow), pill);
  // A faint glow: rings of the accent fading outwards.
  p.setPen(Qt::NoPen);
  for (int ring = kGlow; ring >= 1; --ring) {
    QColor glow = colors.accent;
    glow.setAlpha(int(std::round(4 + 3.0 * (kGlow - ring))));
    p.setBrush(glow);
    const QRectF r = body.adjusted(-ring, -ring, ring, ring);
    p.drawRoundedRect(r, 20 + ring, 20 + ring);
  }
  // Near-black at 78 % in a dark theme, white in a light one.
  const QColor fill = dark ? QColor(0x0A, 0x0C, 0x11, 199) : QColor(Qt::white);
  QColor border = colors.accent;
  border.setAlpha(90);
  p.setBrush(fill);
  p.setPen(QPen(border, 1));
  p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  p.setFont(bold);
  p.setPen(dark ? QColor(0xEE, 0xF2, 0xF8) : QColor(0x1C, 0x22, 0x2E));
  p.drawText(body, Qt::AlignCenter, term);
  p.end();
  return *pills_.insert(term, picture);
}

void ContextDiscoveryVisualization::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange && initialized_) placeNodes();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
    pills_.clear();
    panel_->forgetStill();
    panel_->update();
  }
  QWidget::changeEvent(event);
}

HalvexLoadingState::HalvexLoadingState(QWidget* parent) : QWidget(parent) {
  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  spin_->setEndValue(360.0);
  spin_->setDuration(1100);
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize HalvexLoadingState::sizeHint() const {
  return {400, ContextDiscoveryVisualization::kPanelHeight + 2 * ContextDiscoveryVisualization::kVerticalMargin};
}

void HalvexLoadingState::showEvent(QShowEvent* event) {
  spin_->start();
  QWidget::showEvent(event);
}

void HalvexLoadingState::hideEvent(QHideEvent* event) {
  spin_->stop();
  QWidget::hideEvent(event);
}

void HalvexLoadingState::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintPanel(p, this);
  const KorvelColors colors = korvelColors(this);
  const QPointF centre = panelRect(this).center() - QPointF(0, 14);
  // The 48-pixel spinner around the hub icon.
  const QRectF ring(centre - QPointF(24, 24), QSizeF(48, 48));
  QColor track = colors.accent;
  track.setAlpha(40);
  p.setPen(QPen(track, 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(ring.adjusted(1.5, 1.5, -1.5, -1.5));
  p.setPen(QPen(colors.accent, 3, Qt::SolidLine, Qt::RoundCap));
  const double angle = spin_->currentValue().isValid() ? spin_->currentValue().toDouble() : 0.0;
  p.drawArc(ring.adjusted(1.5, 1.5, -1.5, -1.5), int(-angle * 16), 100 * 16);
  const qreal dpr = devicePixelRatioF();
  const QImage hub = KorvelIcons::render(QStringLiteral("hub"), 22, accentInk(this), dpr);
  p.drawImage(QRectF(centre - QPointF(11, 11), QSizeF(22, 22)), hub);
  QFont caption = font();
  caption.setPixelSize(11);
  caption.setBold(true);
  caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
  p.setFont(caption);
  QColor text = palette().color(QPalette::WindowText);
  text.setAlphaF(0.6);
  p.setPen(text);
  p.drawText(QRectF(0, ring.bottom() + 14, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
             QStringLiteral("MAPPING KNOWLEDGE GRAPH"));
}

}  // namespace korvel
