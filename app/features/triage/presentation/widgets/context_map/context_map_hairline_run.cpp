#include "features/triage/presentation/widgets/context_map/context_map_hairline_run.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {
namespace {

constexpr qint64 kOne = 65536;  // 1.0 in 16.16 fixed point

// Rounded to the nearest, halves away from zero (as llround, without the call).
qint64 rounded(double value) { return qint64(value + (value < 0 ? -0.5 : 0.5)); }

// As std::floor and std::ceil to an int, inline (without SSE4.1 they are calls).
int floorInt(double value) {
  const int i = int(value);
  return i - (value < i);
}
int ceilInt(double value) {
  const int i = int(value);
  return i + (value > i);
}

// Source over, premultiplied: the ink `s*` (0..255, colour never above
// alpha) plus what lies below seen through it, two channels per multiply.
Q_ALWAYS_INLINE void over(uint* pixel, uint sa, uint sr, uint sg, uint sb) {
  const uint keep = 255 - sa;
  const uint below = *pixel;
  uint redBlue = (below & 0xff00ff) * keep;
  redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  uint alphaGreen = ((below >> 8) & 0xff00ff) * keep;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  *pixel = ((sa << 24) | (sr << 16) | (sg << 8) | sb) + (alphaGreen | redBlue);
}

// The ink (8.8 fixed point per channel) at `coverage` (of 256) over a pixel.
Q_ALWAYS_INLINE void inkOver(uint* pixel, uint r, uint g, uint b, uint a, uint coverage) {
  const uint sa = (a * coverage) >> 16;
  if (sa == 0) return;
  over(pixel, sa, std::min((r * coverage) >> 16, sa), std::min((g * coverage) >> 16, sa),
       std::min((b * coverage) >> 16, sa));
}

#if defined(__SSE2__)
// The same with four channels to a register, 16 bits each (b, g, r, a; one
// or two pixels): the same arithmetic, so the same pixels as above.
struct Lanes {
  // Source over of `source` (channels 0..255, colour never above alpha) onto
  // `below` (bytes), as 16-bit channels.
  static Q_ALWAYS_INLINE __m128i over(__m128i source, __m128i below) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xff), 0xff);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    __m128i t = _mm_mullo_epi16(_mm_unpacklo_epi8(below, zero), keep);
    t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
    return _mm_packus_epi16(_mm_add_epi16(t, source), zero);
  }
  // Colour never above alpha, per pixel.
  static Q_ALWAYS_INLINE __m128i capped(__m128i source) {
    return _mm_min_epi16(source, _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xff), 0xff));
  }
  // The ink (16.16 per 32-bit channel) in 8.8, as 16-bit channels, twice.
  static Q_ALWAYS_INLINE __m128i fixed88(__m128i ink) {
    // (Packing saturates signed: moved down by 2^15 and back.)
    const __m128i shifted = _mm_sub_epi32(_mm_srli_epi32(ink, 8), _mm_set1_epi32(0x8000));
    return _mm_xor_si128(_mm_packs_epi32(shifted, shifted), _mm_set1_epi16(short(0x8000)));
  }
};
#endif

}  // namespace

std::optional<HairlineRun> HairlineRun::make(QPointF a, QPointF b, const HairlineInk& from, const HairlineInk& to,
                                             bool last, Kind kind, double width) {
  HairlineRun run;
  run.kind_ = kind == Kind::wide && !(width > 1.0) ? Kind::smooth : kind;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const bool steep = std::abs(dy) > std::abs(dx);
  // Along the major axis the piece covers the pixel centres from its start up
  // to (not at) its end; across it the ink is split between the pixels around the path.
  const double major0 = steep ? a.y() : a.x(), major1 = steep ? b.y() : b.x();
  const double minor0 = steep ? a.x() : a.y();
  const double span = major1 - major0;
  const auto fixedInk = [](double value) {
    return std::int32_t(rounded(std::clamp(value, 0.0, 255.0) * kOne)) + 128;
  };
  if (span == 0) {
    // A piece of no length: the end of a path, its whole ink in its pixel.
    if (!last) return std::nullopt;
    const int x = floorInt(a.x()), y = floorInt(a.y());
    run.kind_ = Kind::stepped;
    run.first_ = x;
    run.count_ = 1;
    run.step_ = 1;
    run.steep_ = false;
    run.across_ = qint64(y) * kOne - kOne / 2;
    run.acrossStep_ = 0;
    run.acrossReal_ = run.acrossRealStep_ = 0;
    run.extent_ = 1;
    const double channels[4] = {from.b, from.g, from.r, from.a};
    for (int c = 0; c < 4; ++c) {
      run.ink_[c] = fixedInk(channels[c]);
      run.inkStep_[c] = 0;
    }
    run.solid_ = true;
    run.box_ = QRect(x, y, 1, 1);
    return run;
  }
  const double perSpan = 1.0 / span;
  const double slope = (steep ? dx : dy) * perSpan;
  const int step = span > 0 ? 1 : -1;
  // Pixel centres c + 0.5 within [major0, major1) in the direction of travel.
  int first, end;
  if (step > 0) {
    first = ceilInt(major0 - 0.5);
    end = last ? floorInt(major1 - 0.5) + 1 : ceilInt(major1 - 0.5);
  } else {
    first = floorInt(major0 - 0.5);
    end = last ? ceilInt(major1 - 0.5) - 1 : floorInt(major1 - 0.5);
  }
  if (first == end) return std::nullopt;
  run.steep_ = steep;
  run.step_ = step;
  run.first_ = first;
  run.count_ = (end - first) * step;
  // The ink at the first and the last pixel; the change per step is cut
  // towards zero, so the ink never passes the last pixel's (nor leaves 0..255).
  const double along0 = first + 0.5 - major0;
  const double t0 = along0 * perSpan, t1 = (along0 + double(run.count_ - 1) * step) * perSpan;
  const double froms[4] = {from.b, from.g, from.r, from.a}, tos[4] = {to.b, to.g, to.r, to.a};
  if (froms[0] == tos[0] && froms[1] == tos[1] && froms[2] == tos[2] && froms[3] == tos[3]) {
    // One ink all along (a link between two words of one look): no change per step.
    for (int c = 0; c < 4; ++c) {
      run.ink_[c] = fixedInk(froms[c]);
      run.inkStep_[c] = 0;
    }
    run.solid_ = true;
  } else {
    // (A multiply, not four integer divisions: either way the change is cut
    // towards zero, at most one 16.16 step short.)
    const double perStep = run.count_ > 1 ? 1.0 / (run.count_ - 1) : 0.0;
    bool solid = true;
    for (int c = 0; c < 4; ++c) {
      const std::int32_t start = fixedInk(froms[c] + (tos[c] - froms[c]) * t0);
      const std::int32_t finish = fixedInk(froms[c] + (tos[c] - froms[c]) * t1);
      run.ink_[c] = start;
      run.inkStep_[c] = start == finish ? 0 : std::int32_t(double(finish - start) * perStep);
      solid = solid && run.inkStep_[c] == 0;
    }
    run.solid_ = solid;
  }
  const double across = minor0 + slope * along0 - 0.5;
  const double acrossStep = slope * step;
  run.across_ = rounded(across * kOne);
  run.acrossStep_ = rounded(acrossStep * kOne);
  run.acrossReal_ = across;
  run.acrossRealStep_ = acrossStep;
  // A stroke wider than one pixel covers its width across its path, which
  // spans sqrt(1 + slope²) times that along the minor axis.
  run.extent_ = run.kind_ == Kind::wide ? width * std::sqrt(1 + slope * slope) : 1.0;
  const int reach = ceilInt(run.extent_ / 2) + 2;
  run.box_ = QRect(QPoint(floorInt(std::min(a.x(), b.x())) - reach, floorInt(std::min(a.y(), b.y())) - reach),
                   QPoint(ceilInt(std::max(a.x(), b.x())) + reach - 1, ceilInt(std::max(a.y(), b.y())) + reach - 1));
  return run;
}

void HairlineRun::draw(const HairlinePixels& pixels, const QRect& clip) const {
  if (count_ <= 0 || box_.right() < clip.left() || box_.left() > clip.right() || box_.bottom() < clip.top() ||
      box_.top() > clip.bottom())
    return;
  if (clip.contains(box_)) {
    // All of it (most pieces of a frame laid band by band): no step needs a look at the clip.
    switch (kind_) {
      case Kind::smooth:
        return steep_ ? walk<true, Kind::smooth, false>(pixels, clip, 0, count_)
                      : walk<false, Kind::smooth, false>(pixels, clip, 0, count_);
      case Kind::stepped:
        return steep_ ? walk<true, Kind::stepped, false>(pixels, clip, 0, count_)
                      : walk<false, Kind::stepped, false>(pixels, clip, 0, count_);
      case Kind::wide:
        break;  // (rare: the general walk)
    }
  }
  // The steps whose major coordinate lies in the clip…
  const int majorLo = steep_ ? clip.top() : clip.left(), majorHi = steep_ ? clip.bottom() : clip.right();
  const int minorLo = steep_ ? clip.left() : clip.top(), minorHi = steep_ ? clip.right() : clip.bottom();
  qint64 lo = step_ > 0 ? qint64(majorLo) - first_ : qint64(first_) - majorHi;
  qint64 hi = step_ > 0 ? qint64(majorHi) - first_ : qint64(first_) - majorLo;
  lo = std::max<qint64>(lo, 0);
  hi = std::min<qint64>(hi, count_ - 1);
  // …and whose pixels across the path may: step i's minor coordinate is
  // n = (key + i · acrossStep) >> 16 and it writes n + [below, above]. Worked
  // out in floating point with a step to spare at each end (each pixel is
  // checked against the clip as it is written).
  const qint64 key = across_ + (kind_ == Kind::stepped ? kOne / 2 : 0);
  int below = 0, above = 0;
  if (kind_ == Kind::smooth) above = 1;
  if (kind_ == Kind::wide) {
    above = int(std::ceil(extent_ / 2)) + 2;  // a pixel to spare for the rounding of the two positions
    below = -above;
  }
  const double least = double((qint64(minorLo) - above) * kOne - key);        // i · acrossStep ≥ least
  const double most = double((qint64(minorHi) - below + 1) * kOne - key - 1);  // i · acrossStep ≤ most
  const double s = double(acrossStep_);
  if (s > 0) {
    lo = std::max(lo, qint64(std::floor(least / s)) - 1);
    hi = std::min(hi, qint64(std::ceil(most / s)) + 1);
  } else if (s < 0) {
    lo = std::max(lo, qint64(std::floor(most / s)) - 1);
    hi = std::min(hi, qint64(std::ceil(least / s)) + 1);
  } else if (least > 0 || most < 0) {
    return;
  }
  if (lo > hi) return;
  const int from = int(lo), to = int(hi) + 1;
  switch (kind_) {
    case Kind::smooth:
      return steep_ ? walk<true, Kind::smooth, true>(pixels, clip, from, to)
                    : walk<false, Kind::smooth, true>(pixels, clip, from, to);
    case Kind::stepped:
      return steep_ ? walk<true, Kind::stepped, true>(pixels, clip, from, to)
                    : walk<false, Kind::stepped, true>(pixels, clip, from, to);
    case Kind::wide:
      return steep_ ? walk<true, Kind::wide, true>(pixels, clip, from, to) : walk<false, Kind::wide, true>(pixels, clip, from, to);
  }
}

template <bool Steep, HairlineRun::Kind K, bool Clipped>
void HairlineRun::walk(const HairlinePixels& target, const QRect& clip, int from, int to) const {
  // Everything the loop reads in locals: a pixel written through a pointer
  // could otherwise be taken to change them, and each step would load them again.
  const qsizetype stride = target.stride;
  const int minorLo = Steep ? clip.left() : clip.top(), minorHi = Steep ? clip.right() : clip.bottom();
  const int step = step_;
  const int m0 = first_ + from * step;
  // The pixels of step i lie at `line + n * across` (n: the minor coordinate),
  // and `line` moves on by `advance` a step: a row for a steep walk, a pixel for a shallow one.
  uchar* line = Steep ? target.bits + qsizetype(m0 + target.dy) * stride + qsizetype(target.dx) * 4
                      : target.bits + qsizetype(target.dy) * stride + qsizetype(m0 + target.dx) * 4;
  const qsizetype advance = Steep ? stride * step : qsizetype(4) * step;
  const qsizetype acrossBytes = Steep ? 4 : stride;
  const auto at = [acrossBytes](uchar* start, int minor) {
    return reinterpret_cast<uint*>(start + qsizetype(minor) * acrossBytes);
  };
  const auto inside = [minorLo, minorHi](int n) { return !Clipped || (n >= minorLo && n <= minorHi); };
  const qint64 acrossStep = acrossStep_;
  qint64 across = across_ + qint64(from) * acrossStep;
  const std::int32_t db = inkStep_[0], dg = inkStep_[1], dr = inkStep_[2], da = inkStep_[3];
  std::int32_t b = ink_[0] + from * db, g = ink_[1] + from * dg, r = ink_[2] + from * dr, a = ink_[3] + from * da;
  const double acrossReal = acrossReal_, acrossRealStep = acrossRealStep_, halfExtent = extent_ / 2;
#if defined(__SSE2__)
  if constexpr (K == Kind::stepped) {
    if (solid_) {
      // One ink: one source pixel for the whole walk.
      const __m128i channels = _mm_srli_epi32(_mm_setr_epi32(b, g, r, a), 16);
      const __m128i source = Lanes::capped(_mm_packs_epi32(channels, channels));
      if (_mm_cvtsi128_si32(_mm_srli_si128(source, 6)) == 0) return;  // no alpha: nothing to lay
      across += kOne / 2;
      int i = from;
      if constexpr (!Clipped) {
        // Two steps at a time, their two pixels blended in one register (the
        // source holds the ink twice). Two steps never share a pixel.
        for (; i + 1 < to; i += 2, across += 2 * acrossStep, line += 2 * advance) {
          uint* first = at(line, int(across >> 16));
          uint* second = at(line + advance, int((across + acrossStep) >> 16));
          const __m128i below = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(*first)), _mm_cvtsi32_si128(int(*second)));
          const __m128i result = Lanes::over(source, below);
          *first = uint(_mm_cvtsi128_si32(result));
          *second = uint(_mm_cvtsi128_si32(_mm_srli_si128(result, 4)));
        }
      }
      for (; i < to; ++i, across += acrossStep, line += advance) {
        const int n = int(across >> 16);
        if (!inside(n)) continue;
        uint* pixel = at(line, n);
        *pixel = uint(_mm_cvtsi128_si32(Lanes::over(source, _mm_cvtsi32_si128(int(*pixel)))));
      }
      return;
    }
  }
  if constexpr (K != Kind::wide) {
    __m128i ink = _mm_setr_epi32(b, g, r, a);
    const __m128i inkStep = _mm_setr_epi32(db, dg, dr, da);
    for (int i = from; i < to; ++i, across += acrossStep, line += advance, ink = _mm_add_epi32(ink, inkStep)) {
      if constexpr (K == Kind::stepped) {
        const int n = int((across + kOne / 2) >> 16);
        if (!inside(n)) continue;
        const __m128i channels = _mm_srli_epi32(ink, 16);
        const __m128i source = Lanes::capped(_mm_packs_epi32(channels, channels));
        uint* pixel = at(line, n);
        *pixel = uint(_mm_cvtsi128_si32(Lanes::over(source, _mm_cvtsi32_si128(int(*pixel)))));
      } else {
        const int n = int(across >> 16);
        const int share = int(((across & 0xffff) + 128) >> 8);  // of the lower pixel, of 256
        // Coverage: 256 − share for the upper pixel's four channels, share for the lower's.
        __m128i coverage = _mm_cvtsi32_si128((share << 16) | (256 - share));
        coverage = _mm_unpacklo_epi16(coverage, coverage);
        coverage = _mm_unpacklo_epi32(coverage, coverage);
        const __m128i source = Lanes::capped(_mm_mulhi_epu16(Lanes::fixed88(ink), coverage));
        if (!Clipped || (n >= minorLo && n < minorHi)) {
          uint* upper = at(line, n);
          if constexpr (Steep) {
            // Side by side in one row.
            const __m128i below = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(upper), Lanes::over(source, below));
          } else {
            uint* lower = at(line, n + 1);
            const __m128i below = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(*upper)), _mm_cvtsi32_si128(int(*lower)));
            const __m128i result = Lanes::over(source, below);
            *upper = uint(_mm_cvtsi128_si32(result));
            *lower = uint(_mm_cvtsi128_si32(_mm_srli_si128(result, 4)));
          }
        } else {
          // One of the two lies outside the clip.
          const __m128i ink88 = _mm_srli_epi32(ink, 8);
          const uint b8 = uint(_mm_extract_epi16(ink88, 0)), g8 = uint(_mm_extract_epi16(ink88, 2)),
                     r8 = uint(_mm_extract_epi16(ink88, 4)), a8 = uint(_mm_extract_epi16(ink88, 6));
          if (inside(n)) inkOver(at(line, n), r8, g8, b8, a8, uint(256 - share));
          if (inside(n + 1)) inkOver(at(line, n + 1), r8, g8, b8, a8, uint(share));
        }
      }
    }
    return;
  }
#endif
  for (int i = from; i < to; ++i, across += acrossStep, line += advance, b += db, g += dg, r += dr, a += da) {
    if constexpr (K == Kind::stepped) {
      // The whole ink in the nearest pixel.
      const int n = int((across + kOne / 2) >> 16);
      const uint sa = uint(a) >> 16;
      if (!inside(n) || sa == 0) continue;
      over(at(line, n), sa, std::min(uint(r) >> 16, sa), std::min(uint(g) >> 16, sa), std::min(uint(b) >> 16, sa));
    } else if constexpr (K == Kind::smooth) {
      const int n = int(across >> 16);
      const uint share = uint(((across & 0xffff) + 128) >> 8);  // of the lower pixel, of 256
      const uint r8 = uint(r) >> 8, g8 = uint(g) >> 8, b8 = uint(b) >> 8, a8 = uint(a) >> 8;
      if (inside(n)) inkOver(at(line, n), r8, g8, b8, a8, 256 - share);
      if (inside(n + 1)) inkOver(at(line, n + 1), r8, g8, b8, a8, share);
    } else {
      // The pixels under [centre − extent/2, centre + extent/2], each by its share of it.
      const double centre = acrossReal + double(i) * acrossRealStep + 0.5;
      const double low = centre - halfExtent, high = centre + halfExtent;
      const int top = std::max(int(std::floor(low)), minorLo), bottom = std::min(int(std::ceil(high)) - 1, minorHi);
      const uint r8 = uint(r) >> 8, g8 = uint(g) >> 8, b8 = uint(b) >> 8, a8 = uint(a) >> 8;
      for (int n = top; n <= bottom; ++n) {
        const double share = std::min(high, n + 1.0) - std::max(low, double(n));
        inkOver(at(line, n), r8, g8, b8, a8, uint(std::max(0, int(share * 256 + 0.5))));
      }
    }
  }
}

}  // namespace korvel
