/*
 * Chooses and draws square icons for clips, brand logos and letter tiles. Choosing and drawing are
 * separate: a look is picked from the clip and the state of its notifiers, then a static paint
 * function draws it. Picking a look also subscribes to the notifiers it reads, so a change there
 * repaints the widget, which picks again. A link falls back from its favicon to a brand logo to a
 * letter, and a picture that does not decode ends as a letter too. Decoded pictures are kept in
 * one cache shared by all painters.
 */
#include "core/widgets/clip_icons.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

#include "core/database/korvel_tables.g.h"
#include "core/models/clip_utils.h"
#include "core/utils/script_interpreter.h"
#include "core/icons/korvel_icons.h"
#include "core/models/sensitive_clip_label.h"
#include "core/services/stitch_logo_service.h"
#include "core/state/clip_lookup_state.h"
#include "core/theme/korvel_colors.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/preview_registry.h"

namespace korvel {

namespace clip_icons {

// The order matters: a source's hash picks an index here, so adding, removing or moving a colour
// recolours existing tiles.
const QList<QRgb>& tileColors() {
  static const QList<QRgb> colors{0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3, 0xFF03A9F4,
                                  0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFFF9800, 0xFFFF5722};
  return colors;
}

// Hashes UTF-16 units, not bytes, and relies on the unsigned multiplication wrapping at 32 bits.
// The result depends on the text alone, so a source keeps its colour from run to run.
quint32 fnv1a(const QString& text) {
  quint32 hash = 2166136261u;
  for (const QChar unit : text) {
    hash ^= unit.unicode();
    hash *= 16777619u;
  }
  return hash;
}

QString tileLetter(const QString& source) {
  static const QRegularExpression scheme(QStringLiteral("^https?://"));
  static const QRegularExpression www(QStringLiteral("^www\\."));
  QString cleaned = source;
  cleaned.remove(scheme);
  cleaned.remove(www);
  cleaned = cleaned.trimmed();
  if (cleaned.isEmpty()) return QStringLiteral("?");
  // One character: a surrogate pair stays whole.
  const int length = cleaned.at(0).isHighSurrogate() && cleaned.size() > 1 ? 2 : 1;
  return cleaned.left(length).toUpper();
}

QColor tileColor(const QString& source) {
  return QColor::fromRgba(tileColors().at(static_cast<int>(fnv1a(source) % quint32(tileColors().size()))));
}

// The first match wins, from the narrowest test to the widest: content type, key file, preview
// kind, subtype, script, then "file". A link would come out as "text" here, so callers deal with
// links first.
QString contentIconKey(const ClipEvent& clip) {
  if (clip.contentType == QLatin1String("imagePath")) return QStringLiteral("image");
  if (clip.contentType == QLatin1String("videoPath")) return QStringLiteral("video");
  if (clip.contentType != QLatin1String("filePath")) return QStringLiteral("text");
  if (clip_utils::isKeyFileClip(clip)) return QStringLiteral("lock");
  // Kinds that share a subtype with others they do not look like.
  if (const FilePreviewSpec* spec = previewSpecForPath(clip.payload)) {
    if (spec->kind == PreviewKind::model3d) return QStringLiteral("cube");
    if (spec->kind == PreviewKind::geo) return QStringLiteral("map");
  }
  static const QHash<QString, QString> bySubtype{
      {QStringLiteral("file_text"), QStringLiteral("text")},
      {QStringLiteral("file_code"), QStringLiteral("code")},
      {QStringLiteral("file_doc"), QStringLiteral("pdf")},
      {QStringLiteral("file_data"), QStringLiteral("database")},
      {QStringLiteral("file_archive"), QStringLiteral("archive")},
      {QStringLiteral("file_email"), QStringLiteral("mail")},
      {QStringLiteral("file_ebook"), QStringLiteral("book")},
      {QStringLiteral("file_media"), QStringLiteral("media")},
      {QStringLiteral("file_font"), QStringLiteral("text")},
      {QStringLiteral("file_certificate"), QStringLiteral("lock")},
      {QStringLiteral("file_contact"), QStringLiteral("users")},
      {QStringLiteral("file_notebook"), QStringLiteral("code")},
  };
  const QString subtype = resolveFileSubtype(clip.payload);
  // A script whose name does not say is told by the "#!" line its text
  // starts with, or by the tag that line gave it.
  if (subtype == QLatin1String("file_unknown") &&
      (clip.tag == QStringLiteral("#SourceCode") ||
       scriptInterpreter(clip.articleText.value_or(QString()).left(300).toUtf8())))
    return QStringLiteral("code");
  // Subtypes outside the table, an unknown one that is no script among them, get the plain file
  // icon.
  return bySubtype.value(subtype, QStringLiteral("file"));
}

QString clipIconKeyFor(const ClipEvent& clip) {
  return clip.contentType == QLatin1String("url") ? QStringLiteral("url") : contentIconKey(clip);
}

}  // namespace clip_icons

namespace {

constexpr int kImageCacheLimit = 512;
constexpr int kDecodeLimitMb = 64;  // icons are small; a hostile file is refused

// Decoded icon files, scaled to cover a square with rounded corners, by
// file, its size and time, and the square's pixels. A file that does not
// decode is remembered as a null image.
QImage roundedPicture(const QString& file, int pixels) {
  // Shared and without a lock, so pictures must be drawn from one thread.
  static QHash<QString, QImage> cache;
  const QFileInfo info(file);
  // Size and time are in the key so that a file rewritten in place is decoded again; the outdated
  // entry stays until the cache is emptied.
  const QString key = file + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
                      QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
                      QString::number(pixels);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QImageReader reader(file);
  reader.setAllocationLimit(kDecodeLimitMb);
  const QImage decoded = reader.read();
  QImage image;
  if (!decoded.isNull() && pixels > 0) {
    // Scaled until the shorter side fills the square, then centred so that the excess is cut
    // evenly: 200 by 100 at 20 pixels becomes 40 by 20, drawn from x = -10.
    const QImage scaled = decoded.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, pixels, pixels), pixels * 0.2, pixels * 0.2);
    p.setClipPath(path);
    p.drawImage(QPointF((pixels - scaled.width()) / 2.0, (pixels - scaled.height()) / 2.0), scaled);
  }
  // Emptied whole rather than entry by entry, and before the insert, so it holds at most 512
  // pictures. Those still in use are decoded again at their next paint.
  if (cache.size() >= kImageCacheLimit) cache.clear();
  cache.insert(key, image);
  return image;
}

// True for an existing file; no value, an empty path and a folder all give false.
bool isFile(const std::optional<QString>& path) { return path && !path->isEmpty() && QFileInfo(*path).isFile(); }

}  // namespace

// ---- the painter ----

ClipIconPainter::ClipIconPainter(ProviderContainer& container, std::function<void()> onChanged, QObject* parent)
    : QObject(parent), container_(container), onChanged_(std::move(onChanged)) {}

void ClipIconPainter::follow(NotifierBase& notifier) {
  // Looks are picked at every paint, so without this check each paint would add another connection
  // and one change would call back many times.
  if (followed_.contains(&notifier)) return;
  followed_.insert(&notifier);
  connect(&notifier, &NotifierBase::changed, this, [this] {
    if (onChanged_) onChanged_();
  });
  // Forgets the address once its notifier is gone; a later notifier created at the same address
  // would otherwise be taken as followed and never connected. The pointer serves as a key here and
  // is not dereferenced.
  connect(&notifier, &QObject::destroyed, this, [this, n = &notifier] { followed_.remove(n); });
}

ClipIconLook ClipIconPainter::letterLook(const QString& source) {
  return ClipIconLook{ClipIconLook::Kind::letter, {}, source, {}};
}

// The source travels with the file so that paint can still draw a letter if the file does not
// decode.
ClipIconLook ClipIconPainter::pictureOr(const QString& file, const QString& source) const {
  return ClipIconLook{ClipIconLook::Kind::picture, file, source, {}};
}

ClipIconLook ClipIconPainter::brandLogoLook(const QString& source) {
  BrandLogoNotifier& logo = brandLogoProvider(container_, source);
  // Followed before the state is read, also while it loads, since the change that ends the loading
  // is what brings the repaint.
  follow(logo);
  const auto& state = logo.state();
  if (state.isLoading()) return ClipIconLook{ClipIconLook::Kind::progress, {}, {}, {}};
  const std::optional<std::optional<QString>> file = state.value();
  // Two levels can be empty: the outer when the state has no value, the inner when the value names
  // no file. Both, and a path with no file behind it, lead to the letter.
  if (!file || !isFile(*file)) return letterLook(source);
  return pictureOr(**file, source);
}

ClipIconLook ClipIconPainter::clipLook(const ClipEvent& clip) {
  if (clip.contentType != QLatin1String("url"))
    return ClipIconLook{ClipIconLook::Kind::icon, {}, {}, clip_icons::contentIconKey(clip)};
  // A link that holds a secret (a one-time link, a key in its query) is never
  // asked for by itself, nor named to a logo service: it shows the plain link
  // icon, not even its site's cached one.
  if (isSensitiveClip(clip)) return ClipIconLook{ClipIconLook::Kind::icon, {}, {}, QStringLiteral("url")};
  UrlMetadataNotifier& metadata = urlMetadataProvider(container_, clip.id);
  follow(metadata);
  const auto& state = metadata.state();
  if (state.isLoading()) return ClipIconLook{ClipIconLook::Kind::progress, {}, {}, {}};
  // A failed lookup goes straight to the letter, without trying the brand logo; that is tried when
  // the lookup succeeded but left no usable favicon.
  if (state.hasError()) return letterLook(clip.payload);
  const std::optional<UrlMetadataData> row = metadata.row();
  // The favicon field is used as a path on disk, so it counts only when the file is there.
  if (row && isFile(row->faviconUrl)) return pictureOr(*row->faviconUrl, clip.payload);
  return brandLogoLook(clip.payload);
}

void ClipIconPainter::paint(QPainter* painter, const QRectF& rect, const ClipIconLook& look, const QColor& iconColor) {
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const double edge = std::min(rect.width(), rect.height());
  // The largest centred square, so a rectangle that is not square does not stretch the icon.
  const QRectF square(rect.center() - QPointF(edge / 2, edge / 2), QSizeF(edge, edge));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  switch (look.kind) {
    case ClipIconLook::Kind::progress: {
      QPen pen(withOpacity(iconColor, 0.9), std::max(1.5, edge / 12));
      pen.setCapStyle(Qt::RoundCap);
      painter->setPen(pen);
      const double ring = edge * 0.45;
      // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock: this
      // starts at the top and runs three quarters of a turn clockwise.
      painter->drawArc(QRectF(square.center() - QPointF(ring / 2, ring / 2), QSizeF(ring, ring)), 90 * 16, -270 * 16);
      break;
    }
    case ClipIconLook::Kind::picture: {
      // Decoded in device pixels to stay sharp: an edge of 20 at a ratio of 2 asks for 40 pixels,
      // drawn into the 20-unit square.
      const QImage image = roundedPicture(look.file, static_cast<int>(std::lround(edge * ratio)));
      if (!image.isNull()) {
        painter->drawImage(square, image);
        break;
      }
      // Restored here because the return skips the restore at the end. The second call draws a
      // letter, so it cannot come back to this case.
      painter->restore();
      return paint(painter, rect, letterLook(look.source), iconColor);  // a file that does not decode
    }
    case ClipIconLook::Kind::letter: {
      const QColor color = clip_icons::tileColor(look.source);
      QPainterPath tile;
      // Inset by half a unit so that the outline, one unit wide, stays within the square.
      const QRectF box = square.adjusted(0.5, 0.5, -0.5, -0.5);
      tile.addRoundedRect(box, edge * 0.22, edge * 0.22);
      painter->fillPath(tile, withOpacity(color, 0.15));
      painter->setPen(QPen(withOpacity(color, 0.6), 1));
      painter->drawPath(tile);
      QFont font = painter->font();
      // An edge of 20 gives 11 pixels; 6 is the floor for tiny tiles.
      font.setPixelSize(std::max(6, static_cast<int>(std::lround(edge * 0.55))));
      font.setBold(true);
      painter->setFont(font);
      painter->setPen(color);
      painter->drawText(square, Qt::AlignCenter, clip_icons::tileLetter(look.source));
      break;
    }
    case ClipIconLook::Kind::icon:
      painter->drawImage(square, KorvelIcons::render(look.iconKey, edge, iconColor, ratio));
      break;
  }
  painter->restore();
}

void ClipIconPainter::paintClip(QPainter* painter, const QRectF& rect, const ClipEvent& clip, const QColor& iconColor) {
  paint(painter, rect, clipLook(clip), iconColor);
}

// ---- the views ----

struct ClipIcon::Private {
  ClipEvent clip;
  // A QObject child of the widget, which deletes it.
  ClipIconPainter* painter = nullptr;
};

ClipIcon::ClipIcon(ProviderContainer& container, const ClipEvent& clip, double size, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Private>()), size_(size) {
  setObjectName(QStringLiteral("clipIcon"));
  d_->clip = clip;
  d_->painter = new ClipIconPainter(container, [this] { update(); }, this);
  // Rounded up so that a fractional size is not clipped: 14.5 gets a widget of 15 and is painted
  // at 14.5.
  const int edge = static_cast<int>(std::ceil(size));
  setFixedSize(edge, edge);
}

// Defined here, where Private is complete, as the unique_ptr needs to delete it.
ClipIcon::~ClipIcon() = default;

// Picked afresh at each call, as in painting, and with the same effect: it subscribes to the
// notifiers it reads.
ClipIconLook ClipIcon::look() const { return d_->painter->clipLook(d_->clip); }

QSize ClipIcon::sizeHint() const { return QSize(static_cast<int>(std::ceil(size_)), static_cast<int>(std::ceil(size_))); }

void ClipIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  d_->painter->paintClip(&painter, QRectF(0, 0, size_, size_), d_->clip);
}

BrandLogo::BrandLogo(ProviderContainer& container, QString source, double size, QWidget* parent)
    : QWidget(parent),
      painter_(new ClipIconPainter(container, [this] { update(); }, this)),
      source_(std::move(source)),
      size_(size) {
  setObjectName(QStringLiteral("brandLogo"));
  const int edge = static_cast<int>(std::ceil(size));
  setFixedSize(edge, edge);
}

ClipIconLook BrandLogo::look() const { return painter_->brandLogoLook(source_); }

QSize BrandLogo::sizeHint() const {
  return QSize(static_cast<int>(std::ceil(size_)), static_cast<int>(std::ceil(size_)));
}

void BrandLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ClipIconPainter::paint(&painter, QRectF(0, 0, size_, size_), painter_->brandLogoLook(source_));
}

LetterPlaceholder::LetterPlaceholder(QString source, double size, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), size_(size) {
  setObjectName(QStringLiteral("letterPlaceholder"));
  const int edge = static_cast<int>(std::ceil(size));
  setFixedSize(edge, edge);
}

QSize LetterPlaceholder::sizeHint() const {
  return QSize(static_cast<int>(std::ceil(size_)), static_cast<int>(std::ceil(size_)));
}

// The look depends on the source alone, so there is no notifier to follow and no painter object to
// keep.
void LetterPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ClipIconPainter::paint(&painter, QRectF(0, 0, size_, size_), ClipIconPainter::letterLook(source_));
}

}  // namespace korvel
