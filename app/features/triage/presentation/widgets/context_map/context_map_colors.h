#pragma once

// The colours of the keyword context map's pills and links: the twelve colour
// ramps by theme variant and strand, and how depth, selection emphasis and
// hover change a pill's fill, border and text. Pure functions.

#include <QColor>

#include "core/state/settings_state.h"
#include "core/theme/korvel_colors.h"
#include "features/triage/presentation/widgets/context_map/context_map_model.h"

namespace korvel {

struct WordColorRamp {
  QColor low, mid, high, selectedAccent;
  // The ramp at weight `x`; mixed 28 % towards `selectedAccent` when selected.
  QColor resolve(bool selected, double x) const;
};

// What the painter knows when it colours one word.
struct PillLook {
  ThemeVariant variant = ThemeVariant::astra;
  bool isDarkMode = true;
  bool hasSelection = false;
  // What the translucent pills are laid over: the theme's window colour
  // (black or white by the mode when none is given).
  QColor backdrop{};
};

const WordColorRamp& wordColorRamp(ThemeVariant variant, bool oddStrand, bool isDarkMode);
QColor frequencyColor(const CanvasWord& word, const PillLook& look, bool selected = false);
// `depthOpacity` is the word's depth opacity G; `emphasis` its selection emphasis e.
QColor pillFillColor(const CanvasWord& word, const PillLook& look, bool hovered, double depthOpacity, double emphasis);
QColor pillBorderColor(const CanvasWord& word, const PillLook& look, double depthOpacity, double emphasis,
                       bool isHovered);
// A word's fill and outline fade with depth in steps, each no more than
// 1/kMostDepthFadeSteps of the range an unselected word of a map without a
// selection fades through (under 3/255 of the fill's opacity and 2/255 of the
// outline's), so a word turning in depth lays the same picture for a while.
// The steps a word takes: fewer where its fading is dimmed (the other words of
// a selection) or held (a selected word), which keeps each step as small.
inline constexpr int kMostDepthFadeSteps = 48;
int depthFadeSteps(const PillLook& look, bool hovered, double emphasis);
// Light or dark text, whichever reads better on the pill as it shows: `fill` laid over the backdrop.
QColor pillTextColor(const CanvasWord& word, const PillLook& look, const QColor& fill, bool hovered, double emphasis);

// Per channel, straight alpha.
QColor lerpArgb(const QColor& a, const QColor& b, double t);
// `color` laid over the opaque `below`: an opaque colour.
QColor laidOver(const QColor& color, const QColor& below);
// clamp(value / 255, 0, 1).
double alphaFrom255(int value);
// `c` at `opacity` (clamped to 0…1), kept at the colour's full alpha precision.
QColor withAlpha(QColor c, double opacity);

}  // namespace korvel
