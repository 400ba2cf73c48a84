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

// HTML holds more than its text: its markup is read up to this size.
constexpr qint64 kMaxHtmlBytes = 32 * 1024 * 1024;

// What became of an offered image: its file, none, or refused for its size.
struct ImageOutcome {
  std::optional<QString> path;
  bool oversized = false;
};

ImageOutcome readImage(X11ClipboardReader& reader, const QList<QByteArray>& targets, qint64 changeCount,
                       const QString& folder, qint64 maxBytes) {
  // A GIF is kept as it came, whatever else is offered beside it: its frames
  // are lost in any other format.
  const bool gif = targets.contains("image/gif");
  if (gif || targets.contains("image/png")) {
    // Streamed to its file; the transfer stops as soon as it passes the limit.
    ClipboardImageWriter writer(folder, changeCount, gif ? KeptImageFormat::gif : KeptImageFormat::png);
    qint64 received = 0;
    bool oversized = false;
    const auto outcome = reader.read(gif ? "image/gif" : "image/png", [&](const char* data, qsizetype size) {
      received += size;
      if (maxBytes > 0 && received > maxBytes) {
        oversized = true;
        return false;
      }
      return writer.append(data, size);
    });
    if (oversized) return {std::nullopt, true};
    if (outcome == X11ClipboardReader::Outcome::complete) return {writer.finish(), false};
    return {};
  }
  // Another image format the platform can decode: converted to PNG.
  const qint64 bound = maxBytes > 0 ? std::min(maxBytes, kMaxOtherImageBytes) : kMaxOtherImageBytes;
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const QByteArray& target : targets) {
    if (!target.startsWith("image/") || !readable.contains(target)) continue;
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
    return {materializeClipboardPng(png, changeCount, folder), false};
  }
  return {};
}

}  // namespace

QVariantMap readX11ClipboardSnapshot(X11ClipboardReader& reader, qint64 changeCount, const QString& imageFolder,
                                     const SnapshotLimits& limits, const QDateTime& now) {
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

  const ImageOutcome image = readImage(reader, targets, changeCount, imageFolder, limits.maxImageBytes);
  if (image.oversized) return oversizedImageSnapshot(changeCount, now);
  if (image.path) return imageSnapshot(changeCount, now, *image.path);

  for (const TextOffer& offer : textOffers(targets)) {
    const bool html = offer.kind == TextOffer::Kind::html;
    // UTF-8 and Latin-1 are read no further than the limit; another
    // charset may take more bytes per character, and HTML its markup.
    qint64 bound = std::numeric_limits<qint64>::max();
    if (html) {
      bound = kMaxHtmlBytes;
    } else if (limits.maxTextLength > 0) {
      bound = textByteBound(offer.kind == TextOffer::Kind::charset ? 4 * limits.maxTextLength : limits.maxTextLength);
    }
    bool truncated = false;
    const std::optional<QByteArray> bytes = reader.readAll(offer.target, bound, &truncated);
    if (!bytes) continue;
    const std::optional<QString> text = textOfOffer(offer, *bytes);
    if (!text) return refusedSnapshot(changeCount, now, unreadableCharsetReason(offer.charset));
    if (html && text->trimmed().isEmpty())
      return refusedSnapshot(changeCount, now, QStringLiteral("A copy was not kept: the web content it holds has no text."));
    return textSnapshot(changeCount, now, *text, limits, truncated);
  }
  return emptySnapshot(changeCount, now);
}

}  // namespace korvel::host
