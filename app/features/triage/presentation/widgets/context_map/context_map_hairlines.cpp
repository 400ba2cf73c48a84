#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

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

QSize devicePixels(const QSizeF& size, qreal dpr) {
  return QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))).expandedTo(QSize(1, 1));
}

bool usableBase(const QImage& base, const QSize& pixels) {
  return !base.isNull() && base.size() == pixels && base.format() == QImage::Format_ARGB32_Premultiplied;
}

// A frame laid straight into a window's pixels goes band by band: the base's
// rows of a band, then the strokes over them while those rows are still in
// the processor's cache (a stroke's pixels, one or two a step down a map
// larger than the cache, would each wait for memory).
constexpr qsizetype kBandBytes = 256 * 1024;

}  // namespace

HairlineLayer::Ink HairlineLayer::inkOf(const QColor& color) {
  const double a = std::clamp(color.alphaF(), 0.0f, 1.0f);
  return {color.redF() * a * 255, color.greenF() * a * 255, color.blueF() * a * 255, a * 255};
}

void HairlineLayer::begin(const QSizeF& size, qreal dpr, const QImage& base, int baseVersion, bool opaque) {
  dpr_ = dpr > 0 ? dpr : 1;
  startPicture(devicePixels(size, dpr_), base, baseVersion, opaque);
}

void HairlineLayer::startPicture(const QSize& pixels, const QImage& base, int baseVersion, bool opaque) {
  deferred_ = false;
  runs_.clear();
  frameBase_ = nullptr;
  laidDirectly_ = false;
  pixels_ = pixels;
  const bool useBase = usableBase(base, pixels);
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

void HairlineLayer::beginFrame(const QSizeF& size, qreal dpr, const QImage& base, int baseVersion, bool opaque) {
  dpr_ = dpr > 0 ? dpr : 1;
  pixels_ = devicePixels(size, dpr_);
  deferred_ = true;
  runs_.clear();
  laidDirectly_ = false;
  setBase(base, baseVersion, opaque);
  drawn_ = {};
  drawing_ = true;
}

void HairlineLayer::setBase(const QImage& base, int baseVersion, bool opaque) {
  if (!deferred_) return;
  const bool usable = usableBase(base, pixels_);
  frameBase_ = usable ? &base : nullptr;
  frameBaseVersion_ = baseVersion;
  frameOpaque_ = usable && opaque;
}

void HairlineLayer::makePicture() {
  if (!deferred_) return;
  const std::vector<HairlineRun> runs = std::move(runs_);
  const bool drawing = drawing_;
  startPicture(pixels_, frameBase_ ? *frameBase_ : QImage(), frameBaseVersion_, frameOpaque_);
  drawing_ = drawing;
  const HairlinePixels pixels{image_.bits(), image_.bytesPerLine()};
  for (const HairlineRun& run : runs) {
    run.draw(pixels, image_.rect());
    touch(run.box());
  }
}

void HairlineLayer::touch(const QRect& box) { touch(box.left(), box.top(), box.right(), box.bottom()); }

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
  if (!drawing_) return;
  // What a painter draws comes between the base and the strokes: into the picture.
  makePicture();
  if (image_.isNull()) return;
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
  pixels_ = QSize();
  deferred_ = false;
  runs_ = {};
  frameBase_ = nullptr;
  laidDirectly_ = false;
  drawn_ = QRect();
  rows_ = {};
  hasBase_ = false;
  baseVersion_ = -1;
  drawing_ = true;
}

bool HairlineLayer::keep(const QSizeF& size, qreal dpr) {
  if ((!deferred_ && image_.isNull()) || pixels_ != devicePixels(size, dpr) || dpr != dpr_) return false;
  drawing_ = false;
  return true;
}

bool HairlineLayer::overPicture(const QRectF& box) const {
  // (The area `segment` cuts a piece to.)
  return box.left() >= -2 && box.top() >= -2 && box.right() <= pixels_.width() + 2 &&
         box.bottom() <= pixels_.height() + 2;
}

void HairlineLayer::segment(QPointF a, QPointF b, const Ink& from, const Ink& to, bool last) {
  // Only the part over the picture (and a pixel around it) is walked: a
  // word far behind the eye sends its links thousands of pixels away.
  {
    const double left = -2, top = -2, right = pixels_.width() + 2, bottom = pixels_.height() + 2;
    // (Both ends over it, as most pieces are: nothing to cut.)
    if (a.x() >= left && a.x() <= right && a.y() >= top && a.y() <= bottom && b.x() >= left && b.x() <= right &&
        b.y() >= top && b.y() <= bottom)
      return strokeInside(a, b, from, to, last);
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
  const HairlineRun::Kind kind = strokeWidth_ > 1.0 ? HairlineRun::Kind::wide
                                 : smooth_          ? HairlineRun::Kind::smooth
                                                    : HairlineRun::Kind::stepped;
  const std::optional<HairlineRun> run = HairlineRun::make(a, b, from, to, last, kind, strokeWidth_);
  if (!run) return;
  if (deferred_) {
    runs_.push_back(*run);
    return;
  }
  run->draw(HairlinePixels{image_.bits(), image_.bytesPerLine()}, image_.rect());
  touch(run->box());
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
  // The curve lies within the triangle of its three points: when that is
  // over the picture, no piece needs cutting to it.
  const double left = std::min({p0.x(), p1.x(), p2.x()}), right = std::max({p0.x(), p1.x(), p2.x()});
  const double top = std::min({p0.y(), p1.y(), p2.y()}), bottom = std::max({p0.y(), p1.y(), p2.y()});
  const bool inside = overPicture(QRectF(QPointF(left, top), QPointF(right, bottom)));
  QPointF previous = p0;
  Ink previousInk = inkA;
  for (int i = 1; i <= pieces; ++i) {
    const double t = double(i) / pieces, u = 1 - t;
    const QPointF next = u * u * p0 + 2 * u * t * p1 + t * t * p2;
    const Ink nextInk = inkAt(next);
    if (inside) {
      strokeInside(previous, next, previousInk, nextInk, i == pieces);
    } else {
      segment(previous, next, previousInk, nextInk, i == pieces);
    }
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
  const QPointF reach(std::abs(rx), std::abs(ry));
  const bool inside = overPicture(QRectF(centre - reach, centre + reach));
  QPointF previous = centre + QPointF(rx, 0);
  for (int i = 1; i <= pieces; ++i) {
    const double t = 2 * std::numbers::pi * i / pieces;
    const QPointF next = centre + QPointF(rx * std::cos(t), ry * std::sin(t));
    if (inside) {
      strokeInside(previous, next, ink, ink, false);
    } else {
      segment(previous, next, ink, ink, false);
    }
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

void HairlineLayer::paintOnto(QPainter& painter, const QPointF& at) {
  makePicture();
  if (isEmpty()) return;
  painter.drawImage(at, image_);
}

std::optional<HairlineLayer::DirectTarget> HairlineLayer::directTarget(QPainter& painter) const {
  // A raster engine drawing into a 32-bit image (a window's buffer, or a
  // picture), plainly: scaled by this layer's pixel ratio and moved by whole pixels.
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return std::nullopt;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  const QImage& image = *static_cast<const QImage*>(device);
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
    return std::nullopt;
  if (painter.opacity() < 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return std::nullopt;
  const QTransform transform = painter.deviceTransform();
  if (transform.type() > QTransform::TxScale || std::abs(transform.m11() - dpr_) > 1e-9 ||
      std::abs(transform.m22() - dpr_) > 1e-9 || transform.dx() != std::round(transform.dx()) ||
      transform.dy() != std::round(transform.dy()))
    return std::nullopt;
  const QPoint origin(int(transform.dx()), int(transform.dy()));
  // Within what the painter may touch: the system clip (a widget's part of
  // the window's buffer, in device pixels; none set: all of the image), the
  // painter's own clip, and this layer.
  const QRegion system = engine->systemClip();
  QRegion region = system.isEmpty() ? QRegion(image.rect()) : system & image.rect();
  if (painter.hasClipping()) {
    const QRegion clip = painter.clipRegion();
    if (clip.rectCount() > 1) return std::nullopt;
    // (Mapped as the raster engine maps a clip rectangle, edges rounded to whole pixels.)
    region &= transform.mapRect(clip.boundingRect());
  }
  region &= QRect(origin, pixels_);
  DirectTarget target;
  // (The engine holds the image's bits; asking for writable ones could detach a copy it does not draw into.)
  target.pixels = {const_cast<uchar*>(image.constBits()), image.bytesPerLine(), origin.x(), origin.y()};
  for (const QRect& rect : region) target.clips.push_back(rect.translated(-origin));
  return target;
}

void HairlineLayer::layDirectly(QPainter& painter, const DirectTarget& target) {
  const QImage* base = frameBase_;
  const bool copyBase = base && frameOpaque_;
  if (base && !frameOpaque_) {
    // A base with clear parts lies over what is below it, as the picture would.
    // (A writable view, so setting its pixel ratio does not copy the bits; nothing writes through it.)
    QImage view(const_cast<uchar*>(base->constBits()), base->width(), base->height(), base->bytesPerLine(),
                base->format());
    view.setDevicePixelRatio(dpr_);
    painter.drawImage(QPointF(0, 0), view);
  }
  const HairlinePixels& pixels = target.pixels;
  for (const QRect& clip : target.clips) {
    const int rows = int(std::max<qsizetype>(8, kBandBytes / (qsizetype(clip.width()) * qsizetype(sizeof(QRgb)))));
    const int bands = (clip.height() + rows - 1) / rows;
    // Each band's strokes, in the order they were drawn: those whose box reaches into it.
    bandStarts_.assign(size_t(bands) + 1, 0);
    const auto bandsOf = [&](const HairlineRun& run) {
      const QRect& box = run.box();
      if (box.right() < clip.left() || box.left() > clip.right()) return std::pair(1, 0);
      return std::pair(std::max(0, (box.top() - clip.top()) / rows),
                       std::min(bands - 1, (box.bottom() - clip.top()) / rows));
    };
    // (Each stroke's bands worked out once: two divisions a stroke.)
    runBands_.resize(runs_.size());
    for (size_t i = 0; i < runs_.size(); ++i) {
      const auto bandRange = runs_[i].box().bottom() < clip.top() ? std::pair(1, 0) : bandsOf(runs_[i]);
      runBands_[i] = bandRange;
      for (int band = bandRange.first; band <= bandRange.second; ++band) ++bandStarts_[size_t(band) + 1];
    }
    for (int band = 0; band < bands; ++band) bandStarts_[size_t(band) + 1] += bandStarts_[size_t(band)];
    bandRuns_.resize(size_t(bandStarts_[size_t(bands)]));
    std::vector<int> next(bandStarts_.begin(), bandStarts_.end() - 1);
    for (size_t i = 0; i < runs_.size(); ++i)
      for (int band = runBands_[i].first; band <= runBands_[i].second; ++band)
        bandRuns_[size_t(next[size_t(band)]++)] = int(i);
    for (int band = 0; band < bands; ++band) {
      const int top = clip.top() + band * rows;
      const QRect part(clip.left(), top, clip.width(), std::min(rows, clip.bottom() - top + 1));
      if (copyBase) {
        const size_t bytes = size_t(part.width()) * sizeof(QRgb);
        for (int y = part.top(); y <= part.bottom(); ++y)
          std::memcpy(pixels.bits + qsizetype(y + pixels.dy) * pixels.stride +
                          qsizetype(part.left() + pixels.dx) * qsizetype(sizeof(QRgb)),
                      base->constScanLine(y) + qsizetype(part.left()) * qsizetype(sizeof(QRgb)), bytes);
      }
      for (int i = bandStarts_[size_t(band)]; i < bandStarts_[size_t(band) + 1]; ++i)
        runs_[size_t(bandRuns_[size_t(i)])].draw(pixels, part);
    }
  }
}

void HairlineLayer::paintOnto(QPainter& painter) {
  if (deferred_) {
    if (isEmpty()) return;
    if (const std::optional<DirectTarget> target = directTarget(painter)) {
      layDirectly(painter, *target);
      laidDirectly_ = true;
      return;
    }
    makePicture();
  }
  laidDirectly_ = false;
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
