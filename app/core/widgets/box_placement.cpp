#include "core/widgets/box_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace korvel {

namespace {

QRectF boxAt(const QPointF& centre, const QSizeF& size) {
  return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

double distance2(const QPointF& a, const QPointF& b) {
  const double dx = a.x() - b.x(), dy = a.y() - b.y();
  return dx * dx + dy * dy;
}

// Overlap of two boxes with room to spare; touching edges do not overlap.
bool overlaps(const QRectF& a, const QRectF& b, double gap) {
  return a.left() < b.right() + gap && b.left() < a.right() + gap && a.top() < b.bottom() + gap &&
         b.top() < a.bottom() + gap;
}

// The grid the last resort walks, in pixels: finer across than down, since
// a box is wider than tall.
constexpr double kScanStepX = 6;
constexpr double kScanStepY = 3;
// How far a box slid out of the way may sit past an edge it slid along.
constexpr double kEdgeSlack = 0.5;

}  // namespace

void BoxPlacer::begin(const QRectF& bounds, double gap) {
  bounds_ = bounds;
  gap_ = std::max(0.0, gap);
  clear_.clear();
  placed_.clear();
  fitted_ = true;
}

void BoxPlacer::keepClear(const QRectF& area) {
  if (area.isValid() && !area.isEmpty()) clear_.push_back(area);
}

bool BoxPlacer::fits(const QRectF& box) const {
  if (box.left() < bounds_.left() - kEdgeSlack || box.top() < bounds_.top() - kEdgeSlack ||
      box.right() > bounds_.right() + kEdgeSlack || box.bottom() > bounds_.bottom() + kEdgeSlack)
    return false;
  for (const QRectF& other : clear_)
    if (overlaps(box, other, gap_)) return false;
  for (const QRectF& other : placed_)
    if (overlaps(box, other, gap_)) return false;
  return true;
}

QPointF BoxPlacer::within(const QPointF& centre, const QSizeF& size) const {
  const auto axis = [](double c, double half, double lo, double hi) {
    if (hi - lo <= 2 * half) return (lo + hi) / 2;
    return std::clamp(c, lo + half, hi - half);
  };
  return {axis(centre.x(), size.width() / 2, bounds_.left(), bounds_.right()),
          axis(centre.y(), size.height() / 2, bounds_.top(), bounds_.bottom())};
}

QPointF BoxPlacer::place(const QPointF& wanted, const QSizeF& size) {
  fitted_ = true;
  const QPointF start = within(std::isfinite(wanted.x()) && std::isfinite(wanted.y()) ? wanted : bounds_.center(), size);
  std::optional<QPointF> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  const auto consider = [&](const QPointF& centre) {
    const double d = distance2(centre, start);
    if (d >= bestDistance) return;
    if (!fits(boxAt(centre, size))) return;
    best = centre;
    bestDistance = d;
  };
  consider(start);
  if (!best) {
    // Slid just clear of one of the boxes in the way, along each side: a box
    // pushed aside stays beside what pushed it.
    const double w = size.width() / 2 + gap_, h = size.height() / 2 + gap_;
    const auto sides = [&](const QRectF& other) {
      consider(within({other.left() - w, start.y()}, size));
      consider(within({other.right() + w, start.y()}, size));
      consider(within({start.x(), other.top() - h}, size));
      consider(within({start.x(), other.bottom() + h}, size));
    };
    for (const QRectF& other : placed_) sides(other);
    for (const QRectF& other : clear_) sides(other);
  }
  if (!best) {
    // Boxed in on every side: the nearest free place anywhere.
    const double left = bounds_.left() + size.width() / 2, right = bounds_.right() - size.width() / 2;
    const double top = bounds_.top() + size.height() / 2, bottom = bounds_.bottom() - size.height() / 2;
    for (double y = top; y <= bottom + 1e-9; y += kScanStepY)
      for (double x = left; x <= right + 1e-9; x += kScanStepX) consider({x, y});
  }
  const QPointF centre = best.value_or(start);
  fitted_ = best.has_value();
  placed_.push_back(boxAt(centre, size));
  return centre;
}

}  // namespace korvel
