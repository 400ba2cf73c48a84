#pragma once

// What the keyword context map draws behind and over its words: the matrix
// rain of the bioglow theme, the action rings that breathe with the heartbeat
// and answer selections and drags, the radial glow and vignette of the
// background, the small animated helix of the empty state, and the lasso.

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

#include "core/state/settings_state.h"

class QPainter;

namespace korvel {

// What the background reacts to: the heartbeat, selection changes, drags and the phase.
struct BackgroundCues {
  bool isDarkMode = true;
  QColor accent;
  double ecgPulse = 0;
  double selectionPulse = 0;
  int selectionDirection = 1;
  double dragEnergy = 0;
  double phase = 0;
  bool operator==(const BackgroundCues&) const = default;
};

struct MatrixRainColumn {
  double x = 0;       // fraction of the width
  double speed = 0;   // 0.3..1.0
  double length = 0;  // 0.4..1.0
  QChar glyph;
};

// The 81 glyphs: half-width katakana U+FF71…U+FF9D, 0-9, A-Z.
const QString& matrixRainGlyphs();
// The 60 columns, the same on every run and platform (seed 42).
const std::vector<MatrixRainColumn>& matrixRainColumns();

class MatrixRainPainter {
 public:
  // Where a column's head stands, and whether the rain falls (+1) or rises (−1).
  struct ColumnPlacement {
    double cx = 0, headY = 0, trail = 0;
  };
  static ColumnPlacement place(const MatrixRainColumn& column, const QSizeF& size, const BackgroundCues& s);
  static double activity(const BackgroundCues& s);

  void paint(QPainter& painter, const QSizeF& size, const BackgroundCues& s);

 private:
  // A glyph with its glow, blurred once per glyph, size, blur and colour.
  const QPixmap& glyphPicture(QChar glyph, int pixelSize, int blur, const QColor& accent, qreal dpr);
  QHash<QString, QPixmap> glyphs_;
};

class HalvexActionRingPainter {
 public:
  static void paint(QPainter& painter, const QSizeF& size, const BackgroundCues& s);
  // The selection ring's radius for the smaller side `m`, or none when it is not drawn.
  static std::optional<double> selectionRingRadius(double m, const BackgroundCues& s);
};

class BackgroundLayerCache;

// The background view: glow, then the rain (bioglow with its setting on),
// then the rings, then a vignette. Nothing without a positive size.
struct StaticHalvexBackground {
  BackgroundCues cues;
  bool exploringIdle = false;
  double intensity = 0;
  double helixRadius = 0;
  ThemeVariant themeVariant = ThemeVariant::astra;
  bool enableBioglowMatrixEffect = true;

  bool drawsRain() const { return themeVariant == ThemeVariant::bioglow && enableBioglowMatrixEffect; }
  // The glow's radius as a fraction of the shorter side.
  double glowRadiusFraction(const QSizeF& size) const;
  // `exploringLook` is the eased 600 ms blend towards the exploring glow (0..1).
  void paint(QPainter& painter, const QSizeF& size, MatrixRainPainter& rain, double exploringLook) const;
  // The same, with the glow and the vignette taken from `layers`.
  void paint(QPainter& painter, const QSizeF& size, MatrixRainPainter& rain, double exploringLook,
             BackgroundLayerCache& layers) const;

  // The two layers that cover the whole size, drawn straight.
  void paintGlow(QPainter& painter, const QSizeF& size, double exploringLook) const;
  void paintVignette(QPainter& painter, const QSizeF& size) const;
};

// The glow and the vignette cover the whole map and cost the most of a frame
// under software rendering (a radial gradient per pixel). They are drawn once
// into pictures and reused while their look holds: the intensity and the
// exploring blend in steps of 1/40 (about one level of 255, below what shows),
// the size, the colours, the theme and the screen's pixel ratio. The heartbeat
// moves the intensity a step a few times a second; a turning map reuses the
// pictures in every other frame. One picture per layer is kept.
class BackgroundLayerCache {
 public:
  static constexpr int kLevels = 40;

  const QPixmap& glow(const StaticHalvexBackground& background, const QSizeF& size, double exploringLook, qreal dpr);
  const QPixmap& vignette(const StaticHalvexBackground& background, const QSizeF& size, qreal dpr);
  // How many pictures were drawn so far (both layers).
  int drawn() const { return drawn_; }

 private:
  struct Layer {
    QString key;
    QPixmap picture;
  };
  template <class Paint>
  const QPixmap& render(Layer& layer, const QString& key, const QSizeF& size, qreal dpr, Paint paint);

  Layer glow_;
  Layer vignette_;
  int drawn_ = 0;
};

// Two sine strands with seven rungs, scrolling one wave per 1.8 s; `value` 0..1.
void paintEmptyHelixGhost(QPainter& painter, const QSizeF& size, double value, bool isDarkMode, const QColor& accent);

// The lasso's filled shape and open outline; nothing under 2 points.
void paintLasso(QPainter& painter, const std::vector<QPointF>& points, const QColor& accent, bool isDarkMode);

}  // namespace korvel
