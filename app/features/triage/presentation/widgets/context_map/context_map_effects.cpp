/*
 * Draws the layers behind the map's words, and two small overlays: the empty state's helix and the
 * lasso. Each frame's look follows from the cues passed in, so the same cues and size give the
 * same picture; what is kept between frames is blurred glyphs and the still background. The plain
 * background paint lays glow, rain, rings and vignette in that order. The cached one takes glow,
 * vignette and still extras as one picture from the layer cache, then adds the moving rain and
 * rings over it, either straight onto the painter or into a hairline layer whose frame must be
 * begun first.
 */
#include "features/triage/presentation/widgets/context_map/context_map_effects.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "features/triage/presentation/widgets/context_map/context_map_colors.h"
#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"
#include "features/triage/presentation/widgets/context_map/context_map_painter.h"
#include "features/triage/presentation/widgets/context_map/context_map_radial_fill.h"

namespace korvel {

namespace {

// A NaN side counts as not positive too, since the comparison fails.
bool positive(const QSizeF& size) { return size.width() > 0 && size.height() > 0; }

// A stroke up to one pixel wide is drawn one pixel wide with its ink thinned
// by its width: the same look, and the raster engine's cheap one-pixel stroker.
QPen thinPen(const QColor& color, double width) {
  if (width > 1.0) return QPen(color, width);
  // Width 0 is Qt's cosmetic pen: one device pixel under any scale. The width goes into the alpha
  // instead, so a 0.5 wide stroke at alpha 0.12 is drawn at 0.06.
  QPen pen(withAlpha(color, color.alphaF() * width), 0);
  return pen;
}

// The outline of `bounds` in a stroke of `width`: into `hairlines` when given.
void strokeRing(QPainter& p, HairlineLayer* hairlines, const QRectF& bounds, const QColor& color, double width) {
  if (hairlines) {
    // The same thinning as in thinPen, so a ring carries the same ink whichever way it is drawn.
    if (width <= 1.0) {
      hairlines->ellipse(bounds, withAlpha(color, color.alphaF() * width));
    } else {
      hairlines->ellipse(bounds, color, width);
    }
    return;
  }
  p.setPen(thinPen(color, width));
  p.drawEllipse(bounds);
}

QRectF circleBounds(const QPointF& c, double r) { return QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)); }

// The half-width katakana need a font that has them; without one they would
// show as missing-glyph boxes, so a digit or capital letter takes their place.
QChar drawableGlyph(QChar glyph, const QFont& font) {
  if (glyph.unicode() < 0xFF71 || glyph.unicode() > 0xFF9D) return glyph;
  // The font itself, or a Japanese font that Qt falls back to.
  static const bool katakana = QFontMetrics(font).inFontUcs4(0xFF71) ||
                               !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
  if (katakana) return glyph;
  const QString& glyphs = matrixRainGlyphs();
  // Indexes 45 to 80 hold the 36 digits and capitals. U+FF71 becomes '0' at index 45; U+FF9D has
  // offset 44, which wraps to 8 and gives '8' at index 53. The result depends on the order in
  // which matrixRainGlyphs builds its string.
  return glyphs.at(45 + (glyph.unicode() - 0xFF71) % 36);
}

}  // namespace

// Built once. The order is part of the contract: the seeded columns pick by index, and
// drawableGlyph counts on the 45 katakana coming first.
const QString& matrixRainGlyphs() {
  static const QString glyphs = [] {
    QString s;
    for (char16_t c = 0xFF71; c <= 0xFF9D; ++c) s += QChar(c);
    for (char c = '0'; c <= '9'; ++c) s += QChar(c);
    for (char c = 'A'; c <= 'Z'; ++c) s += QChar(c);
    return s;
  }();
  return glyphs;
}

const std::vector<MatrixRainColumn>& matrixRainColumns() {
  static const std::vector<MatrixRainColumn> columns = [] {
    // The columns stay the same only while the draws keep their order: x, speed, length, glyph,
    // for one column after the other. An extra draw, or two swapped, changes the columns that
    // follow.
    SeededUnitRandom random(42);
    const QString& glyphs = matrixRainGlyphs();
    std::vector<MatrixRainColumn> out;
    out.reserve(60);
    for (int i = 0; i < 60; ++i) {
      MatrixRainColumn column;
      column.x = random.next();
      column.speed = 0.3 + 0.7 * random.next();
      column.length = 0.4 + 0.6 * random.next();
      column.glyph = glyphs.at(random.nextIndex(int(glyphs.size())));
      out.push_back(column);
    }
    return out;
  }();
  return columns;
}

// One number for how lively the rain is, unclamped. A full heartbeat alone gives 0.6, which paint
// turns into trail opacity 0.3, glyph opacity 0.56, glyph size 14 and blur 6.
double MatrixRainPainter::activity(const BackgroundCues& s) {
  return 0.6 * s.ecgPulse + 1.5 * s.selectionPulse + 2 * s.dragEnergy;
}

// Needs a positive height, since fmod by a zero span gives NaN; paint checks that before it calls.
// The position comes from the phase alone, with no state per column.
MatrixRainPainter::ColumnPlacement MatrixRainPainter::place(const MatrixRainColumn& column, const QSizeF& size,
                                                            const BackgroundCues& s) {
  const double d = s.selectionDirection < 0 ? -1 : 1;
  const double a = activity(s);
  const double m = std::min(size.width(), size.height());
  // The path is half a height longer than the map. For a falling column on a map 400 high, the
  // head runs from -100 to 500 before it wraps, so the jump happens out of sight above and below.
  const double span = 1.5 * size.height();
  double travel = std::fmod(s.phase * 180 * column.speed * d + 45 * a * d, span);
  // fmod keeps the sign of its first operand, so -50 in a span of 600 becomes 550 here and travel
  // stays within the span.
  if (travel < 0) travel += span;
  ColumnPlacement placement;
  placement.cx = column.x * size.width();
  placement.headY = d > 0 ? travel - 0.25 * size.height() : 1.25 * size.height() - travel;
  placement.trail = column.length * m * 0.4;
  return placement;
}

// The reference points into the hash, so use it before the next call, which may insert or clear.
// The key leaves out the accent's alpha, which is harmless because the glow is always drawn from
// the opaque colour.
const QPixmap& MatrixRainPainter::glyphPicture(QChar glyph, int pixelSize, int blur, const QColor& accent, qreal dpr) {
  const QString key = QString(glyph) + u'|' + QString::number(pixelSize) + u'|' + QString::number(blur) + u'|' +
                      QString::number(accent.rgb(), 16) + u'|' + QString::number(dpr);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return *it;
  // Size, blur and accent change with the cues, so keys keep coming. Dropping the whole cache on
  // the next miss past 1500 bounds it without tracking age.
  if (glyphs_.size() > 1500) glyphs_.clear();
  // Room for the glow to spread without being cut off at the edge. Size 14 with blur 6 gives a
  // margin of 20 and a box of 28 + 40 = 68 logical pixels.
  const int margin = 3 * blur + 2;
  const int box = pixelSize * 2 + 2 * margin;
  QImage shadow(QSize(box, box) * dpr, QImage::Format_ARGB32_Premultiplied);
  shadow.setDevicePixelRatio(dpr);
  shadow.fill(Qt::transparent);
  QFont font;
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::DemiBold);
  const QString shown(drawableGlyph(glyph, font));
  const QRectF cell(0, 0, box, box);
  {
    // This painter lives in its own block so that it has ended before the image is blurred.
    QPainter p(&shadow);
    p.setFont(font);
    p.setPen(withAlpha(accent, 1));
    p.drawText(cell, Qt::AlignCenter, shown);
  }
  // The blur is given in logical pixels and scaled by the pixel ratio, so the glow looks equally
  // wide on every screen.
  QImage picture = blur > 0 ? blurredImage(shadow, blur / 2.0 * dpr) : shadow;
  {
    QPainter p(&picture);
    p.setFont(font);
    // The sharp white glyph goes over its blurred accent copy, in the same cell, so the two stay
    // centred on each other.
    p.setPen(Qt::white);
    p.drawText(cell, Qt::AlignCenter, shown);
  }
  return *glyphs_.insert(key, QPixmap::fromImage(picture));
}

void MatrixRainPainter::paint(QPainter& p, const QSizeF& size, const BackgroundCues& s) {
  if (!positive(size)) return;
  const double m = std::min(size.width(), size.height());
  const QPointF c(size.width() / 2, size.height() / 2);
  const double breath = std::clamp(std::sin(std::numbers::pi * s.phase * 0.9) * 0.5 + 0.5, 0.0, 1.0);
  // The rain is clipped to this breathing circle. With a shorter side of 400 it swings between 232
  // and 242. The outermost action ring uses the same formula and so runs along the edge; change
  // both together.
  const double radius = 0.58 * m + 10 * breath;
  const double a = activity(s);
  const double trailOpacity = std::clamp(0.25 * a + 0.15, 0.0, 1.0);
  const double glyphOpacity = std::clamp(0.35 * a + 0.35, 0.0, 1.0);
  const int glyphSize = int(std::lround(3 * a + 12));
  const int blur = int(std::lround(5 * a + 3));
  // Direction 0 counts as falling, as it does in place.
  const bool falling = s.selectionDirection >= 0;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(c, radius, radius);
  p.setClipPath(circle);
  p.setPen(Qt::NoPen);
  for (const MatrixRainColumn& column : matrixRainColumns()) {
    const ColumnPlacement at = place(column, size, s);
    const QRectF trail(at.cx - 1, falling ? at.headY - at.trail : at.headY, 2, at.trail);
    // The gradient starts at the head with the full trail opacity and fades to nothing at the far
    // end.
    QLinearGradient gradient(falling ? trail.bottomLeft() : trail.topLeft(),
                             falling ? trail.topLeft() : trail.bottomLeft());
    gradient.setColorAt(0, withAlpha(s.accent, trailOpacity));
    gradient.setColorAt(1, withAlpha(s.accent, 0));
    p.fillRect(trail, gradient);
    const QPixmap& glyph = glyphPicture(column.glyph, glyphSize, blur, s.accent, dpr);
    const QSizeF box = glyph.deviceIndependentSize();
    const double centreY = falling ? at.headY : at.headY - at.trail;
    p.setOpacity(glyphOpacity);
    p.drawPixmap(QPointF(at.cx - box.width() / 2, centreY - box.height() / 2), glyph);
    // Back to full, or the next column's trail would be dimmed by the glyph opacity as well.
    p.setOpacity(1);
  }
  p.restore();
}

std::optional<double> HalvexActionRingPainter::selectionRingRadius(double m, const BackgroundCues& s) {
  const double g = s.selectionPulse;
  // Written as a negation so that a NaN pulse gives no ring either.
  if (!(g > 0.01)) return std::nullopt;
  const double t = s.selectionDirection < 0 ? 1 - g : g;
  // The pulse slides the radius between 0.144 and 0.5336 of `m`, and a negative direction runs it
  // the other way. For m = 400 and a pulse of 0.25 that is about 96.6 forwards and 174.5
  // backwards.
  return std::lerp(0.8 * 0.18 * m, 0.92 * 0.58 * m, t);
}

void HalvexActionRingPainter::paint(QPainter& p, const QSizeF& size, const BackgroundCues& s,
                                    HairlineLayer* hairlines) {
  if (!positive(size)) return;
  const double m = std::min(size.width(), size.height());
  const QPointF c(size.width() / 2, size.height() / 2);
  const QColor strong = s.isDarkMode ? QColor(0x60, 0xA5, 0xFA) : QColor(0x25, 0x63, 0xEB);
  const double a = s.phase * std::numbers::pi;
  const double breath = std::clamp(std::sin(0.9 * a) * 0.5 + 0.5, 0.0, 1.0);
  // Strokes that go into `hairlines` leave the painter alone.
  if (!hairlines) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
  }
  const QColor ring = withAlpha(s.accent, s.isDarkMode ? 0.08 + 0.12 * s.ecgPulse : 0.1 + 0.09 * s.ecgPulse);
  for (int i = 0; i <= 3; ++i) {
    // Four rings evenly spaced from 0.18 to 0.58 of the shorter side: for 400 they are 72, 125.3,
    // 178.7 and 232, plus the breath. Their widths, 0.3 to 0.65, stay under one pixel, so they are
    // thinned by alpha.
    const double r = std::lerp(0.18 * m, 0.58 * m, i / 3.0) + 10 * breath;
    strokeRing(p, hairlines, circleBounds(c, r), ring, 0.3 + 0.35 * i / 3.0);
  }
  if (const auto r = selectionRingRadius(m, s)) {
    const double g = s.selectionPulse;
    const double o = std::lerp(0, s.isDarkMode ? 0.1 : 0.08, g);
    // Above a pulse of one third the width passes 1, and the stroke is then drawn at its true
    // width.
    strokeRing(p, hairlines, circleBounds(c, *r), withAlpha(s.accent, o), 0.8 + 0.6 * g);
    const double echo = s.selectionDirection < 0 ? *r - 18 : *r + 18;
    // Backwards the echo lies 18 inside the ring and can vanish: with m = 100 and a full pulse the
    // ring is 14.4, so the echo would be -3.6 and is left out.
    if (echo > 0) strokeRing(p, hairlines, circleBounds(c, echo), withAlpha(s.accent, 0.4 * o), 0.5);
  }
  const double h = s.dragEnergy;
  if (h > 0.01) {
    const double wave = std::sin(2.4 * a);
    // The drag ellipse sways along a slanted line, up to 12 sideways and 4.8 the opposite way
    // vertically at full energy.
    const QPointF centre = c + QPointF(12 * h * wave, -0.4 * 12 * h * wave);
    const QSizeF ellipse(m * (0.42 + 0.08 * h), m * (0.66 + 0.12 * h));
    QRectF bounds(centre - QPointF(ellipse.width() / 2, ellipse.height() / 2), ellipse);
    strokeRing(p, hairlines, bounds, withAlpha(strong, h * (s.isDarkMode ? 0.08 : 0.06)), 0.5 + 0.5 * h);
    const double grow = 24 + 18 * h;
    strokeRing(p, hairlines, bounds.adjusted(-grow, -grow, grow, grow),
               withAlpha(strong, h * (s.isDarkMode ? 0.04 : 0.035)), 0.4);
  }
  if (!hairlines) p.restore();
}

// The helix radius relative to half the shorter side sets the scale, held to 0.5…2.5. On an 800 by
// 400 map with helix radius 150 and intensity 0.4 it is 0.75 × 1.36 = 1.02, a glow radius of 408.
// A map without extent uses 0.5 and avoids the division.
double StaticHalvexBackground::glowRadiusFraction(const QSizeF& size) const {
  const double a = std::clamp(intensity, 0.0, 1.0);
  const double half = std::min(size.width(), size.height()) / 2;
  const double factor = std::clamp(half > 0 ? helixRadius / half : 0.5, 0.5, 2.5);
  return factor * (0.65 * a + 1.1);
}

QRadialGradient StaticHalvexBackground::glowGradient(const QSizeF& size, double exploringLook) const {
  const double a = std::clamp(intensity, 0.0, 1.0);
  const double shorter = std::min(size.width(), size.height());
  const QPointF c(size.width() / 2, size.height() / 2);
  const bool dark = cues.isDarkMode;
  const double base = std::lerp(16.0 / 255, 32.0 / 255, std::clamp(exploringLook, 0.0, 1.0));
  const double d = 0.14 * a;
  QRadialGradient glow(c, glowRadiusFraction(size) * shorter);
  glow.setColorAt(0, dark ? withAlpha(Qt::black, 0.12 - 0.06 * a) : withAlpha(Qt::white, 0.08 - 0.04 * a));
  // The stops stay in ascending order for every intensity: this one moves within 0.25…0.40 and the
  // next within 0.65…0.75. In dark mode at intensity 0.5, not exploring, they have alphas of about
  // 0.133 and 0.059.
  glow.setColorAt(0.25 + 0.15 * a, withAlpha(cues.accent, std::clamp(base + d, 0.0, dark ? 0.8 : 0.6)));
  glow.setColorAt(0.65 + 0.1 * a,
                  withAlpha(cues.accent, dark ? std::clamp(0.5 * base + 0.4 * d, 0.0, 0.6)
                                              : std::clamp(0.4 * base + 0.3 * d, 0.0, 0.4)));
  glow.setColorAt(1, withAlpha(cues.accent, 0));
  return glow;
}

void StaticHalvexBackground::paintGlow(QPainter& p, const QSizeF& size, double exploringLook) const {
  p.fillRect(QRectF(QPointF(0, 0), size), glowGradient(size, exploringLook));
}

QRadialGradient StaticHalvexBackground::vignetteGradient(const QSizeF& size) const {
  // From clear in the middle to the edge tone.
  const double a = std::clamp(intensity, 0.0, 1.0);
  const double shorter = std::min(size.width(), size.height());
  const QPointF c(size.width() / 2, size.height() / 2);
  const bool dark = cues.isDarkMode;
  const QColor tone = dark ? QColor(Qt::black) : QColor(0xE2, 0xE8, 0xF0);
  const QColor edge = dark ? withAlpha(Qt::black, 0.34) : withAlpha(QColor(0xCB, 0xD5, 0xE1), 0.28);
  QRadialGradient vignette(c, 1.05 * shorter);  // a fraction of the shorter side, as the glow
  vignette.setColorAt(0, withAlpha(tone, 0));
  vignette.setColorAt(0.66, withAlpha(tone, 0.05 + 0.02 * a));
  // Beyond the radius the pad spread goes on with this edge tone. On an 800 by 400 map the radius
  // is 420 and the corners lie about 447 from the centre, so they get it in full.
  vignette.setColorAt(1, edge);
  return vignette;
}

void StaticHalvexBackground::paintVignette(QPainter& p, const QSizeF& size) const {
  p.fillRect(QRectF(QPointF(0, 0), size), vignetteGradient(size));
}

void StaticHalvexBackground::paint(QPainter& p, const QSizeF& size, MatrixRainPainter& rain,
                                   double exploringLook) const {
  if (!positive(size) || !(std::min(size.width(), size.height()) > 0)) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  paintGlow(p, size, exploringLook);
  if (drawsRain()) rain.paint(p, size, cues);
  HalvexActionRingPainter::paint(p, size, cues);
  paintVignette(p, size);
  p.restore();
}

void StaticHalvexBackground::paint(QPainter& p, const QSizeF& size, MatrixRainPainter& rain, double exploringLook,
                                   BackgroundLayerCache& layers, const QString& stillKey,
                                   const std::function<void(QPainter&)>& still, HairlineLayer* hairlines) const {
  if (!positive(size) || !(std::min(size.width(), size.height()) > 0)) return;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // A part of the map painted between whole frames keeps the last frame's
  // background too: a step of the heartbeat since then waits for the next
  // whole frame, so the part meets the rest (and makes no new picture for it).
  const bool keepsLast = hairlines && hairlines->isKept() && !layers.last().isNull();
  const QImage& picture = keepsLast ? layers.last() : layers.still(*this, size, exploringLook, dpr, stillKey, still);
  if (hairlines) {
    if (hairlines->isKept()) {
      // The last frame's rain and rings stay, over this background.
      hairlines->setBase(picture, layers.drawn(), layers.isOpaque());
      return;
    }
    // The frame has to begin before the rain and the rings go in, since they are laid over this
    // picture.
    hairlines->beginFrame(size, dpr, picture, layers.drawn(), layers.isOpaque());
    if (drawsRain()) {
      const QPointF c(size.width() / 2, size.height() / 2);
      // The rain's clip circle reaches at most 0.58 of the shorter side plus 10; the 2 extra
      // pixels leave room for its smoothed edge.
      const double reach = 0.58 * std::min(size.width(), size.height()) + 12;
      hairlines->paintWith(QRectF(c - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)),
                           [&](QPainter& layer) { rain.paint(layer, size, cues); });
    }
    HalvexActionRingPainter::paint(p, size, cues, hairlines);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.drawImage(QPointF(0, 0), picture);
  if (drawsRain()) rain.paint(p, size, cues);
  HalvexActionRingPainter::paint(p, size, cues, hairlines);
  p.restore();
}

namespace {

// Rounds to the nearest step, so 0.43 becomes 0.45. Values that share a step share a picture.
double level(double value) {
  return std::round(std::clamp(value, 0.0, 1.0) * BackgroundLayerCache::kLevels) / BackgroundLayerCache::kLevels;
}

}  // namespace

// Works with two keys. A change of size, colours or extras draws everything again; a change of
// intensity, blend or glow radius only lays the gradients afresh and reuses the kept extras. The
// reference is to the cache's own picture, which a later call may redraw.
const QImage& BackgroundLayerCache::still(const StaticHalvexBackground& background, const QSizeF& size,
                                          double exploringLook, qreal dpr, const QString& extraKey,
                                          const std::function<void(QPainter&)>& extra) {
  StaticHalvexBackground look = background;
  // The snapped intensity goes into both the key and the gradients, so a reused picture is the one
  // its key describes.
  look.intensity = level(background.intensity);
  const double blend = level(exploringLook);
  // What the grid and the particles depend on, then what the gradients do.
  const QString extrasKey = QStringLiteral("%1x%2@%3|%4|%5|%6")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(dpr)
                                .arg(look.cues.isDarkMode)
                                .arg(look.cues.accent.rgba())
                                .arg(extraKey);
  const QString key = extrasKey + QStringLiteral("|%1|%2|%3").arg(look.intensity).arg(blend).arg(look.glowRadiusFraction(size));
  if (key == key_ && !picture_.isNull()) return picture_;
  const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
  if (extrasKey != extrasKey_) {
    keepExtras(pixels, dpr, extra);
    extrasKey_ = extrasKey;
  }
  // The pixels are allocated again only when the size changes; otherwise the old picture is
  // overwritten, and layBands has to cover or clear it.
  if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  picture_.setDevicePixelRatio(dpr);
  const QRadialGradient glow = look.glowGradient(size, blend), vignette = look.vignetteGradient(size);
  // The glow comes before the vignette, as in the plain paint. This has to precede layBands, which
  // reads the prepared rows.
  gradients_.prepare(pixels, dpr, size, {&glow, &vignette});
  layBands();
  // Stored only once the picture is finished, so the key always belongs to what the picture shows.
  key_ = key;
  ++drawn_;
  return picture_;
}

namespace {

// The rows of a band: about this many bytes of the picture.
constexpr qsizetype kStillBandBytes = 128 * 1024;

// `under` as a picture the rows can be read from: its pixels under the map
// (`pixels` from its origin), as they are where it covers them and its
// format allows; else a copy of that part (see-through where it has none).
MapUnderlay readableUnderlay(MapUnderlay under, const QSize& pixels) {
  const QImage::Format format = under.picture.format();
  // The rows are read directly as 32-bit pixels without bounds checks here, so the underlay must
  // hold the map's whole rectangle. A null picture fails this test and ends as a see-through copy.
  if ((format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) &&
      QRect(QPoint(0, 0), under.picture.size()).contains(QRect(under.origin, pixels)))
    return under;
  QImage copy(pixels, QImage::Format_ARGB32_Premultiplied);
  copy.fill(Qt::transparent);
  if (!under.picture.isNull()) {
    QImage source = under.picture;
    // With ratio 1 the drawing below counts in device pixels, the unit of `origin`: an origin of
    // (40, 10) draws the source at (-40, -10).
    source.setDevicePixelRatio(1);
    QPainter p(&copy);
    p.drawImage(-under.origin, source);
  }
  return {copy, QPoint(0, 0)};
}

}  // namespace

void BackgroundLayerCache::layBands() {
  const int height = picture_.height();
  // Ours alone, so nothing else that shares it sees the rows change.
  picture_.detach();
  // The underlay covers the picture (it is opaque): nothing of the last step
  // shows through.
  std::optional<MapUnderlay> under;
  if (underlay_) {
    under = readableUnderlay(underlay_(), picture_.size());
  } else {
    // Without an underlay the reused image still holds the last picture, and the see-through
    // gradients would pile up on it.
    picture_.fill(Qt::transparent);
  }
  const qsizetype rowBytes = std::max<qsizetype>(picture_.bytesPerLine(), 1);
  // A row 1600 pixels wide takes 6400 bytes, which gives bands of 20 rows. A row larger than the
  // band size still gets a band of one, so the loop moves on.
  const int band = std::max(1, int(kStillBandBytes / rowBytes));
  for (int top = 0; top < height; top += band) {
    const int bottom = std::min(height, top + band);
    if (under) {
      gradients_.lay(picture_, top, bottom, &under->picture, under->origin);
    } else {
      gradients_.lay(picture_, top, bottom);
    }
    // The extras follow the gradients of their own band, so they lie over both glow and vignette.
    for (int y = top; y < bottom; ++y) layExtras(y);
  }
}

// Draws the extras once into a see-through layer and keeps only the pixels with ink. Without
// `extra` the lists stay empty, and layExtras then does nothing.
void BackgroundLayerCache::keepExtras(const QSize& pixels, qreal dpr, const std::function<void(QPainter&)>& extra) {
  inkRuns_.clear();
  ink_.clear();
  rowRuns_.clear();
  if (!extra) return;
  QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    extra(p);
  }
  ++extrasDrawn_;
  rowRuns_.reserve(size_t(layer.height()) + 1);
  for (int y = 0; y < layer.height(); ++y) {
    rowRuns_.push_back(int(inkRuns_.size()));
    const QRgb* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    for (int x = 0; x < layer.width();) {
      // In premultiplied form a zero pixel is fully transparent, so skipping it changes nothing.
      if (row[x] == 0) {
        ++x;
        continue;
      }
      // A row of 0 0 A B 0 C gives two runs: x 2, length 2, ink 0, and x 5, length 1, ink 2. The
      // colours A B C stand together in `ink_`.
      InkRun run{x, 0, int(ink_.size())};
      for (; x < layer.width() && row[x] != 0; ++x, ++run.length) ink_.push_back(row[x]);
      inkRuns_.push_back(run);
    }
  }
  // The closing entry lets layExtras find the end of the last row the same way as for the others:
  // a row's runs go from its entry up to the next.
  rowRuns_.push_back(int(inkRuns_.size()));
  inkRuns_.shrink_to_fit();
  ink_.shrink_to_fit();
}

void BackgroundLayerCache::layExtras(int row) {
  // Covers the case of no extras, where the list is empty, as well as a row past the last.
  if (size_t(row) + 1 >= rowRuns_.size()) return;
  QRgb* pixels = reinterpret_cast<QRgb*>(picture_.scanLine(row));
  for (int r = rowRuns_[size_t(row)]; r < rowRuns_[size_t(row) + 1]; ++r) {
    const InkRun& run = inkRuns_[size_t(r)];
    // A run fits its row because the extras were drawn at this picture's pixel size; size and
    // pixel ratio are both part of their key.
    QRgb* at = pixels + run.x;
    const QRgb* ink = ink_.data() + run.ink;
    for (int i = 0; i < run.length; ++i) at[i] = sourceOver(ink[i], at[i]);
  }
}

void paintEmptyHelixGhost(QPainter& p, const QSizeF& size, double value, bool isDarkMode, const QColor& accent) {
  const double w = size.width(), h = size.height();
  if (!(w > 0) || !(h > 0)) return;
  // A full turn of `b` over `value` 0 to 1 makes the last frame equal the first, so the animation
  // loops without a jump.
  const double mid = h / 2, amp = 0.2 * h, b = value * 2 * std::numbers::pi;
  const auto strand = [&](double offset) {
    QPainterPath path;
    for (int i = 0; i <= 48; ++i) {
      // Two full waves between margins of 18 pixels, in 48 straight pieces, 24 to a wave.
      const QPointF point(18 + (w - 36) * i / 48.0, mid + amp * std::sin(i / 48.0 * 4 * std::numbers::pi + b + offset));
      if (i == 0) {
        path.moveTo(point);
      } else {
        path.lineTo(point);
      }
    }
    return path;
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  QPen pen(withAlpha(accent, isDarkMode ? 0.5 : 0.62), 2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawPath(strand(0));
  pen.setColor(withAlpha(QColor(0x0E, 0xA5, 0xE9), isDarkMode ? 0.5 : 0.58));
  p.setPen(pen);
  // Half a turn of offset mirrors the first strand about the middle line, so the two cross where
  // the sine is zero.
  p.drawPath(strand(std::numbers::pi));
  QPen rung(withAlpha(isDarkMode ? QColor(Qt::white) : QColor(0x0F, 0x17, 0x2A), 0.16), 1);
  rung.setCapStyle(Qt::RoundCap);
  p.setPen(rung);
  for (int i = 1; i <= 7; ++i) {
    const double x = 18 + (w - 36) * i / 8.0;
    // The same angle as the strands have at this x, so the rungs end on them. With height 100 and
    // `value` 0, the first rung runs from 70 to 30, while the second falls on a crossing and has
    // no length.
    const double angle = i / 8.0 * 4 * std::numbers::pi + b;
    p.drawLine(QPointF(x, mid + amp * std::sin(angle)), QPointF(x, mid + amp * std::sin(angle + std::numbers::pi)));
  }
  p.restore();
}

void paintLasso(QPainter& p, const std::vector<QPointF>& points, const QColor& accent, bool isDarkMode) {
  if (points.size() < 2) return;
  QPainterPath path(points.front());
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Only this copy is closed, for the fill; the outline keeps the open path, so no line joins the
  // last point to the first. Under the path's default odd-even rule, a lasso that crosses itself
  // leaves doubly enclosed parts unfilled.
  QPainterPath closed = path;
  closed.closeSubpath();
  p.fillPath(closed, withAlpha(accent, isDarkMode ? 0.09 : 0.12));
  QPen outline(withAlpha(accent, isDarkMode ? 0.82 : 0.72), 1.4);
  outline.setCapStyle(Qt::RoundCap);
  outline.setJoinStyle(Qt::RoundJoin);
  p.setPen(outline);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

}  // namespace korvel
