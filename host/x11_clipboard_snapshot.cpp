#include "x11_clipboard_snapshot.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <limits>

#include "copied_text_decoding.h"
#include "core/platform/clipboard_text.h"
#include "x11_clipboard_reader.h"

namespace korvel::host {
namespace {

// Bounds of what is read for the formats that are not streamed.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxOtherImageBytes = 128 * 1024 * 1024;

// HTML and RTF hold more than their text: their markup is read up to this size.
constexpr qint64 kMaxMarkupBytes = 32 * 1024 * 1024;

// What became of an offered picture: kept (or waiting, or refused in words
// when no folder took it), refused for its size, or nothing readable offered.
struct ImageOutcome {
  std::optional<KeptPicture> picture;
  bool oversized = false;
  // A picture was offered, but none of its forms held a picture this build keeps.
  bool unreadable = false;
};

ImageOutcome readImage(X11ClipboardReader& reader, const QList<QByteArray>& targets, qint64 changeCount,
                       const QString& folder, const QString& waitingFolder, qint64 maxBytes) {
  ImageOutcome outcome;
  // Kept as the bytes offered, streamed to the file; the transfer stops as
  // soon as it passes the limit.
  for (const QByteArray& target : keptPictureTargets(targets)) {
    ClipboardImageWriter writer(folder, changeCount, *clipboardPictureFormatOfMimeType(target), waitingFolder);
    qint64 received = 0;
    bool oversized = false;
    const auto read = reader.read(target, [&](const char* data, qsizetype size) {
      received += size;
      if (maxBytes > 0 && received > maxBytes) {
        oversized = true;
        return false;
      }
      return writer.append(data, size);
    });
    if (oversized) return {std::nullopt, true};
    if (read != X11ClipboardReader::Outcome::complete && read != X11ClipboardReader::Outcome::stopped) {
      outcome.unreadable = true;
      continue;
    }
    KeptPicture picture = writer.finish();
    if (picture.notAPicture) {
      outcome.unreadable = true;
      continue;
    }
    return {std::move(picture)};
  }
  // Another image format the platform can decode: converted to PNG.
  const qint64 bound = maxBytes > 0 ? std::min(maxBytes, kMaxOtherImageBytes) : kMaxOtherImageBytes;
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const QByteArray& target : targets) {
    if (!target.startsWith("image/") || clipboardPictureFormatOfMimeType(target)) continue;
    outcome.unreadable = true;
    if (!readable.contains(target)) continue;
    bool truncated = false;
    const std::optional<QByteArray> bytes = reader.readAll(target, bound, &truncated);
    if (bytes && truncated && bound == maxBytes) return {std::nullopt, true};
    if (!bytes || truncated) continue;
    QImage image;
    if (!image.loadFromData(*bytes)) continue;
    QByteArray png;
    {
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG")) continue;
    }
    if (maxBytes > 0 && png.size() > maxBytes) return {std::nullopt, true};
    return {keepClipboardPicture(png, *clipboardPictureFormatOfMimeType("image/png"), changeCount, folder,
                                 waitingFolder)};
  }
  return outcome;
}

}  // namespace

QVariantMap readX11ClipboardSnapshot(X11ClipboardReader& reader, qint64 changeCount, const QString& imageFolder,
                                     const SnapshotLimits& limits, const QDateTime& now,
                                     const QString& waitingFolder) {
  const QList<QByteArray> targets = reader.targets();
  if (targets.isEmpty()) return emptySnapshot(changeCount, now);

  // A password manager's secret is never read.
  if (targets.contains(kPasswordManagerHintFormat)) {
    const std::optional<QByteArray> hint = reader.readAll(kPasswordManagerHintFormat, 1024);
    if (!hint || isSecretHint(*hint)) return emptySnapshot(changeCount, now);
  }

  QStringList files;
  if (targets.contains("text/uri-list")) {
    if (const auto list = reader.readAll("text/uri-list", kMaxListBytes)) files = pathsFromUriList(*list);
  }
  if (files.isEmpty() && targets.contains("x-special/gnome-copied-files")) {
    if (const auto list = reader.readAll("x-special/gnome-copied-files", kMaxListBytes))
      files = pathsFromGnomeCopiedFiles(*list);
  }
  if (!files.isEmpty()) return filesSnapshot(changeCount, now, files);

  const ImageOutcome image =
      readImage(reader, targets, changeCount, imageFolder, waitingFolder, limits.maxImageBytes);
  if (image.oversized) return oversizedImageSnapshot(changeCount, now);
  if (image.picture) return pictureSnapshot(changeCount, now, *image.picture);

  for (const TextOffer& offer : textOffers(targets)) {
    const bool markup = offer.kind == TextOffer::Kind::html || offer.kind == TextOffer::Kind::rtf;
    // UTF-8 and Latin-1 are read no further than the limit; another
    // charset (and compound text, and TEXT in it) may take more bytes per
    // character, and HTML and RTF their markup.
    qint64 bound = std::numeric_limits<qint64>::max();
    if (markup) {
      bound = kMaxMarkupBytes;
    } else if (limits.maxTextLength > 0) {
      const bool wide = offer.kind == TextOffer::Kind::charset || offer.kind == TextOffer::Kind::compound ||
                        offer.kind == TextOffer::Kind::text;
      bound = textByteBound(wide ? 4 * limits.maxTextLength : limits.maxTextLength);
    }
    bool truncated = false;
    QByteArray type;
    const std::optional<QByteArray> bytes = reader.readAll(offer.target, bound, &truncated, &type);
    if (!bytes) continue;
    const std::optional<QString> text = textOfOffer(offer, *bytes, type);
    if (!text) return refusedSnapshot(changeCount, now, unreadableOfferReason(offer, type));
    if (markup && text->trimmed().isEmpty()) return refusedSnapshot(changeCount, now, textlessMarkupReason(offer));
    return textSnapshot(changeCount, now, *text, limits, truncated);
  }
  // Overtaken by the next copy while reading: nothing can be said of this one.
  if (reader.interrupted()) return emptySnapshot(changeCount, now);
  // Offered, but in nothing that could be read: said in words, never dropped unsaid.
  if (image.unreadable)
    return refusedSnapshot(changeCount, now,
                           QStringLiteral("A copied picture was not kept: it is in a format Korvel cannot read."));
  const QStringList formats = contentFormats(targets);
  if (!formats.isEmpty()) return refusedSnapshot(changeCount, now, unreadFormatsReason(formats));
  return emptySnapshot(changeCount, now);
}

}  // namespace korvel::host
