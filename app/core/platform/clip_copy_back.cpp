#include "core/platform/clip_copy_back.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <optional>
#include <utility>

#include "core/platform/clipboard_images.h"
#include "core/utils/byte_exact_text.h"
#include "core/utils/native_paths.h"

namespace korvel {
namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kPng = QStringLiteral("image/png");
const QString kPlainText = QStringLiteral("text/plain");
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Pictures larger than this go back as their file only.
constexpr qint64 kMaxImageBytes = 256LL * 1024 * 1024;

bool isFileKind(const QString& type) {
  return type == QLatin1String("filePath") || type == QLatin1String("imagePath") ||
         type == QLatin1String("videoPath");
}

// The PNG bytes of the picture at `path`: the file itself when it is a PNG,
// else the picture encoded as PNG; empty when it cannot be read.
QByteArray pngOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageBytes) return {};
  if (file.peek(kPngSignature.size()) == kPngSignature) return file.readAll();
  QImageReader reader(&file);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return png;
}

// A picture in a format of its own other than PNG (GIF, WebP, SVG, JPEG...):
// its format and bytes, or none (a PNG, no picture, or too large to hold).
std::optional<std::pair<ClipboardPictureFormat, QByteArray>> ownFormatOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageBytes) return std::nullopt;
  const QByteArray head = file.peek(1024);
  // The format the name gives, when the bytes agree; else the one the bytes show.
  std::optional<ClipboardPictureFormat> format = clipboardPictureFormatOfPath(path);
  if (!format || !beginsPictureOf(*format, head)) {
    format.reset();
    for (const ClipboardPictureFormat& candidate : clipboardPictureFormats())
      if (beginsPictureOf(candidate, head)) {
        format = candidate;
        break;
      }
  }
  if (!format || format->mimeType == "image/png") return std::nullopt;
  return std::pair(*format, file.readAll());
}

// A text goes back as the bytes it was copied as: one that held bytes that
// are not UTF-8 goes back with those bytes.
void setCopiedText(QMimeData* data, const QString& text) {
  if (holdsByteStandIns(text)) {
    data->setData(kPlainText, bytesOfText(text));
  } else {
    data->setText(text);
  }
}

}  // namespace

QMimeData* copyBackMimeData(const QString& clipId, const QString& contentType, const QString& payload) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kCopyBackFormat), clipId.toUtf8());
  if (!isFileKind(contentType) || !payload.startsWith(QLatin1Char('/')) || !nativePathExists(payload)) {
    setCopiedText(data, payload);
    return data;
  }
  // The address carries the name's bytes as the file system spells them.
  const QByteArray uri = fileUriOfPath(payload);
  data->setData(kUriList, uri + "\r\n");
  if (contentType == QLatin1String("imagePath") && nativePathIsFile(payload)) {
    // A picture goes back in its own format (an animated GIF or WebP as
    // itself, an SVG as its drawing), with a PNG of it (its first frame)
    // for programs that take only PNG.
    const auto own = ownFormatOf(payload);
    if (own) data->setData(QString::fromLatin1(own->first.mimeType), own->second);
    const QByteArray png = pngOf(payload);
    if (!png.isEmpty()) data->setData(kPng, png);
    if (own || !png.isEmpty()) return data;
  }
  data->setData(kGnomeCopiedFiles, "copy\n" + uri);
  setCopiedText(data, payload);
  return data;
}

void copyClipBack(const QString& clipId, const QString& contentType, const QString& payload) {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setMimeData(copyBackMimeData(clipId, contentType, payload), QClipboard::Clipboard);
}

void copyTextToClipboard(const QString& text, const std::optional<QString>& clipId) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kCopyBackFormat), clipId.value_or(QString()).toUtf8());
  data->setText(text);
  clipboard->setMimeData(data, QClipboard::Clipboard);
}

void markEveryOwnCopy() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  static const char* const kMarking = "korvelMarksEveryOwnCopy";
  if (!clipboard || clipboard->property(kMarking).toBool()) return;
  clipboard->setProperty(kMarking, true);
  // The signal comes within the call that set the data, before anyone can
  // read it (the capture hears of the change later, through the event loop).
  QObject::connect(clipboard, &QClipboard::changed, clipboard, [clipboard](QClipboard::Mode mode) {
    if (mode != QClipboard::Clipboard || !clipboard->ownsClipboard()) return;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    const QString format = QString::fromLatin1(kCopyBackFormat);
    if (!data || data->formats().contains(format)) return;
    // A text view's selection fills its formats when first read, and lists
    // only its own until then: it is filled first, as any reader would.
    (void)data->data(QStringLiteral("text/plain"));
    // The data is this process's own, held by the clipboard: marked in
    // place, so the clipboard neither changes hands nor reports a second change.
    const_cast<QMimeData*>(data)->setData(format, QByteArray());
  });
}

std::optional<QString> ownCopyBackClipId() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !clipboard->ownsClipboard()) return std::nullopt;
  const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
  const QString format = QString::fromLatin1(kCopyBackFormat);
  if (!data || !data->formats().contains(format)) return std::nullopt;
  return QString::fromUtf8(data->data(format));
}

}  // namespace korvel
