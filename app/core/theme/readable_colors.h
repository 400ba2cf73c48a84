#pragma once

// Contrast between a colour and what lies behind it, and the shades of the
// accent that text and small icons take so they can be read.

#include <QColor>
#include <QList>

#include <initializer_list>

#include "core/theme/korvel_theme.h"

namespace korvel {

// What text and small icons must reach against what is behind them.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kIconContrast = 3.0;
// Secondary text is mostly small type, whose thin strokes render lighter than
// their colour: its colour keeps this much contrast so that the strokes still
// reach the text's 4.5:1 on screen.
inline constexpr double kSmallTextContrast = 5.5;
// Quiet text in the body face (a description under a setting, a label beside
// its icon, a segment not chosen, a placeholder, a row's tag or path) is small
// and light: most of its letters draw lighter than its colour, so its colour
// keeps this much contrast for the letters themselves to reach 4.5:1, not
// only the darkest pixel of one.
inline constexpr double kQuietTextContrast = 7.0;
// The secondary text of a theme whose body face has hairline strokes
// (Rajdhani), whose letters draw at about half their colour's contrast.
inline constexpr double kHairlineFaceTextContrast = 13.0;

// `color` moved in lightness until it reads at `ratio` against every one of
// `backgrounds` (all light or all dark); a colour that already reads stays.
QColor readableOnAll(const QColor& color, std::initializer_list<QColor> backgrounds, double ratio = kTextContrast);
QColor readableOnAll(const QColor& color, const QList<QColor>& backgrounds, double ratio = kTextContrast);

// `color` as quiet text on every one of `grounds`: at kQuietTextContrast, and
// never fainter than the palette's secondary text reads on its window (which
// a theme with a hairline body face keeps far darker).
QColor quietText(const QColor& color, const QList<QColor>& grounds, const KorvelColors& colors);

// The theme's accent for text and small icons: the primary, or a shade of it
// that reads at 4.5:1 on the background, the panels and raised surfaces. The
// palette's Link role, text buttons and the snack bar's action take it.
QColor themeAccentText(const KorvelThemeData& theme);

}  // namespace korvel
