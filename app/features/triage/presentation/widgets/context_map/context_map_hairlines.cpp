#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace korvel {

namespace {

// Pieces a curve is cut into keep within this many device pixels of it.
constexpr double kFlatness = 0.1;

// The unclamped position of `p` along the gradient from `a` to `b` (0 at a, 1 at b).
double gradientPosition(const QPointF& p, const QPointF& a, const QPointF& b) {
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  if (length2 <= 0) return 0;
  return std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / length2, 0.0, 1.0);
}

}  // namespace

HairlineLayer::Ink HairlineLayer::inkOf(const QColor& color) {
  const double a = std::clamp(color.alphaF(), 0.0f, 1.0f);
  return {color.redF() * a * 255, color.greenF() * a * 255, color.blueF() * a * 255, a * 255};
}

void HairlineLayer::begin(const QSizeF& size, qreal dpr, const QImage& base, int baseVersion, bool opaque) {
  dpr_ = dpr > 0 ? dpr : 1;
  const QSize pixels =
      QSize(int(std::ceil(size.width() * dpr_)), int(std::ceil(size.height() * dpr_))).expandedTo(QSize(1, 1));
  const bool useBase = !base.isNull() && base.size() == pixels && base.format() == QImage::Format_ARGB32_Premultiplied;
  const bool fresh = image_.size() != pixels || image_.format() != QImage::Format_ARGB32_Premultiplied;
  if (fresh) {
    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    rows_.assign(size_t(pixels.height()), {0, pixels.width() - 1});  // all of it, below
  }
  const qsizetype rowBytes = qsizetype(image_.width()) * qsizetype(sizeof(QRgb));
  if (fresh || useBase != hasBase_ || (useBase && baseVersion != baseVersion_)) {
    // Another base (or none after one): the whole picture.
    for (int y = 0; y < image_.height(); ++y) {
      if (useBase) {
        std::memcpy(image_.scanLine(y), base.constScanLine(y), size_t(rowBytes));
      } else {
        std::memset(image_.scanLine(y), 0, size_t(rowBytes));
      }
    }
  } else {
    // Only the stretches the last frame drew on.
    for (int y = 0; y < image_.height(); ++y) {
      const auto [left, right] = rows_[size_t(y)];
      if (left > right) continue;
      QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y)) + left;
      const size_t bytes = size_t(right - left + 1) * sizeof(QRgb);
      if (useBase) {
        std::memcpy(row, reinterpret_cast<const QRgb*>(base.constScanLine(y)) + left, bytes);
      } else {
        std::memset(row, 0, bytes);
      }
    }
  }
  rows_.assign(size_t(image_.height()), {image_.width(), -1});
  image_.setDevicePixelRatio(dpr_);
  hasBase_ = useBase;
  opaque_ = useBase && opaque;
  baseVersion_ = useBase ? baseVersion : -1;
  drawn_ = {};
  drawing_ = true;
}

void HairlineLayer::touch(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image_.width() - 1);
  bottom = std::min(bottom, image_.height() - 1);
  if (left > right || top > bottom) return;
  for (int y = top; y <= bottom; ++y) {
    auto& [from, to] = rows_[size_t(y)];
    from = std::min(from, left);
    to = std::max(to, right);
  }
  drawn_ |= QRect(QPoint(left, top), QPoint(right, bottom));
}

void HairlineLayer::paintWith(const QRectF& area, const std::function<void(QPainter&)>& draw) {
  if (!drawing_ || image_.isNull()) return;
  const QRect pixels = QRectF(area.topLeft() * dpr_, area.size() * dpr_).toAlignedRect().adjusted(-1, -1, 1, 1);
  {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
  }
  touch(pixels.left(), pixels.top(), pixels.right(), pixels.bottom());
}

void HairlineLayer::release() {
  image_ = QImage();
  bits_ = nullptr;
  stride_ = 0;
  width_ = height_ = 0;
  drawn_ = QRect();
  rows_ = {};
  hasBase_ = false;
  baseVersion_ = -1;
  drawing_ = true;
}

bool HairlineLayer::keep(const QSizeF& size, qreal dpr) {
  const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
  if (image_.isNull() || image_.size() != pixels.expandedTo(QSize(1, 1)) || dpr != dpr_) return false;
  drawing_ = false;
  return true;
}

void HairlineLayer::blend(int x, int y, const Ink& ink, double coverage) {
  blendFixed(x, y, int(ink.r * 256), int(ink.g * 256), int(ink.b * 256), int(ink.a * 256), int(coverage * 256 + 0.5));
}

Q_ALWAYS_INLINE void HairlineLayer::blendFixed(int x, int y, int r, int g, int b, int a, int coverage) {
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_) || coverage <= 0) return;
  // Source over, premultiplied: the ink (8.8 fixed point) at its coverage (of
  // 256), plus what lies below seen through it; two channels per multiply.
  const uint sa = uint(a * coverage) >> 16;
  if (sa == 0) return;
  // (Written out: as a lambda the compiler left it a call per channel.)
  const uint sr = std::min(uint(r * coverage) >> 16, sa), sg = std::min(uint(g * coverage) >> 16, sa),
             sb = std::min(uint(b * coverage) >> 16, sa);
  const uint source = (sa << 24) | (sr << 16) | (sg << 8) | sb;
  QRgb* pixel = reinterpret_cast<QRgb*>(bits_ + qsizetype(y) * stride_) + x;
  const uint keep = 255 - sa;
  const uint below = *pixel;
  uint redBlue = (below & 0xff00ff) * keep;
  redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  uint alphaGreen = ((below >> 8) & 0xff00ff) * keep;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  *pixel = source + (alphaGreen | redBlue);
}

void HairlineLayer::segment(QPointF a, QPointF b, const Ink& from, const Ink& to, bool last) {
  // Only the part over the picture (and a pixel around it) is walked: a
  // word far behind the eye sends its links thousands of pixels away.
  {
    const double left = -2, top = -2, right = image_.width() + 2, bottom = image_.height() + 2;
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    if (!clip(-dx, a.x() - left) || !clip(dx, right - a.x()) || !clip(-dy, a.y() - top) || !clip(dy, bottom - a.y()))
      return;
    if (t0 > 0 || t1 < 1) {
      const Ink start{from.r + (to.r - from.r) * t0, from.g + (to.g - from.g) * t0, from.b + (to.b - from.b) * t0,
                      from.a + (to.a - from.a) * t0};
      const Ink finish{from.r + (to.r - from.r) * t1, from.g + (to.g - from.g) * t1, from.b + (to.b - from.b) * t1,
                       from.a + (to.a - from.a) * t1};
      const QPointF clippedA = a + QPointF(dx, dy) * t0, clippedB = a + QPointF(dx, dy) * t1;
      if (t1 < 1) last = true;  // the rest lies outside
      a = clippedA;
      b = clippedB;
      return strokeInside(a, b, start, finish, last);
    }
  }
  strokeInside(a, b, from, to, last);
}

void HairlineLayer::strokeInside(QPointF a, QPointF b, const Ink& from, const Ink& to, bool last) {
  bits_ = image_.bits();
  stride_ = image_.bytesPerLine();
  width_ = image_.width();
  height_ = image_.height();
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const bool steep = std::abs(dy) > std::abs(dx);
  // Along the major axis the piece covers the pixel centres from its start up
  // to (not at) its end; across it the ink is split between the two pixels
  // around the path.
  const double major0 = steep ? a.y() : a.x(), major1 = steep ? b.y() : b.x();
  const double minor0 = steep ? a.x() : a.y();
  const double span = major1 - major0;
  if (span == 0) {
    if (last) {
      const int x = int(std::floor(a.x())), y = int(std::floor(a.y()));
      blend(x, y, from, 1);
      touch(x, y, x, y);
    }
    return;
  }
  const double slope = (steep ? dx : dy) / span;
  const int step = span > 0 ? 1 : -1;
  // Pixel centres c + 0.5 within [major0, major1) in the direction of travel.
  int first, end;
  if (step > 0) {
    first = int(std::ceil(major0 - 0.5));
    end = last ? int(std::floor(major1 - 0.5)) + 1 : int(std::ceil(major1 - 0.5));
  } else {
    first = int(std::floor(major0 - 0.5));
    end = last ? int(std::ceil(major1 - 0.5)) - 1 : int(std::floor(major1 - 0.5));
  }
  if (first == end) return;
  const int count = (end - first) * step;
  // The ink in 8.8 fixed point at the first pixel, and its change per pixel.
  const double along0 = first + 0.5 - major0;
  const auto fixed = [](double v) { return int(std::lround(v * 256)); };
  const auto inkAt = [&](double along, double Ink::*channel) {
    return fixed(from.*channel + (to.*channel - from.*channel) * along / span);
  };
  int ir = inkAt(along0, &Ink::r), ig = inkAt(along0, &Ink::g), ib = inkAt(along0, &Ink::b), ia = inkAt(along0, &Ink::a);
  const bool solid = from.r == to.r && from.g == to.g && from.b == to.b && from.a == to.a;
  const double perPixel = double(step) / span;
  const int dr = solid ? 0 : fixed((to.r - from.r) * perPixel), dg = solid ? 0 : fixed((to.g - from.g) * perPixel),
            db = solid ? 0 : fixed((to.b - from.b) * perPixel), da = solid ? 0 : fixed((to.a - from.a) * perPixel);
  double across = minor0 + slope * along0 - 0.5;
  const double acrossStep = slope * step;
  // A stroke wider than one pixel covers its width across its path, which
  // spans sqrt(1 + slope²) times that along the minor axis.
  const double extent = strokeWidth_ > 1.0 ? strokeWidth_ * std::sqrt(1 + slope * slope) : 1.0;
  const int reach = int(std::ceil(extent / 2)) + 2;
  // The strokes wander over a picture larger than the processor's caches:
  // each pixel waits for its memory unless it is asked for ahead, so the
  // pixel some steps further along is fetched while this one is blended.
  constexpr int kAhead = 16;
  // Across the path in 16.16 fixed point (floor by an arithmetic shift).
  qint64 acrossFixed = std::llround(across * 65536);
  const qint64 acrossFixedStep = std::llround(acrossStep * 65536);
  for (int i = 0; i < count; ++i, across += acrossStep, acrossFixed += acrossFixedStep, ir += dr, ig += dg, ib += db,
           ia += da) {
    const int m = first + i * step;
    {
      const int major = m + kAhead * step, minor = int((acrossFixed + kAhead * acrossFixedStep) >> 16);
      const int x = steep ? minor : major, y = steep ? major : minor;
      if (unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_))
        __builtin_prefetch(bits_ + qsizetype(y) * stride_ + qsizetype(x) * qsizetype(sizeof(QRgb)), 1);
    }
    if (extent > 1.0) {
      // The pixels under [centre − extent/2, centre + extent/2], each by its share of it.
      const double low = across + 0.5 - extent / 2, high = across + 0.5 + extent / 2;
      const int top = int(std::floor(low)), bottom = int(std::ceil(high)) - 1;
      for (int n = top; n <= bottom; ++n) {
        const double share = std::min(high, n + 1.0) - std::max(low, double(n));
        const int coverage = int(share * 256 + 0.5);
        if (steep) {
          blendFixed(n, m, ir, ig, ib, ia, coverage);
        } else {
          blendFixed(m, n, ir, ig, ib, ia, coverage);
        }
      }
    } else if (smooth_) {
      const int n = int(acrossFixed >> 16);
      const int f = int(((acrossFixed & 0xffff) + 128) >> 8);
      if (steep) {
        blendFixed(n, m, ir, ig, ib, ia, 256 - f);
        blendFixed(n + 1, m, ir, ig, ib, ia, f);
      } else {
        blendFixed(m, n, ir, ig, ib, ia, 256 - f);
        blendFixed(m, n + 1, ir, ig, ib, ia, f);
      }
    } else {
      // Stepped: the whole ink in the pixel nearest the path.
      const int n = int((acrossFixed + 32768) >> 16);
      if (steep) {
        blendFixed(n, m, ir, ig, ib, ia, 256);
      } else {
        blendFixed(m, n, ir, ig, ib, ia, 256);
      }
    }
  }
  // The box of what was touched, a pixel around the piece.
  const QRect box = QRectF(a, b).normalized().toAlignedRect().adjusted(-reach, -reach, reach, reach);
  touch(box.left(), box.top(), box.right(), box.bottom());
}

void HairlineLayer::line(const QPointF& a, const QPointF& b, const QColor& from, const QColor& to) {
  if (!drawing_) return;
  segment(a * dpr_, b * dpr_, inkOf(from), inkOf(to), true);
}

void HairlineLayer::quad(const QPointF& a, const QPointF& control, const QPointF& b, const QColor& from,
                         const QColor& to, bool smooth, double width) {
  if (!drawing_) return;
  smooth_ = smooth;
  strokeWidth_ = width > 1.0 ? width * dpr_ : 1.0;
  const QPointF p0 = a * dpr_, p1 = control * dpr_, p2 = b * dpr_;
  // A quadratic strays from its pieces by at most |p0 - 2 p1 + p2| / (8 n²).
  const QPointF bend = p0 - 2 * p1 + p2;
  const double deviation = std::hypot(bend.x(), bend.y());
  const int pieces = std::clamp(int(std::ceil(std::sqrt(deviation / (8 * kFlatness)))), 1, 64);
  const Ink inkA = inkOf(from), inkB = inkOf(to);
  const bool solid = from == to;
  const auto inkAt = [&](const QPointF& p) {
    if (solid) return inkA;
    const double t = gradientPosition(p, p0, p2);
    return Ink{inkA.r + (inkB.r - inkA.r) * t, inkA.g + (inkB.g - inkA.g) * t, inkA.b + (inkB.b - inkA.b) * t,
               inkA.a + (inkB.a - inkA.a) * t};
  };
  QPointF previous = p0;
  Ink previousInk = inkA;
  for (int i = 1; i <= pieces; ++i) {
    const double t = double(i) / pieces, u = 1 - t;
    const QPointF next = u * u * p0 + 2 * u * t * p1 + t * t * p2;
    const Ink nextInk = inkAt(next);
    segment(previous, next, previousInk, nextInk, i == pieces);
    previous = next;
    previousInk = nextInk;
  }
  smooth_ = true;
  strokeWidth_ = 1.0;
}

void HairlineLayer::ellipse(const QRectF& bounds, const QColor& color, double width) {
  if (!drawing_) return;
  strokeWidth_ = width > 1.0 ? width * dpr_ : 1.0;
  const QPointF centre = bounds.center() * dpr_;
  const double rx = bounds.width() / 2 * dpr_, ry = bounds.height() / 2 * dpr_;
  const double radius = std::max(std::abs(rx), std::abs(ry));
  if (!(radius > 0)) return;
  // A chord of angle θ strays r (1 − cos θ/2) ≈ r θ² / 8 from the arc.
  const double angle = std::sqrt(8 * kFlatness / radius);
  const int pieces = std::clamp(int(std::ceil(2 * std::numbers::pi / angle)), 16, 2048);
  const Ink ink = inkOf(color);
  QPointF previous = centre + QPointF(rx, 0);
  for (int i = 1; i <= pieces; ++i) {
    const double t = 2 * std::numbers::pi * i / pieces;
    const QPointF next = centre + QPointF(rx * std::cos(t), ry * std::sin(t));
    segment(previous, next, ink, ink, false);
    previous = next;
  }
  strokeWidth_ = 1.0;
}

void HairlineLayer::arc(const QRectF& bounds, double from, double sweep, const QColor& color, double width) {
  if (!drawing_ || sweep == 0) return;
  strokeWidth_ = width > 1.0 ? width * dpr_ : 1.0;
  const QPointF centre = bounds.center() * dpr_;
  const double rx = bounds.width() / 2 * dpr_, ry = bounds.height() / 2 * dpr_;
  const double radius = std::max(std::abs(rx), std::abs(ry));
  if (!(radius > 0)) {
    strokeWidth_ = 1.0;
    return;
  }
  // A round cap reaches half the width past each end.
  const double direction = sweep > 0 ? 1 : -1;
  const double cap = std::max(width, 1.0) / 2 * dpr_ / std::max(std::min(std::abs(rx), std::abs(ry)), 1.0);
  const double start = from - direction * cap;
  const double total = sweep + 2 * direction * cap;
  const double angle = std::sqrt(8 * kFlatness / radius);
  const int pieces = std::clamp(int(std::ceil(std::abs(total) / angle)), 2, 2048);
  const Ink ink = inkOf(color);
  QPointF previous = centre + QPointF(rx * std::cos(start), ry * std::sin(start));
  for (int i = 1; i <= pieces; ++i) {
    const double t = start + total * i / pieces;
    const QPointF next = centre + QPointF(rx * std::cos(t), ry * std::sin(t));
    segment(previous, next, ink, ink, i == pieces);
    previous = next;
  }
  strokeWidth_ = 1.0;
}

void HairlineLayer::paintOnto(QPainter& painter, const QPointF& at) const {
  if (isEmpty()) return;
  painter.drawImage(at, image_);
}

void HairlineLayer::paintOnto(QPainter& painter) const {
  if (isEmpty()) return;
  // Whole and at the origin: the paint engine's plain blend of one picture
  // over another (a part of it would take its general, per-row path). Over
  // an opaque base every pixel is opaque (source over keeps full alpha): the
  // same bits read as an opaque picture are copied instead of blended.
  if (opaque_) {
    // (A writable view, so setting its pixel ratio does not copy the bits; nothing writes through it.)
    QImage opaque(const_cast<uchar*>(image_.constBits()), image_.width(), image_.height(), image_.bytesPerLine(),
                  QImage::Format_RGB32);
    opaque.setDevicePixelRatio(image_.devicePixelRatio());
    painter.drawImage(QPointF(0, 0), opaque);
    return;
  }
  painter.drawImage(QPointF(0, 0), image_);
}

}  // namespace korvel
