#include "features/triage/presentation/widgets/context_map/context_map_frame.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

ContextMapFrame frameOf(std::vector<std::optional<QPointF>> points) {
  ContextMapFrame frame;
  frame.size = QSizeF(800, 600);
  frame.points = std::move(points);
  return frame;
}

TEST(ContextMapFrameTest, OnlyAVisibleChangeAsksForAPaint) {
  const ContextMapFrame painted = frameOf({QPointF(100, 100), QPointF(300, 200), std::nullopt});
  struct Case {
    const char* name;
    std::function<void(ContextMapFrame&)> change;
    bool visible;
  };
  const std::vector<Case> cases = {
      {"nothing", [](ContextMapFrame&) {}, false},
      {"a word a third of a pixel on", [](ContextMapFrame& f) { f.points[0] = QPointF(100.3, 100.2); }, false},
      {"a word half a pixel on", [](ContextMapFrame& f) { f.points[1] = QPointF(300, 200.5); }, true},
      {"a word comes into view", [](ContextMapFrame& f) { f.points[2] = QPointF(5, 5); }, true},
      {"a word leaves the view", [](ContextMapFrame& f) { f.points[0] = std::nullopt; }, true},
      {"one word more", [](ContextMapFrame& f) { f.points.push_back(QPointF(1, 1)); }, true},
      {"a faint step of the pulse", [](ContextMapFrame& f) { f.intensity = 0.02; }, false},
      {"a step of the pulse", [](ContextMapFrame& f) { f.intensity = 0.03; }, true},
      {"a little breath", [](ContextMapFrame& f) { f.breath = 0.04; }, false},
      {"a breath of half a pixel", [](ContextMapFrame& f) { f.breath = 0.05; }, true},
      {"drag energy left", [](ContextMapFrame& f) { f.dragEnergy = 0.02; }, true},
      {"drag energy spent", [](ContextMapFrame& f) { f.dragEnergy = 0.005; }, false},
      {"the rain falls", [](ContextMapFrame& f) { f.alwaysMoving = true; }, true},
      {"a new size", [](ContextMapFrame& f) { f.size = QSizeF(801, 600); }, true},
  };
  for (const Case& c : cases) {
    ContextMapFrame next = painted;
    c.change(next);
    EXPECT_EQ(painted.differsVisiblyFrom(next), c.visible) << c.name;
  }
}

TEST(ContextMapFrameTest, CaptureProjectsTheWordsAndTheBreath) {
  CanvasWord front;
  front.x = 100;
  front.y = -50;
  front.z = 0;
  const ContextMapFrame frame = ContextMapFrame::capture(QSizeF(800, 600), {front}, 0.4, 0.0, 0.0, false);
  ASSERT_EQ(frame.points.size(), 1u);
  ASSERT_TRUE(frame.points[0].has_value());
  EXPECT_EQ(*frame.points[0], *projectWordPosition(front, QPointF(400, 300)));
  EXPECT_DOUBLE_EQ(frame.breath, 0.5);  // sin(0) × 0.5 + 0.5
  EXPECT_DOUBLE_EQ(frame.intensity, 0.4);
}

// A word far behind the eye projects far off the view: only its direction
// counts (where its links leave the view), at the distance of the view's diagonal.
TEST(ContextMapFrameTest, AWordFarOffTheViewCountsByItsDirection) {
  const QSizeF size(800, 600);  // diagonal 1000 around (400, 300)
  const auto at = [&](double x, double y) {
    CanvasWord word;
    word.x = x;
    word.y = y;
    word.z = 0;  // no perspective: the point is (400 + x, 300 + y)
    return ContextMapFrame::capture(size, {word}, 0, 0, 0, false);
  };
  EXPECT_EQ(*at(300, 0).points[0], QPointF(700, 300));  // within the view's reach: as projected
  EXPECT_NEAR(at(5000, 0).points[0]->x(), 1400, 1e-9);  // on the circle of the diagonal
  // Racing away along its direction: nothing changes on screen.
  EXPECT_FALSE(at(5000, 0).differsVisiblyFrom(at(9000, 0)));
  // Crossing it by 10 px at ten times the reach: a pixel at the circle.
  EXPECT_TRUE(at(10000, 0).differsVisiblyFrom(at(10000, 10)));
  EXPECT_FALSE(at(10000, 0).differsVisiblyFrom(at(10000, 4)));
}

}  // namespace
}  // namespace korvel
