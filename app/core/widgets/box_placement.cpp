#include "core/widgets/box_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The rows the last resort walks, in pixels, and its first step along one.
constexpr double kScanStepX = 1;
constexpr double kScanStepY = 3;
// How far a box slid out of the way may sit past an edge it slid along.
constexpr double kEdgeSlack = 0.5;
// The grid the obstacles are filed in: about a word pill's height, and a third of its width.
constexpr double kCellWidth = 32;
constexpr double kCellHeight = 24;

}  // namespace

void BoxPlacer::begin(const QRectF& bounds, double gap) {
  bounds_ = bounds;
  gap_ = std::max(0.0, gap);
  clear_.clear();
  placed_.clear();
  obstacles_.clear();
  lookedAt_.clear();
  fitted_ = true;
  columns_ = std::clamp(int(std::ceil(bounds_.width() / kCellWidth)), 1, 256);
  rows_ = std::clamp(int(std::ceil(bounds_.height() / kCellHeight)), 1, 256);
  cells_.resize(size_t(columns_) * size_t(rows_));
  for (std::vector<int>& cell : cells_) cell.clear();
}

BoxPlacer::CellSpan BoxPlacer::span(const QRectF& box) const {
  const auto column = [this](double x) {
    return std::clamp(int(std::floor((x - bounds_.left()) / kCellWidth)), 0, columns_ - 1);
  };
  const auto row = [this](double y) {
    return std::clamp(int(std::floor((y - bounds_.top()) / kCellHeight)), 0, rows_ - 1);
  };
  return {column(box.left() - gap_), column(box.right() + gap_), row(box.top() - gap_), row(box.bottom() + gap_)};
}

void BoxPlacer::file(const QRectF& area) {
  const int index = int(obstacles_.size());
  obstacles_.push_back(area);
  lookedAt_.push_back(0);
  const CellSpan cells = span(area);
  for (int r = cells.top; r <= cells.bottom; ++r)
    for (int c = cells.left; c <= cells.right; ++c) cells_[size_t(r) * size_t(columns_) + size_t(c)].push_back(index);
}

void BoxPlacer::keepClear(const QRectF& area) {
  if (!area.isValid() || area.isEmpty()) return;
  clear_.push_back(area);
  file(area);
}

const QRectF* BoxPlacer::blocker(const QRectF& box) const {
  // An area past the bounds is filed in the edge cells, and a box within
  // them reads those cells too.
  ++look_;
  const CellSpan cells = span(box);
  for (int r = cells.top; r <= cells.bottom; ++r)
    for (int c = cells.left; c <= cells.right; ++c)
      for (const int index : cells_[size_t(r) * size_t(columns_) + size_t(c)]) {
        if (lookedAt_[size_t(index)] == look_) continue;
        lookedAt_[size_t(index)] = look_;
        if (overlaps(box, obstacles_[size_t(index)], gap_)) return &obstacles_[size_t(index)];
      }
  return nullptr;
}

bool BoxPlacer::fits(const QRectF& box) const {
  if (box.left() < bounds_.left() - kEdgeSlack || box.top() < bounds_.top() - kEdgeSlack ||
      box.right() > bounds_.right() + kEdgeSlack || box.bottom() > bounds_.bottom() + kEdgeSlack)
    return false;
  return blocker(box) == nullptr;
}

QPointF BoxPlacer::within(const QPointF& centre, const QSizeF& size) const {
  const auto axis = [](double c, double half, double lo, double hi) {
    if (hi - lo <= 2 * half) return (lo + hi) / 2;
    return std::clamp(c, lo + half, hi - half);
  };
  return {axis(centre.x(), size.width() / 2, bounds_.left(), bounds_.right()),
          axis(centre.y(), size.height() / 2, bounds_.top(), bounds_.bottom())};
}

QPointF BoxPlacer::place(const QPointF& wanted, const QSizeF& size) { return place(wanted, size, wanted); }

QPointF BoxPlacer::place(const QPointF& wanted, const QSizeF& size, const QPointF& from) {
  const auto finite = [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
  const QPointF home = within(finite(wanted) ? wanted : bounds_.center(), size);
  // Where the search starts: where the box stood, or where it wants to be.
  const QPointF start = finite(from) ? within(from, size) : home;
  // (A flag and a point rather than an optional: the compiler cannot see the point set where it is read.)
  bool found = false;
  QPointF best = start;
  // Home when it is free, else the place it stood when that still is: the
  // same boxes wanting the same places land where they landed before.
  for (const QPointF& at : {home, start})
    if (fits(boxAt(at, size))) {
      found = true;
      best = at;
      break;
    }
  if (!found) {
    // Slid just clear of one of the boxes in the way, along each side: a box
    // pushed aside stays beside what pushed it. The nearest places are
    // tried first, and the first free one is taken: first those beside the
    // boxes in its way, then beside any box near it.
    const double w = size.width() / 2 + gap_, h = size.height() / 2 + gap_;
    const QRectF wantedBox = boxAt(start, size);
    const auto nearer = [](const Candidate& a, const Candidate& b) { return a.distance > b.distance; };
    // First the boxes in the way, then those around it (a box's width and
    // two heights further each way); the last resort looks further.
    const QRectF around = wantedBox.adjusted(-size.width(), -2 * size.height(), size.width(), 2 * size.height());
    for (const QRectF& near : {wantedBox, around}) {
      candidates_.clear();
      ++look_;
      const CellSpan cells = span(near);
      for (int r = cells.top; r <= cells.bottom; ++r)
        for (int c = cells.left; c <= cells.right; ++c)
          for (const int index : cells_[size_t(r) * size_t(columns_) + size_t(c)]) {
            if (lookedAt_[size_t(index)] == look_) continue;
            lookedAt_[size_t(index)] = look_;
            const QRectF& other = obstacles_[size_t(index)];
            if (!overlaps(near, other, gap_)) continue;
            for (const QPointF& at : {QPointF(other.left() - w, start.y()), QPointF(other.right() + w, start.y()),
                                      QPointF(start.x(), other.top() - h), QPointF(start.x(), other.bottom() + h)}) {
              const QPointF inside = within(at, size);
              candidates_.push_back({distance2(inside, start), inside});
            }
          }
      // A heap: only as many are ordered as are tried.
      std::make_heap(candidates_.begin(), candidates_.end(), nearer);
      for (auto end = candidates_.end(); end != candidates_.begin(); --end) {
        std::pop_heap(candidates_.begin(), end, nearer);
        const Candidate& candidate = *(end - 1);
        if (fits(boxAt(candidate.at, size))) {
          found = true;
          best = candidate.at;
          break;
        }
      }
      if (found) break;
    }
  }
  if (!found) {
    // Boxed in on every side: the nearest free place anywhere, looked for
    // row by row outwards from where the search started.
    double bestDistance = std::numeric_limits<double>::infinity();
    const double left = bounds_.left() + size.width() / 2, right = bounds_.right() - size.width() / 2;
    const double top = bounds_.top() + size.height() / 2, bottom = bounds_.bottom() - size.height() / 2;
    const auto row = [&](double y) {
      const double dy2 = (y - start.y()) * (y - start.y());
      // Each way along the row, hopping past the box in the way.
      for (int side = -1; side <= 1; side += 2)
        for (double x = side < 0 ? start.x() : start.x() + kScanStepX;;) {
          const double dx = x - start.x();
          if (x < left - 1e-9 || x > right + 1e-9 || dx * dx + dy2 >= bestDistance) break;
          const QRectF* other = blocker(boxAt({x, y}, size));
          if (!other) {
            found = true;
            best = QPointF(x, y);
            bestDistance = dx * dx + dy2;
            break;
          }
          x = side > 0 ? other->right() + gap_ + size.width() / 2 + 1e-6 : other->left() - gap_ - size.width() / 2 - 1e-6;
        }
    };
    for (double dy = 0;; dy += kScanStepY) {
      const bool above = start.y() - dy >= top - 1e-9, below = dy > 0 && start.y() + dy <= bottom + 1e-9;
      if ((!above && !below) || dy * dy >= bestDistance) break;
      if (above) row(start.y() - dy);
      if (below) row(start.y() + dy);
    }
  }
  fitted_ = found;
  placed_.push_back(boxAt(best, size));
  file(placed_.back());
  return best;
}

}  // namespace korvel
