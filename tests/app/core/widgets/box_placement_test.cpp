// Boxes placed one after another cover neither each other nor an area kept
// clear, stay inside their bounds, keep the place they want when it is free
// and otherwise take the nearest free one; when no room is left the box says
// it did not fit rather than vanish.
#include "core/widgets/box_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvel::test {
namespace {

bool overlapWithin(const QRectF& a, const QRectF& b, double gap) {
  return a.left() < b.right() + gap - 1e-6 && b.left() < a.right() + gap - 1e-6 && a.top() < b.bottom() + gap - 1e-6 &&
         b.top() < a.bottom() + gap - 1e-6;
}

void expectApart(const BoxPlacer& placer, const std::vector<QRectF>& clear, double gap) {
  const std::vector<QRectF>& boxes = placer.placed();
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_TRUE(placer.bounds().adjusted(-0.5, -0.5, 0.5, 0.5).contains(boxes[i])) << "box " << i << " leaves the bounds";
    for (size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(overlapWithin(boxes[i], boxes[j], gap)) << "boxes " << i << " and " << j << " overlap";
    for (const QRectF& area : clear) EXPECT_FALSE(overlapWithin(boxes[i], area, gap)) << "box " << i << " under a control";
  }
}

TEST(BoxPlacement, AFreePlaceIsKeptAndABlockedOneMovesTheLeastWay) {
  struct Case {
    const char* what;
    QPointF wanted;
    QPointF expected;
  };
  // A 100×30 box already at (200, 100); a 60×20 box comes next; gap 4.
  const std::vector<Case> cases{
      {"free place", {400, 300}, {400, 300}},
      {"just under the first: slides down", {200, 110}, {200, 100 + 15 + 4 + 10}},
      {"just above the first: slides up", {200, 92}, {200, 100 - 15 - 4 - 10}},
      {"over its right end: slides right", {270, 100}, {250 + 4 + 30, 100}},
      {"past the left edge: moved inside", {-50, 300}, {30, 300}},
  };
  for (const Case& c : cases) {
    BoxPlacer placer;
    placer.begin(QRectF(0, 0, 600, 400), 4);
    placer.place({200, 100}, {100, 30});
    const QPointF at = placer.place(c.wanted, {60, 20});
    EXPECT_TRUE(placer.fitted()) << c.what;
    EXPECT_NEAR(at.x(), c.expected.x(), 1e-9) << c.what;
    EXPECT_NEAR(at.y(), c.expected.y(), 1e-9) << c.what;
    expectApart(placer, {}, 4);
  }
}

TEST(BoxPlacement, NoBoxLiesUnderAnAreaKeptClear) {
  BoxPlacer placer;
  placer.begin(QRectF(0, 0, 500, 400), 4);
  const std::vector<QRectF> controls{{300, 350, 190, 40}, {150, 10, 200, 30}};
  for (const QRectF& area : controls) placer.keepClear(area);
  // Everything wants the corner under the controls, or the middle of the top chips.
  for (int i = 0; i < 12; ++i) {
    placer.place(i % 2 ? QPointF(400, 370) : QPointF(250, 25), QSizeF(70 + 5 * i, 24));
    EXPECT_TRUE(placer.fitted()) << i;
  }
  expectApart(placer, controls, 4);
}

TEST(BoxPlacement, ACrowdFillsTheRoomAndOnlyAFullRoomOverlaps) {
  // Forty boxes all wanting the centre spread out over the room.
  BoxPlacer placer;
  placer.begin(QRectF(0, 0, 600, 500), 4);
  for (int i = 0; i < 40; ++i) {
    placer.place({300, 250}, QSizeF(60 + (i * 7) % 50, 26));
    ASSERT_TRUE(placer.fitted()) << i;
  }
  expectApart(placer, {}, 4);

  // A room with space for two boxes: the third goes where it wants and says it did not fit.
  BoxPlacer full;
  full.begin(QRectF(0, 0, 100, 64), 4);
  full.place({50, 15}, {100, 30});
  full.place({50, 49}, {100, 30});
  EXPECT_TRUE(full.fitted());
  const QPointF at = full.place({50, 30}, {100, 30});
  EXPECT_FALSE(full.fitted());
  EXPECT_EQ(at, QPointF(50, 30));
}

// A box moved aside before starts from where it stood: home once home is
// free, where it stood while that is free, and pushed on to the side it
// already stood on rather than across what pushes it.
TEST(BoxPlacement, ABoxMovedAsideMovesOnSmoothly) {
  struct Case {
    const char* what;
    QRectF other;   // what is already placed
    QPointF from;   // where the 60×20 box stood; it wants (300, 200)
    QPointF expected;
  };
  const std::vector<Case> cases{
      {"home free: back home", {0, 0, 10, 10}, {300, 240}, {300, 200}},
      {"home taken: stays where it stood", {250, 180, 100, 40}, {300, 240}, {300, 240}},
      {"pushed from above: slides on down, not up over it", {260, 185, 80, 60}, {300, 240},
       {300, 245 + 4 + 10}},
  };
  for (const Case& c : cases) {
    BoxPlacer placer;
    placer.begin(QRectF(0, 0, 600, 400), 4);
    placer.place(c.other.center(), c.other.size());
    const QPointF at = placer.place({300, 200}, {60, 20}, c.from);
    EXPECT_TRUE(placer.fitted()) << c.what;
    EXPECT_NEAR(at.x(), c.expected.x(), 1e-9) << c.what;
    EXPECT_NEAR(at.y(), c.expected.y(), 1e-9) << c.what;
    expectApart(placer, {}, 4);
  }
}

TEST(BoxPlacement, ABoxLargerThanTheRoomIsCentredAndABadWishGoesToTheMiddle) {
  BoxPlacer placer;
  placer.begin(QRectF(0, 0, 80, 40), 0);
  EXPECT_EQ(placer.place({10, 10}, {120, 20}), QPointF(40, 10));
  placer.begin(QRectF(0, 0, 80, 40), 0);
  EXPECT_EQ(placer.place({std::nan(""), 5}, {20, 10}), QPointF(40, 20));
}

}  // namespace
}  // namespace korvel::test
