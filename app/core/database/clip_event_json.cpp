// Reading a clip back from its JSON form (the clips cached inside triage results).
#include <QDateTime>
#include <QRegularExpression>

#include <stdexcept>

#include "core/database/korvel_tables.g.h"

namespace korvel {
namespace {

class ClipJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const OrderedJson* member(const OrderedJson& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

QString requiredText(const OrderedJson& json, const char* key) {
  const OrderedJson* v = member(json, key);
  if (!v) throw ClipJsonError(std::string("ClipEvent: missing ") + key);
  if (!v->is_string()) throw ClipJsonError(std::string("ClipEvent: ") + key + " is not a string");
  return fromStd(v->get<std::string>());
}

std::optional<QString> optionalText(const OrderedJson& json, const char* key) {
  const OrderedJson* v = member(json, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw ClipJsonError(std::string("ClipEvent: ") + key + " is not a string");
  return fromStd(v->get<std::string>());
}

// An ISO 8601 date and time ("2024-03-01T10:20:30.123456Z"; a blank may stand in
// place of the T). Fractions finer than a millisecond are dropped; without a zone
// the time is local.
QDateTime parseIsoTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const auto m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return {};
  const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
  QTime time = QTime::fromString(m.captured(2), m.captured(2).size() == 5 ? "HH:mm" : "HH:mm:ss");
  if (!date.isValid() || !time.isValid()) return {};
  if (m.hasCaptured(3)) time = time.addMSecs(m.captured(3).left(3).leftJustified(3, '0').toInt());
  const QString zone = m.captured(4);
  if (zone.isEmpty()) return QDateTime(date, time, Qt::LocalTime);
  if (zone == QLatin1String("Z")) return QDateTime(date, time, Qt::UTC).toLocalTime();
  QString digits = zone.mid(1).remove(':');
  const int hours = digits.left(2).toInt();
  const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
  const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith('-') ? -1 : 1);
  return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

QDateTime requiredTime(const OrderedJson& json, const char* key) {
  const OrderedJson* v = member(json, key);
  if (!v) throw ClipJsonError(std::string("ClipEvent: missing ") + key);
  if (v->is_number_integer()) return QDateTime::fromMSecsSinceEpoch(v->get<std::int64_t>(), Qt::LocalTime);
  if (v->is_string()) {
    const QDateTime parsed = parseIsoTime(fromStd(v->get<std::string>()));
    if (!parsed.isValid()) throw ClipJsonError(std::string("ClipEvent: ") + key + " is not a date and time");
    return parsed;
  }
  throw ClipJsonError(std::string("ClipEvent: ") + key + " is not a time");
}

}  // namespace

ClipEvent ClipEvent::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw ClipJsonError("ClipEvent: not a JSON object");
  ClipEvent clip;
  clip.id = requiredText(json, "id");
  clip.timestamp = requiredTime(json, "timestamp");
  clip.eventType = requiredText(json, "eventType");
  clip.contentType = requiredText(json, "contentType");
  clip.payload = requiredText(json, "payload");
  clip.contentHash = requiredText(json, "contentHash");
  clip.tag = optionalText(json, "tag");
  const OrderedJson* archived = member(json, "isArchived");
  if (!archived) throw ClipJsonError("ClipEvent: missing isArchived");
  if (!archived->is_boolean()) throw ClipJsonError("ClipEvent: isArchived is not true or false");
  clip.isArchived = archived->get<bool>();
  clip.articleText = optionalText(json, "articleText");
  clip.generatedSummary = optionalText(json, "generatedSummary");
  clip.extractedKeywords = optionalText(json, "extractedKeywords");
  clip.implicitCategories = optionalText(json, "implicitCategories");
  clip.similarClipIds = optionalText(json, "similarClipIds");
  clip.securityScopedBookmark = optionalText(json, "securityScopedBookmark");
  clip.sourceApp = optionalText(json, "sourceApp");
  return clip;
}

}  // namespace korvel
