/*
 * Turns clusters of clips into JSON and back. Both readers take the label, keywords and score
 * through one shared step and differ in how they get the clips: the clustering's answer names
 * clips, which are looked up among the known ones, while the cache form carries each clip whole.
 * The cache reader takes the shape that the writer produces. A structural error found here throws,
 * so the caller gets a complete atom or none.
 */
#include "core/models/triage_result.h"

#include <stdexcept>
#include <string>

#include "core/utils/clock.h"

namespace korvel {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("ThematicAtom: " + what); }

const OrderedJson* member(const OrderedJson& map, const char* key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// A JSON value as text: a string as it is, anything else as written in JSON.
QString textForm(const OrderedJson& value) {
  return value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump());
}

// The label, keywords and score, common to both atom forms.
ThematicAtom atomFields(const OrderedJson& map) {
  if (!map.is_object()) fail("an atom is not a JSON object");
  ThematicAtom atom;
  const OrderedJson* label = member(map, "label");
  if (!label || !label->is_string()) fail("label is missing or not text");
  atom.label = fromStd(label->get<std::string>());
  const OrderedJson* keywords = member(map, "commonKeywords");
  // The second key counts only when the first is absent: a "commonKeywords" of null is present, is
  // not a list and throws. With neither key the keywords stay empty.
  if (!keywords) keywords = member(map, "keywords");
  if (keywords) {
    if (!keywords->is_array()) fail("keywords are not a list");
    for (const OrderedJson& keyword : *keywords) atom.commonKeywords << textForm(keyword);
  }
  const OrderedJson* score = member(map, "score");
  if (!score || !score->is_number()) fail("score is missing or not a number");
  atom.score = score->get<double>();
  return atom;
}

const OrderedJson& clipList(const OrderedJson& map) {
  const OrderedJson* clips = member(map, "clips");
  if (!clips || !clips->is_array()) fail("clips are missing or not a list");
  return *clips;
}

}  // namespace

ThematicAtom ThematicAtom::fromJson(const OrderedJson& map, const QHash<QString, ClipEvent>& clipsById) {
  ThematicAtom atom = atomFields(map);
  for (const OrderedJson& clip : clipList(map)) {
    if (!clip.is_object()) fail("a clip is not a JSON object");
    const OrderedJson* id = member(clip, "id");
    // A null "id" counts as absent, but a number does not: {"id": 7, "sourceId": "a"} keeps the 7,
    // matches no known clip and becomes a fallback clip with the id "7".
    if (!id || id->is_null()) id = member(clip, "sourceId");
    const auto known = id && id->is_string() ? clipsById.constFind(fromStd(id->get<std::string>())) : clipsById.cend();
    atom.clips.push_back(known != clipsById.cend() ? *known : fallbackClip(clip));
  }
  return atom;
}

ThematicAtom ThematicAtom::fromCacheJson(const OrderedJson& map) {
  ThematicAtom atom = atomFields(map);
  for (const OrderedJson& clip : clipList(map)) atom.clips.push_back(ClipEvent::fromJson(clip));
  return atom;
}

OrderedJson ThematicAtom::toJson() const {
  OrderedJson map = OrderedJson::object();
  map["label"] = label;
  // Starting from an explicit array makes an atom without clips write [] and not null, which
  // clipList would refuse on reading.
  OrderedJson list = OrderedJson::array();
  for (const ClipEvent& clip : clips) list.push_back(clip.toJson());
  map["clips"] = std::move(list);
  map["commonKeywords"] = commonKeywords;
  map["score"] = score;
  return map;
}

ClipEvent ThematicAtom::fallbackClip(const OrderedJson& map) {
  const auto text = [&map](const char* key, const QString& otherwise) {
    const OrderedJson* value = member(map, key);
    // Null counts as missing here, and a value that is not a string is kept as its JSON text.
    return value && !value->is_null() ? textForm(*value) : otherwise;
  };
  ClipEvent clip;
  clip.id = text("id", QStringLiteral("unknown"));
  clip.timestamp = clockNowDateTime();
  clip.eventType = QStringLiteral("cluster_payload");
  clip.contentType = text("contentType", QStringLiteral("text"));
  clip.payload = text("payload", QString());
  clip.isArchived = false;
  return clip;
}

}  // namespace korvel
