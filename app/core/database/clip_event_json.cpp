// Reading a clip back from its JSON form (the clips cached inside triage results).
#include <QDateTime>

#include <stdexcept>

#include "core/database/korvel_tables.g.h"
#include "core/utils/iso_time.h"

namespace korvel {
namespace {

// Local to this file, so callers can catch it only as a `std::runtime_error` or a wider type. The
// messages name the key and not the value, which keeps clip content out of them.
class ClipJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A missing key and an explicit null both give a null pointer. Otherwise the pointer refers into
// `json` and is good only while that object lives unchanged.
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

// Absent is allowed, a wrong type is not: {"tag": null} gives no value, while {"tag": 5} throws.
std::optional<QString> optionalText(const OrderedJson& json, const char* key) {
  const OrderedJson* v = member(json, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw ClipJsonError(std::string("ClipEvent: ") + key + " is not a string");
  return fromStd(v->get<std::string>());
}

QDateTime requiredTime(const OrderedJson& json, const char* key) {
  const OrderedJson* v = member(json, key);
  if (!v) throw ClipJsonError(std::string("ClipEvent: missing ") + key);
  // An integer counts milliseconds since the epoch, shown in local time: 1000 is one second after
  // the start of 1970 UTC. A fraction such as 1000.5 is neither integer nor string and ends in the
  // last throw.
  if (v->is_number_integer()) return QDateTime::fromMSecsSinceEpoch(v->get<std::int64_t>(), Qt::LocalTime);
  if (v->is_string()) {
    const QDateTime parsed = parseIsoDateTime(fromStd(v->get<std::string>()));
    if (!parsed.isValid()) throw ClipJsonError(std::string("ClipEvent: ") + key + " is not a date and time");
    return parsed;
  }
  throw ClipJsonError(std::string("ClipEvent: ") + key + " is not a time");
}

}  // namespace

// The first bad field throws, so a caller gets a complete clip or none. Required texts must be
// present but may be empty.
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
  // Numbers are refused, so 0 and 1 do not stand in for false and true.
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
