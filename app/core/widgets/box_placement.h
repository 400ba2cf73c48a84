#pragma once

// Places boxes (word pills, labels) one after another so that none covers
// another or an area kept clear for the controls over them: each goes where
// it wants to be when that place is free, else to the free place nearest it
// inside the bounds. The first boxes placed keep their places; later ones
// move. Pure geometry, no widget; a placer keeps its lists between uses, so a
// frame that places its words again allocates nothing.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace korvel {

class BoxPlacer {
 public:
  // Starts over: nothing placed, nothing kept clear. `gap` is the least room
  // left between two boxes, and between a box and an area kept clear.
  void begin(const QRectF& bounds, double gap);
  // An area no box may cover (a control over the boxes).
  void keepClear(const QRectF& area);
  // The centre of a box of `size` that wants to be centred on `wanted`, and
  // takes that place. When no free place is left it goes where it wants
  // (within the bounds as far as it can), over what is there, and `fitted`
  // says so.
  QPointF place(const QPointF& wanted, const QSizeF& size);
  // The same for a box that stood at `from` (moved aside before): it goes
  // home when home is free, else stays where it stood while that is free,
  // and else goes to the free place nearest where it stood. So a box moved
  // aside is pushed on smoothly rather than jumping from one side of what is
  // in the way to the other, and the same wishes give the same places again.
  QPointF place(const QPointF& wanted, const QSizeF& size, const QPointF& from);
  bool fitted() const { return fitted_; }
  // The boxes placed, in the order placed.
  const std::vector<QRectF>& placed() const { return placed_; }
  const QRectF& bounds() const { return bounds_; }

 private:
  bool fits(const QRectF& box) const;
  // The first box placed or area kept clear that `box` comes too near, or none.
  const QRectF* blocker(const QRectF& box) const;
  // `centre` moved the least so that a box of `size` lies inside the bounds.
  QPointF within(const QPointF& centre, const QSizeF& size) const;

  struct Candidate {
    double distance = 0;  // squared, from where the box wants to be
    QPointF at;
  };

  // Files an obstacle (a box placed or an area kept clear) in the cells of
  // the grid over the bounds that it comes near, so a look for what is in
  // the way reads a few cells rather than every box.
  void file(const QRectF& area);
  // The cells a box (grown by the gap) covers: first and last column and row.
  struct CellSpan {
    int left, right, top, bottom;
  };
  CellSpan span(const QRectF& box) const;

  QRectF bounds_;
  double gap_ = 0;
  std::vector<Candidate> candidates_;
  std::vector<QRectF> obstacles_;        // every area kept clear and box placed
  std::vector<std::vector<int>> cells_;  // per cell, the obstacles near it (row by row)
  int columns_ = 0, rows_ = 0;
  mutable std::vector<int> lookedAt_;  // per obstacle, the look that read it last
  mutable int look_ = 0;
  std::vector<QRectF> clear_;
  std::vector<QRectF> placed_;
  bool fitted_ = true;
};

}  // namespace korvel
