/*
 * Turns request bodies and query strings into values, or into a refusal that says why. For typed
 * bodies the JSON parser pushes events into a reader that checks each member against a field table
 * and returns false at the first misfit, which stops the parse. The reader keeps the refusal, and
 * the calling function adds the position from a mark that the input iterators share. Generic JSON
 * takes the library's throwing parser instead, and form data is split and decoded by hand.
 */
#include "api/json_body_decoder.h"

#include <cstddef>
#include <iterator>

#include "core/text_utils.h"

namespace hub {
namespace {

using json = nlohmann::json;

// A text that does not start with a bracket, or has no "] " in it, comes back unchanged.
std::string strip_exception_prefix(std::string text) {
  // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// Reads the top-level object member by member and stops at the first
// refusal, the way a streaming decoder would.
class StrictFieldReader : public nlohmann::json_sax<json> {
 public:
  // Both result lists get one slot per field, so a single index serves the table, the strings and
  // the bools. The slot in the list that does not match a field's kind stays empty.
  StrictFieldReader(std::string_view type_name, const std::vector<FieldSpec>& fields)
      : type_name_(type_name), fields_(fields), seen_(fields.size(), false) {
    result_.strings.resize(fields.size());
    result_.bools.resize(fields.size());
  }

  bool null() override { return scalar("null", Value::Null); }
  bool boolean(bool v) override {
    // Stored before the call because scalar() receives only a description and the kind of value,
    // and fetches the value itself from here.
    bool_value_ = v;
    return scalar(std::string("boolean `") + (v ? "true" : "false") + "`", Value::Bool);
  }
  bool number_integer(number_integer_t v) override {
    return scalar("integer `" + std::to_string(v) + "`", Value::Other);
  }
  bool number_unsigned(number_unsigned_t v) override {
    return scalar("integer `" + std::to_string(v) + "`", Value::Other);
  }
  bool number_float(number_float_t, const string_t& s) override {
    return scalar("floating point `" + s + "`", Value::Other);
  }
  bool string(string_t& v) override {
    string_value_ = &v;
    // The value is quoted and escaped for the message by dumping it as JSON; the replace handler
    // keeps ill-formed UTF-8 from throwing here.
    return scalar("string " + json(v).dump(-1, ' ', false, json::error_handler_t::replace), Value::String);
  }
  bool binary(binary_t&) override { return scalar("bytes", Value::Other); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    // No listed field takes an object, so one that arrives as a listed field's value is refused.
    // Under an unknown key current_ is -1, and only the depth is tracked until the object closes.
    if (depth_ == 1 && current_ >= 0) return misfit("map");
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    if (depth_ == 0) return finish();
    if (depth_ == 1) current_ = -1;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return shape("invalid type: sequence, expected struct " + std::string(type_name_));
    if (depth_ == 1 && current_ >= 0) return misfit("sequence");
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    if (depth_ == 1) current_ = -1;
    return true;
  }
  bool key(string_t& k) override {
    // Deeper keys belong to a value that is being skipped, so a "path" inside an unknown member
    // neither fills the field nor counts as a duplicate.
    if (depth_ != 1) return true;
    // Stays -1 when no field matches, which makes the value that follows be ignored.
    current_ = -1;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].key == k) {
        // Refused at the key, before the second value is read. A first value of null counts as
        // given too.
        if (seen_[i]) return shape("duplicate field `" + k + "`");
        seen_[i] = true;
        current_ = static_cast<int>(i);
        break;
      }
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // The library's message already names the line and column, so this kind of refusal gets no
    // position added later.
    refusal_ = DecodeRefusal{DecodeRefusal::Kind::Syntax, strip_exception_prefix(ex.what())};
    return false;
  }

  std::optional<DecodeRefusal> refusal_;
  DecodedFields result_;

 private:
  enum class Value { Null, Bool, String, Other };

  bool scalar(const std::string& found, Value value) {
    if (depth_ == 0) return shape("invalid type: " + found + ", expected struct " + std::string(type_name_));
    if (depth_ != 1 || current_ < 0) return true;
    const auto index = static_cast<std::size_t>(current_);
    const FieldKind kind = fields_[index].kind;
    current_ = -1;
    switch (kind) {
      case FieldKind::RequiredString:
        if (value == Value::String) {
          result_.strings[index] = *string_value_;
          return true;
        }
        return misfit_at(index, found, "a string");
      case FieldKind::OptionalString:
        if (value == Value::String) {
          result_.strings[index] = *string_value_;
          return true;
        }
        // Null leaves the slot empty, the same result as a member that was not given.
        if (value == Value::Null) return true;
        return misfit_at(index, found, "a string");
      case FieldKind::OptionalBool:
        if (value == Value::Bool) {
          result_.bools[index] = bool_value_;
          return true;
        }
        if (value == Value::Null) return true;
        return misfit_at(index, found, "a boolean");
    }
    return true;
  }

  bool misfit(const std::string& found) {
    const auto index = static_cast<std::size_t>(current_);
    return misfit_at(index, found, fields_[index].kind == FieldKind::OptionalBool ? "a boolean" : "a string");
  }
  bool misfit_at(std::size_t index, const std::string& found, const char* expected) {
    return shape(std::string(fields_[index].key) + ": invalid type: " + found + ", expected " + expected);
  }
  bool shape(std::string reason) {
    refusal_ = DecodeRefusal{DecodeRefusal::Kind::Shape, std::move(reason)};
    return false;
  }
  bool finish() {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      // Checking seen_ is enough: a required member that was seen with anything but a string has
      // already stopped the parse. After success every required slot therefore holds a value, and
      // callers dereference it on that ground.
      if (fields_[i].kind == FieldKind::RequiredString && !seen_[i]) {
        return shape("missing field `" + std::string(fields_[i].key) + "`");
      }
    }
    return true;
  }

  std::string_view type_name_;
  // Held by reference, so the table has to outlive the reader.
  const std::vector<FieldSpec>& fields_;
  std::vector<bool> seen_;
  // 0 before the top-level object, 1 among its members, higher inside a skipped value.
  int depth_ = 0;
  // Index of the listed field whose value comes next, or -1 when none is awaited.
  int current_ = -1;
  bool bool_value_ = false;
  // Points at the parser's own string and is meant for use only during the string() call; scalar()
  // copies from it at once.
  const std::string* string_value_ = nullptr;
};

// An input iterator over the body that remembers how far the parser read,
// so that a refusal can tell where reading stopped.
class TrackedInput {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The mark lives outside the iterator because the parser works on copies; all of them report
  // through the same pointer.
  TrackedInput(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  TrackedInput& operator++() {
    ++at_;
    // Moves forward only, so a copy that lags behind cannot pull the mark back.
    if (at_ > *furthest_) *furthest_ = at_;
    return *this;
  }
  TrackedInput operator++(int) {
    TrackedInput before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedInput& other) const { return at_ == other.at_; }
  bool operator!=(const TrackedInput& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

// " at line L column C" for the last byte read (1-based, as the body's own
// lines and bytes count).
std::string position_of(std::string_view body, std::size_t consumed) {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < consumed && i < body.size(); ++i) {
    if (body[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// A byte-order mark is not JSON: a body that starts with one is refused
// instead of being read past it.
bool starts_with_bom(std::string_view body, DecodeRefusal& refusal) {
  if (!body.starts_with("\xEF\xBB\xBF")) return false;
  refusal = DecodeRefusal{DecodeRefusal::Kind::Syntax, "expected value at line 1 column 1"};
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns "%41+b" into "A b", and keeps a percent sign without two hex digits after it as it stands,
// so "a%2" is unchanged. UTF-8 is repaired only after all bytes are decoded, because one character
// can span several escapes, as in %C3%A9.
std::string form_decode(std::string_view raw) {
  std::string bytes;
  bytes.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < raw.size() && hex_value(raw[i + 1]) >= 0 && hex_value(raw[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return utf8_lossy(bytes);
}

}  // namespace

std::optional<DecodedFields> decode_json_fields(std::string_view body, std::string_view type_name,
                                                const std::vector<FieldSpec>& fields, DecodeRefusal& refusal) {
  if (starts_with_bom(body, refusal)) return std::nullopt;
  StrictFieldReader reader(type_name, fields);
  const char* furthest = body.data();
  // The final true makes the parser demand the end of input after the value, so trailing text is
  // refused even when the object was complete.
  const bool ok = json::sax_parse(TrackedInput(body.data(), &furthest), TrackedInput(body.data() + body.size(), &furthest),
                                  &reader, json::input_format_t::json, true);
  if (reader.refusal_) {
    refusal = *reader.refusal_;
    if (refusal.kind == DecodeRefusal::Kind::Shape) {
      refusal.reason += position_of(body, static_cast<std::size_t>(furthest - body.data()));
    }
    return std::nullopt;
  }
  if (!ok) {
    refusal = DecodeRefusal{DecodeRefusal::Kind::Syntax, "invalid JSON"};
    return std::nullopt;
  }
  return std::move(reader.result_);
}

std::optional<nlohmann::json> decode_any_json(std::string_view body, DecodeRefusal& refusal) {
  if (starts_with_bom(body, refusal)) return std::nullopt;
  try {
    return json::parse(body.begin(), body.end());
  } catch (const json::exception& ex) {
    // Parse exceptions become a refusal here, so malformed JSON does not reach the caller as an
    // exception.
    refusal = DecodeRefusal{DecodeRefusal::Kind::Syntax, strip_exception_prefix(ex.what())};
    return std::nullopt;
  }
}

// Splits before decoding, so an escaped %26 or %3D stays part of its name or value. "a=1&&b" gives
// (a, 1) and (b, empty), and only the first equals sign separates, so "a=b=c" has the value "b=c".
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start <= query.size()) {
    auto amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view piece = query.substr(start, amp - start);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(form_decode(piece), std::string());
      } else {
        pairs.emplace_back(form_decode(piece.substr(0, eq)), form_decode(piece.substr(eq + 1)));
      }
    }
    // After the last piece this is size + 1, which ends the loop; an empty query makes one pass
    // and yields no pairs.
    start = amp + 1;
  }
  return pairs;
}

}  // namespace hub
