/*
 * Tests the icon set from its table of keys to the pixels it paints. A key leads to an image file
 * and, separately, to a glyph, and both mappings are checked because two keys can share a file and
 * still have different glyphs. The drawing tests take what KorvelIconView paints and compare it
 * with KorvelIcons::render or KorvelIcons::renderGlyph for the same size and colour. The last
 * tests cover where a view's colour comes from and that repeated requests for an icon share one
 * result.
 */
#include "core/icons/korvel_icons.h"

#include <gtest/gtest.h>

#include <tuple>

#include <QFile>
#include <QSet>
#include <QSvgRenderer>

#include <map>

namespace korvel {
namespace {

// Pixels that the drawing covers, and whether all of them have `color`'s hue.
struct Coverage {
  // Counts pixels of at least half opacity. Check it together with allInColor, which stays true
  // for an empty image.
  int covered = 0;
  bool allInColor = true;
};

Coverage coverage(const QImage& image, const QColor& color) {
  Coverage c;
  // One fixed format, so that pixel colours are read the same way whatever the source image used.
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor px = img.pixelColor(x, y);
      // Faint edge pixels are left out because their colour is rounded most when the alpha is
      // divided out again. The remaining pixels may differ by 2 in each channel: for a red of 220,
      // the values 218 to 222 pass.
      if (px.alpha() < 128) continue;
      ++c.covered;
      if (std::abs(px.red() - color.red()) > 2 || std::abs(px.green() - color.green()) > 2 ||
          std::abs(px.blue() - color.blue()) > 2)
        c.allInColor = false;
    }
  return c;
}

TEST(KorvelIconsTest, EveryKeyHasAnImageFileThatDrawsAndAGlyph) {
  const QStringList& keys = KorvelIcons::keys();
  EXPECT_EQ(keys.size(), 144);
  // A set drops duplicates, so an equal size proves that no key is listed twice.
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 144);
  QSet<QString> files;
  for (const QString& key : keys) {
    const std::optional<QString> path = KorvelIcons::assetPath(key);
    // An ASSERT, because the path is dereferenced right below.
    ASSERT_TRUE(path) << key.toStdString();
    EXPECT_TRUE(path->startsWith("assets/icons/") && path->endsWith(".svg")) << key.toStdString();
    files << *path;
    // The ":/" prefix reads the file from Qt's compiled-in resources, so this also proves that the
    // picture is built into the program.
    QSvgRenderer image(":/" + *path);
    EXPECT_TRUE(image.isValid()) << path->toStdString();
    const KorvelGlyph glyph = KorvelIcons::data(key);
    // The unknown glyph is what a key without an entry gets, so a listed key must not return it.
    EXPECT_FALSE(glyph == KorvelIcons::unknownGlyph()) << key.toStdString();
    EXPECT_TRUE(QSvgRenderer(":/" + glyph.picture).isValid()) << glyph.picture.toStdString();
  }
  // There are 16 fewer files than keys, because several keys lead to the same file: "share", "url"
  // and "link" all use link.svg.
  EXPECT_EQ(files.size(), 128);
  EXPECT_TRUE(QSvgRenderer(":/" + KorvelIcons::unknownGlyph().picture).isValid());
}

TEST(KorvelIconsTest, AssetPathsFollowTheKeyOrTheirRenaming) {
  // Without a renaming, the file name is the key with dashes for underscores, as in
  // "square_grid_2x2". The other entries pin keys whose file has a different name, such as
  // "discovery" with compass.svg.
  const std::map<QString, QString> cases{
      {"square_grid_2x2", "square-grid-2x2"}, {"settings", "settings"},   {"discovery", "compass"},
      {"insights", "brain"},                   {"brief_studio", "document"}, {"folders", "folder"},
      {"folders_open", "folder-open"},         {"add", "plus"},              {"share", "link"},
      {"delete", "trash"},                     {"close", "x"},               {"back", "chevron-left"},
      {"filter", "funnel"},                    {"copy", "clipboard"},        {"appearance", "contrast"},
      {"xmark_circle_fill", "xmark-circle"},   {"bolt_fill", "bolt"},        {"url", "link"},
      {"file", "document"},                    {"auto_awesome", "sparkles"}, {"visibility", "eye"},
      {"visibility_off", "eye-off"},           {"clipboard", "clipboard"},
  };
  for (const auto& [key, file] : cases)
    EXPECT_EQ(KorvelIcons::assetPath(key), "assets/icons/" + file + ".svg") << key.toStdString();
  // Unknown and empty keys have no path, and keys are case-sensitive: "settings" has a path,
  // "Settings" has none.
  EXPECT_FALSE(KorvelIcons::assetPath("tag"));
  EXPECT_FALSE(KorvelIcons::assetPath(""));
  EXPECT_FALSE(KorvelIcons::assetPath("Settings"));
}

// Compares each pair of keys once and checks both directions: keys of one group must have equal
// glyphs, and other pairs must differ. A new key that reuses a glyph therefore has to be added to
// a group here.
TEST(KorvelIconsTest, OnlyTheNamedGroupsShareAGlyph) {
  const QList<QStringList> groups{
      {"discovery", "compass"},
      {"brief_studio", "file_word", "file_markdown", "document"},
      {"folders", "folder"},
      {"share", "url", "link"},
      {"delete", "trash"},
      {"close", "x"},
      {"filter", "funnel"},
      {"xmark_circle", "xmark_circle_fill"},
      {"code", "file_code"},
      {"data_object", "file_json"},
      {"image", "file_image"},
      {"text", "file_text"},
      {"pdf", "file_pdf"},
      {"archive", "file_zip"},
      {"sparkles", "auto_awesome"},
      {"visibility", "eye"},
      {"visibility_off", "eye_off"},
  };
  QHash<QString, int> groupOf;
  for (int g = 0; g < groups.size(); ++g)
    for (const QString& key : groups[g]) groupOf.insert(key, g);
  const QStringList& keys = KorvelIcons::keys();
  for (int i = 0; i < keys.size(); ++i)
    for (int j = i + 1; j < keys.size(); ++j) {
      // The defaults -1 and -2 differ on purpose, so two keys outside the groups never count as
      // sharing. "share" and "url" are both in group 3 and must match; "share" against "history"
      // compares 3 with -2 and must differ.
      const bool shared = groupOf.contains(keys[i]) && groupOf.value(keys[i], -1) == groupOf.value(keys[j], -2);
      EXPECT_EQ(KorvelIcons::data(keys[i]) == KorvelIcons::data(keys[j]), shared)
          << keys[i].toStdString() << " / " << keys[j].toStdString();
    }
  // The Material keys.
  for (const char* key : {"insights", "database", "terminal", "security", "account_tree", "data_object", "file_json",
                          "drag_indicator", "compress", "fullscreen", "open_in_full", "collections", "travel_explore",
                          "snippet_folder", "sort_alpha", "text_rotation_none", "view_agenda", "view_column",
                          "view_stream", "memory", "paste_search", "crystal_ball"})
    EXPECT_EQ(KorvelIcons::data(key).set, KorvelGlyph::Set::material) << key;
  EXPECT_EQ(KorvelIcons::data("history").set, KorvelGlyph::Set::apple);
  // "copy" shares its image with "clipboard" but not its glyph.
  EXPECT_EQ(KorvelIcons::data("copy").name, "doc_on_doc");
}

TEST(KorvelIconsTest, TheViewDrawsItsImageTintedInASquareOfItsSize) {
  const QColor red(220, 20, 60);
  // Created without a parent, so the test has to own the view itself.
  std::unique_ptr<KorvelIconView> view(KorvelIcons::icon("settings", KorvelIcons::kDefaultSize, red));
  EXPECT_EQ(view->size(), QSize(18, 18));
  EXPECT_EQ(view->key(), "settings");
  const QImage drawn = view->grab().toImage();
  const Coverage c = coverage(drawn, red);
  // Proves that something was drawn; on a blank image the colour check below would pass by itself.
  EXPECT_GT(c.covered, 20);
  EXPECT_TRUE(c.allInColor);
  // Both sides are converted because QImage treats images of different formats as unequal even
  // when their pixels match.
  EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32),
            KorvelIcons::render("settings", 18, red).convertToFormat(QImage::Format_ARGB32));
  // A different picture for a different key.
  EXPECT_NE(KorvelIcons::render("settings", 18, red), KorvelIcons::render("history", 18, red));
}

TEST(KorvelIconsTest, AnUnknownKeyDrawsTheHelpOutlineGlyphAtTheRequestedSize) {
  std::unique_ptr<KorvelIconView> view(KorvelIcons::icon("tag", 32, Qt::black));
  EXPECT_EQ(view->size(), QSize(32, 32));
  // The fallback is already in the lookup, so an unknown key gives a usable glyph and not an empty
  // one.
  EXPECT_EQ(KorvelIcons::data("tag"), KorvelIcons::unknownGlyph());
  EXPECT_EQ(KorvelIcons::data("tag").name, "help_outline");
  const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(drawn, KorvelIcons::renderGlyph(KorvelIcons::unknownGlyph(), 32, Qt::black).convertToFormat(QImage::Format_ARGB32));
  EXPECT_GT(coverage(drawn, Qt::black).covered, 30);
}

// The colour sources are added from the weakest to the strongest while the weaker ones stay set,
// so each check proves that the newer source wins. Taking the two strongest away again must lead
// back to the theme's icon colour, not to its primary colour.
TEST(KorvelIconsTest, ColourComesFromTheIconThenAmbientStyleThenTheme) {
  QWidget themed;
  themed.setProperty(kThemePrimaryColorProperty, QColor(Qt::blue));
  // The icon sits two levels below the themed widget, so its colour has to be found through its
  // ancestors.
  QWidget* ambient = new QWidget(&themed);
  KorvelIconView* icon = KorvelIcons::icon("check", 18, std::nullopt, ambient);

  EXPECT_EQ(icon->resolvedColor(), QColor(Qt::blue));  // only the theme's primary
  themed.setProperty(kThemeIconColorProperty, QColor(Qt::darkGray));
  EXPECT_EQ(icon->resolvedColor(), QColor(Qt::darkGray));
  setAmbientIconColor(ambient, QColor(Qt::green));
  EXPECT_EQ(icon->resolvedColor(), QColor(Qt::green));
  icon->setColor(QColor(Qt::red));
  EXPECT_EQ(icon->resolvedColor(), QColor(Qt::red));
  icon->setColor(std::nullopt);
  setAmbientIconColor(ambient, std::nullopt);
  EXPECT_EQ(icon->resolvedColor(), QColor(Qt::darkGray));
}

// The view keeps its image between paints; a new colour (its own, an
// ambient one or the theme's) draws it again.
TEST(KorvelIconsTest, TheViewShowsANewColourAtOnce) {
  QWidget themed;
  themed.setProperty(kThemeIconColorProperty, QColor(Qt::darkGray));
  KorvelIconView* icon = KorvelIcons::icon("clear_circle", 14, std::nullopt, &themed);
  const auto drawn = [&](qreal dpr) {
    QImage image(QSize(14, 14) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it has to be cleared before the view paints on it.
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background, which would otherwise fill the
    // transparent parts and spoil the comparison.
    icon->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.convertToFormat(QImage::Format_ARGB32);
  };
  const auto rendered = [](const QColor& color, qreal dpr) {
    return KorvelIcons::render("clear_circle", 14, color, dpr).convertToFormat(QImage::Format_ARGB32);
  };
  EXPECT_EQ(drawn(1), rendered(Qt::darkGray, 1));
  // The second paint with nothing changed must give the same picture from the kept image.
  EXPECT_EQ(drawn(1), rendered(Qt::darkGray, 1));
  // Only the ancestor's property changes and nothing is called on the icon, so the view has to
  // notice the new colour by itself.
  themed.setProperty(kThemeIconColorProperty, QColor(Qt::white));
  EXPECT_EQ(drawn(1), rendered(Qt::white, 1)) << "a theme switch";
  icon->setColor(QColor(220, 20, 60));
  EXPECT_EQ(drawn(1), rendered(QColor(220, 20, 60), 1));
}

TEST(KorvelIconsTest, GlyphIconsCoverBothPixelRatios) {
  const QIcon icon = KorvelIcons::glyphIcon(KorvelIcons::data("copy"), Qt::black);
  EXPECT_FALSE(icon.isNull());
  // One size for each pixel ratio.
  EXPECT_EQ(icon.availableSizes().size(), 2);
}

// Views set their icons again on every refresh; the same picture, size and
// colour must give the same icon, or each refresh leaves another scaled
// pixmap in Qt's pixmap cache.
TEST(KorvelIconsTest, TheSameIconAskedAgainIsTheSameIcon) {
  const QColor ink(10, 20, 30);
  // Icons built separately get different cache keys even when they look alike, so equal keys prove
  // that the same icon was handed out.
  EXPECT_EQ(KorvelIcons::tintedIcon("list", 14, ink).cacheKey(), KorvelIcons::tintedIcon("list", 14, ink).cacheKey());
  EXPECT_EQ(KorvelIcons::glyphIcon(KorvelIcons::data("copy"), ink, 16).cacheKey(),
            KorvelIcons::glyphIcon(KorvelIcons::data("copy"), ink, 16).cacheKey());
  const qint64 first = KorvelIcons::tintedIcon("list", 14, ink).cacheKey();
  // Each entry changes one of the three inputs: the colour by a single step of blue, the size by
  // one, or the key. An input that was ignored when icons are remembered would return the first
  // icon here.
  for (const auto& [key, size, colour] : {std::tuple{"list", 14.0, QColor(10, 20, 31)}, std::tuple{"list", 13.0, ink},
                                          std::tuple{"square_grid_2x2", 14.0, ink}})
    EXPECT_NE(KorvelIcons::tintedIcon(key, size, colour).cacheKey(), first) << key << " " << size;
  // A remembered icon still draws in its own colour.
  const QImage drawn = KorvelIcons::tintedIcon("list", 14, Qt::red).pixmap(QSize(28, 28)).toImage();
  bool red = false;
  for (int y = 0; y < drawn.height() && !red; ++y)
    for (int x = 0; x < drawn.width() && !red; ++x) red = drawn.pixelColor(x, y).alpha() > 0 && drawn.pixelColor(x, y).red() > 200;
  EXPECT_TRUE(red);
}

}  // namespace
}  // namespace korvel
