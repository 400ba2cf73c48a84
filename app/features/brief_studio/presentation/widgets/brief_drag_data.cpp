/*
 * Writes and reads the drag payloads as UTF-8 text, with one shared check that turns a missing
 * format or an empty payload into nullopt.
 */
#include "features/brief_studio/presentation/widgets/brief_drag_data.h"

#include <QMimeData>

namespace korvel {

namespace {

std::optional<QString> textOf(const QMimeData* mime, const char* type) {
  if (!mime || !mime->hasFormat(QString::fromLatin1(type))) return std::nullopt;
  const QString text = QString::fromUtf8(mime->data(QString::fromLatin1(type)));
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// Without a key the format is still set, but with no bytes, so briefAssetKey() reads it back as
// none.
QMimeData* briefAssetMimeData(const std::optional<QString>& key) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kBriefAssetMimeType), key ? key->toUtf8() : QByteArray());
  return mime;
}

std::optional<QString> briefAssetKey(const QMimeData* mime) { return textOf(mime, kBriefAssetMimeType); }

QMimeData* briefSectionMimeData(const QString& sectionId) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kBriefSectionMimeType), sectionId.toUtf8());
  return mime;
}

std::optional<QString> briefSectionId(const QMimeData* mime) { return textOf(mime, kBriefSectionMimeType); }

}  // namespace korvel
