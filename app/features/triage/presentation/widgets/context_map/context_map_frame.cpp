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
  for (const CanvasWord& word : words) frame.points.push_back(projectWordPosition(word, centre));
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
