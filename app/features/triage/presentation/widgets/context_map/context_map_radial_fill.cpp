#include "features/triage/presentation/widgets/context_map/context_map_radial_fill.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVEL_RADIAL_AVX2 1
#endif

namespace korvel {

namespace {

// The paint engine's gradients look their colours up in a table of this many
// entries, from the first stop to the last.
constexpr int kTableSize = 1024;
// The kept distances are in at most these parts of a device pixel (fewer
// where 16 bits would not reach the farthest pixel).
constexpr int kFinestSteps = 64;

// The gradient's colours along it, premultiplied, as the paint engine's table
// holds them: drawn by the engine itself, entry i at i / (kTableSize - 1).
QImage colourTable(const QGradientStops& stops) {
  QImage table(kTableSize, 1, QImage::Format_ARGB32_Premultiplied);
  table.fill(Qt::transparent);
  QLinearGradient along(QPointF(0.5, 0), QPointF(kTableSize - 0.5, 0));
  along.setStops(stops);
  QPainter p(&table);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(table.rect(), along);
  return table;
}

// `index[x]` = the distance of pixel x's centre from the centre, in steps of
// 1 / `steps` device pixels to the nearest, for a row `dy` from the centre
// with the columns' squared distances `dx2`, at most `last`.
void distanceSteps(const float* dx2, float dy, float steps, int last, int* index, int count) {
  const float dy2 = dy * dy;
  int x = 0;
#if defined(__SSE2__)
  const __m128 vdy2 = _mm_set1_ps(dy2), vsteps = _mm_set1_ps(steps), vlast = _mm_set1_ps(float(last)),
               vhalf = _mm_set1_ps(0.5f);
  for (; x + 4 <= count; x += 4) {
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_loadu_ps(dx2 + x), vdy2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + x),
                     _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_mul_ps(d, vsteps), vhalf), vlast)));
  }
#endif
  for (; x < count; ++x) index[x] = int(std::min(std::sqrt(dx2[x] + dy2) * steps + 0.5f, float(last)));
}

// `source` at `coverage` of 255.
inline uint scaled(uint source, uint coverage) {
  uint redBlue = (source & 0xff00ff) * coverage;
  redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  uint alphaGreen = ((source >> 8) & 0xff00ff) * coverage;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return alphaGreen | redBlue;
}

#if defined(KORVEL_RADIAL_AVX2)
// Eight pixels at a time where the processor has AVX2; how many pixels it
// laid. The eight colours are loaded one by one: the gather instruction takes
// several times as long on processors patched against reading other
// programs' data through it.
__attribute__((target("avx2"))) int blendEightsAvx2(QRgb* row, const QRgb* below, const QRgb* colours,
                                                     const int* index, int count) {
  const __m256i low = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80), full = _mm256_set1_epi16(0xff);
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const int* at = index + x;
    const __m256i source = _mm256_setr_epi32(int(colours[at[0]]), int(colours[at[1]]), int(colours[at[2]]),
                                             int(colours[at[3]]), int(colours[at[4]]), int(colours[at[5]]),
                                             int(colours[at[6]]), int(colours[at[7]]));
    const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x));
    __m256i alpha = _mm256_srli_epi32(source, 24);
    alpha = _mm256_sub_epi16(full, _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16)));
    __m256i redBlue = _mm256_mullo_epi16(_mm256_and_si256(under, low), alpha);
    redBlue = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(redBlue, _mm256_srli_epi16(redBlue, 8)), half), 8);
    __m256i alphaGreen = _mm256_mullo_epi16(_mm256_srli_epi16(under, 8), alpha);
    alphaGreen =
        _mm256_andnot_si256(low, _mm256_add_epi16(_mm256_add_epi16(alphaGreen, _mm256_srli_epi16(alphaGreen, 8)), half));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                        _mm256_add_epi32(source, _mm256_or_si256(redBlue, alphaGreen)));
  }
  return x;
}

// A row's table entries from its kept distances (`columns` of them, to the
// middle) and their mirror image across the middle, eight at a time.
__attribute__((target("avx2"))) void mirroredIndexAvx2(const quint16* distances, int shift, int* index, int columns,
                                                       int width) {
  const int half = 1 << shift >> 1;
  const __m256i halfs = _mm256_set1_epi32(half);
  const __m128i count = _mm_cvtsi32_si128(shift);
  int x = 0;
  for (; x + 8 <= columns; x += 8) {
    const __m256i wide = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(distances + x)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + x), _mm256_srl_epi32(_mm256_add_epi32(wide, halfs), count));
  }
  for (; x < columns; ++x) index[x] = (distances[x] + half) >> shift;
  // index[p] = index[width − 1 − p] for p from `columns` on, read from the left half only.
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  int p = columns;
  for (; p + 8 <= width; p += 8) {
    const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + width - 8 - p));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + p), _mm256_permutevar8x32_epi32(from, reverse));
  }
  for (; p < width; ++p) index[p] = index[width - 1 - p];
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// `row[x]` = `colours[index[x]]` over `below[x]` (which may be `row` itself),
// for `count` pixels, the last at `lastCoverage` of 255, all of them at
// `rowCoverage`.
void blendRow(QRgb* row, const QRgb* below, const QRgb* colours, const int* index, int count, uint lastCoverage,
              uint rowCoverage) {
  if (rowCoverage < 255) {
    // The last row, covered in part: pixel by pixel.
    for (int x = 0; x < count; ++x) {
      const uint coverage = x == count - 1 ? (lastCoverage * rowCoverage + 127) / 255 : rowCoverage;
      row[x] = sourceOver(scaled(colours[index[x]], coverage), below[x]);
    }
    return;
  }
  if (lastCoverage < 255 && count > 0) {
    --count;
    row[count] = sourceOver(scaled(colours[index[count]], lastCoverage), below[count]);
  }
  int x = 0;
#if defined(KORVEL_RADIAL_AVX2)
  if (hasAvx2()) x = blendEightsAvx2(row, below, colours, index, count);
#endif
#if defined(__SSE2__)
  // Four pixels at a time, as the paint engine's own blend: each channel of
  // what lies below times 255 − the source's alpha, divided by 255 rounded.
  const __m128i low = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xff);
  for (; x + 4 <= count; x += 4) {
    const __m128i source =
        _mm_set_epi32(int(colours[index[x + 3]]), int(colours[index[x + 2]]), int(colours[index[x + 1]]),
                      int(colours[index[x]]));
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
    __m128i alpha = _mm_srli_epi32(source, 24);
    alpha = _mm_sub_epi16(full, _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
    __m128i redBlue = _mm_mullo_epi16(_mm_and_si128(under, low), alpha);
    redBlue = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(redBlue, _mm_srli_epi16(redBlue, 8)), half), 8);
    __m128i alphaGreen = _mm_mullo_epi16(_mm_srli_epi16(under, 8), alpha);
    alphaGreen = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(alphaGreen, _mm_srli_epi16(alphaGreen, 8)), half));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_add_epi32(source, _mm_or_si128(redBlue, alphaGreen)));
  }
#endif
  for (; x < count; ++x) row[x] = sourceOver(colours[index[x]], below[x]);
}

}  // namespace

void RadialGradientRows::prepare(const QSize& pixels, qreal dpr, const QSizeF& area,
                                 const std::vector<const QRadialGradient*>& gradients) {
  colours_.clear();
  std::vector<const QRadialGradient*> shown;
  for (const QRadialGradient* gradient : gradients)
    if (gradient->radius() > 0) shown.push_back(gradient);
  if (shown.empty()) return;
  const double coveredWidth = std::min(area.width() * dpr, double(pixels.width())),
               coveredHeight = std::min(area.height() * dpr, double(pixels.height()));
  const int width = int(std::ceil(coveredWidth)), height = int(std::ceil(coveredHeight));
  if (width <= 0 || height <= 0) return;
  // How much of the last column and row the rectangle covers, of 255.
  lastColumn_ = uint(std::lround((coveredWidth - (width - 1)) * 255));
  lastRow_ = uint(std::lround((coveredHeight - (height - 1)) * 255));
  const double cx = shown.front()->center().x() * dpr, cy = shown.front()->center().y() * dpr;
  // The farthest pixel centre, and the finest steps of distance whose
  // count to it fits 16 bits (at least a sixteenth of a pixel).
  const double reach = std::hypot(std::max(cx, width - cx), std::max(cy, height - cy)) + 1;
  int finest = kFinestSteps;
  while (finest > 16 && reach * finest > 0xffff) finest /= 2;
  const int last = int(std::ceil(reach * finest));
  const bool mirrored = cx * 2 == width && cy * 2 == height && last <= 0xffff;
  if (pixels != pixels_ || width != width_ || height != height_ || cx != cx_ || cy != cy_ || last != last_ ||
      finest != finest_ || mirrored != mirrored_) {
    finest_ = finest;
    pixels_ = pixels;
    cx_ = cx;
    cy_ = cy;
    last_ = last;
    mirrored_ = mirrored;
    distances_.clear();
    dx2_.clear();
    // Around the picture's own centre the distances mirror across it, left
    // to right and top to bottom: a quarter of them is kept.
    const int columns = mirrored ? (width + 1) / 2 : width;
    dx2_.resize(size_t(columns));
    for (int x = 0; x < columns; ++x) {
      const double dx = x + 0.5 - cx;
      dx2_[size_t(x)] = float(dx * dx);
    }
    if (mirrored) {
      const int rows = (height + 1) / 2;
      distances_.resize(size_t(columns) * size_t(rows));
      std::vector<int> row(static_cast<size_t>(columns));
      for (int y = 0; y < rows; ++y) {
        distanceSteps(dx2_.data(), float(y + 0.5 - cy), float(finest), last, row.data(), columns);
        std::copy(row.begin(), row.end(), distances_.begin() + qsizetype(y) * columns);
      }
      dx2_.clear();
      dx2_.shrink_to_fit();
    }
    index_.resize(size_t(width));
  }
  width_ = width;
  height_ = height;
  // Table entries fine enough that each gradient's own entry is the one for
  // the pixel's distance within half an entry (or the finest step).
  double entriesPerPixel = 0;
  for (const QRadialGradient* gradient : shown)
    entriesPerPixel = std::max(entriesPerPixel, (kTableSize - 1) / (gradient->radius() * dpr));
  shift_ = 0;
  while ((finest_ >> (shift_ + 1)) >= std::max(2 * entriesPerPixel, 2.0)) ++shift_;
  const int steps = finest_ >> shift_;
  const int entries = ((last + (1 << shift_ >> 1)) >> shift_) + 1;
  colours_.assign(size_t(entries), 0);
  for (const QRadialGradient* gradient : shown) {
    const QImage table = colourTable(gradient->stops());
    const QRgb* along = reinterpret_cast<const QRgb*>(table.constScanLine(0));
    const double perStep = (kTableSize - 1) / (gradient->radius() * dpr) / steps;
    for (int s = 0; s < entries; ++s) {
      // The engine rounds to the nearest entry.
      const int entry = std::min(int(s * perStep + 0.5), kTableSize - 1);
      colours_[size_t(s)] = sourceOver(along[entry], colours_[size_t(s)]);
    }
  }
}

void RadialGradientRows::indexRow(int y) {
  int* index = index_.data();
  if (!mirrored_) {
    distanceSteps(dx2_.data(), float(y + 0.5 - cy_), float(finest_ >> shift_), int(colours_.size()) - 1, index,
                  width_);
    return;
  }
  const int columns = (width_ + 1) / 2;
  const quint16* distances = distances_.data() + qsizetype(std::min(y, height_ - 1 - y)) * columns;
#if defined(KORVEL_RADIAL_AVX2)
  if (hasAvx2()) {
    mirroredIndexAvx2(distances, shift_, index, columns, width_);
    return;
  }
#endif
  const int shift = shift_, half = 1 << shift >> 1;
  for (int x = 0; x < columns; ++x) index[x] = (distances[x] + half) >> shift;
  std::reverse_copy(index, index + width_ / 2, index + columns);
}

void RadialGradientRows::lay(QImage& image, int top, int bottom, const QImage* below, QPoint at) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied) return;
  const bool apart = below && !below->isNull();
  if (apart && ((below->format() != QImage::Format_RGB32 && below->format() != QImage::Format_ARGB32_Premultiplied) ||
                at.x() < 0 || at.y() < 0 || at.x() + image.width() > below->width() ||
                at.y() + image.height() > below->height()))
    return;
  const int drawn = colours_.empty() || image.size() != pixels_ ? 0 : width_;
  for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const QRgb* under = apart ? reinterpret_cast<const QRgb*>(below->constScanLine(at.y() + y)) + at.x() : row;
    const int count = y < height_ ? drawn : 0;
    if (count > 0) {
      indexRow(y);
      blendRow(row, under, colours_.data(), index_.data(), count, lastColumn_, y == height_ - 1 ? lastRow_ : 255);
    }
    if (apart && count < image.width()) std::copy(under + count, under + image.width(), row + count);
  }
}

void RadialGradientRows::release() { *this = RadialGradientRows(); }

}  // namespace korvel
