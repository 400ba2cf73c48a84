/*
 * Reads the engine's JSON answers leniently: a missing, null or oddly typed member gives a default
 * or a text instead of an error. The fromJson functions fetch their text members through
 * optionalJsonText.
 */
#include "core/engine_client/engine_messages.h"

namespace korvel {

QString jsonValueText(const OrderedJson& value) {
  if (value.is_string()) return fromStd(value.get<std::string>());
  return fromStd(value.dump());
}

std::optional<QString> optionalJsonText(const OrderedJson& object, const char* key) {
  // An array or a bare string counts as having no members, so fromJson then returns its defaults.
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return jsonValueText(*found);
}

FileContext FileContext::fromJson(const OrderedJson& json) {
  FileContext context;
  if (auto value = optionalJsonText(json, "typeName")) context.typeName = *value;
  if (auto value = optionalJsonText(json, "mime")) context.mime = *value;
  if (auto value = optionalJsonText(json, "extension")) context.extension = *value;
  if (json.is_object()) {
    const auto safe = json.find("safeForMac");
    // The type is tested before get<bool>(), which throws on other types; 1 or "true" gives false.
    context.safeForMac = safe != json.end() && safe->is_boolean() && safe->get<bool>();
  }
  context.warningNudge = optionalJsonText(json, "warningNudge");
  context.webContext = optionalJsonText(json, "webContext");
  return context;
}

FileContext FileContext::unreadable(std::optional<QString> warning) {
  FileContext context;
  context.typeName = QStringLiteral("Unreadable / Corrupted");
  context.warningNudge = std::move(warning);
  return context;
}

NotebookAnalysisResult NotebookAnalysisResult::fromJson(const OrderedJson& json) {
  NotebookAnalysisResult result;
  result.suggestion = optionalJsonText(json, "suggestion");
  // An empty "suggestion" still counts as present, so "nudge" is read only when the first is
  // absent or null.
  if (!result.suggestion) result.suggestion = optionalJsonText(json, "nudge");
  return result;
}

}  // namespace korvel
