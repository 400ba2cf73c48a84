#pragma once

// The application palette every view draws with. A theme carries one; a view
// outside any themed tree gets the fallback palette.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

namespace korvel {

struct BoxShadow {
  QColor color;
  double blurRadius = 0;
  double spreadRadius = 0;
  QPointF offset;
  bool operator==(const BoxShadow& other) const = default;
};

struct BorderSide {
  QColor color;
  double width = 1;
  bool operator==(const BorderSide& other) const = default;
};

struct KorvelColors {
  QColor accent;
  QColor accentGlow;
  QColor accentTertiary;
  QList<BoxShadow> glowShadows;
  QColor background;
  QColor panel;
  QColor panelAlt;
  QColor panelMuted;
  double radius = 12;
  double borderWidth = 1;
  QColor deepBackground;
  QColor deepSurface;
  BorderSide hairline;
  QColor selectionAccent;
  QColor selectionFill;
  QColor textPrimary;
  QColor textSecondary;
  QColor hoverFill;

  // The palette of a view outside the application's themed tree.
  static KorvelColors fallback();

  // This palette moved toward `other` by `t` (0 = this, 1 = other): colours,
  // radius, border width and hairline blend; shadows switch at the half-way point.
  KorvelColors lerp(const KorvelColors& other, double t) const;

  bool operator==(const KorvelColors& other) const = default;
};

// `color` with its alpha set to `opacity` (0..1) of full.
QColor withOpacity(const QColor& color, double opacity);
QColor lerpColor(const QColor& a, const QColor& b, double t);
// `top` laid over the opaque `bottom` (its alpha blends it in): an opaque colour.
QColor compositeOver(const QColor& top, const QColor& bottom);
// "rgba(r, g, b, a)" for a style sheet.
QString cssColor(const QColor& color);
// The relative luminance of an opaque colour (0 for black, 1 for white).
double relativeLuminance(const QColor& c);
// The contrast ratio of two opaque colours' relative luminances (1 to 21).
double colorContrast(const QColor& a, const QColor& b);
// `color` moved in lightness until it stands out from `background` by
// `ratio` (a contrast ratio of relative luminances).
QColor readableOn(const QColor& color, const QColor& background, double ratio = 3.0);

}  // namespace korvel
