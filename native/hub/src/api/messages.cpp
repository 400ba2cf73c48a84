/*
 * Connects the plain message structs to their JSON and query forms. Typed bodies go through a
 * field table to the shared strict decoder, and the slots it returns are copied into the struct by
 * position. Answers take the other way: to_json builds an ordered value, nesting the file context
 * and audio data through their own overloads, and encode_json writes it as text. The functions
 * share no mutable state; the field tables are constant and built once.
 */
#include "api/messages.h"

namespace hub {
namespace {

using ojson = nlohmann::ordered_json;

// An absent value becomes an explicit null, so the member is still written.
template <class T>
ojson optional_value(const std::optional<T>& value) {
  return value ? ojson(*value) : ojson(nullptr);
}

}  // namespace

// The indexes below are positions in this table, so a field that is added or moved must be
// renumbered there too. The table order also decides which missing member is reported: an empty
// object is refused for requestId.
std::optional<ExtractRequest> decode_extract_request(std::string_view body, DecodeRefusal& refusal) {
  static const std::vector<FieldSpec> fields = {{"requestId", FieldKind::RequiredString},
                                                {"fileId", FieldKind::RequiredString},
                                                {"path", FieldKind::RequiredString},
                                                {"format", FieldKind::OptionalString},
                                                {"allowWebCrawl", FieldKind::OptionalBool}};
  auto decoded = decode_json_fields(body, "ExtractRequest", fields, refusal);
  if (!decoded) return std::nullopt;
  // Slots 0 to 2 can be dereferenced because the decoder succeeds only when every required string
  // was given. The flag sits in bools at 4, its place in the whole table rather than among the
  // bools.
  return ExtractRequest{*decoded->strings[0], *decoded->strings[1], *decoded->strings[2], decoded->strings[3],
                        decoded->bools[4].value_or(false)};
}

// Both members are required, so {"sourceDir":"a"} is refused with "missing field `archivePath`".
std::optional<ColdStorageRequest> decode_cold_storage_request(std::string_view body, DecodeRefusal& refusal) {
  static const std::vector<FieldSpec> fields = {{"sourceDir", FieldKind::RequiredString},
                                                {"archivePath", FieldKind::RequiredString}};
  auto decoded = decode_json_fields(body, "ColdStorageRequest", fields, refusal);
  if (!decoded) return std::nullopt;
  return ColdStorageRequest{*decoded->strings[0], *decoded->strings[1]};
}

std::optional<NotebookAnalyzeRequest> decode_notebook_analyze_request(std::string_view body,
                                                                      DecodeRefusal& refusal) {
  static const std::vector<FieldSpec> fields = {{"notebookId", FieldKind::RequiredString},
                                                {"content", FieldKind::RequiredString},
                                                {"diff", FieldKind::OptionalString}};
  auto decoded = decode_json_fields(body, "NotebookAnalyzeRequest", fields, refusal);
  if (!decoded) return std::nullopt;
  // A diff that is null and one that is left out both arrive as an empty optional.
  return NotebookAnalyzeRequest{*decoded->strings[0], *decoded->strings[1], decoded->strings[2]};
}

// All three members are required; an empty string is accepted, since only presence and type are
// checked.
std::optional<NudgeTelemetryRequest> decode_nudge_telemetry_request(std::string_view body, DecodeRefusal& refusal) {
  static const std::vector<FieldSpec> fields = {{"nudgeId", FieldKind::RequiredString},
                                                {"context", FieldKind::RequiredString},
                                                {"actionTaken", FieldKind::RequiredString}};
  auto decoded = decode_json_fields(body, "NudgeTelemetryRequest", fields, refusal);
  if (!decoded) return std::nullopt;
  return NudgeTelemetryRequest{*decoded->strings[0], *decoded->strings[1], *decoded->strings[2]};
}

// Parameters may come in any order and unknown names are skipped. A repeated known name is
// refused, and a missing path is noticed only after the whole query was read. "path=" counts as
// given and yields an empty path.
std::optional<RecognizeQuery> decode_recognize_query(std::string_view query, DecodeRefusal& refusal) {
  std::optional<std::string> path;
  std::optional<bool> allow;
  for (auto& [name, value] : parse_form_urlencoded(query)) {
    if (name == "path") {
      if (path) {
        refusal = {DecodeRefusal::Kind::Query, "duplicate field `path`"};
        return std::nullopt;
      }
      path = std::move(value);
    } else if (name == "allow_web_crawl") {
      if (allow) {
        refusal = {DecodeRefusal::Kind::Query, "duplicate field `allow_web_crawl`"};
        return std::nullopt;
      }
      // Only these exact lower-case words pass: "1", "True" or a bare name without a value are
      // refused rather than read as false.
      if (value == "true") {
        allow = true;
      } else if (value == "false") {
        allow = false;
      } else {
        refusal = {DecodeRefusal::Kind::Query,
                   "allow_web_crawl: invalid value \"" + value + "\", expected true or false"};
        return std::nullopt;
      }
    }
  }
  if (!path) {
    refusal = {DecodeRefusal::Kind::Query, "missing field `path`"};
    return std::nullopt;
  }
  return RecognizeQuery{std::move(*path), allow.value_or(false)};
}

// ordered_json keeps insertion order, so the order of the pairs here is the order in the answer.
ojson to_json(const FileContext& v) {
  return ojson{{"typeName", v.type_name},         {"mime", v.mime},
               {"extension", v.extension},        {"safeForMac", v.safe_for_mac},
               {"warningNudge", optional_value(v.warning_nudge)}, {"webContext", optional_value(v.web_context)}};
}

ojson to_json(const AudioMetadata& v) {
  return ojson{{"format", v.format},
               {"durationMs", optional_value(v.duration_ms)},
               {"bitrate", optional_value(v.bitrate)},
               {"artist", optional_value(v.artist)},
               {"album", optional_value(v.album)},
               {"title", optional_value(v.title)}};
}

ojson to_json(const HealthResponse& v) { return ojson{{"ok", v.ok}, {"engine", v.engine}, {"pid", v.pid}}; }

ojson to_json(const ExtractResponse& v) {
  return ojson{{"requestId", v.request_id},
               {"fileId", v.file_id},
               {"text", optional_value(v.text)},
               {"error", optional_value(v.error)},
               {"context", to_json(v.context)},
               {"structuralMetadata", optional_value(v.structural_metadata)},
               {"audioMetadata", v.audio_metadata ? to_json(*v.audio_metadata) : ojson(nullptr)}};
}

ojson to_json(const RecognizeResponse& v) { return ojson{{"context", to_json(v.context)}}; }

ojson to_json(const ColdStorageResponse& v) {
  return ojson{{"archivedFiles", v.archived_files}, {"archivePath", v.archive_path}};
}

ojson to_json(const SystemStatusResponse& v) { return ojson{{"status", v.status}}; }

ojson to_json(const NotebookAnalyzeResponse& v) {
  return ojson{{"nudge", optional_value(v.nudge)},
               {"action", optional_value(v.action)},
               {"nudgeId", optional_value(v.nudge_id)}};
}

// nlohmann::json sorts its keys, so the order of these assignments has no effect: the text starts
// with extension and mime, not typeName.
nlohmann::json file_context_to_generic(const FileContext& v) {
  nlohmann::json j = nlohmann::json::object();
  j["typeName"] = v.type_name;
  j["mime"] = v.mime;
  j["extension"] = v.extension;
  j["safeForMac"] = v.safe_for_mac;
  j["warningNudge"] = v.warning_nudge ? nlohmann::json(*v.warning_nudge) : nlohmann::json(nullptr);
  j["webContext"] = v.web_context ? nlohmann::json(*v.web_context) : nlohmann::json(nullptr);
  return j;
}

// An indent of -1 gives one line without extra spaces. The replace handler writes U+FFFD for
// ill-formed UTF-8, where the default handler would throw and lose the whole answer.
std::string encode_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string encode_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace hub
