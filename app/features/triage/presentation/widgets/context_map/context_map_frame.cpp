#include "features/triage/presentation/widgets/context_map/context_map_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

ContextMapFrame ContextMapFrame::capture(const QSizeF& size, const std::vector<CanvasWord>& words, double intensity,
                                         double phase, double dragEnergy, bool alwaysMoving) {
  ContextMapFrame frame;
  frame.size = size;
  const QPointF centre(size.width() / 2, size.height() / 2);
  frame.points.reserve(words.size());
  // A word far behind the eye projects thousands of pixels away and races
  // across that far plane; what shows of it are its links running off the
  // view, which turn about the view by its angle. So a point further from
  // the centre than the view's diagonal counts where its direction meets
  // that circle: moving towards or away from the view changes nothing seen,
  // moving across it counts at the circle's scale.
  const double reach = std::hypot(size.width(), size.height());
  for (const CanvasWord& word : words) {
    std::optional<QPointF> point = projectWordPosition(word, centre);
    if (point) {
      const QPointF away = *point - centre;
      const double distance = std::hypot(away.x(), away.y());
      if (distance > reach) point = centre + away * (reach / distance);
    }
    frame.points.push_back(point);
  }
  frame.intensity = intensity;
  // The rings' breath, as the background draws it.
  frame.breath = std::clamp(std::sin(0.9 * phase * std::numbers::pi) * 0.5 + 0.5, 0.0, 1.0);
  frame.dragEnergy = dragEnergy;
  frame.alwaysMoving = alwaysMoving;
  return frame;
}

bool ContextMapFrame::differsVisiblyFrom(const ContextMapFrame& next) const {
  if (alwaysMoving || next.alwaysMoving) return true;
  if (size != next.size || points.size() != next.points.size()) return true;
  if (std::abs(intensity - next.intensity) >= kIntensityStep) return true;
  if (std::abs(breath - next.breath) >= kBreathStep) return true;
  if (dragEnergy >= kDragVisible || next.dragEnergy >= kDragVisible) return true;
  for (size_t i = 0; i < points.size(); ++i) {
    const std::optional<QPointF>& a = points[i];
    const std::optional<QPointF>& b = next.points[i];
    if (a.has_value() != b.has_value()) return true;
    if (a && (std::abs(a->x() - b->x()) >= kPointStep || std::abs(a->y() - b->y()) >= kPointStep)) return true;
  }
  return false;
}

}  // namespace korvel
