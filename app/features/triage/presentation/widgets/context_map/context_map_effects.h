#pragma once

// What the keyword context map draws behind and over its words: the matrix
// rain of the bioglow theme, the action rings that breathe with the heartbeat
// and answer selections and drags, the radial glow and vignette of the
// background, the small animated helix of the empty state, and the lasso.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRadialGradient>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/state/settings_state.h"
#include "features/triage/presentation/widgets/context_map/context_map_radial_fill.h"

class QPainter;

namespace korvel {

class HairlineLayer;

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
  // The rings go into `hairlines` when given.
  static void paint(QPainter& painter, const QSizeF& size, const BackgroundCues& s,
                    HairlineLayer* hairlines = nullptr);
  // The selection ring's radius for the smaller side `m`, or none when it is not drawn.
  static std::optional<double> selectionRingRadius(double m, const BackgroundCues& s);
};

class BackgroundLayerCache;

// What lies under the map: a picture of what its parent draws there, in
// device pixels (32-bit and opaque: RGB32 or premultiplied), and where the
// map's first pixel lies in it.
struct MapUnderlay {
  QImage picture;
  QPoint origin;
};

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
  // The same for a frame of a shown map: the glow, the vignette and
  // `still` (the parts of the word layer that never move) come as one picture
  // from `layers`; the rain and the rings, which move, are drawn over it.
  // With `hairlines`, all of it goes there instead (the layer's frame starts
  // on that picture, unless it keeps its last frame), for the caller to lay
  // onto the canvas at once; the picture must live until then.
  void paint(QPainter& painter, const QSizeF& size, MatrixRainPainter& rain, double exploringLook,
             BackgroundLayerCache& layers, const QString& stillKey, const std::function<void(QPainter&)>& still,
             HairlineLayer* hairlines = nullptr) const;

  // The two layers that cover the whole size, drawn straight.
  void paintGlow(QPainter& painter, const QSizeF& size, double exploringLook) const;
  void paintVignette(QPainter& painter, const QSizeF& size) const;
  // Their gradients (centred on the map, the pad spread).
  QRadialGradient glowGradient(const QSizeF& size, double exploringLook) const;
  QRadialGradient vignetteGradient(const QSizeF& size) const;
};

// The glow and the vignette cover the whole map and cost the most of a frame
// under software rendering (a radial gradient per pixel), and the grid and
// particles of the word layer never move. They are drawn into one picture
// and reused while their look holds: the intensity and the exploring blend in
// steps of 1/20 (a step moves the glow's pixels by at most a few levels of
// 255), the size, the colours, the theme and the screen's pixel ratio. The
// heartbeat moves the intensity a step a few times a second; the frames
// between reuse the picture. A step lays the two gradients afresh over the
// underlay's pixels (their colours from a table over distance, the pixels'
// distances kept while the size holds), then the grid and the particles from the
// pixels they were found to cover when the look began (a few per cent of
// the map), rather than drawing them again; all of it band by band. The rain and the rings, which move with every frame,
// lie over it rather than under the vignette: at their opacity (a tenth) the
// difference does not show.
class BackgroundLayerCache {
 public:
  static constexpr int kLevels = 20;

  // `extraKey` names what `extra` draws: a new key draws the picture afresh.
  const QImage& still(const StaticHalvexBackground& background, const QSizeF& size, double exploringLook, qreal dpr,
                      const QString& extraKey, const std::function<void(QPainter&)>& extra);
  // The picture the last `still` gave (null: none kept).
  const QImage& last() const { return picture_; }
  // How many pictures were made so far (each step of the heartbeat makes one).
  int drawn() const { return drawn_; }
  // How many times what `extra` draws was drawn (once per look).
  int extrasDrawn() const { return extrasDrawn_; }
  // Lets go of the picture; the next `still` draws it again.
  void release() {
    picture_ = QImage();
    key_.clear();
    extrasKey_.clear();
    inkRuns_ = {};
    rowRuns_ = {};
    ink_ = {};
    gradients_.release();
  }
  // What lies under the map, under everything in every picture, which is then
  // opaque (the caller's key names its look). None: the picture is see-through.
  void setUnderlay(std::function<MapUnderlay()> underlay) { underlay_ = std::move(underlay); }
  bool isOpaque() const { return static_cast<bool>(underlay_); }

 private:
  // Keeps what `extra` draws as the runs of pixels it covers.
  void keepExtras(const QSize& pixels, qreal dpr, const std::function<void(QPainter&)>& extra);
  // Lays the kept runs of one row over the picture.
  void layExtras(int row);
  // Lays the underlay, the gradients and the extras band by band, each band
  // while its rows are at hand in the processor's cache: each row of the
  // underlay is read once, with the gradients laid over it on the way.
  void layBands();

  struct InkRun {
    int x = 0;  // its first pixel in its row
    int length = 0;
    int ink = 0;  // its first pixel in `ink_`
  };
  std::function<MapUnderlay()> underlay_;
  QString key_;
  QString extrasKey_;
  std::vector<InkRun> inkRuns_;   // row by row
  std::vector<int> rowRuns_;      // the first run of each row, then their count
  std::vector<QRgb> ink_;  // premultiplied
  QImage picture_;  // premultiplied, so a hairline layer can start from it
  RadialGradientRows gradients_;  // the glow and the vignette, their distances kept per size
  int drawn_ = 0;
  int extrasDrawn_ = 0;
};

// Two sine strands with seven rungs, scrolling one wave per 1.8 s; `value` 0..1.
void paintEmptyHelixGhost(QPainter& painter, const QSizeF& size, double value, bool isDarkMode, const QColor& accent);

// The lasso's filled shape and open outline; nothing under 2 points.
void paintLasso(QPainter& painter, const std::vector<QPointF>& points, const QColor& accent, bool isDarkMode);

}  // namespace korvel
