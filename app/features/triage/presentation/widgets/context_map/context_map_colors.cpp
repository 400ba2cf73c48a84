#include "features/triage/presentation/widgets/context_map/context_map_colors.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

QColor rgb(QRgb value) { return QColor::fromRgb(value); }

const WordColorRamp kRamps[12] = {
    {rgb(0x1A0B2E), rgb(0x0CFFFC), rgb(0x5CFFCF), rgb(0x5CFFCF)},   // astra even
    {rgb(0x2D1B4E), rgb(0x6C009C), rgb(0x0BFFFF), rgb(0x0BFFFF)},   // astra odd
    {rgb(0xF0DAB0), rgb(0xCB900D), rgb(0xD45020), rgb(0xD45020)},   // desert even
    {rgb(0xF0DAB0), rgb(0xAB8B59), rgb(0x8C5A35), rgb(0x8C5A35)},   // desert odd
    {rgb(0x111111), rgb(0xFF00FF), rgb(0xFFFFFF), rgb(0xFFFFFF)},   // cyber even
    {rgb(0x111111), rgb(0x00FFFF), rgb(0xFFFFFF), rgb(0xFFFFFF)},   // cyber odd
    {rgb(0x001007), rgb(0x008F11), rgb(0x00FF41), rgb(0x00FF41)},   // bioglow even
    {rgb(0x002015), rgb(0x2060A6), rgb(0x00BA8C), rgb(0x00FF41)},   // bioglow odd
    {rgb(0x1E293B), rgb(0x64748B), rgb(0xCCFF00), rgb(0xCCFF00)},   // candy dark even
    {rgb(0x1E293B), rgb(0x1E40AF), rgb(0x3B82F6), rgb(0x3B82F6)},   // candy dark odd
    {rgb(0xDEE2E6), rgb(0x475569), rgb(0xCCFF00), rgb(0xCCFF00)},   // candy light even
    {rgb(0xDEE2E6), rgb(0x1F4E99), rgb(0x0F2547), rgb(0x0F2547)},   // candy light odd
};

const QColor kSlate = rgb(0x0F172A);

// The range of opacity a word's fill and (on a dark map) outline fade
// through with the depth opacity: pillFillColor and pillBorderColor.
constexpr double kFillFade = 0.9 - 0.35;
constexpr double kOutlineFade = 0.56 - 0.22;

// A cache of answers per pair of colours, for a frame asks the same
// questions of every word and the words of a turn share a few thousand
// colours. Emptied when full: the next frame asks again.
template <class Answer>
class PerColourPair {
 public:
  template <class Work>
  Answer operator()(const QColor& a, const QColor& b, const Work& work) {
    const std::pair<quint64, quint64> key{a.rgba64(), b.rgba64()};
    if (const auto it = kept_.constFind(key); it != kept_.constEnd()) return *it;
    if (kept_.size() >= 8192) kept_.clear();
    return *kept_.insert(key, work());
  }

 private:
  QHash<std::pair<quint64, quint64>, Answer> kept_;
};

// Whether white reads better than `darkText` on the opaque `pill`.
bool lightTextReads(const QColor& pill, const QColor& darkText) {
  thread_local PerColourPair<bool> kept;
  return kept(pill, darkText, [&] {
    return colorContrast(Qt::white, pill) >= colorContrast(laidOver(darkText, pill), pill);
  });
}

double keptContrast(const QColor& a, const QColor& b) {
  thread_local PerColourPair<double> kept;
  return kept(a, b, [&] { return colorContrast(a, b); });
}

}  // namespace

double alphaFrom255(int value) { return std::clamp(value / 255.0, 0.0, 1.0); }

QColor lerpArgb(const QColor& a, const QColor& b, double t) {
  const auto ch = [t](float x, float y) { return float(x + (y - x) * t); };
  QColor out;
  out.setRgbF(ch(a.redF(), b.redF()), ch(a.greenF(), b.greenF()), ch(a.blueF(), b.blueF()),
              ch(a.alphaF(), b.alphaF()));
  return out;
}

QColor laidOver(const QColor& color, const QColor& below) {
  const double a = color.alphaF();
  const auto ch = [a](float top, float under) { return float(top * a + under * (1 - a)); };
  return QColor::fromRgbF(ch(color.redF(), below.redF()), ch(color.greenF(), below.greenF()),
                          ch(color.blueF(), below.blueF()));
}

QColor WordColorRamp::resolve(bool selected, double x) const {
  const double t = std::clamp(x, 0.0, 1.0);
  const QColor base = t >= 0.58 ? lerpArgb(mid, high, (t - 0.58) / 0.42) : lerpArgb(low, mid, t / 0.58);
  return selected ? lerpArgb(base, selectedAccent, 0.28) : base;
}

const WordColorRamp& wordColorRamp(ThemeVariant variant, bool oddStrand, bool isDarkMode) {
  int row = 0;
  switch (variant) {
    case ThemeVariant::astra:
      row = 0;
      break;
    case ThemeVariant::desert:
      row = 2;
      break;
    case ThemeVariant::cyber:
      row = 4;
      break;
    case ThemeVariant::bioglow:
      row = 6;
      break;
    case ThemeVariant::candy:
      row = isDarkMode ? 8 : 10;
      break;
  }
  return kRamps[row + (oddStrand ? 1 : 0)];
}

QColor frequencyColor(const CanvasWord& word, const PillLook& look, bool selected) {
  return wordColorRamp(look.variant, word.isOddStrand, look.isDarkMode).resolve(selected, word.weight);
}

QColor pillFillColor(const CanvasWord& word, const PillLook& look, bool hovered, double depthOpacity,
                     double emphasis) {
  QColor color = frequencyColor(word, look);
  if (emphasis > 0) color = lerpArgb(color, frequencyColor(word, look, true), std::clamp(emphasis, 0.0, 1.0));
  double o = std::lerp(0.35, 0.35 + kFillFade, std::clamp(depthOpacity, 0.0, 1.0));
  if (look.hasSelection && emphasis == 0 && !hovered) o *= 0.3;
  if (emphasis > 0) o = std::lerp(o, 0.96, std::clamp(emphasis, 0.0, 1.0));
  if (hovered) o = std::clamp(o + 0.12, 0.0, 1.0);
  return withAlpha(color, o);
}

QColor pillBorderColor(const CanvasWord& word, const PillLook& look, double depthOpacity, double emphasis,
                       bool isHovered) {
  QColor color = look.isDarkMode ? withAlpha(Qt::white, std::lerp(0.22, 0.22 + kOutlineFade, depthOpacity))
                                 : withAlpha(kSlate, std::lerp(0.14, 0.38, depthOpacity));
  if (emphasis > 0) color = lerpArgb(color, frequencyColor(word, look, true), std::clamp(emphasis, 0.0, 1.0));
  if (isHovered) color = withAlpha(frequencyColor(word, look, true), 0.98);
  if (look.hasSelection && emphasis == 0 && !isHovered) color.setAlphaF(float(color.alphaF() * 0.48));
  return color;
}

int depthFadeSteps(const PillLook& look, bool hovered, double emphasis) {
  // How fast the fill's and the outline's opacity change with the depth
  // opacity, as pillFillColor and pillBorderColor work them out (a hovered
  // fill's clamp only slows it).
  const double e = std::clamp(emphasis, 0.0, 1.0);
  const bool dimmed = look.hasSelection && e == 0 && !hovered;
  const double fill = kFillFade * (dimmed ? 0.3 : 1) * (1 - e);
  const double outline = hovered ? 0 : (look.isDarkMode ? kOutlineFade : 0.24) * (dimmed ? 0.48 : 1) * (1 - e);
  const double share = std::max(fill / kFillFade, outline / kOutlineFade);
  return std::clamp(int(std::ceil(kMostDepthFadeSteps * share - 1e-9)), 1, kMostDepthFadeSteps);
}

QColor pillTextColor(const CanvasWord& word, const PillLook& look, const QColor& fill, bool hovered,
                     double emphasis) {
  // The pill is translucent: its text stands on the fill and what shows through it.
  const QColor backdrop = look.backdrop.isValid() ? QColor(look.backdrop.rgb())
                                                  : (look.isDarkMode ? QColor(Qt::black) : QColor(Qt::white));
  const QColor pill = laidOver(fill, backdrop);
  const QColor ink = look.variant == ThemeVariant::candy ? kSlate : (look.isDarkMode ? rgb(0x001007) : rgb(0x332211));
  const QColor darkText = withAlpha(ink, 0.96);
  const bool lightText = lightTextReads(pill, darkText);
  QColor base = lightText ? QColor(Qt::white) : darkText;
  if (hovered) return base;
  if (emphasis > 0 && !lightText) {
    // A selected word's dark text takes a little of the light or of its ramp, while it still reads as well as 4.5:1.
    const QColor tinted = lerpArgb(base, look.isDarkMode ? QColor(Qt::white) : frequencyColor(word, look, true),
                                   std::clamp(0.35 * emphasis, 0.0, 1.0));
    if (keptContrast(laidOver(tinted, pill), pill) >= 4.5) base = tinted;
  }
  if (look.hasSelection && emphasis == 0) base.setAlphaF(float(base.alphaF() * 0.52));
  return base;
}

QColor withAlpha(QColor c, double opacity) {
  c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
  return c;
}

}  // namespace korvel
