#include "features/triage/presentation/widgets/context_map/context_map_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/theme/font_scale.h"
#include "core/utils/logger.h"
#include "core/utils/word_case.h"
#include "features/triage/presentation/widgets/context_map/context_map_colors.h"
#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"
#include "features/triage/presentation/widgets/context_map/context_map_pill_layers.h"

namespace korvel {

namespace {

constexpr double kGlowSigma = 12;
constexpr int kGlowMargin = 36;  // three sigmas around a glowing capsule

QFont::Weight qtWeight(int weight) {
  switch (weight) {
    case 800:
      return QFont::ExtraBold;
    case 700:
      return QFont::Bold;
    case 600:
      return QFont::DemiBold;
    default:
      return QFont::Medium;
  }
}

// One pass of a horizontal box blur of radius `r` over premultiplied ARGB rows.
void boxBlurRows(const QImage& in, QImage& out, int r) {
  const int w = in.width(), h = in.height();
  const double scale = 1.0 / (2 * r + 1);
  for (int y = 0; y < h; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    int sa = 0, sr = 0, sg = 0, sb = 0;
    const auto add = [&](int x, int sign) {
      if (x < 0 || x >= w) return;
      const QRgb c = src[x];
      sa += sign * qAlpha(c);
      sr += sign * qRed(c);
      sg += sign * qGreen(c);
      sb += sign * qBlue(c);
    };
    for (int x = -r; x <= r; ++x) add(x, 1);
    for (int x = 0; x < w; ++x) {
      dst[x] = qRgba(int(sr * scale + 0.5), int(sg * scale + 0.5), int(sb * scale + 0.5), int(sa * scale + 0.5));
      add(x - r, -1);
      add(x + r + 1, 1);
    }
  }
}

QImage transposed(const QImage& image) { return image.transformed(QTransform(0, 1, 1, 0, 0, 0)); }

constexpr int kPillMargin = 2;  // room for the border's outer half

// Colours in steps of 1/255 per channel and 3/255 of opacity: what a pill's
// text picture is keyed by, so a word turning in depth reuses it.
QColor quantized(const QColor& c) {
  QColor out = QColor::fromRgb(c.rgb());
  out.setAlpha(std::clamp(int(std::lround(c.alphaF() * 85)) * 3, 0, 255));
  return out;
}

}  // namespace

SeededUnitRandom::SeededUnitRandom(unsigned seed) : engine_(seed) {}

double SeededUnitRandom::next() {
  // 32 random bits scaled into [0, 1): the same on every platform.
  return double(engine_()) / 4294967296.0;
}

int SeededUnitRandom::nextIndex(int count) { return std::min(count - 1, int(next() * count)); }

std::vector<MapParticle> buildParticles() {
  SeededUnitRandom random(42);
  std::vector<MapParticle> particles;
  particles.reserve(30);
  for (int i = 0; i < 30; ++i) {
    MapParticle p;
    p.dx = random.next();
    p.dy = random.next();
    p.radius = 4 * random.next();
    p.alpha = 0.25 * random.next();
    particles.push_back(p);
  }
  return particles;
}

double selectionEmphasis(const QString& keyword, const QSet<QString>& previous, const QSet<QString>& current,
                         double progress) {
  const QString k = text::keywordCase(keyword);
  const bool now = current.contains(k), before = previous.contains(k);
  if (now && before) return 1;
  if (now) return progress;
  if (before) return 1 - progress;
  return 0;
}

PillMetrics pillMetrics(const CanvasWord& word, bool hovered, double emphasis, double fit) {
  PillMetrics m;
  m.depth = std::clamp((word.z / 250 + 1) / 2, 0.0, 1.0);
  const double w = std::clamp(word.weight, 0.0, 1.0);
  m.scale = std::lerp(0.72, 1.18, m.depth);
  m.fit = std::clamp(fit, kMinPillFit, 1.0);
  m.fontSize = std::clamp(
      (std::lerp(12, 15.5, w) + std::lerp(0, 2.4, w) + (hovered ? 3 : 2 * emphasis)) * m.scale * m.fit, 9.0, 26.0);
  m.fontWeight = hovered ? 800 : word.weight > 0.66 ? 700 : word.weight > 0.38 ? 600 : 500;
  m.depthOpacity = std::lerp(0.06, 1, m.depth);
  return m;
}

double pillFitForRoom(const std::vector<CanvasWord>& words, const QSizeF& size, const std::vector<QRectF>& keepClear) {
  if (words.empty() || !(size.width() > 0) || !(size.height() > 0)) return 1;
  // Laid one after another, each as near its place on the helix as it can
  // be, pills keep apart where they take up no more than about a third of
  // the room: beyond that the last ones find no gap wide enough.
  constexpr double kRoomTaken = 0.34;
  const QRectF room(QPointF(0, 0), size);
  double free = room.width() * room.height();
  for (const QRectF& area : keepClear) {
    const QRectF covered = area.adjusted(-CanvasPainter::kWordGap, -CanvasPainter::kWordGap, CanvasPainter::kWordGap,
                                         CanvasPainter::kWordGap) &
                           room;
    free -= covered.width() * covered.height();
  }
  double taken = 0;
  for (const CanvasWord& word : words) {
    // The pill of a word half way back, as `pill` makes it.
    CanvasWord middle = word;
    middle.z = 0;
    const PillMetrics m = pillMetrics(middle, false, 0);
    QFont font;
    font.setPointSizeF(m.fontSize * 72.0 / 96.0);
    font.setWeight(m.fontWeight >= 700 ? QFont::Bold : m.fontWeight >= 600 ? QFont::DemiBold : QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
    const QFontMetricsF metrics(fontForText(font, word.keyword));
    const double w = std::clamp(word.weight, 0.0, 1.0);
    const double width = metrics.horizontalAdvance(word.keyword) + 2 * std::lerp(10, 14, w) + CanvasPainter::kWordGap;
    const double height = metrics.height() + 2 * std::lerp(6, 8.8, w) + CanvasPainter::kWordGap;
    taken += width * height;
  }
  if (taken <= 0 || free <= 0) return kMinPillFit;
  return std::clamp(std::sqrt(kRoomTaken * free / taken), kMinPillFit, 1.0);
}

QPointF connectionControlPoint(const QPointF& a, const QPointF& b, const CanvasWord& wordA, const CanvasWord& wordB) {
  const QPointF mid = (a + b) / 2;
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  if (length2 < 1) return mid;
  const double length = std::sqrt(length2);
  const QPointF normal(-d.y() / length, d.x() / length);
  double side;
  if (!wordA.isOddStrand && !wordB.isOddStrand) {
    side = 1;
  } else if (wordA.isOddStrand && wordB.isOddStrand) {
    side = -1;
  } else {
    side = std::clamp((wordA.z + wordB.z) / 500, -1.0, 1.0) >= 0 ? 1 : -1;
  }
  const double bend = std::clamp(std::abs(d.y()) * 0.16 + 18 + std::abs(d.x()) * 0.05, 16.0, 72.0);
  return mid + normal * bend * side;
}

QImage blurredImage(const QImage& image, double sigma) {
  // Three boxes whose widths approximate a Gaussian of `sigma`.
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  const int radius = std::max(1, int(std::lround((ideal - 1) / 2)));
  QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage b(a.size(), a.format());
  for (int pass = 0; pass < 3; ++pass) {
    boxBlurRows(a, b, radius);
    std::swap(a, b);
  }
  QImage t = transposed(a);
  QImage u(t.size(), t.format());
  for (int pass = 0; pass < 3; ++pass) {
    boxBlurRows(t, u, radius);
    std::swap(t, u);
  }
  QImage out = transposed(t);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

CanvasPainter::CanvasPainter() : particles_(buildParticles()) {}

size_t qHash(const MapTextLayoutKey& key, size_t seed) {
  return qHashMulti(seed, key.keyword, key.halfPoints, key.weight, key.color, key.dpi);
}

size_t qHash(const MapPillPartKey& key, size_t seed) {
  return qHashMulti(seed, int(key.part), key.layout, key.width64, key.height64, key.border100, key.dpr100);
}

size_t qHash(const MapPillKey& key, size_t seed) {
  return qHashMulti(seed, key.layout, key.fill, key.border, key.border100, key.weight, key.fit100, key.dpr100);
}

size_t qHash(const MapGlowKey& key, size_t seed) {
  return qHashMulti(seed, key.width, key.height, key.color, key.dpr100);
}

qint64 mapPictureBytes(const KeptPill& pill) { return mapPictureBytes(pill.picture); }

int CanvasPainter::keywordId(const QString& keyword) {
  auto it = keywordIds_.find(keyword);
  if (it == keywordIds_.end()) it = keywordIds_.insert(keyword, nextKeywordId_++);
  return *it;
}

void CanvasPainter::evictStaleTextLayouts(const QSet<QString>& keywords) {
  QSet<int> stale;
  for (auto it = keywordIds_.begin(); it != keywordIds_.end();) {
    if (keywords.contains(it.key())) {
      ++it;
    } else {
      stale.insert(*it);
      it = keywordIds_.erase(it);
    }
  }
  textLayouts_.removeIf([&stale](const QHash<MapTextLayoutKey, TextLayout>::iterator& it) {
    return stale.contains(it.key().keyword);
  });
  texts_.removeIf([&stale](const MapPillPartKey& key) { return stale.contains(key.layout.keyword); });
  pills_.removeIf([&stale](const MapPillKey& key) { return stale.contains(key.layout.keyword); });
  for (const int id : stale) wordColours_.remove(id);
  if (keywords.isEmpty()) shapes_.clear();
}

namespace {

MapTextLayoutKey layoutKey(int keyword, const QColor& color, int weight, double size, double logicalDpi) {
  return {keyword, int(std::lround(2 * size)), weight, color.rgba(), int(std::lround(logicalDpi > 0 ? logicalDpi : 96))};
}

int hundredths(double value) { return int(std::lround(value * 100)); }
int sixtyFourths(double value) { return int(std::lround(value * 64)); }

}  // namespace

const CanvasPainter::TextLayout& CanvasPainter::textLayout(const QColor& color, int weight, const QString& keyword,
                                                            double size, double logicalDpi) {
  return textLayout(layoutKey(keywordId(keyword), color, weight, size, logicalDpi), color, keyword);
}

const CanvasPainter::TextLayout& CanvasPainter::textLayout(const MapTextLayoutKey& key, const QColor& color,
                                                            const QString& keyword) {
  auto it = textLayouts_.find(key);
  if (it != textLayouts_.end()) return *it;
  TextLayout layout;
  layout.font.setPointSizeF(key.halfPoints / 2.0 * 72.0 / key.dpi);
  layout.font.setWeight(qtWeight(key.weight));
  layout.font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
  layout.font = fontForText(layout.font, keyword);
  layout.color = color;
  layout.text.setText(keyword);
  layout.text.setTextFormat(Qt::PlainText);
  layout.text.setPerformanceHint(QStaticText::AggressiveCaching);
  layout.text.prepare(QTransform(), layout.font);
  layout.size = layout.text.size();
  return *textLayouts_.insert(key, layout);
}

QPixmap CanvasPainter::glow(const QSizeF& capsule, const QColor& color, qreal dpr) {
  const QSize whole(int(std::ceil(capsule.width())), int(std::ceil(capsule.height())));
  const MapGlowKey key{whole.width(), whole.height(), color.rgb(), hundredths(dpr)};
  if (const QPixmap* kept = glows_.find(key)) return *kept;
  ++glowsDrawn_;
  QImage shape((whole + QSize(2 * kGlowMargin, 2 * kGlowMargin)) * dpr, QImage::Format_ARGB32_Premultiplied);
  shape.setDevicePixelRatio(dpr);
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(color, 1.0));
    const QRectF body(kGlowMargin, kGlowMargin, whole.width(), whole.height());
    p.drawRoundedRect(body, body.height() / 2, body.height() / 2);
  }
  return glows_.insert(key, QPixmap::fromImage(blurredImage(shape, kGlowSigma * dpr)));
}

template <typename Draw>
QImage CanvasPainter::kept(MapPictures<MapPillPartKey, QImage>& pictures, const MapPillPartKey& key, Draw&& draw) {
  // Pictures follow the words as they turn in depth; the cache keeps the recent ones.
  if (const QImage* picture = pictures.find(key)) return *picture;
  ++partsDrawn_;
  return pictures.insert(key, draw());
}

QRect CanvasPainter::beginPart(QPainter& p, const QSizeF& pill, qreal dpr) {
  // The box of the size as the parts' keys round it (in 64ths), so every
  // part kept under one pill's keys has the same box.
  const QSizeF keyed(sixtyFourths(pill.width()) / 64.0, sixtyFourths(pill.height()) / 64.0);
  const QSizeF boxSize = keyed + QSizeF(2 * kPillMargin, 2 * kPillMargin);
  const QRect box(0, 0, int(std::ceil(boxSize.width() * dpr)), int(std::ceil(boxSize.height() * dpr)));
  if (partCanvas_.width() < box.width() || partCanvas_.height() < box.height() ||
      partCanvas_.devicePixelRatio() != dpr) {
    // Room for the largest pill, so the canvas is seldom made again.
    partCanvas_ = QImage(std::max(box.width(), partCanvas_.width()), std::max(box.height(), partCanvas_.height()),
                         QImage::Format_ARGB32_Premultiplied);
    partCanvas_.setDevicePixelRatio(dpr);
  }
  for (int y = 0; y < box.height(); ++y) std::memset(partCanvas_.scanLine(y), 0, size_t(box.width()) * 4);
  p.begin(&partCanvas_);
  p.setClipRect(QRectF(box.topLeft(), QSizeF(box.size()) / dpr));
  p.setRenderHint(QPainter::Antialiasing);
  return box;
}

QImage CanvasPainter::pillShape(MapPillPartKey::Part part, const QSizeF& pill, QRgb color, double borderWidth,
                                 qreal dpr) {
  const bool fill = part == MapPillPartKey::fill;
  MapPillPartKey key;
  key.part = part;
  key.layout.color = color;
  key.width64 = sixtyFourths(pill.width());
  key.height64 = sixtyFourths(pill.height());
  key.border100 = fill ? 0 : hundredths(borderWidth);
  key.dpr100 = hundredths(dpr);
  return kept(shapes_, key, [&] {
    QPainter p;
    const QRect box = beginPart(p, pill, dpr);
    const QRectF rect(QPointF(kPillMargin, kPillMargin), pill);
    const double radius = pill.height() / 2;
    if (fill) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgb(color));
    } else {
      p.setPen(QPen(QColor::fromRgb(color), borderWidth));
      p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(rect, radius, radius);
    p.end();
    return partCanvas_.copy(box);
  });
}

QImage CanvasPainter::pillText(const MapTextLayoutKey& layoutKey, const TextLayout& text, const QSizeF& pill,
                                qreal dpr) {
  MapPillPartKey key;
  key.part = MapPillPartKey::text;
  key.layout = layoutKey;
  key.width64 = sixtyFourths(pill.width());
  key.height64 = sixtyFourths(pill.height());
  key.dpr100 = hundredths(dpr);
  return kept(texts_, key, [&] {
    QPainter p;
    const QRect box = beginPart(p, pill, dpr);
    const QRectF rect(QPointF(kPillMargin, kPillMargin), pill);
    p.setFont(text.font);
    p.setPen(text.color);
    p.drawStaticText(rect.center() - QPointF(text.size.width() / 2, text.size.height() / 2), text.text);
    p.end();
    return partCanvas_.copy(box);
  });
}

const CanvasPainter::WordColours& CanvasPainter::wordColours(int id, const CanvasWord& word, const PillLook& look,
                                                              bool hovered, double emphasis, double depthOpacity) {
  WordColours& kept = wordColours_[id];
  const auto same = [&] {
    return kept.depthOpacity == depthOpacity && kept.emphasis == emphasis && kept.weight == word.weight &&
           kept.hovered == hovered && kept.oddStrand == word.isOddStrand && kept.variant == look.variant &&
           kept.isDarkMode == look.isDarkMode && kept.hasSelection == look.hasSelection &&
           kept.backdrop == look.backdrop.rgba64() && kept.fill.isValid();
  };
  if (same()) return kept;
  kept.depthOpacity = depthOpacity;
  kept.emphasis = emphasis;
  kept.weight = word.weight;
  kept.hovered = hovered;
  kept.oddStrand = word.isOddStrand;
  kept.variant = look.variant;
  kept.isDarkMode = look.isDarkMode;
  kept.hasSelection = look.hasSelection;
  kept.backdrop = look.backdrop.rgba64();
  kept.fill = pillFillColor(word, look, hovered, depthOpacity, emphasis);
  kept.border = pillBorderColor(word, look, depthOpacity, emphasis, hovered);
  kept.text = quantized(pillTextColor(word, look, kept.fill, hovered, emphasis));
  return kept;
}

const KeptPill& CanvasPainter::pill(const MapPillKey& key, const QString& keyword, const QColor& fill,
                                    const QColor& border, const QColor& text, double borderWidth, qreal dpr) {
  if (const KeptPill* kept = pills_.find(key)) return *kept;
  const TextLayout& layout = textLayout(key.layout, text, keyword);
  const double weight = key.weight / 1e6;
  const double fit = key.fit100 / 100.0;
  const QSizeF size(layout.size.width() + 2 * std::lerp(10, 14, weight) * fit,
                    layout.size.height() + 2 * std::lerp(6, 8.8, weight) * fit);
  // The fill, the outline over it and the text over both, as a painter
  // filling and stroking the capsule and drawing the text would lay them.
  QImage image = layPillParts(pillShape(MapPillPartKey::fill, size, fill.rgb(), 0, dpr), paintOpacity(fill.alphaF()),
                              pillShape(MapPillPartKey::outline, size, border.rgb(), borderWidth, dpr),
                              paintOpacity(border.alphaF()), pillText(key.layout, layout, size, dpr));
  ++pillsComposed_;
  return pills_.insert(key, KeptPill{QPixmap::fromImage(std::move(image)), size});
}

namespace {

// The rows of the raster image a painter draws into (a window's buffer), for
// fetching the pixels a word's picture is about to be laid on: by the time
// the words are laid, the background copied into those rows has left the
// processor's caches, and the blend of each row would wait for its pixels
// one line at a time.
WindowRows windowRows(QPainter& p) {
  WindowRows rows;
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return rows;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return rows;
  const QImage& image = *static_cast<const QImage*>(device);
  if (image.depth() != 32) return rows;
  const QTransform transform = p.deviceTransform();
  if (transform.type() > QTransform::TxScale) return rows;
  rows.bits = image.constBits();
  rows.stride = image.bytesPerLine();
  rows.size = image.size();
  rows.transform = transform;
  return rows;
}

}  // namespace

void WindowRows::fetch(const QPointF& at, const QPixmap& picture) const {
  if (!bits) return;
  const QPointF origin = transform.map(at);
  const QRect box = QRect(QPoint(int(std::floor(origin.x())), int(std::floor(origin.y()))), picture.size() + QSize(1, 1)) &
                    QRect(QPoint(0, 0), size);
  if (box.isEmpty()) return;
  constexpr int kLine = 64;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const uchar* row = bits + qsizetype(y) * stride;
    for (int x = box.left() * 4; x < (box.right() + 1) * 4; x += kLine) __builtin_prefetch(row + x, 1);
    __builtin_prefetch(row + box.right() * 4, 1);
  }
}

void CanvasPainter::paintStill(QPainter& p, const QSizeF& size, bool isDarkMode, const QColor& accent) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor grid = isDarkMode ? withAlpha(Qt::white, alphaFrom255(22)) : withAlpha(accent, alphaFrom255(20));
  p.setPen(QPen(grid, 0.5));
  // The paint engine hands a one-pixel line to its blend functions a pixel at
  // a time, and shares any run of about a hundred pixels or more out to its
  // worker threads, which costs far more than the line's faint ink. Drawn in
  // pieces of a few dozen pixels (each clipped to its stretch, so the pieces
  // meet without overlap), the grid stays on this thread.
  constexpr int kPiece = 30;  // logical pixels: under a hundred device pixels up to a pixel ratio of 3
  const int width = qCeil(size.width()) + 1, height = qCeil(size.height()) + 1;
  for (int top = 0; top < size.height(); top += kPiece) {
    p.save();
    p.setClipRect(QRect(0, top, width, kPiece), Qt::IntersectClip);
    const double bottom = std::min<double>(top + kPiece + 1, size.height());
    for (double x = 0; x < size.width(); x += 60) p.drawLine(QPointF(x, std::max(0, top - 1)), QPointF(x, bottom));
    p.restore();
  }
  for (int left = 0; left < size.width(); left += kPiece) {
    p.save();
    p.setClipRect(QRect(left, 0, kPiece, height), Qt::IntersectClip);
    const double right = std::min<double>(left + kPiece + 1, size.width());
    for (double y = 0; y < size.height(); y += 60) p.drawLine(QPointF(std::max(0, left - 1), y), QPointF(right, y));
    p.restore();
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  for (const MapParticle& particle : particles_) {
    p.setBrush(withAlpha(accent, particle.alpha));
    p.drawEllipse(QPointF(particle.dx * size.width(), particle.dy * size.height()), particle.radius, particle.radius);
  }
  p.restore();
}

void CanvasPainter::layWords(const std::vector<CanvasWord>& words, const QSizeF& size, const CanvasPaintInput& input) {
  // The hovered word first, then the selected ones, then the nearest: a word
  // under the pointer or chosen stays where it is, and a word farther back
  // gives way to one in front of it.
  placing_.resize(frameWords_.size());
  for (size_t i = 0; i < frameWords_.size(); ++i) placing_[i] = int(i);
  std::stable_sort(placing_.begin(), placing_.end(), [this](int a, int b) {
    const FrameWord& x = frameWords_[size_t(a)];
    const FrameWord& y = frameWords_[size_t(b)];
    if (x.hovered != y.hovered) return x.hovered;
    if (x.emphasis != y.emphasis) return x.emphasis > y.emphasis;
    return x.word->z > y.word->z;
  });
  const double edge = kWordGap / 2;
  placer_.begin(QRectF(QPointF(0, 0), size).adjusted(edge, edge, -edge, -edge), kWordGap);
  for (const QRectF& area : input.keepClear) placer_.keepClear(area);
  wordBoxes_.assign(words.size(), QRectF());
  if (wordOffsets_.size() != words.size()) wordOffsets_.assign(words.size(), QPointF());
  wordsFitted_ = true;
  for (const int i : placing_) {
    FrameWord& shown = frameWords_[size_t(i)];
    const QSizeF pill = shown.laid.pill;
    const QPointF home = shown.at;
    QPointF& offset = wordOffsets_[size_t(shown.word - words.data())];
    shown.at = placer_.place(home, pill, home + offset);
    offset = shown.at - home;
    wordsFitted_ = wordsFitted_ && placer_.fitted();
    wordBoxes_[size_t(shown.word - words.data())] =
        QRectF(shown.at - QPointF(pill.width() / 2, pill.height() / 2), pill);
  }
}

void CanvasPainter::paint(QPainter& p, const QSizeF& size, const CanvasPaintInput& input) {
  orbitArea_ = QRectF();
  if (!(size.width() > 0) || !(size.height() > 0) || !input.words || input.words->empty()) {
    wordBoxes_.clear();
    return;
  }
  texts_.beginFrame();
  shapes_.beginFrame();
  glows_.beginFrame();
  pills_.beginFrame();
  try {
    const std::vector<CanvasWord>& words = *input.words;
    const QPointF centre(size.width() / 2, size.height() / 2);
    // A selection that was cleared dims the other words only while its words
    // fade back, not for good.
    const bool hasSelection = !input.currentSelection.isEmpty() ||
                              (!input.previousSelection.isEmpty() && input.selectionProgress < 1.0);
    const PillLook look{input.themeVariant, input.isDarkMode, hasSelection, input.backdrop};
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96.0;
    // Once per word: each word's links ask for it again, and finding it folds the keyword's case.
    std::vector<double>& emphases = emphases_;
    emphases.assign(words.size(), 0.0);
    if (hasSelection)
      for (size_t i = 0; i < words.size(); ++i)
        emphases[i] = selectionEmphasis(words[i].keyword, input.previousSelection, input.currentSelection,
                                        input.selectionProgress);
    const auto emphasisOf = [&](const CanvasWord& w) { return emphases[size_t(&w - words.data())]; };
    const auto isHovered = [&](const CanvasWord& w) { return input.hoveredKeyword && *input.hoveredKeyword == w.keyword; };

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!input.stillLayerDrawn) paintStill(p, size, input.isDarkMode, input.accent);

    const bool part = !input.area.isEmpty();
    std::vector<const CanvasWord*>& order = order_;
    order.clear();
    for (const CanvasWord& w : words) order.push_back(&w);
    std::stable_sort(order.begin(), order.end(), [](const CanvasWord* x, const CanvasWord* y) { return x->z < y->z; });
    // The look of one word: what its picture is made from.
    const auto lookOf = [&](const CanvasWord& word, FrameWord& out) {
      out.word = &word;
      out.emphasis = emphasisOf(word);
      out.hovered = isHovered(word);
      PillMetrics m = pillMetrics(word, out.hovered, out.emphasis, input.pillFit);
      const double fadeSteps = depthFadeSteps(look, out.hovered, out.emphasis);
      m.depthOpacity = std::round(m.depthOpacity * fadeSteps) / fadeSteps;
      out.metrics = m;
      const int id = keywordId(word.keyword);
      const WordColours& colours = wordColours(id, word, look, out.hovered, out.emphasis, m.depthOpacity);
      const QColor fill = colours.fill, border = colours.border, textColor = colours.text;
      const double borderWidth = out.hovered ? 1.6 : 1.1;
      const MapPillKey key{layoutKey(id, textColor, m.fontWeight, m.fontSize, dpi),
                           fill.rgba(),
                           border.rgba(),
                           hundredths(borderWidth),
                           int(std::lround(std::clamp(word.weight, 0.0, 1.0) * 1e6)),
                           hundredths(m.fit),
                           hundredths(dpr)};
      out.border = border;
      out.laid = pill(key, word.keyword, fill, border, textColor, borderWidth, dpr);
    };
    if (!part) {
      frameWords_.clear();
      for (const CanvasWord* word : order) {
        const auto point = projectWordPosition(*word, centre);
        if (!point) continue;
        FrameWord& laid = frameWords_.emplace_back();
        lookOf(*word, laid);
        laid.at = *point;
      }
      layWords(words, size, input);
    }
    // Where a word is shown: where the last whole frame laid it.
    const bool laidOut = wordBoxes_.size() == words.size();
    const auto shownAt = [&](const CanvasWord& word) -> std::optional<QPointF> {
      if (!laidOut) return projectWordPosition(word, centre);
      const QRectF& box = wordBoxes_[size_t(&word - words.data())];
      if (box.isEmpty()) return std::nullopt;
      return box.center();
    };

    // Links: into the hairline layer when there is one, else stroked here.
    struct Stroke {
      QPainterPath path;
      QPen pen;
      bool smooth;
    };
    std::vector<Stroke> strokes;
    // A frame painted in part keeps the links of the last whole one: they need no working out.
    const bool linksKept = input.hairlines && input.hairlines->isKept();
    if (input.connections && !linksKept) {
      for (const WordConnection& link : *input.connections) {
        if (link.from < 0 || link.to < 0 || size_t(link.from) >= words.size() || size_t(link.to) >= words.size())
          continue;
        const CanvasWord& a = words[size_t(link.from)];
        const CanvasWord& b = words[size_t(link.to)];
        const auto pa = shownAt(a);
        const auto pb = shownAt(b);
        if (!pa || !pb) continue;
        const double v = std::clamp(((a.z + b.z) / 2 + 250) / 500, 0.0, 1.0);
        const double ea = emphasisOf(a), eb = emphasisOf(b), e = std::max(ea, eb);
        const bool hovered = isHovered(a) || isHovered(b);
        const double s = std::clamp(link.strength, 0.0, 1.0);
        const double near = std::clamp(1 - std::abs(link.from - link.to) / 14.0, 0.0, 1.0);
        const double f = std::lerp(0.008, 0.18, v);
        double o = std::lerp((0.22 * s + 0.12) * f, (0.15 * s + 0.35) * f, e);
        if (hasSelection && e == 0) o = f * s * 0.06;
        const QColor ca = withAlpha(pillBorderColor(a, look, f, ea, false), o);
        const QColor cb = withAlpha(pillBorderColor(b, look, f, eb, false), o);
        const double width = std::lerp(hovered ? 1.0 : 0.55 * s + 0.25 + 0.15 * near, 0.6 * s + 0.8, e);
        // A hairline up to one pixel is drawn one pixel wide with its ink thinned by its width.
        const bool hairline = width <= 1.0;
        const auto ink = [&](QColor c) { return hairline ? withAlpha(c, c.alphaF() * width) : c; };
        const QColor inkA = ink(ca), inkB = ink(cb);
        if (inkA.alpha() < 2 && inkB.alpha() < 2) continue;  // a change of one level at most: nothing shows
        const QPointF control = connectionControlPoint(*pa, *pb, a, b);
        // Faint hairlines need no edge smoothing: their steps are below what the eye sees.
        const bool faint = hairline && std::max(inkA.alphaF(), inkB.alphaF()) < 0.25f;
        if (input.hairlines) {
          input.hairlines->quad(*pa, control, *pb, inkA, inkB, !faint, hairline ? 1.0 : width);
          continue;
        }
        Stroke stroke;
        stroke.path = QPainterPath(*pa);
        stroke.path.quadTo(control, *pb);
        if (inkA == inkB) {
          // Both ends alike (neither word emphasised): the gradient would be one colour.
          stroke.pen = QPen(inkA);
        } else {
          QLinearGradient gradient(*pa, *pb);
          gradient.setColorAt(0, inkA);
          gradient.setColorAt(1, inkB);
          stroke.pen = QPen(QBrush(gradient), 1);
        }
        stroke.pen.setWidthF(hairline ? 0 : width);  // 0: the one-pixel (cosmetic) pen
        stroke.smooth = !faint;
        strokes.push_back(std::move(stroke));
      }
    }
    if (input.hairlines) input.hairlines->paintOnto(p);
    p.setBrush(Qt::NoBrush);
    for (const Stroke& stroke : strokes) {
      p.setPen(stroke.pen);
      p.setRenderHint(QPainter::Antialiasing, stroke.smooth);
      p.drawPath(stroke.path);
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    // Words, far to near, each one picture laid as it is.
    const WindowRows rows = windowRows(p);
    p.setOpacity(1);
    // A paint of part of the map passes over the words well away from it
    // before their pictures are looked up (or made): no word's picture is
    // much larger than the largest the last whole frame laid.
    const QSizeF farther = widestPill_ * 0.625 + QSizeF(kGlowMargin + 8 + 2, kGlowMargin + 8 + 2);
    const bool skipsAway = part && !widestPill_.isEmpty();
    QSizeF widest;
    const auto draw = [&](const FrameWord& shown) {
      const double e = shown.emphasis;
      const bool hovered = shown.hovered;
      const PillMetrics& m = shown.metrics;
      const QColor& border = shown.border;
      const KeptPill& laid = shown.laid;
      const QRectF rect(shown.at - QPointF(laid.pill.width() / 2, laid.pill.height() / 2), laid.pill);
      widest = widest.expandedTo(laid.pill);
      // Outside the part being painted: nothing of it shows there (its glow and orbit included).
      if (part && e == 0 && !hovered &&
          !input.area.intersects(rect.adjusted(-kGlowMargin - 8, -kGlowMargin - 8, kGlowMargin + 8, kGlowMargin + 8)))
        return;
      if (e > 0 || hovered) {
        const QRectF grown = rect.adjusted(-2.8, -2.8, 2.8, 2.8);
        p.setOpacity(hovered ? 0.42 : 0.32 * e);
        p.drawPixmap(grown.topLeft() - QPointF(kGlowMargin, kGlowMargin), glow(grown.size(), border, dpr));
        p.setOpacity(1);
      }
      const QPointF at = rect.topLeft() - QPointF(kPillMargin, kPillMargin);
      rows.fetch(at, laid.picture);
      p.drawPixmap(at, laid.picture);
      if (e > 0) {
        // Two arcs orbiting the pill: a long one and a short trailing one.
        const QRectF orbit = rect.adjusted(-4.6 * m.scale, -4.6 * m.scale, 4.6 * m.scale, 4.6 * m.scale);
        const QColor ring = withAlpha(border, 0.82 * e);
        const double width = std::clamp(1.1 * m.scale, 0.75, 1.6);
        const double start = input.orbitPhase * std::numbers::pi * 1.25;
        const QRectF reach = orbit.adjusted(-width - 1, -width - 1, width + 1, width + 1);
        orbitArea_ |= reach;
        // Stroked into a small picture of their own and laid over the pill:
        // the paint engine would share a curve's many edge spans out to its
        // worker threads, waking them on every turn of the arcs.
        const QRect box = reach.toAlignedRect();
        orbits_.begin(box.size(), dpr);
        const QRectF local = orbit.translated(-QPointF(box.topLeft()));
        // Up to a pixel wide: one pixel with the ink thinned by the width.
        const double stroke = width > 1.0 ? width : 1.0;
        const QColor ink = width > 1.0 ? ring : withAlpha(ring, ring.alphaF() * width);
        orbits_.arc(local, start, 1.28 * std::numbers::pi, ink, stroke);
        orbits_.arc(local, start + 1.48 * std::numbers::pi, 0.22 * std::numbers::pi,
                    withAlpha(ink, ink.alphaF() * 0.58), stroke);
        orbits_.paintOnto(p, box.topLeft());
      }
    };
    if (!part) {
      for (const FrameWord& shown : frameWords_) draw(shown);
    } else {
      FrameWord shown;
      for (const CanvasWord* word : order) {
        const auto point = shownAt(*word);
        if (!point) continue;
        if (skipsAway && emphasisOf(*word) == 0 && !isHovered(*word) &&
            !input.area.intersects(QRectF(*point - QPointF(farther.width(), farther.height()), 2 * farther)))
          continue;
        lookOf(*word, shown);
        shown.at = *point;
        draw(shown);
      }
    }
    if (!part) widestPill_ = widest;
    p.restore();
  } catch (const std::exception& error) {
    logger().error(QStringLiteral("while painting ContextVisualization"), QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel
