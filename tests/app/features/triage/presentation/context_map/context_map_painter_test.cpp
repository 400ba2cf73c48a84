// The context map's colours, pill sizes, seeded decoration and painting caches.
#include "features/triage/presentation/widgets/context_map/context_map_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <QImage>
#include <QPainter>

#include "core/theme/korvel_theme.h"
#include "features/triage/presentation/widgets/context_map/context_map_colors.h"
#include "features/triage/presentation/widgets/context_map/context_map_effects.h"
#include "features/triage/presentation/widgets/context_map/context_map_motion.h"

namespace korvel {
namespace {

CanvasWord word(double weight, double z, bool odd = false, const char* keyword = "word") {
  CanvasWord w;
  w.keyword = keyword;
  w.weight = weight;
  w.z = z;
  w.isOddStrand = odd;
  return w;
}

TEST(ContextMapPainting, RampsDepthAndSelectionColourThePills) {
  const PillLook astra{ThemeVariant::astra, true, false};
  const QColor fill = pillFillColor(word(0.58, 250), astra, false, 1.0, 0);
  EXPECT_EQ(fill.rgb(), QColor("#0CFFFC").rgb());
  EXPECT_NEAR(fill.alphaF(), 0.9, 0.002);

  struct Case {
    double z, scale, fillOpacity, borderOpacity;
  };
  for (const Case& c : std::vector<Case>{{250, 1.18, 0.9, 0.56}, {900, 1.18, 0.9, 0.56}, {-250, 0.72, 0.383, 0.2404},
                                         {-600, 0.72, 0.383, 0.2404}}) {
    const CanvasWord w = word(0.5, c.z);
    const PillMetrics m = pillMetrics(w, false, 0);
    EXPECT_NEAR(m.scale, c.scale, 1e-9) << c.z;
    EXPECT_NEAR(pillFillColor(w, astra, false, m.depthOpacity, 0).alphaF(), c.fillOpacity, 0.003) << c.z;
    EXPECT_NEAR(pillBorderColor(w, astra, m.depthOpacity, 0, false).alphaF(), c.borderOpacity, 0.003) << c.z;
  }
  // With a selection elsewhere, an unselected pill fades; a hovered one gets its ramp colour.
  const PillLook selecting{ThemeVariant::astra, true, true};
  EXPECT_NEAR(pillFillColor(word(0.5, 250), selecting, false, 1.0, 0).alphaF(), 0.9 * 0.3, 0.003);
  const QColor hoveredBorder = pillBorderColor(word(0.5, 250), selecting, 1.0, 0, true);
  EXPECT_NEAR(hoveredBorder.alphaF(), 0.98, 0.003);
  EXPECT_EQ(hoveredBorder.rgb(), frequencyColor(word(0.5, 250), selecting, true).rgb());
  // Candy differs between dark and light; the others do not.
  EXPECT_NE(wordColorRamp(ThemeVariant::candy, true, true).mid, wordColorRamp(ThemeVariant::candy, true, false).mid);
  EXPECT_EQ(wordColorRamp(ThemeVariant::cyber, false, true).mid, wordColorRamp(ThemeVariant::cyber, false, false).mid);
}

TEST(ContextMapPainting, FontSizesStayBetween9And26) {
  for (double weight : {0.0, 0.5, 1.0})
    for (double z : {-1000.0, -250.0, 0.0, 250.0, 1000.0})
      for (bool hovered : {false, true})
        for (double emphasis : {0.0, 1.0}) {
          const PillMetrics m = pillMetrics(word(weight, z), hovered, emphasis);
          EXPECT_GE(m.fontSize, 9.0);
          EXPECT_LE(m.fontSize, 26.0);
        }
  EXPECT_EQ(pillMetrics(word(0.7, 0), true, 0).fontWeight, 800);
  EXPECT_EQ(pillMetrics(word(0.7, 0), false, 0).fontWeight, 700);
  EXPECT_EQ(pillMetrics(word(0.5, 0), false, 0).fontWeight, 600);
  EXPECT_EQ(pillMetrics(word(0.2, 0), false, 0).fontWeight, 500);
}

// Every word, at every weight and depth, hovered, emphasised or not, in every
// theme: its text reads on its pill as the pill shows over the theme's window.
TEST(ContextMapPainting, WordsReadOnThePillsTheThemeShows) {
  for (int v = 0; v < 5; ++v) {
    const auto variant = ThemeVariant(v);
    for (bool dark : {false, true}) {
      const KorvelThemeData& theme =
          dark ? KorvelTheme::darkThemeForVariant(variant) : KorvelTheme::lightThemeForVariant(variant);
      const PillLook look{variant, dark, false, theme.palette().color(QPalette::Window)};
      for (bool odd : {false, true})
        for (double weight : {0.0, 0.3, 0.58, 0.8, 1.0})
          for (double z : {-250.0, 0.0, 250.0})
            for (bool hovered : {false, true})
              for (double emphasis : {0.0, 1.0}) {
                const CanvasWord w = word(weight, z, odd);
                const PillMetrics m = pillMetrics(w, hovered, emphasis);
                const QColor fill = pillFillColor(w, look, hovered, m.depthOpacity, emphasis);
                const QColor pill = laidOver(fill, look.backdrop);
                const QColor text = laidOver(pillTextColor(w, look, fill, hovered, emphasis), pill);
                EXPECT_GE(colorContrast(text, pill), 3.0)
                    << themeVariantName(variant).toStdString() << (dark ? " dark" : " light") << " odd " << odd
                    << " weight " << weight << " z " << z << " hovered " << hovered << " emphasis " << emphasis;
              }
    }
  }
}

TEST(ContextMapPainting, SelectionEmphasisFadesInAndOut) {
  const QSet<QString> before{"old", "kept"}, after{"new", "kept"};
  EXPECT_EQ(selectionEmphasis("KEPT", before, after, 0.5), 1);
  EXPECT_EQ(selectionEmphasis("new", before, after, 0.5), 0.5);
  EXPECT_EQ(selectionEmphasis("old", before, after, 0.5), 0.5);
  EXPECT_EQ(selectionEmphasis("new", before, after, 1.0), 1);
  EXPECT_EQ(selectionEmphasis("old", before, after, 1.0), 0);
  EXPECT_EQ(selectionEmphasis("other", before, after, 0.5), 0);
}

TEST(ContextMapPainting, Seed42GivesTheSameParticlesAndRainOnEveryPlatform) {
  // The first outputs of a 32-bit Mersenne Twister seeded with 42, scaled by 2^-32.
  const std::vector<MapParticle> particles = buildParticles();
  ASSERT_EQ(particles.size(), 30u);
  EXPECT_DOUBLE_EQ(particles[0].dx, 1608637542.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(particles[0].dy, 3421126067.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(particles[0].radius, 4 * 4083286876.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(particles[0].alpha, 0.25 * 787846414.0 / 4294967296.0);
  EXPECT_EQ(buildParticles(), particles);

  const auto& columns = matrixRainColumns();
  ASSERT_EQ(columns.size(), 60u);
  EXPECT_DOUBLE_EQ(columns[0].x, 1608637542.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(columns[0].speed, 0.3 + 0.7 * 3421126067.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(columns[0].length, 0.4 + 0.6 * 4083286876.0 / 4294967296.0);
  EXPECT_EQ(columns[0].glyph, matrixRainGlyphs().at(int(787846414.0 / 4294967296.0 * 81)));
  EXPECT_EQ(matrixRainGlyphs().size(), 81);
  EXPECT_EQ(matrixRainGlyphs().front(), QChar(0xFF71));
  EXPECT_EQ(matrixRainGlyphs().back(), QChar('Z'));
}

TEST(ContextMapPainting, TheRainRisesOrFallsAndTheRingsAnswerSelections) {
  const MatrixRainColumn column{0.5, 1.0, 1.0, QChar('A')};
  BackgroundCues cues;
  cues.accent = Qt::cyan;
  const QSizeF size(400, 300);
  const auto falling = MatrixRainPainter::place(column, size, cues);
  EXPECT_DOUBLE_EQ(falling.headY, -0.25 * 300);  // phase 0, no activity: at the top
  cues.selectionDirection = -1;
  EXPECT_DOUBLE_EQ(MatrixRainPainter::place(column, size, cues).headY, 1.25 * 300);
  cues.selectionPulse = 0.005;
  EXPECT_FALSE(HalvexActionRingPainter::selectionRingRadius(300, cues));
  cues.selectionPulse = 0.5;
  cues.selectionDirection = 1;
  EXPECT_NEAR(*HalvexActionRingPainter::selectionRingRadius(300, cues), (0.144 + 0.5336) / 2 * 300, 1e-9);

  StaticHalvexBackground background;
  for (const auto& [variant, on, rain] : std::vector<std::tuple<ThemeVariant, bool, bool>>{
           {ThemeVariant::bioglow, true, true}, {ThemeVariant::bioglow, false, false}, {ThemeVariant::astra, true, false}}) {
    background.themeVariant = variant;
    background.enableBioglowMatrixEffect = on;
    EXPECT_EQ(background.drawsRain(), rain);
  }
  // The glow's radius factor stays within 0.5..2.5 of half the shorter side.
  background.intensity = 0;
  background.helixRadius = 1e6;
  EXPECT_DOUBLE_EQ(background.glowRadiusFraction(size), 2.5 * 1.1);
  background.helixRadius = 1;
  EXPECT_DOUBLE_EQ(background.glowRadiusFraction(size), 0.5 * 1.1);
}

TEST(ContextMapPainting, GlowsAndTextLayoutsAreMadeOnceAndEvictedWithTheirWords) {
  CanvasPainter painter;
  std::vector<CanvasWord> words{word(1.0, 200, false, "alpha"), word(0.5, -100, true, "beta")};
  words[0].x = -80;
  words[1].x = 80;
  CanvasPaintInput input;
  input.words = &words;
  input.accent = QColor("#0CFFFC");
  input.currentSelection = {"alpha"};
  input.previousSelection = {"alpha"};
  QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  for (int frame = 0; frame < 3; ++frame) {
    QPainter p(&image);
    painter.paint(p, image.size(), input);
  }
  EXPECT_EQ(painter.textLayoutCount(), 2);
  EXPECT_EQ(painter.glowCount(), 1);
  painter.evictStaleTextLayouts({"beta"});
  EXPECT_EQ(painter.textLayoutCount(), 1);
  painter.evictStaleTextLayouts({});
  EXPECT_EQ(painter.textLayoutCount(), 0);

  // Nothing at all for an empty model or canvas, not even the grid.
  QImage blank(50, 50, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::transparent);
  std::vector<CanvasWord> none;
  input.words = &none;
  {
    QPainter p(&blank);
    painter.paint(p, blank.size(), input);
  }
  EXPECT_EQ(blank.pixel(0, 0), 0u);
}


// As the words turn through depth each one passes through many looks; the
// pictures kept for them stay within the budget (give or take one frame's own).
TEST(ContextMapPainting, PillPicturesOfAMapTurningForMinutesStayWithinTheirBudget) {
  CanvasPainter painter;
  std::vector<CanvasWord> words;
  for (int i = 0; i < 40; ++i) {
    CanvasWord w = word(double(i % 10) / 9.0, 0, i % 2 == 1, "");
    w.keyword = QStringLiteral("keyword%1").arg(i);
    w.x = -300 + 15 * i;
    w.y = -120 + 6 * i;
    words.push_back(w);
  }
  CanvasPaintInput input;
  input.words = &words;
  input.accent = QColor("#0CFFFC");
  QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
  const qint64 budget = painter.pillPictures().budget() + painter.pillTextPictures().budget() +
                        painter.pillShapePictures().budget();
  qint64 largest = 0;
  for (int frame = 0; frame < 240; ++frame) {
    for (size_t i = 0; i < words.size(); ++i) words[i].z = 900 * std::sin(frame * 0.06 + double(i));
    image.fill(Qt::black);
    QPainter p(&image);
    painter.paint(p, image.size(), input);
    largest = std::max(largest, painter.pillPictures().bytes() + painter.pillTextPictures().bytes() +
                                    painter.pillShapePictures().bytes());
  }
  EXPECT_GT(painter.pillPictureCount(), 40);
  EXPECT_LE(largest, budget + (1 << 20));
}

// The glow, the vignette and the grid come from one kept picture: frames of
// the same look reuse it, a step of the heartbeat or a new size, theme or grid
// draws it afresh, and a frame drawn with it looks like one drawn straight:
// only the faint rings differ a little (over the vignette instead of under
// it, drawn as thinned one-pixel lines).
TEST(ContextMapPainting, TheStillLayerIsDrawnOncePerLookAndMatchesAStraightFrame) {
  StaticHalvexBackground background;
  background.cues = {true, QColor("#22D3EE"), 0.3, 0.0, 1, 0.0, 2.0};
  background.intensity = 0.3;
  background.helixRadius = 120;
  const QSizeF size(320, 240);
  BackgroundLayerCache layers;
  MatrixRainPainter rain;
  const auto frame = [&](BackgroundLayerCache* cache) {
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    if (cache) {
      background.paint(p, size, rain, 0.0, *cache, QStringLiteral("grid"), {});
    } else {
      background.paint(p, size, rain, 0.0);
    }
    return image;
  };
  const QImage straight = frame(nullptr);
  const QImage kept = frame(&layers);
  int worst = 0;
  double total = 0;
  for (int y = 0; y < straight.height(); ++y)
    for (int x = 0; x < straight.width(); ++x) {
      const QRgb a = straight.pixel(x, y), b = kept.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
      worst = std::max(worst, d);
      total += d;
    }
  EXPECT_LT(total / (straight.width() * straight.height()), 0.5);  // levels of 255 on average
  EXPECT_LE(worst, 24);  // a ring's pixel
  EXPECT_EQ(layers.drawn(), 1);

  struct Change {
    const char* what;
    std::function<void()> apply;
    int drawnAfter;
  };
  QSizeF shown = size;
  QString grid = QStringLiteral("grid");
  const std::vector<Change> changes = {
      {"the next frame, the same look", [] {}, 1},
      {"the intensity within its step", [&] { background.intensity = 0.31; }, 1},
      {"the phase and the pulse move (the rings)", [&] { background.cues.phase = 3.0; background.cues.ecgPulse = 0.8; }, 1},
      {"a step of the heartbeat", [&] { background.intensity = 0.4; }, 2},
      {"another theme", [&] { background.cues.isDarkMode = false; }, 3},
      {"another accent", [&] { background.cues.accent = QColor("#CCFF00"); }, 4},
      {"a new size", [&] { shown = QSizeF(300, 240); }, 5},
      {"a new grid", [&] { grid = QStringLiteral("grid 300x240"); }, 6},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    layers.still(background, shown, 0.0, 1.0, grid, {});
    EXPECT_EQ(layers.drawn(), change.drawnAfter);
  }
}

// The kept picture lays its glow and vignette into its pixels itself: at
// every pixel ratio it is the picture the painter's fills give, its last
// column and row (covered in part at a fractional ratio) included.
TEST(ContextMapPainting, TheStillLayersGlowAndVignetteAreThePaintersOwn) {
  StaticHalvexBackground background;
  background.cues = {true, QColor("#22D3EE"), 0.5, 0.0, 1, 0.0, 2.0};
  background.intensity = 0.5;
  background.helixRadius = 150;
  const QSizeF size(331, 411);  // several bands, the last one short
  for (const qreal dpr : {1.0, 1.25, 1.5, 2.0}) {
    SCOPED_TRACE(dpr);
    BackgroundLayerCache layers;
    const QImage kept = layers.still(background, size, 0.0, dpr, QString(), {});
    QImage straight(kept.size(), QImage::Format_ARGB32_Premultiplied);
    straight.setDevicePixelRatio(dpr);
    straight.fill(Qt::transparent);
    {
      QPainter p(&straight);
      p.setRenderHint(QPainter::Antialiasing);
      StaticHalvexBackground look = background;
      look.intensity = 0.5;  // on a step of the kept levels
      look.paintGlow(p, size, 0.0);
      look.paintVignette(p, size);
    }
    int worst = 0, worstRow = -1;
    for (int y = 0; y < kept.height(); ++y)
      for (int x = 0; x < kept.width(); ++x) {
        const QRgb a = kept.pixel(x, y), b = straight.pixel(x, y);
        const int d = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        if (d > worst) {
          worst = d;
          worstRow = y;
        }
      }
    EXPECT_LE(worst, 2) << "at device row " << worstRow;
  }
}

// A step of the heartbeat lays the underlay and the gradients afresh and the
// grid and particles from the pixels they were found to cover, band by band:
// at any step, size and pixel ratio (one whose bands are whole logical rows or
// not, or none at all) the picture is the one the painter gives drawing all of
// it straight, and the grid and particles are drawn once per size and ratio.
TEST(ContextMapPainting, AHeartbeatStepLooksAsTheWholeBackgroundDrawnStraight) {
  const QColor accent("#22D3EE");
  CanvasPainter canvas;
  QSizeF size;
  // A picture of its parent that reaches past the map on each side, as the
  // history view's would if the map did not fill it; the map lies `origin`
  // device pixels into it.
  const QPoint origin(3, 2);
  QImage parent;
  const auto underlay = [&] { return MapUnderlay{parent, origin}; };
  const auto paintParent = [&](qreal dpr) {
    parent = QImage((size * dpr).toSize() + QSize(8, 8), QImage::Format_RGB32);
    parent.setDevicePixelRatio(dpr);
    {
      QPainter p(&parent);
      const QRectF covered(QPointF(0, 0), parent.deviceIndependentSize());
      p.fillRect(covered, QColor("#0B101A"));
      QRadialGradient glow(QPointF(size.width() / 2, size.height() * 0.45), 300);
      glow.setColorAt(0, QColor(34, 211, 238, 36));
      glow.setColorAt(1, QColor(34, 211, 238, 0));
      p.fillRect(covered, glow);
    }
    // Slanted stripes a pixel wide, so a picture laid a pixel off shows.
    for (int y = 0; y < parent.height(); ++y)
      for (int x = y % 7; x < parent.width(); x += 7) parent.setPixel(x, y, qRgb(90, 60, 140));
  };
  const auto extras = [&](QPainter& p) { canvas.paintStill(p, size, true, accent); };
  // One cache through all of them, as a map the user resizes and moves between screens.
  BackgroundLayerCache layers;
  layers.setUnderlay(underlay);
  int steps = 0, looks = 0;
  for (const qreal dpr : {1.0, 1.25, 1.1, 1.5, 2.0}) {
    for (const QSizeF shown : {QSizeF(331, 247), QSizeF(300, 461)}) {
      size = shown;
      paintParent(dpr);
      ++looks;
      for (const double intensity : {0.0, 0.35, 0.7, 1.0, 0.35}) {
        SCOPED_TRACE(testing::Message() << "ratio " << dpr << ", " << size.width() << " x " << size.height()
                                        << ", intensity " << intensity);
        StaticHalvexBackground background;
        background.cues = {true, accent, intensity, 0.0, 1, 0.0, 2.0};
        background.intensity = intensity;
        background.helixRadius = 100;
        const QImage kept =
            layers.still(background, size, 0.0, dpr, QStringLiteral("grid %1").arg(size.width()), extras);
        ++steps;
        QImage straight(kept.size(), QImage::Format_ARGB32_Premultiplied);
        straight.setDevicePixelRatio(dpr);
        straight.fill(Qt::transparent);
        {
          QPainter p(&straight);
          p.drawImage(QPointF(0, 0), parent.copy(QRect(origin, straight.size())));
          p.setRenderHint(QPainter::Antialiasing);
          background.paintGlow(p, size, 0.0);
          background.paintVignette(p, size);
          extras(p);
        }
        int worst = 0, worstRow = -1;
        for (int y = 0; y < kept.height(); ++y)
          for (int x = 0; x < kept.width(); ++x) {
            const QRgb a = kept.pixel(x, y), b = straight.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > worst) {
              worst = d;
              worstRow = y;
            }
          }
        // Levels of 255: the grid's ink laid from its kept runs rounds once
        // more than drawn straight, at a few pixels of some sizes.
        EXPECT_LE(worst, 3) << "at device row " << worstRow;
        EXPECT_EQ(layers.drawn(), steps);
        EXPECT_EQ(layers.extrasDrawn(), looks);
      }
    }
  }
}

// One pill drawn straight: its capsule filled and stroked and its text
// written by the painter, as the painting rules lay them.
QImage straightPill(const CanvasWord& w, const PillLook& look, bool hovered, double emphasis, const QSize& size,
                   QRect* textBox) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(look.backdrop);
  CanvasPainter layouts;
  const PillMetrics m = pillMetrics(w, hovered, emphasis);
  const QColor fill = pillFillColor(w, look, hovered, m.depthOpacity, emphasis);
  const QColor border = pillBorderColor(w, look, m.depthOpacity, emphasis, hovered);
  const QColor text = pillTextColor(w, look, fill, hovered, emphasis);
  const CanvasPainter::TextLayout& layout =
      layouts.textLayout(text, m.fontWeight, w.keyword, m.fontSize, image.logicalDpiY());
  const double weight = std::clamp(w.weight, 0.0, 1.0);
  const QSizeF pill(layout.size.width() + 2 * (10 + 4 * weight), layout.size.height() + 2 * (6 + 2.8 * weight));
  const QPointF centre = *projectWordPosition(w, QPointF(size.width() / 2.0, size.height() / 2.0));
  // The pictures lie on whole pixels, as the paint engine places an image.
  const QPointF corner(std::round(centre.x() - pill.width() / 2 - 2) + 2, std::round(centre.y() - pill.height() / 2 - 2) + 2);
  const QRectF rect(corner, pill);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(rect, pill.height() / 2, pill.height() / 2);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(border, hovered ? 1.6 : 1.1));
  p.drawRoundedRect(rect, pill.height() / 2, pill.height() / 2);
  p.setFont(layout.font);
  p.setPen(layout.color);
  const QPointF origin = rect.center() - QPointF(layout.size.width() / 2, layout.size.height() / 2);
  p.drawStaticText(origin, layout.text);
  *textBox = QRectF(origin, layout.size).toAlignedRect();
  return image;
}

// A pill is laid as one kept picture, made from kept pictures of its fill,
// outline and text, each at its colour's opacity: it looks as the painter
// draws it straight, at any depth and theme. A word turning in depth lays
// the same picture while its fading stays within a step, and makes a new one
// from the same parts until its text changes size.
TEST(ContextMapPainting, PillsFromKeptPicturesLookAsDrawnStraightAndFollowDepth) {
  const QSize size(240, 120);
  const QColor night(0x0B, 0x10, 0x1A), paper(0xF4, 0xF6, 0xFA);
  struct Case {
    const char* name;
    double z;
    ThemeVariant variant;
    bool dark;
    bool otherSelected;  // another word is selected: this one is dimmed
  };
  for (const Case& c : std::vector<Case>{{"far", -230, ThemeVariant::astra, true, false},
                                         {"middle", 0, ThemeVariant::astra, true, false},
                                         {"near", 240, ThemeVariant::astra, true, false},
                                         {"light theme", 120, ThemeVariant::candy, false, false},
                                         {"another word selected", 60, ThemeVariant::desert, true, true}}) {
    SCOPED_TRACE(c.name);
    const PillLook look{c.variant, c.dark, c.otherSelected, c.dark ? night : paper};
    std::vector<CanvasWord> words{word(0.7, c.z, false, "helix")};
    CanvasPainter painter;
    CanvasPaintInput input;
    input.words = &words;
    input.isDarkMode = c.dark;
    input.themeVariant = c.variant;
    input.accent = QColor("#0CFFFC");
    input.backdrop = look.backdrop;
    input.stillLayerDrawn = true;
    if (c.otherSelected) input.currentSelection = input.previousSelection = {QStringLiteral("other")};
    QImage laid(size, QImage::Format_ARGB32_Premultiplied);
    laid.fill(look.backdrop);
    {
      QPainter p(&laid);
      painter.paint(p, QSizeF(size), input);
    }
    QRect textBox;
    const QImage straight = straightPill(words[0], look, false, 0.0, size, &textBox);
    // Outside the text: the fill and outline within the rounding of their
    // opacities. Over the text: the same glyphs in the same place; glyph
    // edges written on a see-through picture are shaded without the gamma
    // the paint engine may apply on an opaque one, so a few levels apart on average.
    int worst = 0;
    double textTotal = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = laid.pixel(x, y), b = straight.pixel(x, y);
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        if (textBox.contains(x, y)) {
          textTotal += d;
        } else {
          worst = std::max(worst, d);
        }
      }
    // Levels of 255: the fading in steps, and the parts laid into one picture
    // first, round a pixel of the capsule's edge a level further at most.
    EXPECT_LE(worst, 4);
    EXPECT_LT(textTotal / (textBox.width() * textBox.height()), 10.0);
  }

  // Turning in depth within one size step of the text changes only opacities:
  // the pictures are reused. A new size or a hover draws new ones.
  const PillLook astra{ThemeVariant::astra, true, false, night};
  std::vector<CanvasWord> words{word(0.7, 100, false, "helix")};
  CanvasPainter painter;
  CanvasPaintInput input;
  input.words = &words;
  input.accent = QColor("#0CFFFC");
  input.backdrop = night;
  input.stillLayerDrawn = true;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] {
    image.fill(Qt::black);
    QPainter p(&image);
    painter.paint(p, QSizeF(size), input);
  };
  const auto fillAlpha = [&](const CanvasWord& w) {
    return pillFillColor(w, astra, false, pillMetrics(w, false, 0).depthOpacity, 0).alpha();
  };
  paint();
  const int first = painter.pillPicturesDrawn();
  EXPECT_EQ(first, 3);  // fill, outline, text
  EXPECT_EQ(painter.pillsComposed(), 1);
  const CanvasWord before = words[0];
  words[0].z = 99;  // a hair farther: the same step of fading
  paint();
  EXPECT_EQ(painter.pillsComposed(), 1);
  words[0].z = 110;  // a little nearer: more opaque, the same half-point size
  ASSERT_EQ(std::lround(2 * pillMetrics(words[0], false, 0).fontSize), std::lround(2 * pillMetrics(before, false, 0).fontSize));
  ASSERT_NE(fillAlpha(words[0]), fillAlpha(before));
  paint();
  EXPECT_EQ(painter.pillPicturesDrawn(), first);
  EXPECT_EQ(painter.pillsComposed(), 2);
  words[0].z = 200;  // a larger text and pill
  paint();
  EXPECT_EQ(painter.pillPicturesDrawn(), first + 3);
  input.hoveredKeyword = QStringLiteral("helix");  // bolder and larger text, another outline
  paint();
  EXPECT_GT(painter.pillPicturesDrawn(), first + 3);
  const int hovered = painter.pillPicturesDrawn();
  const int composed = painter.pillsComposed();
  input.hoveredKeyword.reset();
  paint();  // back to a look already kept
  EXPECT_EQ(painter.pillPicturesDrawn(), hovered);
  EXPECT_EQ(painter.pillsComposed(), composed);
}

// A selection cleared (a search emptied, a chip removed) dims the map only
// while the words fade back: once the fade has ended the words read as on a
// map that never had a selection.
TEST(ContextMapPainting, AClearedSelectionLeavesTheMapUndimmedOnceItHasFaded) {
  const QSize size(240, 120);
  const QColor night(0x0B, 0x10, 0x1A);
  std::vector<CanvasWord> words{word(0.7, 60, false, "helix"), word(0.4, -20, true, "strand")};
  const auto frame = [&](QSet<QString> previous, QSet<QString> current, double progress) {
    CanvasPainter painter;
    CanvasPaintInput input;
    input.words = &words;
    input.accent = QColor("#0CFFFC");
    input.backdrop = night;
    input.stillLayerDrawn = true;
    input.previousSelection = std::move(previous);
    input.currentSelection = std::move(current);
    input.selectionProgress = progress;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(night);
    QPainter p(&image);
    painter.paint(p, QSizeF(size), input);
    p.end();
    return image;
  };
  const QImage never = frame({}, {}, 1.0);
  EXPECT_EQ(frame({QStringLiteral("helix")}, {}, 1.0), never);
  EXPECT_EQ(frame({QStringLiteral("elsewhere")}, {}, 1.0), never);
  // While it fades, and while a word is selected, the others are dimmed.
  EXPECT_NE(frame({QStringLiteral("helix")}, {}, 0.5), never);
  EXPECT_NE(frame({}, {QStringLiteral("helix")}, 1.0), never);
}

// A word fades with depth in steps no larger than those of a map without a
// selection; where its fading is dimmed (another word is selected) or held
// (it is selected) it takes fewer of them, so fewer new pictures.
TEST(ContextMapPainting, DepthFadesInStepsNoLargerThanAnUnselectedMapTakes) {
  struct Case {
    const char* name;
    bool dark, selection, hovered;
    double emphasis;
    int steps;  // 0: fewer than the most
  };
  for (const Case& c : std::vector<Case>{{"dark, no selection", true, false, false, 0, kMostDepthFadeSteps},
                                         {"light, no selection", false, false, false, 0, kMostDepthFadeSteps},
                                         {"hovered", true, false, true, 0, kMostDepthFadeSteps},
                                         {"dimmed by a selection, dark", true, true, false, 0, 0},
                                         {"dimmed by a selection, light", false, true, false, 0, 0},
                                         {"hovered during a selection", true, true, true, 0, kMostDepthFadeSteps},
                                         {"being selected", true, true, false, 0.5, 0},
                                         {"selected", true, true, false, 1.0, 1}}) {
    SCOPED_TRACE(c.name);
    const PillLook look{ThemeVariant::astra, c.dark, c.selection, c.dark ? QColor(Qt::black) : QColor(Qt::white)};
    const int steps = depthFadeSteps(look, c.hovered, c.emphasis);
    if (c.steps) {
      EXPECT_EQ(steps, c.steps);
    } else {
      EXPECT_LT(steps, kMostDepthFadeSteps);
    }
    // However deep the word, its stepped fill and outline stay within half the
    // step of an unselected map's from what it would show unstepped.
    const CanvasWord w = word(0.7, 0);
    double fillWorst = 0, outlineWorst = 0;
    for (double g = 0.06; g <= 1.0; g += 0.001) {
      const double stepped = std::round(g * steps) / steps;
      fillWorst = std::max<double>(fillWorst, std::abs(pillFillColor(w, look, c.hovered, stepped, c.emphasis).alphaF() -
                                               pillFillColor(w, look, c.hovered, g, c.emphasis).alphaF()));
      outlineWorst = std::max<double>(outlineWorst, std::abs(pillBorderColor(w, look, stepped, c.emphasis, c.hovered).alphaF() -
                                                     pillBorderColor(w, look, g, c.emphasis, c.hovered).alphaF()));
    }
    EXPECT_LE(fillWorst, (0.9 - 0.35) / kMostDepthFadeSteps / 2 + 1e-4);
    EXPECT_LE(outlineWorst, (0.56 - 0.22) / kMostDepthFadeSteps / 2 + 1e-4);
  }
}

// A painter keeps each word's colours while its look stays; whatever changes
// (theme, mode, backdrop, a selection, a hover, depth) it paints what a
// fresh painter paints.
TEST(ContextMapPainting, AWordsKeptColoursFollowEveryChangeOfItsLook) {
  const QSize size(240, 120);
  std::vector<CanvasWord> words{word(0.7, 100, false, "helix"), word(0.3, -60, true, "strand")};
  // Apart, so each stays where the helix puts it, whatever its size.
  words[0].x = -60;
  words[1].x = 60;
  CanvasPaintInput input;
  input.words = &words;
  input.accent = QColor("#0CFFFC");
  input.backdrop = QColor(0x0B, 0x10, 0x1A);
  input.stillLayerDrawn = true;
  const auto paint = [&](CanvasPainter& painter) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    painter.paint(p, QSizeF(size), input);
    p.end();
    return image;
  };
  CanvasPainter kept;
  paint(kept);
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  for (const Change& c : std::vector<Change>{
           {"another theme", [&] { input.themeVariant = ThemeVariant::desert; }},
           {"light mode", [&] { input.isDarkMode = false; }},
           {"another backdrop", [&] { input.backdrop = QColor(0xF4, 0xF6, 0xFA); }},
           {"another word selected", [&] { input.currentSelection = input.previousSelection = {QStringLiteral("strand")}; }},
           {"hovered", [&] { input.hoveredKeyword = QStringLiteral("helix"); }},
           {"turned nearer", [&] { words[0].z = 230; }},
           {"heavier", [&] { words[1].weight = 0.9; }},
           {"on the other strand", [&] { words[1].isOddStrand = false; }}}) {
    SCOPED_TRACE(c.name);
    c.apply();
    CanvasPainter fresh;
    EXPECT_EQ(paint(kept), paint(fresh));
  }
}

// However long the map turns, the kept pill pictures stay within their budgets,
// and what the frame being painted uses is never dropped: painting the same
// frame again draws nothing.
TEST(ContextMapPainting, KeptPillPicturesStayBounded) {
  std::vector<CanvasWord> words;
  for (int i = 0; i < 40; ++i) {
    CanvasWord w = word(0.2 + 0.02 * i, 0, i % 2, "");
    w.keyword = QStringLiteral("word%1").arg(i);
    const double angle = i * 0.7;
    w.x = 200 * std::cos(angle);
    w.z = 200 * std::sin(angle);
    w.y = 8 * i - 160;
    words.push_back(w);
  }
  CanvasPainter painter;
  CanvasPaintInput input;
  input.words = &words;
  input.accent = QColor("#0CFFFC");
  input.stillLayerDrawn = true;
  QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] {
    image.fill(Qt::black);
    QPainter p(&image);
    painter.paint(p, QSizeF(image.size()), input);
  };
  qint64 largestPills = 0;
  qint64 largestTexts = 0;
  qint64 largestShapes = 0;
  for (int frame = 0; frame < 400; ++frame) {
    rotateAll(words, 0.05, 0.0);
    paint();
    largestPills = std::max(largestPills, painter.pillPictures().bytes());
    largestTexts = std::max(largestTexts, painter.pillTextPictures().bytes());
    largestShapes = std::max(largestShapes, painter.pillShapePictures().bytes());
  }
  // The budgets were reached.
  EXPECT_GT(painter.pillPicturesDrawn() + painter.pillsComposed(), painter.pillPictureCount());
  EXPECT_LE(largestPills, painter.pillPictures().budget() + (1 << 20));
  EXPECT_LE(largestTexts, painter.pillTextPictures().budget() + (1 << 20));
  EXPECT_LE(largestShapes, painter.pillShapePictures().budget() + (1 << 20));
  const int drawn = painter.pillPicturesDrawn();
  const int composed = painter.pillsComposed();
  paint();
  EXPECT_EQ(painter.pillPicturesDrawn(), drawn);
  EXPECT_EQ(painter.pillsComposed(), composed);
}

}  // namespace
}  // namespace korvel
