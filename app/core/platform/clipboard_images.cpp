/*
 * Decides which files count as clipboard pictures and in which format, all from one static table.
 * Lookups by MIME type and by extension walk the table in order and return the first match, while
 * the test on a file's first bytes goes by the format's extension, so aliases with the same
 * extension share one signature. The path tests combine folder, name and extension and do not open
 * the file.
 */
#include "core/platform/clipboard_images.h"

#include <QDir>
#include <QFileInfo>

#include "core/platform/app_paths.h"

namespace korvel {

// The call creates the app data folder, but not this folder inside it.
QString clipboardImageFolder() { return AppPaths::appDataDir() + QStringLiteral("/korvel-clipboard"); }

QString waitingPictureFolder() { return AppPaths::tempDir() + QStringLiteral("/waiting-pictures"); }

const QList<ClipboardPictureFormat>& clipboardPictureFormats() {
  // Row order matters where types share an extension: a path ending in ".jpg" gets the first such
  // row, image/jpeg, and not its aliases. An extension added here also needs a branch in
  // beginsPictureOf, which otherwise answers false for it.
  static const QList<ClipboardPictureFormat> formats = {
      {"image/gif", QStringLiteral("gif"), true, true},
      {"image/svg+xml", QStringLiteral("svg"), true, true},
      {"image/png", QStringLiteral("png")},
      {"image/webp", QStringLiteral("webp")},
      {"image/jpeg", QStringLiteral("jpg")},
      {"image/jpg", QStringLiteral("jpg")},
      {"image/pjpeg", QStringLiteral("jpg")},
      {"image/bmp", QStringLiteral("bmp")},
      {"image/x-bmp", QStringLiteral("bmp")},
      {"image/x-ms-bmp", QStringLiteral("bmp")},
      {"image/tiff", QStringLiteral("tif")},
      {"image/x-icon", QStringLiteral("ico")},
      {"image/vnd.microsoft.icon", QStringLiteral("ico")},
      {"image/avif", QStringLiteral("avif"), false},
      {"image/heic", QStringLiteral("heic"), false},
      {"image/heif", QStringLiteral("heic"), false},
      {"image/jxl", QStringLiteral("jxl"), false},
  };
  return formats;
}

std::optional<ClipboardPictureFormat> clipboardPictureFormatOfMimeType(const QByteArray& mimeType) {
  const QByteArray type = mimeType.trimmed().toLower();
  for (const ClipboardPictureFormat& format : clipboardPictureFormats())
    if (format.mimeType == type) return format;
  return std::nullopt;
}

std::optional<ClipboardPictureFormat> clipboardPictureFormatOfPath(const QString& path) {
  // Only the part after the last dot counts, in lower case: "a.PNG" gives png, while "a.jpeg"
  // gives none because the table spells it "jpg".
  const QString extension = QFileInfo(path).suffix().toLower();
  for (const ClipboardPictureFormat& format : clipboardPictureFormats())
    if (format.extension == extension) return format;
  return std::nullopt;
}

namespace {

bool startsWith(QByteArrayView head, QByteArrayView prefix, qsizetype at = 0) {
  // The length is tested first because sliced must stay within the data; a head that is too short
  // simply does not match.
  return head.size() >= at + prefix.size() && head.sliced(at, prefix.size()) == prefix;
}

// An ISO media file ("ftyp" box) of one of `brands`.
bool isIsoMediaOf(QByteArrayView head, std::initializer_list<const char*> brands) {
  // The first four bytes hold the box's size, so the type is read at 4 and the major brand at 8.
  if (!startsWith(head, "ftyp", 4)) return false;
  for (const char* brand : brands)
    if (startsWith(head, brand, 8)) return true;
  return false;
}

// An SVG document: an XML declaration, comments, a doctype or white space
// may come before the root element.
bool beginsSvg(QByteArrayView head) {
  QByteArray text = head.toByteArray();
  // The byte order mark goes first, since trimmed removes only white space and the test for '<'
  // would fail on it.
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  text = text.trimmed();
  if (!text.startsWith('<')) return false;
  // After a long prologue "<svg" may lie beyond the bytes given, so these openings are accepted
  // without it.
  return text.contains("<svg") || text.startsWith("<?xml") || text.startsWith("<!--") || text.startsWith("<!DOCTYPE svg");
}

}  // namespace

bool beginsPictureOf(const ClipboardPictureFormat& format, QByteArrayView head) {
  const QString& e = format.extension;
  if (e == QLatin1String("png")) return startsWith(head, QByteArrayView("\x89PNG\r\n\x1a\n", 8));
  if (e == QLatin1String("gif")) return startsWith(head, "GIF87a") || startsWith(head, "GIF89a");
  // RIFF is a container for other media as well, so the form name after the four size bytes
  // decides.
  if (e == QLatin1String("webp")) return startsWith(head, "RIFF") && startsWith(head, "WEBP", 8);
  if (e == QLatin1String("jpg")) return startsWith(head, "\xFF\xD8\xFF");
  if (e == QLatin1String("bmp")) return startsWith(head, "BM");
  if (e == QLatin1String("tif"))
    return startsWith(head, QByteArrayView("II*\0", 4)) || startsWith(head, QByteArrayView("MM\0*", 4));
  // The explicit length keeps the zero bytes. A view made from the plain literal would end at the
  // first one, here leaving an empty prefix that matches everything.
  if (e == QLatin1String("ico")) return startsWith(head, QByteArrayView("\0\0\1\0", 4));
  if (e == QLatin1String("svg")) return beginsSvg(head);
  if (e == QLatin1String("avif")) return isIsoMediaOf(head, {"avif", "avis"});
  if (e == QLatin1String("heic")) return isIsoMediaOf(head, {"heic", "heix", "heim", "heis", "mif1", "msf1"});
  if (e == QLatin1String("jxl"))
    return startsWith(head, "\xFF\x0A") || startsWith(head, QByteArrayView("\0\0\0\x0CJXL \r\n\x87\n", 12));
  return false;
}

bool isClipboardImageName(const QString& name) {
  return name.startsWith(QLatin1String("clipboard-image-")) && clipboardPictureFormatOfPath(name).has_value();
}

namespace {

bool isPictureDirectlyIn(const QString& path, const QString& folder) {
  const QFileInfo info(path);
  // A relative path is refused before absolutePath could resolve it against the working directory.
  if (!info.isAbsolute() || !isClipboardImageName(info.fileName())) return false;
  // Both sides are cleaned so that a doubled slash makes no difference; a picture in a subfolder
  // has another parent and fails.
  return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(folder);
}

}  // namespace

bool isClipboardImagePath(const QString& path) { return isPictureDirectlyIn(path, clipboardImageFolder()); }

bool isWaitingPicturePath(const QString& path) { return isPictureDirectlyIn(path, waitingPictureFolder()); }

}  // namespace korvel
