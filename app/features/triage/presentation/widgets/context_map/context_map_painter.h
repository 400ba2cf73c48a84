#pragma once

// Paints the word layer of the keyword context map: a faint grid with
// particles, the links as curved gradient strokes, and the words as capsules
// from back to front, sized and faded by depth, coloured by the theme's ramp
// and the selection, with a glow and two orbiting arcs around selected
// words. Text layouts are cached per keyword, half-point size, weight and
// colour; glows are blurred once per size and colour.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStaticText>
#include <QString>

#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "core/state/settings_state.h"
#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"
#include "features/triage/presentation/widgets/context_map/context_map_model.h"
#include "features/triage/presentation/widgets/context_map/context_map_picture_cache.h"

class QPainter;

namespace korvel {

struct MapParticle {
  double dx = 0, dy = 0;  // fractions of the width and height
  double radius = 0;      // 0..4
  double alpha = 0;       // 0..0.25
  bool operator==(const MapParticle&) const = default;
};

// The 30 particles of a map: the same on every run and platform (seed 42).
std::vector<MapParticle> buildParticles();

// Uniform numbers in [0, 1) from the bits of a 32-bit Mersenne Twister, so a
// seed gives the same numbers with every standard library.
class SeededUnitRandom {
 public:
  explicit SeededUnitRandom(unsigned seed);
  double next();
  // Uniform over 0..count-1.
  int nextIndex(int count);

 private:
  std::mt19937 engine_;
};

// Emphasis of a keyword during a selection change at `progress` (0..1).
double selectionEmphasis(const QString& keyword, const QSet<QString>& previous, const QSet<QString>& current,
                         double progress);

struct CanvasPaintInput {
  const std::vector<CanvasWord>* words = nullptr;
  const std::vector<WordConnection>* connections = nullptr;
  bool isDarkMode = true;
  QColor accent;
  QColor backdrop;  // the theme's window colour, under the pills
  QSet<QString> currentSelection;
  QSet<QString> previousSelection;
  double selectionProgress = 1.0;
  std::optional<QString> hoveredKeyword;
  double orbitPhase = 0.0;
  ThemeVariant themeVariant = ThemeVariant::astra;
  // The grid and the particles are already on the canvas (drawn with the
  // background's still layer), so `paint` leaves them out.
  bool stillLayerDrawn = false;
  // Where the one-pixel links go (over what the background put there); the
  // layer is laid over the canvas before the words. None: straight onto the canvas.
  HairlineLayer* hairlines = nullptr;
  // The part of the canvas being painted (none: all of it). A word that lies
  // outside it is passed over; one with an orbit is drawn wherever it is, so
  // the orbits' area stays known.
  QRectF area;
};

// The look of one word at its depth; what painting and the tests read.
struct PillMetrics {
  double depth = 0;          // m: 0 far .. 1 near
  double scale = 1;          // C
  double fontSize = 12;      // before half-point rounding
  int fontWeight = 500;
  double depthOpacity = 1;   // G
};
PillMetrics pillMetrics(const CanvasWord& word, bool hovered, double emphasis);

class CanvasPainter {
 public:
  CanvasPainter();

  void paint(QPainter& painter, const QSizeF& size, const CanvasPaintInput& input);
  // The grid and the particles: the part of the word layer that never moves.
  void paintStill(QPainter& painter, const QSizeF& size, bool isDarkMode, const QColor& accent);
  // Drops the text layouts of keywords no longer shown (all of them for an empty set).
  void evictStaleTextLayouts(const QSet<QString>& keywords);
  // Lets go of the kept pill and glow pictures; frames draw them again.
  void releasePictures() {
    glows_.clear();
    texts_.clear();
    shapes_.clear();
  }
  int textLayoutCount() const { return int(textLayouts_.size()); }
  int glowCount() const { return glows_.size(); }
  // The kept pictures of the pills: their text, fills and outlines.
  int pillPictureCount() const { return texts_.size() + shapes_.size(); }
  // How many pill pictures were drawn so far (a look not kept).
  int pillPicturesDrawn() const { return pillsDrawn_; }
  // The bytes the kept pictures hold, and their budgets.
  const MapPictureCache& pillTextPictures() const { return texts_; }
  const MapPictureCache& pillShapePictures() const { return shapes_; }
  const MapPictureCache& glowPictures() const { return glows_; }
  const std::vector<MapParticle>& particles() const { return particles_; }
  // What the orbiting arcs of the last paint cover (empty without them): what
  // changes when only the orbit phase moves on.
  QRectF orbitArea() const { return orbitArea_; }

  struct TextLayout {
    QStaticText text;
    QFont font;
    QColor color;
    QSizeF size;
  };
  // The laid-out text of a pill at `size` logical pixels (drawn in half-pixel steps); cached.
  const TextLayout& textLayout(const QColor& color, int weight, const QString& keyword, double size,
                               double logicalDpi = 96);
  static QString textLayoutKey(const QColor& color, int weight, const QString& keyword, double size);

 private:
  // `textLayout` for a key already made.
  const TextLayout& textLayout(const QString& key, const QColor& color, int weight, const QString& keyword,
                               double size, double logicalDpi);
  QPixmap glow(const QSizeF& capsule, const QColor& color, qreal dpr);
  // A pill is three pictures of its box, laid over each other: its fill and
  // its outline, each opaque in one colour and drawn at that colour's opacity
  // (so a word turning in depth, which changes only their opacity, reuses
  // them), then its text.
  enum class Shape { fill, outline };
  QPixmap pillShape(Shape shape, const QSizeF& pill, QRgb color, double borderWidth, qreal dpr);
  QPixmap pillText(const QString& layoutKey, const TextLayout& text, const QSizeF& pill, qreal dpr);
  // Finds `key`, or draws it and keeps it.
  QPixmap kept(MapPictureCache& pictures, const QString& key, const std::function<QPixmap()>& draw);

  std::vector<MapParticle> particles_;
  QRectF orbitArea_;
  HairlineLayer orbits_;  // the orbit arcs of one selected word at a time
  QHash<QString, TextLayout> textLayouts_;
  // A frame at 78 words uses well under a megabyte of each kind; the budgets
  // keep the looks of a few turns of the map.
  MapPictureCache glows_{2 << 20};
  MapPictureCache texts_{2 << 20};   // keyed by the text layout's key first
  MapPictureCache shapes_{2 << 20};  // fills and outlines, shared by words of one size and colour
  int pillsDrawn_ = 0;
};

// The point a link curves through between two words' screen points.
QPointF connectionControlPoint(const QPointF& a, const QPointF& b, const CanvasWord& wordA, const CanvasWord& wordB);

// A soft copy of `image` (premultiplied ARGB): a Gaussian of `sigma` made of three box passes.
QImage blurredImage(const QImage& image, double sigma);

}  // namespace korvel
