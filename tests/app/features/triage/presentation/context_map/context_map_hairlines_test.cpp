// The keyword map's one-pixel strokes: where their ink lands, the writer
// against a plain model of its ink, a frame laid straight into a painter's
// pixels against one laid as a picture, and a frame drawn with them against
// one whose links and rings the painter strokes.
#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "features/triage/presentation/widgets/context_map/context_map_effects.h"
#include "features/triage/presentation/widgets/context_map/context_map_model.h"
#include "features/triage/presentation/widgets/context_map/context_map_motion.h"
#include "features/triage/presentation/widgets/context_map/context_map_painter.h"

namespace korvel {
namespace {

// The layer's alpha at a pixel, 0..1.
double alphaAt(const HairlineLayer& layer, int x, int y) { return qAlpha(layer.image().pixel(x, y)) / 255.0; }

double columnInk(const HairlineLayer& layer, int x) {
  double sum = 0;
  for (int y = 0; y < layer.image().height(); ++y) sum += alphaAt(layer, x, y);
  return sum;
}

TEST(ContextMapHairlines, InkLandsOnThePixelsAcrossThePath) {
  const QColor white(255, 255, 255);
  struct Case {
    const char* name;
    std::function<void(HairlineLayer&)> draw;
    std::function<void(const HairlineLayer&)> check;
  };
  const std::vector<Case> cases = {
      {"through pixel centres: one row, full ink",
       [&](HairlineLayer& l) { l.line(QPointF(2, 10.5), QPointF(30, 10.5), white, white); },
       [](const HairlineLayer& l) {
         for (int x = 2; x < 30; ++x) {
           EXPECT_NEAR(alphaAt(l, x, 10), 1.0, 0.01) << x;
           EXPECT_EQ(alphaAt(l, x, 9), 0) << x;
           EXPECT_EQ(alphaAt(l, x, 11), 0) << x;
         }
         EXPECT_EQ(alphaAt(l, 1, 10), 0);
         EXPECT_EQ(alphaAt(l, 31, 10), 0);
       }},
      {"between two rows: half the ink in each",
       [&](HairlineLayer& l) { l.line(QPointF(2, 10), QPointF(30, 10), white, white); },
       [](const HairlineLayer& l) {
         EXPECT_NEAR(alphaAt(l, 12, 9), 0.5, 0.01);
         EXPECT_NEAR(alphaAt(l, 12, 10), 0.5, 0.01);
       }},
      {"upright, drawn upwards",
       [&](HairlineLayer& l) { l.line(QPointF(7.5, 30), QPointF(7.5, 3), white, white); },
       [](const HairlineLayer& l) {
         for (int y = 3; y < 30; ++y) EXPECT_NEAR(alphaAt(l, 7, y), 1.0, 0.01) << y;
         EXPECT_EQ(alphaAt(l, 6, 12) + alphaAt(l, 8, 12), 0);
       }},
      {"a slope: one pixel of ink per column, split across two rows",
       [&](HairlineLayer& l) { l.line(QPointF(0, 5), QPointF(40, 25), white, white); },
       [](const HairlineLayer& l) {
         for (int x = 1; x < 39; ++x) EXPECT_NEAR(columnInk(l, x), 1.0, 0.02) << x;
       }},
      {"faint ink",
       [&](HairlineLayer& l) { l.line(QPointF(2, 10.5), QPointF(30, 10.5), QColor(255, 0, 0, 51), QColor(255, 0, 0, 51)); },
       [](const HairlineLayer& l) {
         const QRgb pixel = l.image().pixel(15, 10);
         EXPECT_NEAR(qAlpha(pixel), 51, 1);
         EXPECT_NEAR(qRed(pixel), 51, 1);  // premultiplied
         EXPECT_EQ(qGreen(pixel), 0);
       }},
      {"a gradient runs from one end's ink to the other's",
       [&](HairlineLayer& l) { l.line(QPointF(0, 10.5), QPointF(40, 10.5), QColor(255, 0, 0), QColor(0, 0, 255)); },
       [](const HairlineLayer& l) {
         EXPECT_GT(qRed(l.image().pixel(1, 10)), 240);
         EXPECT_GT(qBlue(l.image().pixel(38, 10)), 240);
         EXPECT_NEAR(qRed(l.image().pixel(20, 10)), 128, 8);
         EXPECT_NEAR(qBlue(l.image().pixel(20, 10)), 128, 8);
       }},
      {"a curve bends towards its control point and keeps one pixel of ink per column",
       [&](HairlineLayer& l) { l.quad(QPointF(0, 30), QPointF(20, 0), QPointF(40, 30), white, white); },
       [](const HairlineLayer& l) {
         // Its top, half way to the control point, at x = 20.
         EXPECT_NEAR(alphaAt(l, 20, 14) + alphaAt(l, 20, 15), 1.0, 0.05);
         for (int x = 9; x < 32; ++x) EXPECT_NEAR(columnInk(l, x), 1.0, 0.25) << x;
       }},
      {"an ellipse: its four extremes",
       [&](HairlineLayer& l) { l.ellipse(QRectF(5, 5, 40, 30), white); },
       [](const HairlineLayer& l) {
         EXPECT_GT(alphaAt(l, 25, 5) + alphaAt(l, 25, 4), 0.9);
         EXPECT_GT(alphaAt(l, 25, 34) + alphaAt(l, 25, 35), 0.9);
         EXPECT_GT(alphaAt(l, 5, 20) + alphaAt(l, 4, 20), 0.9);
         EXPECT_GT(alphaAt(l, 44, 20) + alphaAt(l, 45, 20), 0.9);
         EXPECT_EQ(alphaAt(l, 25, 20), 0);  // hollow
       }},
      {"a stroke 1.5 wide: its width of ink across the path, over the pixels it covers",
       [&](HairlineLayer& l) { l.quad(QPointF(2, 10.5), QPointF(16, 10.5), QPointF(30, 10.5), white, white, true, 1.5); },
       [](const HairlineLayer& l) {
         for (int x = 3; x < 29; ++x) {
           EXPECT_NEAR(columnInk(l, x), 1.5, 0.02) << x;
           EXPECT_NEAR(alphaAt(l, x, 10), 1.0, 0.01) << x;
           EXPECT_NEAR(alphaAt(l, x, 9), 0.25, 0.01) << x;
           EXPECT_NEAR(alphaAt(l, x, 11), 0.25, 0.01) << x;
         }
       }},
      {"a wide slope: its width measured across the path, not down the column",
       [&](HairlineLayer& l) { l.quad(QPointF(0, 5), QPointF(20, 15), QPointF(40, 25), white, white, true, 1.4); },
       [](const HairlineLayer& l) {
         for (int x = 2; x < 38; ++x) EXPECT_NEAR(columnInk(l, x), 1.4 * std::sqrt(1.25), 0.03) << x;
       }},
      {"a wide ring",
       [&](HairlineLayer& l) { l.ellipse(QRectF(5, 5, 40, 30), white, 1.4); },
       [](const HairlineLayer& l) {
         EXPECT_NEAR(alphaAt(l, 25, 4) + alphaAt(l, 25, 5) + alphaAt(l, 25, 6), 1.4, 0.05);
         EXPECT_EQ(alphaAt(l, 25, 20), 0);
       }},
      {"nothing outside the picture, and no harm",
       [&](HairlineLayer& l) { l.line(QPointF(-50, -20), QPointF(100, 80), white, white); },
       [](const HairlineLayer& l) { EXPECT_GT(columnInk(l, 20), 0.9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HairlineLayer layer;
    layer.begin(QSizeF(50, 40), 1.0);
    c.draw(layer);
    c.check(layer);
  }
}

TEST(ContextMapHairlines, AFrameClearsTheLastAndAKeptFrameDropsNewStrokes) {
  HairlineLayer layer;
  EXPECT_FALSE(layer.keep(QSizeF(50, 40), 1.0));  // nothing drawn yet
  layer.begin(QSizeF(50, 40), 1.0);
  EXPECT_TRUE(layer.isEmpty());
  layer.line(QPointF(2, 10.5), QPointF(30, 10.5), Qt::white, Qt::white);
  EXPECT_FALSE(layer.isEmpty());

  ASSERT_TRUE(layer.keep(QSizeF(50, 40), 1.0));
  layer.line(QPointF(2, 20.5), QPointF(30, 20.5), Qt::white, Qt::white);
  EXPECT_GT(alphaAt(layer, 10, 10), 0.9);  // the kept stroke
  EXPECT_EQ(alphaAt(layer, 10, 20), 0);    // the dropped one
  EXPECT_FALSE(layer.keep(QSizeF(60, 40), 1.0));  // another size: nothing to keep

  layer.begin(QSizeF(50, 40), 1.0);
  EXPECT_TRUE(layer.isEmpty());
  EXPECT_EQ(alphaAt(layer, 10, 10), 0);
  // At pixel ratio 2 the picture has twice the pixels and the strokes stay one pixel wide.
  layer.begin(QSizeF(50, 40), 2.0);
  EXPECT_EQ(layer.image().size(), QSize(100, 80));
  layer.line(QPointF(2, 10.25), QPointF(30, 10.25), Qt::white, Qt::white);
  EXPECT_GT(alphaAt(layer, 30, 20), 0.9);
  EXPECT_EQ(alphaAt(layer, 30, 19) + alphaAt(layer, 30, 21), 0);
}

// The orbit arcs: the part of the ellipse the sweep names (clockwise on
// screen from three o'clock), with the ink of the arc the painter strokes
// with a round-capped pen, and nothing on the rest of the ellipse.
TEST(ContextMapHairlines, AnArcCoversItsSweepWithThePaintersInk) {
  const QRectF bounds(10, 12, 70, 34);  // an orbit around a pill
  const QColor ink(34, 211, 238, 200);
  struct Case {
    const char* name;
    double from, sweep, width;
  };
  const double pi = std::numbers::pi;
  for (const Case& c : std::vector<Case>{{"the long arc, a pixel wide", 0.3, 1.28 * pi, 1.0},
                                         {"the long arc, wider", 2.0, 1.28 * pi, 1.6},
                                         {"the short trailing arc", 0.3 + 1.48 * pi, 0.22 * pi, 1.3}}) {
    SCOPED_TRACE(c.name);
    HairlineLayer layer;
    layer.begin(QSizeF(90, 60), 1.0);
    layer.arc(bounds, c.from, c.sweep, ink, c.width);
    QImage painted(layer.image().size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
      QPainter p(&painted);
      p.setRenderHint(QPainter::Antialiasing);
      QPen pen(ink, c.width);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      // Qt counts anticlockwise in sixteenths of a degree.
      p.drawArc(bounds, int(std::lround(-c.from * 180 / pi * 16)), int(std::lround(-c.sweep * 180 / pi * 16)));
    }
    double ours = 0, theirs = 0;
    for (int y = 0; y < painted.height(); ++y)
      for (int x = 0; x < painted.width(); ++x) {
        ours += alphaAt(layer, x, y);
        theirs += qAlpha(painted.pixel(x, y)) / 255.0;
      }
    EXPECT_NEAR(ours, theirs, 0.08 * theirs);
    // The middle of the sweep is inked; the middle of the rest of the ellipse is not.
    const auto at = [&](double angle) {
      return QPoint(int(std::floor(bounds.center().x() + bounds.width() / 2 * std::cos(angle))),
                    int(std::floor(bounds.center().y() + bounds.height() / 2 * std::sin(angle))));
    };
    const auto inkAround = [&](const QPoint& p) {
      double sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += alphaAt(layer, p.x() + dx, p.y() + dy);
      return sum;
    };
    EXPECT_GT(inkAround(at(c.from + c.sweep / 2)), 0.5);
    EXPECT_EQ(inkAround(at(c.from + c.sweep + (2 * pi - c.sweep) / 2)), 0);
  }
}

// ---- the writer ----

// Levels of 255 by which two pictures differ at worst, over all channels.
int worstDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

// Something under the strokes that is not one colour: opaque or, when `clear`, partly transparent.
QImage patterned(const QSize& size, bool clear) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const int alpha = clear ? (x * 7 + y * 3) % 256 : 255;
      image.setPixel(x, y, qPremultiply(qRgba((x * 5) % 256, (y * 9) % 256, (x * y) % 256, alpha)));
    }
  return image;
}

// The ink of one straight piece worked out plainly, in floating point: the
// pixel centres along its major axis, at each the ink split between the two
// pixels across the path (smooth), all of it in the nearest (stepped), or in
// each pixel under a wider width by its share (wide); laid source over.
void plainPiece(QImage& image, QPointF a, QPointF b, const HairlineInk& from, const HairlineInk& to, bool last,
                HairlineRun::Kind kind, double width) {
  const auto lay = [&](int x, int y, const HairlineInk& ink, double coverage) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height() || coverage <= 0) return;
    const QRgb below = image.pixel(x, y);
    const double keep = 1 - ink.a / 255 * coverage;
    const auto channel = [&](double source, int under) { return int(std::lround(source * coverage + under * keep)); };
    image.setPixel(x, y, qRgba(channel(ink.r, qRed(below)), channel(ink.g, qGreen(below)), channel(ink.b, qBlue(below)),
                               channel(ink.a, qAlpha(below))));
  };
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const bool steep = std::abs(dy) > std::abs(dx);
  const double major0 = steep ? a.y() : a.x(), major1 = steep ? b.y() : b.x(), minor0 = steep ? a.x() : a.y();
  const double span = major1 - major0;
  if (span == 0) {
    if (last) lay(int(std::floor(a.x())), int(std::floor(a.y())), from, 1);
    return;
  }
  const double slope = (steep ? dx : dy) / span;
  const int step = span > 0 ? 1 : -1;
  const int first = step > 0 ? int(std::ceil(major0 - 0.5)) : int(std::floor(major0 - 0.5));
  const int end = step > 0 ? (last ? int(std::floor(major1 - 0.5)) + 1 : int(std::ceil(major1 - 0.5)))
                           : (last ? int(std::ceil(major1 - 0.5)) - 1 : int(std::floor(major1 - 0.5)));
  for (int m = first; m != end; m += step) {
    const double along = m + 0.5 - major0, t = along / span;
    const auto mix = [&](double p, double q) { return std::clamp(p + (q - p) * t, 0.0, 255.0); };
    const HairlineInk ink{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
    const double centre = minor0 + slope * along;  // across the path
    const auto at = [&](int n, double coverage) { steep ? lay(n, m, ink, coverage) : lay(m, n, ink, coverage); };
    if (kind == HairlineRun::Kind::wide) {
      const double extent = width * std::sqrt(1 + slope * slope);
      const double low = centre - extent / 2, high = centre + extent / 2;
      for (int n = int(std::floor(low)); n < int(std::ceil(high)); ++n)
        at(n, std::min(high, n + 1.0) - std::max(low, double(n)));
    } else if (kind == HairlineRun::Kind::stepped) {
      at(int(std::floor(centre)), 1);
    } else {
      const double upper = centre - 0.5;
      const int n = int(std::floor(upper));
      at(n, 1 - (upper - n));
      at(n + 1, upper - n);
    }
  }
}

struct Piece {
  const char* name;
  QPointF a, b;
  HairlineInk from, to;
  bool last;
  HairlineRun::Kind kind;
  double width;
};

const std::vector<Piece>& pieces() {
  using Kind = HairlineRun::Kind;
  static const std::vector<Piece> all = {
      {"shallow, a gradient", {3.2, 10.7}, {61.5, 29.3}, {200, 40, 10, 220}, {0, 30, 90, 90}, true, Kind::smooth, 1},
      {"steep, upwards and to the left", {50.4, 44.6}, {31.1, 2.2}, {20, 90, 120, 140}, {20, 90, 120, 140}, false,
       Kind::smooth, 1},
      {"a diagonal, full ink fading out", {2.5, 2.5}, {45.5, 44.5}, {255, 255, 255, 255}, {0, 0, 0, 0}, true,
       Kind::smooth, 1},
      {"faint and stepped", {60.2, 5.9}, {1.7, 40.2}, {9, 12, 15, 16}, {3, 5, 9, 11}, true, Kind::stepped, 1},
      {"stepped, steep", {20.3, 1.4}, {26.8, 46.6}, {40, 60, 80, 100}, {40, 60, 80, 100}, true, Kind::stepped, 1},
      // (One ink, wholly within the picture: walked without a look at the clip.)
      {"stepped, shallow, one ink, leftwards", {58.6, 33.2}, {4.9, 21.7}, {6, 9, 12, 14}, {6, 9, 12, 14}, false,
       Kind::stepped, 1},
      {"stepped, steep, one ink, odd steps", {22.3, 4.4}, {28.8, 42.6}, {30, 20, 10, 40}, {30, 20, 10, 40}, true,
       Kind::stepped, 1},
      {"smooth, steep, one ink", {40.2, 3.7}, {33.6, 44.1}, {50, 80, 20, 90}, {50, 80, 20, 90}, true, Kind::smooth, 1},
      {"wide and shallow", {4.1, 30.6}, {60.3, 18.2}, {80, 120, 160, 200}, {80, 120, 160, 200}, true, Kind::wide, 1.6},
      {"wide and steep", {10.8, 45.1}, {16.2, 3.3}, {120, 30, 30, 160}, {10, 10, 60, 80}, true, Kind::wide, 1.4},
      {"leaving the picture", {-20.5, 18.3}, {90.4, 26.9}, {50, 50, 50, 60}, {50, 50, 50, 60}, true, Kind::smooth, 1},
      {"no length: its last pixel", {30.6, 20.2}, {30.6, 20.2}, {90, 0, 0, 90}, {90, 0, 0, 90}, true, Kind::smooth, 1},
  };
  return all;
}

// The writer's pixels are those of the plain model within a level or two
// (its ink is fixed point), at pixel ratios 1, 1.5 and 2, over a picture that
// is not one colour.
TEST(ContextMapHairlines, TheWriterLaysThePlainModelsInk) {
  for (const double dpr : {1.0, 1.5, 2.0}) {
    for (const Piece& piece : pieces()) {
      SCOPED_TRACE(std::string(piece.name) + " at " + std::to_string(dpr));
      const QSize size(int(std::ceil(64 * dpr)), int(std::ceil(48 * dpr)));
      QImage written = patterned(size, false), plain = written;
      const auto run = HairlineRun::make(piece.a * dpr, piece.b * dpr, piece.from, piece.to, piece.last, piece.kind,
                                         piece.width * dpr);
      ASSERT_TRUE(run.has_value());
      run->draw(HairlinePixels{written.bits(), written.bytesPerLine()}, written.rect());
      plainPiece(plain, piece.a * dpr, piece.b * dpr, piece.from, piece.to, piece.last, piece.kind, piece.width * dpr);
      EXPECT_NE(written, patterned(size, false));  // it drew
      EXPECT_LE(worstDifference(written, plain), 2);
    }
  }
}

// A walk written a part at a time (bands of rows, strips of columns, each
// within its clip) lays exactly the pixels of the whole, also where its
// pixels sit at the clip's edges.
TEST(ContextMapHairlines, AWalkWrittenInPartsIsTheWhole) {
  const QSize size(64, 48);
  for (const Piece& piece : pieces()) {
    SCOPED_TRACE(piece.name);
    const auto run = HairlineRun::make(piece.a, piece.b, piece.from, piece.to, piece.last, piece.kind, piece.width);
    ASSERT_TRUE(run.has_value());
    QImage whole = patterned(size, true);
    run->draw(HairlinePixels{whole.bits(), whole.bytesPerLine()}, whole.rect());
    for (const QSize part : {QSize(64, 7), QSize(11, 48), QSize(5, 3)}) {
      QImage parted = patterned(size, true);
      for (int y = 0; y < size.height(); y += part.height())
        for (int x = 0; x < size.width(); x += part.width())
          run->draw(HairlinePixels{parted.bits(), parted.bytesPerLine()}, QRect(QPoint(x, y), part) & parted.rect());
      EXPECT_EQ(parted, whole) << part.width() << "x" << part.height();
    }
    // Written at an offset into a larger picture, within a clip: the same
    // pixels there, nothing outside the clip.
    QImage larger(size + QSize(30, 20), QImage::Format_ARGB32_Premultiplied);
    larger.fill(Qt::transparent);
    QImage under = patterned(size, true);
    for (int y = 0; y < size.height(); ++y)
      std::memcpy(larger.scanLine(y + 13) + 17 * 4, under.constScanLine(y), size_t(size.width()) * 4);
    const QRect clip(5, 4, 40, 30);
    run->draw(HairlinePixels{larger.bits(), larger.bytesPerLine(), 17, 13}, clip);
    for (int y = -13; y < size.height() + 7; ++y)
      for (int x = -17; x < size.width() + 13; ++x) {
        const QRgb got = larger.pixel(x + 17, y + 13);
        if (clip.contains(x, y)) {
          ASSERT_EQ(got, whole.pixel(x, y)) << x << "," << y;
        } else if (QRect(QPoint(0, 0), size).contains(x, y)) {
          ASSERT_EQ(got, under.pixel(x, y)) << x << "," << y;
        } else {
          ASSERT_EQ(got, 0u) << x << "," << y;
        }
      }
  }
}

// ---- a frame laid straight into the painter's pixels ----

// A frame of strokes over a base, laid by a painter on `device` moved by
// `offset` (logical pixels) and clipped to `clip`.
void layFrame(HairlineLayer& layer, QPaintDevice& device, const QImage& base, bool opaque, qreal dpr,
              const QPointF& offset, const QRect& clip) {
  const QSizeF size(70, 50);
  layer.beginFrame(size, dpr, base, 1, opaque);
  layer.quad(QPointF(3, 40), QPointF(35, -10), QPointF(67, 44), QColor(96, 165, 250, 150), QColor(34, 211, 238, 40));
  layer.quad(QPointF(66, 3), QPointF(20, 20), QPointF(4, 47), QColor(255, 255, 255, 30), QColor(255, 255, 255, 30),
             false);
  layer.quad(QPointF(10, 10), QPointF(40, 30), QPointF(60, 12), QColor(250, 120, 30, 200), QColor(250, 120, 30, 200),
             true, 1.6);
  layer.ellipse(QRectF(15, 8, 40, 34), QColor(34, 211, 238, 90));
  QPainter painter(&device);
  painter.translate(offset);
  painter.setClipRect(clip);
  layer.paintOnto(painter);
}

// Laid into a 32-bit premultiplied image the frame goes straight into its
// pixels; into one of another layout it goes as a picture. The two look the same (an opaque base: the same
// pixels), within the painter's clip and at its offset, at pixel ratios 1,
// 1.5 and 2; a kept frame laid again over part of it puts back that part.
TEST(ContextMapHairlines, AFrameLaidStraightIntoThePaintersPixelsLooksAsLaidAsAPicture) {
  for (const double dpr : {1.0, 1.5, 2.0}) {
    for (const bool opaque : {true, false}) {
      SCOPED_TRACE(std::string(opaque ? "opaque" : "clear in parts") + " at " + std::to_string(dpr));
      const QSize pixels(int(std::ceil(70 * dpr)), int(std::ceil(50 * dpr)));
      QImage base = patterned(pixels, !opaque);
      const QPointF offset(8, 6);  // whole device pixels at each ratio
      const QRect clip(2, 3, 60, 40);
      QImage under = patterned(QSize(int(100 * dpr), int(80 * dpr)), false);
      under.setDevicePixelRatio(dpr);

      HairlineLayer straight;
      QImage image = under.copy();
      image.setDevicePixelRatio(dpr);
      layFrame(straight, image, base, opaque, dpr, offset, clip);
      EXPECT_TRUE(straight.laidDirectly());

      // (Its bytes in another order: the same pixels, but not the layout the layer writes.)
      HairlineLayer picture;
      QImage other = under.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
      other.setDevicePixelRatio(dpr);
      layFrame(picture, other, base, opaque, dpr, offset, clip);
      EXPECT_FALSE(picture.laidDirectly());
      const QImage laid = other.convertToFormat(QImage::Format_ARGB32_Premultiplied);

      EXPECT_LE(worstDifference(image, laid), opaque ? 0 : 2);
      // Something was laid, and only within the clip.
      const QRect inside = QRectF((offset + clip.topLeft()) * dpr, QSizeF(clip.size()) * dpr).toAlignedRect();
      int changed = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixel(x, y) == under.pixel(x, y)) continue;
          ++changed;
          ASSERT_TRUE(inside.contains(x, y)) << x << "," << y;
        }
      EXPECT_GT(changed, inside.width() * inside.height() / 2);

      // A kept frame over part of the picture: that part is put back, the rest is left alone.
      QImage scribbled = image.copy();
      scribbled.setDevicePixelRatio(dpr);
      scribbled.fill(Qt::red);
      ASSERT_TRUE(straight.keep(QSizeF(70, 50), dpr));
      straight.setBase(base, 1, opaque);
      {
        QPainter painter(&scribbled);
        if (!opaque) painter.drawImage(QPointF(0, 0), under);  // what lies below a widget that is not opaque
        painter.translate(offset);
        painter.setClipRect(QRect(20, 10, 24, 18));
        straight.paintOnto(painter);
      }
      EXPECT_TRUE(straight.laidDirectly());
      const QRect part = QRectF((offset + QPointF(20, 10)) * dpr, QSizeF(24, 18) * dpr).toAlignedRect();
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          if (part.contains(x, y)) {
            ASSERT_EQ(scribbled.pixel(x, y), image.pixel(x, y)) << x << "," << y;
          } else if (opaque) {
            ASSERT_EQ(scribbled.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
          }
        }
      straight.finishFrame();
    }
  }
  // Moved by a part of a device pixel, the strokes could not keep to the
  // device's pixels: the frame goes as a picture.
  HairlineLayer layer;
  QImage image(150, 120, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  image.setDevicePixelRatio(1.5);
  layFrame(layer, image, patterned(QSize(105, 75), false), true, 1.5, QPointF(7, 5), QRect(0, 0, 70, 50));
  EXPECT_FALSE(layer.laidDirectly());
}

// A frame can start as a copy of a base picture (the map's background): the
// next frame on the same base puts back only what the last one drew on, a
// new base is copied whole, and a frame without one starts empty again.
TEST(ContextMapHairlines, AFrameStartsFromItsBaseAndPutsBackWhatTheLastDrewOn) {
  const QSizeF size(60, 40);
  QImage base(60, 40, QImage::Format_ARGB32_Premultiplied);
  base.fill(qPremultiply(qRgba(0, 40, 80, 128)));
  const QRgb under = base.pixel(0, 0);
  HairlineLayer layer;
  layer.begin(size, 1.0, base, 1);
  EXPECT_FALSE(layer.isEmpty());  // the base alone is worth laying over
  EXPECT_EQ(layer.image().pixel(30, 20), under);
  layer.line(QPointF(2, 10.5), QPointF(50, 10.5), Qt::white, Qt::white);
  layer.quad(QPointF(5, 35), QPointF(30, -10), QPointF(55, 35), Qt::white, Qt::white, true, 1.5);
  EXPECT_NE(layer.image().pixel(20, 10), under);

  layer.begin(size, 1.0, base, 1);  // the same base: the strokes are gone, the base is back
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(layer.image().pixel(x, y), under) << x << "," << y;

  base.fill(qPremultiply(qRgba(90, 0, 0, 200)));  // a new base: copied whole
  layer.begin(size, 1.0, base, 2);
  EXPECT_EQ(layer.image().pixel(59, 39), base.pixel(59, 39));

  layer.begin(size, 1.0);  // no base: empty
  EXPECT_TRUE(layer.isEmpty());
  EXPECT_EQ(layer.image().pixel(59, 39), 0u);

  // A base of another size is not one: the frame starts empty.
  layer.begin(size, 1.0, base.copy(0, 0, 30, 20), 3);
  EXPECT_EQ(layer.image().pixel(10, 10), 0u);

  // What a painter draws into the layer is put back as well.
  layer.begin(size, 1.0, base, 4);
  layer.paintWith(QRectF(10, 10, 20, 10), [](QPainter& p) { p.fillRect(QRectF(10, 10, 20, 10), Qt::green); });
  EXPECT_EQ(qGreen(layer.image().pixel(15, 15)), 255);
  layer.begin(size, 1.0, base, 4);
  EXPECT_EQ(layer.image().pixel(15, 15), base.pixel(15, 15));
}

// Atoms that give 78 linked words: 500 atoms of 8 keywords from 300.
std::vector<ThematicAtom> mapAtoms() {
  std::vector<ThematicAtom> out;
  for (int i = 0; i < 500; ++i) {
    ThematicAtom atom;
    for (int k = 0; k < 8; ++k) atom.commonKeywords << QStringLiteral("term%1").arg((i * 7 + k * k * 13) % 300);
    out.push_back(std::move(atom));
  }
  return out;
}

// Levels of 255 by which two pictures differ: the mean over all pixels and the worst.
std::pair<double, int> difference(const QImage& a, const QImage& b) {
  double total = 0;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
      total += d;
      worst = std::max(worst, d);
    }
  return {total / (a.width() * a.height()), worst};
}

// A frame of 78 words drawn with the layer looks like one whose links and
// rings the painter strokes itself: the same ink along the same paths, the
// faint strokes smooth where the painter left them stepped.
TEST(ContextMapHairlines, AFrameWithTheLayerLooksLikeOneStrokedByThePainter) {
  const QSize size(900, 640);
  const HalvexDnaSettings settings = HalvexDnaSettings{}.copyWith({.graphScale = HalvexGraphScale::large});
  ContextMapModel model = ContextMapModel::build(QSizeF(size), mapAtoms(), settings);
  ASSERT_EQ(model.words.size(), 78u);
  rotateAll(model.words, 0.7, 0.2);
  struct Case {
    const char* name;
    bool dark;
    bool selection;
  };
  for (const Case& c : std::vector<Case>{{"dark, no selection", true, false},
                                         {"dark, a selection", true, true},
                                         {"light, no selection", false, false},
                                         {"light, a selection", false, true}}) {
    SCOPED_TRACE(c.name);
    const auto frame = [&](bool layered) {
      QImage image(size, QImage::Format_ARGB32_Premultiplied);
      image.fill(c.dark ? QColor(0x0B, 0x10, 0x1A) : QColor(0xF4, 0xF6, 0xFA));
      StaticHalvexBackground background;
      background.cues = {c.dark, QColor("#22D3EE"), 0.4, c.selection ? 0.5 : 0.0, 1, 0.3, 3.0};
      background.intensity = 0.3;
      background.helixRadius = ContextMapModel::helixRadius(model.size, settings);
      CanvasPainter canvas;
      MatrixRainPainter rain;
      BackgroundLayerCache layers;
      HairlineLayer hairlines;
      hairlines.begin(QSizeF(size), 1.0);
      CanvasPaintInput input;
      input.words = &model.words;
      input.connections = &model.connections;
      input.isDarkMode = c.dark;
      input.accent = QColor("#22D3EE");
      input.backdrop = c.dark ? QColor(0x0B, 0x10, 0x1A) : QColor(0xF4, 0xF6, 0xFA);
      if (c.selection) input.currentSelection = {model.words[0].keyword, model.words[5].keyword};
      input.previousSelection = input.currentSelection;
      input.orbitPhase = 1.0;
      input.stillLayerDrawn = true;
      input.hairlines = layered ? &hairlines : nullptr;
      QPainter p(&image);
      background.paint(
          p, QSizeF(size), rain, 0.0, layers, QStringLiteral("grid"),
          [&](QPainter& still) { canvas.paintStill(still, QSizeF(size), c.dark, input.accent); },
          layered ? &hairlines : nullptr);
      canvas.paint(p, QSizeF(size), input);
      return image;
    };
    const QImage stroked = frame(false);
    const QImage layered = frame(true);
    const auto [mean, worst] = difference(stroked, layered);
    EXPECT_LT(mean, 0.5);  // levels of 255 on average
    EXPECT_LE(worst, 80);  // a faint stroke's pixel, its ink split across two rows
    RecordProperty(std::string("mean_") + (c.dark ? "dark" : "light") + (c.selection ? "_selection" : ""),
                   std::to_string(mean));
  }
}

}  // namespace
}  // namespace korvel
