#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace hub {

// Why a request body or query was refused; the frame turns it into a
// plain-text answer (400 for syntax, 422 for shape).
struct DecodeRefusal {
  enum class Kind { Syntax, Shape, Query };
  Kind kind;
  std::string reason;

  unsigned status() const { return kind == Kind::Shape ? 422 : 400; }
};

enum class FieldKind { RequiredString, OptionalString, OptionalBool };

struct FieldSpec {
  std::string_view key;
  FieldKind kind;
};

// The members of one typed body as read: for every listed field, its
// value (absent or null for optional members that were not given).
struct DecodedFields {
  std::vector<std::optional<std::string>> strings;
  std::vector<std::optional<bool>> bools;
};

// Strictly decodes a JSON object into the listed fields: exact keys, unknown
// keys skipped whatever they hold, a known key given twice refused, missing
// required members refused in the listed order, nothing after the value.
// Returns the fields, or fills `refusal`.
std::optional<DecodedFields> decode_json_fields(std::string_view body, std::string_view type_name,
                                                const std::vector<FieldSpec>& fields, DecodeRefusal& refusal);

// Any single JSON value (syntax check only).
std::optional<nlohmann::json> decode_any_json(std::string_view body, DecodeRefusal& refusal);

// WHATWG application/x-www-form-urlencoded parsing.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

}  // namespace hub
