/*
 * Defines the data exchanged with clients: request structs that the decoders fill, and answer
 * structs that to_json and encode turn into JSON text. A decoder returns either a complete struct
 * or nothing together with a filled refusal, so a handler never sees a half-read request. Optional
 * members stand for values a client may omit in requests and for nulls in answers.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/json_body_decoder.h"

namespace hub {

// Request bodies, decoded strictly before a handler runs.
struct ExtractRequest {
  std::string request_id;
  std::string file_id;
  std::string path;
  std::optional<std::string> format;
  // False when the client leaves the member out or sends null, so crawling has to be asked for.
  bool allow_web_crawl = false;
};

// Filled from URL parameters rather than a JSON body, so its flag arrives as the text "true" or
// "false".
struct RecognizeQuery {
  std::string path;
  bool allow_web_crawl = false;
};

struct ColdStorageRequest {
  std::string source_dir;
  std::string archive_path;
};

struct NotebookAnalyzeRequest {
  std::string notebook_id;
  std::string content;
  // Empty when the client sent null or no diff; an empty string counts as a given diff.
  std::optional<std::string> diff;
};

struct NudgeTelemetryRequest {
  std::string nudge_id;
  std::string context;
  std::string action_taken;
};

// In all these decoders refusal is written only when nothing is returned; after a success it still
// holds whatever the caller put there.
std::optional<ExtractRequest> decode_extract_request(std::string_view body, DecodeRefusal& refusal);
std::optional<ColdStorageRequest> decode_cold_storage_request(std::string_view body, DecodeRefusal& refusal);
std::optional<NotebookAnalyzeRequest> decode_notebook_analyze_request(std::string_view body, DecodeRefusal& refusal);
std::optional<NudgeTelemetryRequest> decode_nudge_telemetry_request(std::string_view body, DecodeRefusal& refusal);
// The query string of GET /v1/recognize (empty when the URL has none).
std::optional<RecognizeQuery> decode_recognize_query(std::string_view query, DecodeRefusal& refusal);

// Answers. Every member is written, in this order, null for absent values.
struct FileContext {
  std::string type_name;
  std::string mime;
  std::string extension;
  bool safe_for_mac = true;
  std::optional<std::string> warning_nudge;
  std::optional<std::string> web_context;
};

struct AudioMetadata {
  std::string format;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::uint32_t> bitrate;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> title;
};

struct HealthResponse {
  bool ok = true;
  std::string engine = "korvel-hub-engine";
  std::uint32_t pid = 0;
};

struct ExtractResponse {
  std::string request_id;
  std::string file_id;
  std::optional<std::string> text;
  std::optional<std::string> error;
  FileContext context;
  // Carried as a string: if it holds JSON text, that text is escaped in the answer and has to be
  // parsed a second time.
  std::optional<std::string> structural_metadata;
  // Written as a nested object when present and as null otherwise.
  std::optional<AudioMetadata> audio_metadata;
};

struct RecognizeResponse {
  FileContext context;
};

struct ColdStorageResponse {
  std::uint64_t archived_files = 0;
  std::string archive_path;
};

struct SystemStatusResponse {
  std::string status;
};

struct NotebookAnalyzeResponse {
  std::optional<std::string> nudge;
  std::optional<std::string> action;
  std::optional<std::string> nudge_id;
};

// A new answer type needs its own overload here before encode() can take it.
nlohmann::ordered_json to_json(const FileContext& value);
nlohmann::ordered_json to_json(const AudioMetadata& value);
nlohmann::ordered_json to_json(const HealthResponse& value);
nlohmann::ordered_json to_json(const ExtractResponse& value);
nlohmann::ordered_json to_json(const RecognizeResponse& value);
nlohmann::ordered_json to_json(const ColdStorageResponse& value);
nlohmann::ordered_json to_json(const SystemStatusResponse& value);
nlohmann::ordered_json to_json(const NotebookAnalyzeResponse& value);

// FileContext as a generic value whose keys are written in byte order.
nlohmann::json file_context_to_generic(const FileContext& value);

// Compact UTF-8 JSON text of an answer.
std::string encode_json(const nlohmann::ordered_json& value);
std::string encode_json(const nlohmann::json& value);

// The overloads of to_json return ordered_json, so this picks the ordered encode_json and the
// member order survives. Sorted keys need file_context_to_generic and a direct encode_json call.
template <class T>
std::string encode(const T& value) {
  return encode_json(to_json(value));
}

}  // namespace hub
