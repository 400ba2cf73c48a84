/*
 * Blends three premultiplied pictures row by row into a new one. `layPillParts` checks that they
 * share size and format, turns the two opacities into byte factors, then lays each row with the
 * widest loop at hand: eights with AVX2, fours with SSE2, single pixels for the rest, each going
 * on from the column where the last stopped. The loops must round alike, or a pixel's colour would
 * depend on its column and the processor. Parts that do not match go through a QPainter instead.
 */
#include "features/triage/presentation/widgets/context_map/context_map_pill_layers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVEL_PILL_AVX2 1
#endif

namespace korvel {

namespace {

// Each channel of `x` times `a` / 255, rounded as the paint engine rounds it.
inline quint32 partByteMul(quint32 x, quint32 a) {
  // Spreads the bytes into 16-bit lanes (alpha, green, red, blue from the top), so one
  // multiplication serves all four; 255 × 255 = 65025 still fits a lane.
  quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
  // Divides by 255, rounded, without a division: 65025 + 254 + 128 = 65407, and 65407 >> 8 = 255,
  // where a bare shift would give 254. No lane carries into the next.
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
  t &= 0x00ff00ff00ff00ffULL;
  // Red and blue already sit in place in the low half; the shift brings alpha and green down
  // between them.
  return quint32(t) | quint32(t >> 24);
}

// `source` times `alpha` (0..255), laid over `below`.
inline quint32 partOver(quint32 below, quint32 source, quint32 alpha) {
  const quint32 s = alpha == 255 ? source : partByteMul(source, alpha);
  // The plain sum needs premultiplied input: no channel of `s` exceeds its alpha, so adding at
  // most 255 − alpha cannot carry into the next channel.
  return s + partByteMul(below, 255 - (s >> 24));
}

#if defined(__SSE2__)
// The same on two pixels widened to 16 bits a channel.
inline __m128i partByteMul4(__m128i x, __m128i a) {
  __m128i t = _mm_mullo_epi16(x, a);
  t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80));
  return _mm_srli_epi16(t, 8);
}
// Copies each pixel's alpha, the highest of its four 16-bit lanes, over all four.
inline __m128i partAlphas4(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
// Unlike `partOver`, expects `source` already multiplied by its opacity.
inline __m128i partOver4(__m128i below, __m128i source) {
  return _mm_add_epi16(source, partByteMul4(below, _mm_sub_epi16(_mm_set1_epi16(255), partAlphas4(source))));
}
#endif

#if defined(KORVEL_PILL_AVX2)
// Asked before any of the AVX2 functions below runs: they are compiled for that instruction set
// whatever the rest of the build targets, and would fault on a processor without it.
bool pillLayersHaveAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

__attribute__((target("avx2"))) inline __m256i partByteMul8(__m256i x, __m256i a) {
  __m256i t = _mm256_mullo_epi16(x, a);
  t = _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80));
  return _mm256_srli_epi16(t, 8);
}
__attribute__((target("avx2"))) inline __m256i partOver8(__m256i below, __m256i source) {
  const __m256i alphas =
      _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_add_epi16(source, partByteMul8(below, _mm256_sub_epi16(_mm256_set1_epi16(255), alphas)));
}

// Eight pixels at a time; how many pixels of the row it laid (a multiple of eight).
__attribute__((target("avx2"))) int layEightsAvx2(const quint32* f, const quint32* o, const quint32* t, quint32* d,
                                                  int width, quint32 fa, quint32 oa) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fa16 = _mm256_set1_epi16(short(fa)), oa16 = _mm256_set1_epi16(short(oa));
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i f8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x));
    const __m256i o8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + x));
    const __m256i t8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x));
    // Most of a pill is fill alone: its outline and text are see-through there.
    const bool noOutline = _mm256_testz_si256(o8, o8);
    const bool noText = _mm256_testz_si256(t8, t8);
    if (noOutline && noText && _mm256_testz_si256(f8, f8)) {
      // Clear pixels must be written too, since a new QImage starts uninitialised.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), zero);  // the margin and the corners
      continue;
    }
    // Unpacking works within each 128-bit half: `low` gets pixels 0, 1, 4, 5 and `high` gets 2, 3,
    // 6, 7. The pack below works by halves as well, which restores the order.
    __m256i low = partByteMul8(_mm256_unpacklo_epi8(f8, zero), fa16);
    __m256i high = partByteMul8(_mm256_unpackhi_epi8(f8, zero), fa16);
    // Skipping a clear outline is exact: laying 0 over a pixel multiplies it by 255 / 255.
    if (!noOutline) {
      low = partOver8(low, partByteMul8(_mm256_unpacklo_epi8(o8, zero), oa16));
      high = partOver8(high, partByteMul8(_mm256_unpackhi_epi8(o8, zero), oa16));
    }
    if (!noText) {
      low = partOver8(low, _mm256_unpacklo_epi8(t8, zero));
      high = partOver8(high, _mm256_unpackhi_epi8(t8, zero));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(low, high));
  }
  return x;
}
#endif

}  // namespace

int paintOpacity(double opacity) { return int(std::lround(std::clamp(opacity, 0.0, 1.0) * 256)); }

QImage layPillParts(const QImage& fill, int fillOpacity, const QImage& outline, int outlineOpacity,
                    const QImage& text) {
  QImage out(fill.size(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(fill.devicePixelRatio());
  // An empty fill gives a null picture, returned before any row is touched.
  if (out.isNull()) return out;
  const auto readable = [&](const QImage& part) {
    return part.size() == fill.size() && part.format() == QImage::Format_ARGB32_Premultiplied;
  };
  if (!readable(fill) || !readable(outline) || !readable(text)) {
    // Parts of another size or format than the fill's (the map's own parts
    // share one box): the painter lays them where they overlap.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(std::clamp(fillOpacity, 0, 256) / 256.0);
    p.drawImage(QPointF(0, 0), fill);
    p.setOpacity(std::clamp(outlineOpacity, 0, 256) / 256.0);
    p.drawImage(QPointF(0, 0), outline);
    p.setOpacity(1);
    p.drawImage(QPointF(0, 0), text);
    return out;
  }
  // The painter lays a picture at an opacity below one as its pixels times (opacity × 255) / 256.
  const quint32 fa = quint32(std::clamp(fillOpacity, 0, 256) * 255) >> 8;
  // For example 128 gives 32640 >> 8 = 127, and 256 gives 255, which leaves the pixels as they
  // are.
  const quint32 oa = quint32(std::clamp(outlineOpacity, 0, 256) * 255) >> 8;
  const int width = out.width();
#if defined(KORVEL_PILL_AVX2)
  const bool avx2 = pillLayersHaveAvx2();
#endif
  for (int y = 0; y < out.height(); ++y) {
    const auto* f = reinterpret_cast<const quint32*>(fill.constScanLine(y));
    const auto* o = reinterpret_cast<const quint32*>(outline.constScanLine(y));
    const auto* t = reinterpret_cast<const quint32*>(text.constScanLine(y));
    auto* d = reinterpret_cast<quint32*>(out.scanLine(y));
    int x = 0;
#if defined(KORVEL_PILL_AVX2)
    if (avx2) x = layEightsAvx2(f, o, t, d, width, fa, oa);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i fa16 = _mm_set1_epi16(short(fa)), oa16 = _mm_set1_epi16(short(oa));
    // After the AVX2 loop fewer than eight pixels remain, so this runs at most once a row; without
    // AVX2 it does the bulk.
    for (; x + 4 <= width; x += 4) {
      const __m128i f4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x));
      const __m128i o4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + x));
      const __m128i t4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x));
      // Most of a pill is fill alone: its outline and text are see-through there.
      const bool noOutline = _mm_movemask_epi8(_mm_cmpeq_epi32(o4, zero)) == 0xffff;
      const bool noText = _mm_movemask_epi8(_mm_cmpeq_epi32(t4, zero)) == 0xffff;
      if (noOutline && noText && _mm_movemask_epi8(_mm_cmpeq_epi32(f4, zero)) == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), zero);  // the margin and the corners
        continue;
      }
      __m128i low = partByteMul4(_mm_unpacklo_epi8(f4, zero), fa16);
      __m128i high = partByteMul4(_mm_unpackhi_epi8(f4, zero), fa16);
      if (!noOutline) {
        low = partOver4(low, partByteMul4(_mm_unpacklo_epi8(o4, zero), oa16));
        high = partOver4(high, partByteMul4(_mm_unpackhi_epi8(o4, zero), oa16));
      }
      if (!noText) {
        low = partOver4(low, _mm_unpacklo_epi8(t4, zero));
        high = partOver4(high, _mm_unpackhi_epi8(t4, zero));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(low, high));
    }
#endif
    // Text has no opacity of its own, hence 255.
    for (; x < width; ++x) d[x] = partOver(partOver(partByteMul(f[x], fa), o[x], oa), t[x], 255);
  }
  return out;
}

}  // namespace korvel
