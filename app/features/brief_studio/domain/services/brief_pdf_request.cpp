/*
 * Turns a print request into compact JSON and back, with the same three keys on both sides.
 * Decoding is all or nothing: a parse error, a missing key or a value of the wrong type gives no
 * request, while empty strings and an empty bookmark list are accepted.
 */
#include "features/brief_studio/domain/services/brief_pdf_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvel {

QByteArray encodeBriefPdfRequest(const BriefPdfRequest& request) {
  QJsonObject object;
  object.insert(QStringLiteral("title"), request.title);
  object.insert(QStringLiteral("bookmarks"), QJsonArray::fromStringList(request.bookmarks));
  object.insert(QStringLiteral("html"), request.html);
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BriefPdfRequest> decodeBriefPdfRequest(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QJsonValue title = object.value(QStringLiteral("title"));
  const QJsonValue bookmarks = object.value(QStringLiteral("bookmarks"));
  const QJsonValue html = object.value(QStringLiteral("html"));
  if (!title.isString() || !bookmarks.isArray() || !html.isString()) return std::nullopt;
  BriefPdfRequest request;
  request.title = title.toString();
  request.html = html.toString();
  for (const QJsonValue& bookmark : bookmarks.toArray()) {
    // One bad entry rejects the whole request; skipping it would shift the later bookmarks against
    // their numbered section anchors.
    if (!bookmark.isString()) return std::nullopt;
    request.bookmarks << bookmark.toString();
  }
  return request;
}

QString briefPdfSectionAnchor(int index) { return QStringLiteral("section-%1").arg(index + 1); }

}  // namespace korvel
