#include "features/triage/presentation/widgets/context_map/context_map_radial_fill.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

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
// 1 / `steps` device pixels, for a row `dy` from the centre with the
// columns' squared distances `dx2`, at most `last`.
void distanceSteps(const float* dx2, float dy, float steps, int last, int* index, int count) {
  const float dy2 = dy * dy;
  int x = 0;
#if defined(__SSE2__)
  const __m128 vdy2 = _mm_set1_ps(dy2), vsteps = _mm_set1_ps(steps), vlast = _mm_set1_ps(float(last));
  for (; x + 4 <= count; x += 4) {
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_loadu_ps(dx2 + x), vdy2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + x), _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(d, vsteps), vlast)));
  }
#endif
  for (; x < count; ++x) index[x] = int(std::min(std::sqrt(dx2[x] + dy2) * steps, float(last)));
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
// Eight pixels at a time where the processor has AVX2 (gathering the eight
// colours in one instruction); how many pixels it laid.
__attribute__((target("avx2"))) int blendEightsAvx2(QRgb* row, const QRgb* colours, const int* index, int count) {
  const __m256i low = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80), full = _mm256_set1_epi16(0xff);
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + x));
    const __m256i source = _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), at, 4);
    const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    __m256i alpha = _mm256_srli_epi32(source, 24);
    alpha = _mm256_sub_epi16(full, _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16)));
    __m256i redBlue = _mm256_mullo_epi16(_mm256_and_si256(below, low), alpha);
    redBlue = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(redBlue, _mm256_srli_epi16(redBlue, 8)), half), 8);
    __m256i alphaGreen = _mm256_mullo_epi16(_mm256_srli_epi16(below, 8), alpha);
    alphaGreen =
        _mm256_andnot_si256(low, _mm256_add_epi16(_mm256_add_epi16(alphaGreen, _mm256_srli_epi16(alphaGreen, 8)), half));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                        _mm256_add_epi32(source, _mm256_or_si256(redBlue, alphaGreen)));
  }
  return x;
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// `row[x]` under `colours[index[x]]`, source over, for `count` pixels, the
// last at `lastCoverage` of 255, all of them at `rowCoverage`.
void blendRow(QRgb* row, const QRgb* colours, const int* index, int count, uint lastCoverage, uint rowCoverage) {
  if (rowCoverage < 255) {
    // The last row, covered in part: pixel by pixel.
    for (int x = 0; x < count; ++x) {
      const uint coverage = x == count - 1 ? (lastCoverage * rowCoverage + 127) / 255 : rowCoverage;
      row[x] = sourceOver(scaled(colours[index[x]], coverage), row[x]);
    }
    return;
  }
  if (lastCoverage < 255 && count > 0) {
    --count;
    row[count] = sourceOver(scaled(colours[index[count]], lastCoverage), row[count]);
  }
  int x = 0;
#if defined(KORVEL_RADIAL_AVX2)
  if (hasAvx2()) x = blendEightsAvx2(row, colours, index, count);
#endif
#if defined(__SSE2__)
  // Four pixels at a time, as the paint engine's own blend: each channel of
  // what lies below times 255 − the source's alpha, divided by 255 rounded.
  const __m128i low = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xff);
  for (; x + 4 <= count; x += 4) {
    const __m128i source =
        _mm_set_epi32(int(colours[index[x + 3]]), int(colours[index[x + 2]]), int(colours[index[x + 1]]),
                      int(colours[index[x]]));
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i alpha = _mm_srli_epi32(source, 24);
    alpha = _mm_sub_epi16(full, _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
    __m128i redBlue = _mm_mullo_epi16(_mm_and_si128(below, low), alpha);
    redBlue = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(redBlue, _mm_srli_epi16(redBlue, 8)), half), 8);
    __m128i alphaGreen = _mm_mullo_epi16(_mm_srli_epi16(below, 8), alpha);
    alphaGreen = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(alphaGreen, _mm_srli_epi16(alphaGreen, 8)), half));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_add_epi32(source, _mm_or_si128(redBlue, alphaGreen)));
  }
#endif
  for (; x < count; ++x) row[x] = sourceOver(colours[index[x]], row[x]);
}

// Gradients around one centre laid over the picture in one pass: their
// colours over each other depend on the distance alone, so they are worked
// out once per step of distance.
void blendAround(QImage& image, const QSizeF& area, const QPointF& centre,
                 const std::vector<const QRadialGradient*>& gradients, double dpr,
                 const std::function<void(int row)>& rowDone) {
  const double coveredWidth = std::min(area.width() * dpr, double(image.width())),
               coveredHeight = std::min(area.height() * dpr, double(image.height()));
  const int width = int(std::ceil(coveredWidth)), height = int(std::ceil(coveredHeight));
  const auto rowsBelowDone = [&](int from) {
    if (rowDone)
      for (int y = std::max(0, from); y < image.height(); ++y) rowDone(y);
  };
  if (width <= 0 || height <= 0) {
    rowsBelowDone(0);
    return;
  }
  // How much of the last column and row the rectangle covers, of 255.
  const uint lastColumn = uint(std::lround((coveredWidth - (width - 1)) * 255)),
             lastRow = uint(std::lround((coveredHeight - (height - 1)) * 255));
  const double cx = centre.x() * dpr, cy = centre.y() * dpr;
  // The farthest pixel centre, and steps fine enough that each gradient's
  // table entry is the one for the pixel's own distance within half an entry.
  const double reach = std::hypot(std::max(cx, width - cx), std::max(cy, height - cy)) + 1;
  double entriesPerPixel = 0;
  for (const QRadialGradient* gradient : gradients)
    entriesPerPixel = std::max(entriesPerPixel, (kTableSize - 1) / (gradient->radius() * dpr));
  const int steps = std::clamp(int(std::ceil(2 * entriesPerPixel)), 4, 64);
  const int last = int(std::ceil(reach * steps));
  std::vector<QRgb> colours(size_t(last) + 1, 0);
  for (const QRadialGradient* gradient : gradients) {
    const QImage table = colourTable(gradient->stops());
    const QRgb* entries = reinterpret_cast<const QRgb*>(table.constScanLine(0));
    const double perStep = (kTableSize - 1) / (gradient->radius() * dpr) / steps;
    for (int s = 0; s <= last; ++s) {
      // The middle of the step; the engine rounds to the nearest entry.
      const int entry = std::min(int((s + 0.5) * perStep + 0.5), kTableSize - 1);
      colours[size_t(s)] = sourceOver(entries[entry], colours[size_t(s)]);
    }
  }
  // Around the picture's own centre the distances mirror across it, left to
  // right and top to bottom: each is worked out for a quarter of the pixels.
  const bool mirrorColumns = cx * 2 == width, mirrorRows = cy * 2 == height;
  const int columns = mirrorColumns ? (width + 1) / 2 : width;
  std::vector<float> dx2(static_cast<size_t>(width));
  for (int x = 0; x < columns; ++x) {
    const double dx = x + 0.5 - cx;
    dx2[size_t(x)] = float(dx * dx);
  }
  std::vector<int> index(static_cast<size_t>(width));
  const QRgb* table = colours.data();
  const int rows = mirrorRows ? (height + 1) / 2 : height;
  for (int y = 0; y < rows; ++y) {
    distanceSteps(dx2.data(), float(y + 0.5 - cy), float(steps), last, index.data(), columns);
    if (mirrorColumns) std::reverse_copy(index.begin(), index.begin() + width / 2, index.begin() + columns);
    blendRow(reinterpret_cast<QRgb*>(image.scanLine(y)), table, index.data(), width, lastColumn,
             y == height - 1 ? lastRow : 255);
    if (rowDone) rowDone(y);
    if (mirrorRows && height - 1 - y != y) {
      blendRow(reinterpret_cast<QRgb*>(image.scanLine(height - 1 - y)), table, index.data(), width, lastColumn,
               y == 0 ? lastRow : 255);
      if (rowDone) rowDone(height - 1 - y);
    }
  }
  rowsBelowDone(height);
}

}  // namespace

void blendRadialGradients(QImage& image, const QSizeF& area, const std::vector<QRadialGradient>& gradients,
                          const std::function<void(int row)>& rowDone) {
  if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return;
  const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  // Runs of gradients around one centre, each in one pass; the last one
  // tells of its rows as they are done.
  std::vector<std::vector<const QRadialGradient*>> runs;
  for (const QRadialGradient& gradient : gradients) {
    if (!(gradient.radius() > 0)) continue;
    if (runs.empty() || gradient.center() != runs.back().front()->center()) runs.emplace_back();
    runs.back().push_back(&gradient);
  }
  for (size_t i = 0; i < runs.size(); ++i)
    blendAround(image, area, runs[i].front()->center(), runs[i], dpr,
                i + 1 == runs.size() ? rowDone : std::function<void(int)>());
  if (runs.empty() && rowDone)
    for (int y = 0; y < image.height(); ++y) rowDone(y);
}

}  // namespace korvel
