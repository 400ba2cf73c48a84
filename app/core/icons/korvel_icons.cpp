/*
 * Turns short icon keys into pictures painted in one colour. A constant table is expanded once
 * into a hash that gives a key its image file and its glyph, and both go down the same path: the
 * SVG is parsed with a line weight suited to the pixel size, painted, and then recoloured. Parsed
 * drawings stay cached for the process, QIcons sit in a bounded cache, and a view holds its last
 * image. A view without a colour of its own finds one by climbing its parent widgets, which is how
 * a container colours the icons inside it.
 */
#include "core/icons/korvel_icons.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace korvel {
namespace {

using Set = KorvelGlyph::Set;

// Both file fields are paths below the icon folder without the ".svg" ending, so
// "glyphs/paintbrush" stands for assets/icons/glyphs/paintbrush.svg. Null in asset derives the
// file from the key; null in glyphPicture lets the glyph use the key's image file.
struct Row {
  const char* key;
  const char* asset;         // file name when it is not the key's own
  Set set;
  const char* glyph;         // glyph name
  const char* glyphPicture;  // drawing of the glyph when it is not the image file
};

constexpr Set A = Set::apple;
constexpr Set M = Set::material;

// The one table of the set: key, image file, glyph. Keys that share a glyph
// name it the same way.
const Row kRows[] = {
    {"history", nullptr, A, "clock", nullptr},
    {"discovery", "compass", A, "compass", nullptr},
    {"insights", "brain", M, "psychology_alt_outlined", "glyphs/psychology"},
    {"brief_studio", "document", A, "doc_text", nullptr},
    {"folders", "folder", A, "folder", nullptr},
    {"folders_open", "folder-open", A, "folder_open", nullptr},
    {"sidebar_left", nullptr, A, "sidebar_left", nullptr},
    {"sidebar_right", nullptr, A, "sidebar_right", nullptr},
    {"list", nullptr, A, "list_bullet", nullptr},
    {"add", "plus", A, "add", nullptr},
    {"play", nullptr, A, "play_arrow", nullptr},
    {"pause", nullptr, A, "pause", nullptr},
    {"stop", nullptr, A, "stop", nullptr},
    {"search", nullptr, A, "search", nullptr},
    {"share", "link", A, "link", nullptr},
    {"delete", "trash", A, "delete", nullptr},
    {"trash", nullptr, A, "delete", nullptr},
    {"download", nullptr, A, "down_arrow", nullptr},
    {"upload", nullptr, A, "up_arrow", nullptr},
    {"close", "x", A, "clear", nullptr},
    {"x", nullptr, A, "clear", nullptr},
    {"check", nullptr, A, "check_mark", nullptr},
    {"settings", nullptr, A, "gear", nullptr},
    {"help", nullptr, A, "question_circle", nullptr},
    {"back", "chevron-left", A, "chevron_left", nullptr},
    {"chevron_right", nullptr, A, "chevron_right", nullptr},
    {"refresh", nullptr, A, "refresh", nullptr},
    {"more", nullptr, A, "ellipsis", nullptr},
    {"lock", nullptr, A, "lock", nullptr},
    {"unlock", nullptr, A, "lock_open", nullptr},
    {"filter", "funnel", A, "line_horizontal_3_decrease", "glyphs/line-horizontal-3-decrease"},
    {"copy", "clipboard", A, "doc_on_doc", "glyphs/doc-on-doc"},
    {"open_in_new", nullptr, A, "arrow_up_right_square", nullptr},
    {"check_circle", nullptr, A, "check_mark_circled", nullptr},
    {"add_circled", nullptr, A, "add_circled", nullptr},
    {"radio_unchecked", nullptr, A, "circle", nullptr},
    {"arrow_down_circle", nullptr, A, "arrow_down_circle", nullptr},
    {"arrow_up_circle", nullptr, A, "arrow_up_circle", nullptr},
    {"arrow_uturn_left", nullptr, A, "arrow_uturn_left", nullptr},
    {"clear_circle", nullptr, A, "clear_circled_solid", nullptr},
    {"minus", nullptr, A, "minus", nullptr},
    {"minus_circle", nullptr, A, "minus_circle", nullptr},
    {"xmark_circle", nullptr, A, "xmark_circle", nullptr},
    {"chevron_down", nullptr, A, "chevron_down", nullptr},
    {"chevron_up", nullptr, A, "chevron_up", nullptr},
    {"light_mode", nullptr, A, "brightness", nullptr},
    {"dark_mode", nullptr, A, "moon", nullptr},
    {"appearance", "contrast", A, "paintbrush", "glyphs/paintbrush"},
    {"shortcuts", nullptr, A, "keyboard", nullptr},
    {"database", nullptr, M, "storage", nullptr},
    {"dna", nullptr, A, "waveform_path_ecg", nullptr},
    {"code", nullptr, A, "chevron_left_slash_chevron_right", nullptr},
    {"terminal", nullptr, M, "terminal", nullptr},
    {"clipboard", nullptr, A, "doc_on_clipboard", nullptr},
    {"hamburger", nullptr, A, "bars", nullptr},
    {"graph_circle", nullptr, A, "graph_circle", nullptr},
    {"hand_point_right", nullptr, A, "hand_point_right", nullptr},
    {"lock_shield", nullptr, A, "lock_shield", nullptr},
    {"security", nullptr, M, "security", nullptr},
    {"speedometer", nullptr, A, "speedometer", nullptr},
    {"square_grid_2x2", nullptr, A, "square_grid_2x2", nullptr},
    {"wrench", nullptr, A, "wrench", nullptr},
    {"account_tree", nullptr, M, "account_tree", nullptr},
    {"data_object", nullptr, M, "data_object", nullptr},
    {"drag_indicator", nullptr, M, "drag_indicator", nullptr},
    {"compress", nullptr, M, "compress", nullptr},
    {"fullscreen", nullptr, M, "fullscreen", nullptr},
    {"open_in_full", nullptr, M, "open_in_full", nullptr},
    {"collections", nullptr, M, "collections", nullptr},
    {"map", nullptr, A, "map", nullptr},
    {"travel_explore", nullptr, M, "travel_explore", nullptr},
    {"snippet_folder", nullptr, M, "snippet_folder", nullptr},
    {"sort_alpha", nullptr, M, "sort_by_alpha", nullptr},
    {"text_cursor", nullptr, A, "text_cursor", nullptr},
    {"text_format", nullptr, A, "textformat", nullptr},
    {"text_rotation_none", nullptr, M, "text_rotation_none", nullptr},
    {"view_agenda", nullptr, M, "view_agenda", nullptr},
    {"view_column", nullptr, M, "view_column", nullptr},
    {"view_stream", nullptr, M, "view_stream", nullptr},
    {"memory", nullptr, M, "memory", nullptr},
    {"folder_badge_plus", nullptr, A, "folder_badge_plus", nullptr},
    {"xmark_circle_fill", "xmark-circle", A, "xmark_circle", nullptr},
    {"bolt_fill", "bolt", A, "bolt_fill", "glyphs/bolt-fill"},
    {"paste_search", nullptr, M, "content_paste_search", nullptr},
    {"pin", nullptr, A, "pin", nullptr},
    {"url", "link", A, "link", nullptr},
    {"file", "document", A, "doc", "glyphs/doc"},
    {"image", nullptr, A, "photo", nullptr},
    {"video", nullptr, A, "videocam", nullptr},
    {"media", nullptr, A, "play_rectangle", nullptr},
    {"text", nullptr, A, "doc_plaintext", nullptr},
    {"pdf", nullptr, A, "doc_richtext", nullptr},
    {"archive", nullptr, A, "archivebox", nullptr},
    {"file_audio", nullptr, A, "music_note", nullptr},
    {"file_video", nullptr, A, "film", nullptr},
    {"file_image", "file-image", A, "photo", "image"},
    {"file_pdf", nullptr, A, "doc_richtext", "pdf"},
    {"file_word", nullptr, A, "doc_text", "document"},
    {"file_code", nullptr, A, "chevron_left_slash_chevron_right", "code"},
    {"file_json", nullptr, M, "data_object", "data-object"},
    {"file_markdown", nullptr, A, "doc_text", "document"},
    {"file_csv", nullptr, A, "table", nullptr},
    {"file_zip", nullptr, A, "archivebox", "archive"},
    {"file_text", nullptr, A, "doc_plaintext", "text"},
    {"file_binary", nullptr, A, "number", nullptr},
    {"mail", nullptr, A, "mail", nullptr},
    {"book", nullptr, A, "book", nullptr},
    {"folder", nullptr, A, "folder", nullptr},
    {"document", nullptr, A, "doc_text", nullptr},
    {"pencil", nullptr, A, "pencil", nullptr},
    {"compass", nullptr, A, "compass", nullptr},
    {"link", nullptr, A, "link", nullptr},
    {"contrast", nullptr, A, "circle_lefthalf_fill", nullptr},
    {"funnel", nullptr, A, "line_horizontal_3_decrease", "glyphs/line-horizontal-3-decrease"},
    {"inbox", nullptr, A, "tray", nullptr},
    {"hub", nullptr, A, "circle_grid_hex", nullptr},
    {"sparkles", nullptr, A, "sparkles", nullptr},
    {"auto_awesome", "sparkles", A, "sparkles", nullptr},
    {"layers", nullptr, A, "square_stack_3d_up", nullptr},
    {"lightbulb", nullptr, A, "lightbulb", nullptr},
    {"satellite", nullptr, A, "antenna_radiowaves_left_right", nullptr},
    {"bolt", nullptr, A, "bolt", nullptr},
    {"magnifying_glass", nullptr, A, "search_circle", nullptr},
    {"visibility", "eye", A, "eye", nullptr},
    {"visibility_off", "eye-off", A, "eye_slash", nullptr},
    {"eye", nullptr, A, "eye", nullptr},
    {"eye_off", nullptr, A, "eye_slash", nullptr},
    {"user", nullptr, A, "person", nullptr},
    {"users", nullptr, A, "person_2", nullptr},
    {"bell", nullptr, A, "bell", nullptr},
    {"star", nullptr, A, "star", nullptr},
    {"broom", nullptr, A, "paintbrush_broom", nullptr},
    {"shuffle", nullptr, A, "shuffle", nullptr},
    {"basket", nullptr, A, "cart", nullptr},
    {"scales", nullptr, A, "scale", nullptr},
    {"hourglass", nullptr, A, "hourglass", nullptr},
    {"crystal_ball", nullptr, M, "auto_fix_high", nullptr},
    {"warning", nullptr, A, "exclamationmark_triangle", nullptr},
    {"error", nullptr, A, "exclamationmark_circle", nullptr},
    {"event", nullptr, M, "event", nullptr},
    {"place", nullptr, M, "place", nullptr},
    {"route", nullptr, M, "route", nullptr},
    {"alt_route", nullptr, M, "alt_route", nullptr},
    {"cube", nullptr, M, "view_in_ar", nullptr},
};

// Carries no leading ":/": rendererFor adds that when it opens the file, and assetPath hands the
// path out without it.
const QString kAssetPrefix = QStringLiteral("assets/icons/");

// Without an asset the key itself names the file, its underscores turned into hyphens as the files
// are spelled: "sidebar_left" gives "sidebar-left", while "add" gives its asset, "plus".
QString assetFileOf(const Row& row) {
  if (row.asset) return QString::fromLatin1(row.asset);
  return QString::fromLatin1(row.key).replace(QLatin1Char('_'), QLatin1Char('-'));
}

// A row with its paths fully built, so that a lookup does not put strings together again.
struct Entry {
  QString asset;
  KorvelGlyph glyph;
};

// Built on first use and only read afterwards; C++ runs the initialiser of a local static once
// even when threads race for it. A key repeated in kRows would keep just its last row here, yet
// appear twice in keys().
const QHash<QString, Entry>& table() {
  static const QHash<QString, Entry> entries = [] {
    QHash<QString, Entry> out;
    for (const Row& row : kRows) {
      const QString asset = kAssetPrefix + assetFileOf(row) + QStringLiteral(".svg");
      // For "bolt_fill" the asset is assets/icons/bolt.svg and the picture
      // assets/icons/glyphs/bolt-fill.svg; for "history" both are assets/icons/history.svg.
      const QString picture = row.glyphPicture ? kAssetPrefix + QString::fromLatin1(row.glyphPicture) + ".svg" : asset;
      out.insert(QString::fromLatin1(row.key), Entry{asset, KorvelGlyph{row.set, QString::fromLatin1(row.glyph), picture}});
    }
    return out;
  }();
  return entries;
}

// The drawings' lines are 1.8 units of a 24-unit square: 0.9 pixels in a
// 12-pixel icon, which antialiasing spreads over two pixels at half their
// colour, so a small icon read fainter than the colour it was given. Below a
// pixel and a tenth, lines are drawn that thick instead.
constexpr double kDrawnStroke = 1.8;
constexpr double kDrawingUnits = 24;
constexpr double kThinnestLinePixels = 1.1;

// Converts the thinnest allowed line from pixels into drawing units. At 12 device pixels that is
// 1.1 × 24 / 12 = 2.2 units, which replaces 1.8; at 18 it is about 1.47, so 1.8 stands. The two
// meet near 14.7 pixels. Sizes below one pixel count as one, which rules out a division by zero
// and caps the width at 26.4 units.
double strokeFor(double devicePixels) {
  return std::max(kDrawnStroke, kThinnestLinePixels * kDrawingUnits / std::max(1.0, devicePixels));
}

// Parsed drawings, one per line weight, kept for the life of the process.
std::shared_ptr<QSvgRenderer> rendererFor(const QString& resource, double stroke) {
  // Held while a drawing is read and parsed, so that one asked for by two callers at once is
  // parsed once. It is released on return and does not cover the caller's own rendering with the
  // shared object.
  static QMutex mutex;
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  // Weights in hundredths: a handful per drawing at the sizes views use.
  const int weight = int(std::lround(stroke * 100));
  // The weight is part of the key because it changes the parsed drawing. Widths that agree to two
  // decimals share a renderer: 2.2 ends in "@220", and all icons of at least 14.7 device pixels
  // use "@180".
  const QString key = resource + QLatin1Char('@') + QString::number(weight);
  QMutexLocker lock(&mutex);
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  // Stays invalid if the file cannot be opened or parsed. It is cached all the same, so a failed
  // drawing is not tried again, and tinted answers it with a transparent image.
  auto renderer = std::make_shared<QSvgRenderer>();
  QFile file(QStringLiteral(":/") + resource);
  if (file.open(QIODevice::ReadOnly)) {
    QByteArray drawing = file.readAll();
    // At its own weight the drawing is loaded untouched. Otherwise the change is a plain text
    // replacement: only attributes spelled exactly stroke-width="1.8" are widened, and lines with
    // another width or spelling keep theirs. A new drawing that should thicken at small sizes has
    // to use that spelling. A width of 2.2 is written as "2.20".
    if (weight != int(std::lround(kDrawnStroke * 100)))
      drawing.replace(QByteArrayLiteral("stroke-width=\"1.8\""),
                      "stroke-width=\"" + QByteArray::number(weight / 100.0, 'f', 2) + '"');
    renderer->load(drawing);
  }
  cache.insert(key, renderer);
  return renderer;
}

// Paints the drawing at `resource` through `color`: every drawn pixel takes the
// colour and keeps its coverage.
QImage tinted(const QString& resource, double size, const QColor& color, qreal dpr) {
  // Rounded up so that a fractional size is not cut off: 13 at a ratio of 1.25 is 16.25, hence 17
  // pixels. The minimum of one keeps a zero size from producing a null image.
  const int side = std::max(1, int(std::ceil(size * dpr)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Set before the painter begins, as the painter takes its scale from the image then. From there
  // on coordinates are logical pixels, which is why the rectangles below use size and not side.
  image.setDevicePixelRatio(dpr);
  // The line weight follows device pixels, not logical ones: size 12 gets thickened lines at a
  // ratio of 1, but the drawn weight at a ratio of 2, where it covers 24 pixels.
  const std::shared_ptr<QSvgRenderer> renderer = rendererFor(resource, strokeFor(size * dpr));
  if (!renderer->isValid()) return image;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer->render(&painter, QRectF(0, 0, size, size));
  // SourceIn puts the fill only where something is already painted, scaled by the alpha found
  // there, so the drawing's own colours vanish and its soft edges remain. The image must therefore
  // start out transparent, or its background would be filled too. A translucent colour makes the
  // result fainter in proportion.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRectF(0, 0, size, size), color);
  return image;
}

// Starts at the widget itself and climbs to the first one with a usable colour under that
// property, so nearer widgets win. A property that is unset, or holds an invalid colour, lets the
// search go on upward. The climb does not stop at a window: a dialog with a parent widget also
// sees the colours set above it.
std::optional<QColor> inheritedColor(const QWidget* widget, const char* property) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(property);
    if (value.isValid() && value.canConvert<QColor>()) {
      const QColor color = value.value<QColor>();
      if (color.isValid()) return color;
    }
  }
  return std::nullopt;
}

}  // namespace

void setAmbientIconColor(QWidget* container, std::optional<QColor> color) {
  // Setting an invalid QVariant removes a dynamic property in Qt, so without a colour the icons
  // inside fall back to an outer container or to the theme.
  container->setProperty(kAmbientIconColorProperty, color ? QVariant(*color) : QVariant());
  container->update();
  // A changed property does not repaint the icons by itself. findChildren searches at every depth,
  // and each view resolves its colour again when it paints.
  for (KorvelIconView* view : container->findChildren<KorvelIconView*>()) view->update();
}

// Read from kRows rather than from the hash, whose order is arbitrary.
const QStringList& KorvelIcons::keys() {
  static const QStringList list = [] {
    QStringList out;
    for (const Row& row : kRows) out << QString::fromLatin1(row.key);
    return out;
  }();
  return list;
}

std::optional<QString> KorvelIcons::assetPath(const QString& key) {
  auto it = table().find(key);
  if (it == table().end()) return std::nullopt;
  return it->asset;
}

// Not a row of the table, so keys() does not list it.
KorvelGlyph KorvelIcons::unknownGlyph() {
  return KorvelGlyph{Set::material, QStringLiteral("help_outline"), kAssetPrefix + "glyphs/help-outline.svg"};
}

KorvelGlyph KorvelIcons::data(const QString& key) {
  auto it = table().find(key);
  return it == table().end() ? unknownGlyph() : it->glyph;
}

// The view belongs to parent; without one, the caller has to give it a parent or delete it.
KorvelIconView* KorvelIcons::icon(const QString& key, double size, std::optional<QColor> color, QWidget* parent) {
  return new KorvelIconView(key, size, std::move(color), parent);
}

// A key of the table always has an image path, so only unknown keys reach the second line, where
// data answers with the help-outline drawing. There is no such fallback for a known key whose file
// fails to load: that gives a transparent image.
QImage KorvelIcons::render(const QString& key, double size, const QColor& color, qreal dpr) {
  if (const std::optional<QString> path = assetPath(key)) return tinted(*path, size, color, dpr);
  return renderGlyph(data(key), size, color, dpr);
}

// Draws from the picture path alone; the glyph's set and name have no influence.
QImage KorvelIcons::renderGlyph(const KorvelGlyph& glyph, double size, const QColor& color, qreal dpr) {
  return tinted(glyph.picture, size, color, dpr);
}

namespace {

// The icons handed out lately, by picture, size and colour. Views set their
// icons again whenever they refresh (a new copy, a count that changed); an
// icon made afresh each time is drawn again from its picture and, once it is
// painted at another scale, leaves one more scaled pixmap in Qt's pixmap
// cache, which only lets go of them at its 10 MiB limit. The same icon keeps
// one. UI thread only, as icons are.
QIcon rememberedIcon(const QString& picture, double size, const QColor& color, const std::function<QIcon()>& make) {
  // Each icon has the default cost of 1, so at most 128 are held; beyond that QCache drops the
  // least recently used.
  static QCache<QString, QIcon> icons(128);
  // Whatever shapes the icon has to be part of this key, or a caller would be handed someone
  // else's picture. rgba64 includes alpha, so colours that differ only in opacity stay apart.
  const QString key = picture + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
                      QString::number(color.rgba64(), 16);
  // Returned as a copy, which is cheap because QIcon shares its data, and which stays valid after
  // the cache drops its entry. The shared data is also what lets repeated calls reuse one scaled
  // pixmap.
  if (const QIcon* icon = icons.object(key)) return *icon;
  QIcon icon = make();
  // The cache owns this object and may delete it, so the local icon is returned instead of the
  // pointer.
  icons.insert(key, new QIcon(icon));
  return icon;
}

}  // namespace

QIcon KorvelIcons::tintedIcon(const QString& key, double size, const QColor& color) {
  // The "tinted:" and "glyph:" prefixes separate the two kinds, which hold different pixmaps. The
  // lambda may capture by reference because rememberedIcon calls it before returning and does not
  // keep it.
  return rememberedIcon(QStringLiteral("tinted:") + key, size, color,
                        [&] { return QIcon(QPixmap::fromImage(render(key, size, color, 2.0))); });
}

QIcon KorvelIcons::glyphIcon(const KorvelGlyph& glyph, const QColor& color, double size) {
  return rememberedIcon(QStringLiteral("glyph:") + glyph.picture, size, color, [&] {
    QIcon icon;
    // Size 18 gives pixmaps of 18 and 36 pixels, and Qt picks the one that suits the screen. Both
    // come from the picture path, so glyphs that share a drawing share the remembered icon too.
    for (qreal dpr : {1.0, 2.0}) icon.addPixmap(QPixmap::fromImage(renderGlyph(glyph, size, color, dpr)));
    return icon;
  });
}

KorvelIconView::KorvelIconView(QString key, double size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), size_(size), color_(std::move(color)) {
  // Rounded up to whole pixels, as widgets have no fractional size: 14.5 gives a square of 15 with
  // room for the whole drawing.
  const int side = int(std::ceil(size_));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TranslucentBackground);
}

// nullopt returns the view to inherited colours. The kept image is not dropped here; the scheduled
// paint replaces it if the resolved colour differs.
void KorvelIconView::setColor(std::optional<QColor> color) {
  color_ = std::move(color);
  update();
}

QColor KorvelIconView::resolvedColor() const {
  if (color_) return *color_;
  // Each property is searched all the way up before the next is tried, so an ambient colour on a
  // distant ancestor beats a theme colour set on a direct parent.
  if (auto ambient = inheritedColor(this, kAmbientIconColorProperty)) return *ambient;
  if (auto themed = inheritedColor(this, kThemeIconColorProperty)) return *themed;
  if (auto primary = inheritedColor(this, kThemePrimaryColorProperty)) return *primary;
  return QColor::fromRgba(0xFF0BFFFF);  // the fallback palette's accent
}

// The constructor fixed the size, so layouts are asked for exactly that square.
QSize KorvelIconView::sizeHint() const { return size(); }

void KorvelIconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal dpr = devicePixelRatioF();
  const QColor color = resolvedColor();
  // The null check covers the first paint. Colour and ratio are compared on each paint because an
  // ancestor's property or the screen can change without a call to this view. Key and size need no
  // check: nothing sets them after construction.
  if (image_.isNull() || color.rgba() != imageColor_ || dpr != imageDpr_) {
    image_ = KorvelIcons::render(key_, size_, color, dpr);
    imageColor_ = color.rgba();
    imageDpr_ = dpr;
  }
  // Turns image pixels back into logical ones for centring. Size 18 at a ratio of 1.25 gives 23
  // pixels, or 18.4 logical, so the image starts 0.2 left of and above the widget's corner.
  const QSizeF drawn(image_.width() / dpr, image_.height() / dpr);
  painter.drawImage(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), image_);
}

}  // namespace korvel
