#include "x11_clipboard_snapshot.h"

#include <QImageReader>

#include <limits>

#include "core/platform/clipboard_text.h"
#include "x11_clipboard_reader.h"

namespace korvel::host {
namespace {

// Bounds of what is read for the formats that are not streamed.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxOtherImageBytes = 128 * 1024 * 1024;

struct TextTarget {
  const char* name;
  bool latin1;
};
// In order of preference.
constexpr TextTarget kTextTargets[] = {
    {"UTF8_STRING", false}, {"text/plain;charset=utf-8", false}, {"text/plain", false}, {"STRING", true}};

std::optional<QString> imagePath(X11ClipboardReader& reader, const QList<QByteArray>& targets, qint64 changeCount,
                                 const QString& folder) {
  if (targets.contains("image/png")) {
    ClipboardImageWriter writer(folder, changeCount);
    const auto outcome = reader.read("image/png", [&](const char* data, qsizetype size) {
      return writer.append(data, size);
    });
    if (outcome == X11ClipboardReader::Outcome::complete) return writer.finish();
    return std::nullopt;
  }
  // Another image format the platform can decode: converted to PNG.
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const QByteArray& target : targets) {
    if (!target.startsWith("image/") || !readable.contains(target)) continue;
    bool truncated = false;
    const std::optional<QByteArray> bytes = reader.readAll(target, kMaxOtherImageBytes, &truncated);
    if (!bytes || truncated) continue;
    QImage image;
    if (image.loadFromData(*bytes)) return materializeClipboardImage(image, changeCount, folder);
  }
  return std::nullopt;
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

  if (const std::optional<QString> path = imagePath(reader, targets, changeCount, imageFolder))
    return imageSnapshot(changeCount, now, *path);

  for (const TextTarget& candidate : kTextTargets) {
    if (!targets.contains(candidate.name)) continue;
    const qint64 bound =
        limits.maxTextLength > 0 ? textByteBound(limits.maxTextLength) : std::numeric_limits<qint64>::max();
    bool truncated = false;
    const std::optional<QByteArray> bytes = reader.readAll(candidate.name, bound, &truncated);
    if (!bytes) continue;
    const QString text = candidate.latin1 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
    return textSnapshot(changeCount, now, text, limits, truncated);
  }
  return emptySnapshot(changeCount, now);
}

}  // namespace korvel::host
