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
#include <QTransform>
#include <QString>

#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "core/state/settings_state.h"
#include "core/widgets/box_placement.h"
#include "features/triage/presentation/widgets/context_map/context_map_hairlines.h"
#include "features/triage/presentation/widgets/context_map/context_map_model.h"
#include "features/triage/presentation/widgets/context_map/context_map_picture_cache.h"

class QPainter;

namespace korvel {

struct PillLook;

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
  // Where no word may lie: the controls over the map, in its coordinates.
  std::vector<QRectF> keepClear;
  // The pills' size as `pillFitForRoom` gives it.
  double pillFit = 1;
};

// The look of one word at its depth; what painting and the tests read.
struct PillMetrics {
  double depth = 0;          // m: 0 far .. 1 near
  double scale = 1;          // C
  double fontSize = 12;      // before half-point rounding
  int fontWeight = 500;
  double depthOpacity = 1;   // G
  double fit = 1;            // how far the pills are shrunk to leave room between them
};
PillMetrics pillMetrics(const CanvasWord& word, bool hovered, double emphasis, double fit = 1);

// How far the words' pills are shrunk (text and padding, 1 for not at all)
// so that a map of `size` with the controls `keepClear` over it has room to
// lay them all apart: a large map keeps their full size, a crowded small
// one takes them down to no less than kMinPillFit.
inline constexpr double kMinPillFit = 0.6;
double pillFitForRoom(const std::vector<CanvasWord>& words, const QSizeF& size, const std::vector<QRectF>& keepClear);

// The keys of the kept pictures: small structs of integers, quick to hash
// and compare. A keyword is named by its number (`CanvasPainter::keywordId`).
struct MapTextLayoutKey {
  int keyword = 0;
  int halfPoints = 0;  // the text size in half pixels
  int weight = 0;
  QRgb color = 0;
  int dpi = 0;
  bool operator==(const MapTextLayoutKey&) const = default;
};
// A pill's text, fill or outline (a picture of its box).
struct MapPillPartKey {
  enum Part : quint8 { text, fill, outline };
  Part part = text;
  MapTextLayoutKey layout;  // text: the layout; fill and outline: the colour in `layout.color`
  int width64 = 0, height64 = 0;  // the pill in 1/64 of a pixel
  int border100 = 0;              // the outline's width in hundredths
  int dpr100 = 0;
  bool operator==(const MapPillPartKey&) const = default;
};
// A whole pill as one picture: its text, the colours of its three parts and its padding.
struct MapPillKey {
  MapTextLayoutKey layout;
  QRgb fill = 0, border = 0;
  int border100 = 0;
  int weight = 0;  // the word's weight (0..1) in millionths: its padding
  int fit100 = 100;  // and the pills' fit, in hundredths
  int dpr100 = 0;
  bool operator==(const MapPillKey&) const = default;
};
struct MapGlowKey {
  int width = 0, height = 0;
  QRgb color = 0;
  int dpr100 = 0;
  bool operator==(const MapGlowKey&) const = default;
};
size_t qHash(const MapTextLayoutKey& key, size_t seed = 0);
size_t qHash(const MapPillPartKey& key, size_t seed = 0);
size_t qHash(const MapPillKey& key, size_t seed = 0);
size_t qHash(const MapGlowKey& key, size_t seed = 0);

// A pill laid as one picture, and the size of the capsule in it.
struct KeptPill {
  QPixmap picture;
  QSizeF pill;
};
qint64 mapPictureBytes(const KeptPill& pill);

// Where a painter's pixels lie when it draws into a raster image of 32 bits
// (none: elsewhere), so the rows a picture is about to be laid on can be
// fetched ahead of the blend.
struct WindowRows {
  const uchar* bits = nullptr;
  qsizetype stride = 0;
  QSize size;
  QTransform transform;
  // Asks the processor for the pixels `picture` (in device pixels) covers at `at` (logical).
  void fetch(const QPointF& at, const QPixmap& picture) const;
};

class CanvasPainter {
 public:
  CanvasPainter();

  void paint(QPainter& painter, const QSizeF& size, const CanvasPaintInput& input);
  // The grid and the particles: the part of the word layer that never moves.
  void paintStill(QPainter& painter, const QSizeF& size, bool isDarkMode, const QColor& accent);
  // Drops the text layouts and pictures of keywords no longer shown (all of them for an empty set).
  void evictStaleTextLayouts(const QSet<QString>& keywords);
  // Lets go of the kept pill and glow pictures; frames draw them again.
  void releasePictures() {
    glows_.clear();
    texts_.clear();
    shapes_.clear();
    pills_.clear();
    partCanvas_ = QImage();
  }
  int textLayoutCount() const { return int(textLayouts_.size()); }
  int glowCount() const { return glows_.size(); }
  // How many glows were blurred so far.
  int glowsDrawn() const { return glowsDrawn_; }
  // The kept pictures of the pills: whole pills, and their text, fills and outlines.
  int pillPictureCount() const { return pills_.size() + texts_.size() + shapes_.size(); }
  // How many pill parts were drawn so far (a look not kept).
  int pillPicturesDrawn() const { return partsDrawn_; }
  // How many whole pills were laid from their parts so far.
  int pillsComposed() const { return pillsComposed_; }
  // The bytes the kept pictures hold, and their budgets.
  const MapPictures<MapPillKey, KeptPill>& pillPictures() const { return pills_; }
  const MapPictures<MapPillPartKey, QImage>& pillTextPictures() const { return texts_; }
  const MapPictures<MapPillPartKey, QImage>& pillShapePictures() const { return shapes_; }
  const MapPictures<MapGlowKey>& glowPictures() const { return glows_; }
  const std::vector<MapParticle>& particles() const { return particles_; }
  // What the orbiting arcs of the last paint cover (empty without them): what
  // changes when only the orbit phase moves on.
  QRectF orbitArea() const { return orbitArea_; }
  // Where the last whole frame laid each word's pill, by index into its
  // words (an empty box for a word it could not draw). A word goes where the
  // helix puts it unless another word nearer the eye, or a control, is
  // there: then it moves to the nearest free place, so no word covers
  // another. Parts of frames, hit tests and the lasso use these places.
  const std::vector<QRectF>& wordBoxes() const { return wordBoxes_; }
  // Whether every word of the last whole frame found a free place.
  bool wordsFitted() const { return wordsFitted_; }
  // A new model: the places of the old words say nothing of the new ones.
  void forgetWordBoxes() {
    wordBoxes_.clear();
    wordOffsets_.clear();
  }
  // The least room between two pills, and between a pill and a control or the map's edge.
  static constexpr double kWordGap = 4;

  struct TextLayout {
    QStaticText text;
    QFont font;
    QColor color;
    QSizeF size;
  };
  // The laid-out text of a pill at `size` logical pixels (drawn in half-pixel steps); cached.
  const TextLayout& textLayout(const QColor& color, int weight, const QString& keyword, double size,
                               double logicalDpi = 96);
  // The number the kept pictures know `keyword` by, for as long as it is shown.
  int keywordId(const QString& keyword);

 private:
  // `textLayout` under its key.
  const TextLayout& textLayout(const MapTextLayoutKey& key, const QColor& color, const QString& keyword);
  QPixmap glow(const QSizeF& capsule, const QColor& color, qreal dpr);
  // A pill is one picture of its box, laid at full opacity. It is made once
  // per look from three kept parts, each laid at its colour's opacity: its
  // fill and its outline, each opaque in one colour (so words of one size
  // share them, and a word turning in depth, which changes only their
  // opacity, lays them again without drawing them), then its text.
  // A word's fill, outline and text colours at its step of depth, worked out
  // again only when that step, its emphasis, hover or the look changes (a
  // word keeps a step for several frames).
  struct WordColours {
    double depthOpacity = -1, emphasis = 0, weight = 0;
    bool hovered = false, oddStrand = false;
    ThemeVariant variant = ThemeVariant::astra;
    bool isDarkMode = false, hasSelection = false;
    QRgba64 backdrop{};
    QColor fill, border, text;
  };
  const WordColours& wordColours(int id, const CanvasWord& word, const PillLook& look, bool hovered, double emphasis,
                                 double depthOpacity);
  const KeptPill& pill(const MapPillKey& key, const QString& keyword, const QColor& fill, const QColor& border,
                       const QColor& text, double borderWidth, qreal dpr);
  // Begins `p` on the kept canvas the parts are drawn on, cleared and clipped
  // to a pill's box, which it returns in pixels: a part copied out of it
  // leaves the canvas its painter's engine (a few kilobytes of rasteriser
  // state), so each part makes neither an engine nor a picture to clear.
  QRect beginPart(QPainter& p, const QSizeF& pill, qreal dpr);
  QImage pillShape(MapPillPartKey::Part part, const QSizeF& pill, QRgb color, double borderWidth, qreal dpr);
  QImage pillText(const MapTextLayoutKey& layoutKey, const TextLayout& text, const QSizeF& pill, qreal dpr);
  // Finds `key`, or draws it and keeps it (`draw` returns the QImage; a
  // template, so a look-up makes no std::function of its captures).
  template <typename Draw>
  QImage kept(MapPictures<MapPillPartKey, QImage>& pictures, const MapPillPartKey& key, Draw&& draw);

  // The words of a whole frame with their looks, worked out before the
  // links so that both meet the words where they are laid.
  struct FrameWord {
    const CanvasWord* word = nullptr;
    PillMetrics metrics;
    double emphasis = 0;
    bool hovered = false;
    QColor border;
    KeptPill laid;
    QPointF at;  // the pill's centre as laid
  };
  void layWords(const std::vector<CanvasWord>& words, const QSizeF& size, const CanvasPaintInput& input);

  std::vector<MapParticle> particles_;
  std::vector<FrameWord> frameWords_;
  std::vector<int> placing_;  // the order the words are placed in
  BoxPlacer placer_;
  std::vector<QRectF> wordBoxes_;
  // Per word, how far from its place on the helix the last whole frame laid
  // it: the next frame starts there, so a word moved aside moves on smoothly.
  std::vector<QPointF> wordOffsets_;
  bool wordsFitted_ = true;
  QRectF orbitArea_;
  QSizeF widestPill_;  // of the pictures the last whole frame laid
  HairlineLayer orbits_;  // the orbit arcs of one selected word at a time
  QHash<QString, int> keywordIds_;
  int nextKeywordId_ = 1;
  QHash<MapTextLayoutKey, TextLayout> textLayouts_;
  QHash<int, WordColours> wordColours_;  // by keyword number
  // A frame's working lists, kept so a frame allocates none.
  std::vector<double> emphases_;
  std::vector<const CanvasWord*> order_;
  // A frame at 78 words uses well under a megabyte of each kind; the budgets
  // keep the looks of a few turns of the map.
  MapPictures<MapGlowKey> glows_{2 << 20};
  int glowsDrawn_ = 0;
  MapPictures<MapPillKey, KeptPill> pills_{2 << 20};  // what frames lay
  MapPictures<MapPillPartKey, QImage> texts_{2 << 20};   // what new pills are made of
  MapPictures<MapPillPartKey, QImage> shapes_{2 << 20};  // fills and outlines, shared by words of one size and colour
  QImage partCanvas_;
  int partsDrawn_ = 0;
  int pillsComposed_ = 0;
};

// The point a link curves through between two words' screen points.
QPointF connectionControlPoint(const QPointF& a, const QPointF& b, const CanvasWord& wordA, const CanvasWord& wordB);

// A soft copy of `image` (premultiplied ARGB): a Gaussian of `sigma` made of three box passes.
QImage blurredImage(const QImage& image, double sigma);

}  // namespace korvel
