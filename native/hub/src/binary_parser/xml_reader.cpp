/*
 * Turns XML bytes into start, end and text tokens and decodes references and byte order along the
 * way. Unless an error or a pending end comes first, next() dispatches on the byte at pos_: a '<'
 * goes to read_tag(), anything else to read_text(), and on success both leave pos_ after what they
 * consumed. The stack open_ links the calls, because end tags are checked against it and text
 * outside it is dropped. Name, attributes and text are overwritten as the walk goes on, so a
 * caller takes what it needs before the next call. The first error is kept and ends the walk.
 */
#include "binary_parser/xml_reader.h"

#include <cstring>

#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

// Deeper nesting or more attributes on one element than any workbook part
// holds is taken as damage rather than kept in memory.
constexpr std::size_t kMaxDepth = 1024;
constexpr std::size_t kMaxAttributes = 1024;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool only_xml_space(std::string_view text) {
  for (const char c : text) {
    if (!is_xml_space(c)) return false;
  }
  return true;
}

std::string_view local_part(std::string_view qualified) {
  const auto colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Appends `raw` with its references expanded and its line ends made LF; in
// an attribute value, tabs and line ends become spaces.
void decode_into(std::string_view raw, std::string& out, bool attribute) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      // A CR LF pair gives one character: the LF is skipped here, and the push below stands for
      // both.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      out.push_back(attribute ? ' ' : '\n');
    } else if (attribute && (c == '\n' || c == '\t')) {
      out.push_back(' ');
    } else if (c == '&') {
      // The name between '&' and ';' may have at most 11 characters, which leaves room for '#',
      // 'x' and the eight digits that numeric_character_reference() takes. A longer or
      // unterminated one leaves name empty, so the '&' is copied and what follows is handled as
      // ordinary characters.
      const auto semicolon = raw.find(';', i + 1);
      const std::string_view name =
          semicolon == std::string_view::npos || semicolon - i > 12 ? std::string_view() : raw.substr(i + 1, semicolon - i - 1);
      char32_t value = 0;
      if (name == "lt") value = '<';
      else if (name == "gt") value = '>';
      else if (name == "amp") value = '&';
      else if (name == "apos") value = '\'';
      else if (name == "quot") value = '"';
      else if (name.size() > 1 && name.front() == '#') value = numeric_character_reference(name.substr(1));
      if (value == 0) {
        out.push_back('&');  // not a reference this reader expands: kept as written
      } else {
        append_utf8(out, value);
        // Continues after the semicolon, so an expanded character is not scanned again: an escaped
        // ampersand followed by "lt;" stays those four characters and does not become '<'.
        i = semicolon;
      }
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

char32_t numeric_character_reference(std::string_view digits) {
  bool hex = false;
  if (!digits.empty() && digits.front() == 'x') {
    hex = true;
    digits.remove_prefix(1);
  }
  // Eight digits keep value within 32 bits even in hex (FFFFFFFF), so the loop cannot wrap and the
  // range test after it sees the true number. Leading zeros count towards the eight.
  if (digits.empty() || digits.size() > 8) return 0;
  char32_t value = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  // Surrogates and numbers above the last code point name no character, so they give 0, as the
  // digit "0" does. For "x41" the loop computes 4, then 4 * 16 + 1 = 65.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return value;
}

// The data is not copied: names, raw attribute values and plain text are views into it, so the
// caller's buffer must outlive the reader and stay unchanged.
XmlReader::XmlReader(std::string_view data, std::size_t offset) : data_(data), pos_(offset) {}

XmlReader::Token XmlReader::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message) + " at byte " + std::to_string(token_start_);
  return Token::kError;
}

XmlReader::Token XmlReader::next() {
  if (!error_.empty()) return Token::kError;
  // A self-closing tag has pushed its element and reported kStart; this call pops it and reports
  // the kEnd, so callers see the same pair as for separate tags. token_start_ still points at that
  // tag.
  if (pending_end_) {
    pending_end_ = false;
    after_start_ = false;
    local_ = local_part(open_.back());
    open_.pop_back();
    return Token::kEnd;
  }
  while (pos_ < data_.size()) {
    token_start_ = pos_;
    const Token token = data_[pos_] == '<' ? read_tag() : read_text();
    if (token != Token::kDone) return token;  // kDone here means "nothing to report yet"
  }
  token_start_ = pos_;
  // Data that stops with elements still open is an error, so a truncated part is not mistaken for
  // a finished one.
  if (!open_.empty()) return fail("Unexpected end of data inside <" + std::string(open_.back()) + ">");
  if (!seen_element_) return fail("No document element found");
  return Token::kDone;
}

bool XmlReader::skip_past(std::string_view terminator) {
  const auto end = data_.find(terminator, pos_);
  if (end == std::string_view::npos) return false;
  pos_ = end + terminator.size();
  return true;
}

// Starts at the '<' of the declaration. Quoted strings are jumped whole so that a '>' or a bracket
// in them is not counted, and a '>' ends the declaration only outside the bracketed internal
// subset.
bool XmlReader::skip_doctype() {
  int brackets = 0;
  for (; pos_ < data_.size(); ++pos_) {
    const char c = data_[pos_];
    if (c == '"' || c == '\'') {
      const auto close = data_.find(c, pos_ + 1);
      if (close == std::string_view::npos) return false;
      pos_ = close;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      ++pos_;
      return true;
    }
  }
  return false;
}

XmlReader::Token XmlReader::read_tag() {
  const std::string_view rest = data_.substr(pos_);
  if (rest.starts_with("<?")) {
    if (!skip_past("?>")) return fail("Unterminated processing instruction");
    return Token::kDone;
  }
  if (rest.starts_with("<!--")) {
    if (!skip_past("-->")) return fail("Unterminated comment");
    return Token::kDone;
  }
  if (rest.starts_with("<![CDATA[")) {
    const auto end = data_.find("]]>", pos_ + 9);
    if (end == std::string_view::npos) return fail("Unterminated CDATA section");
    text_ = data_.substr(pos_ + 9, end - pos_ - 9);
    pos_ = end + 3;
    if (open_.empty()) return Token::kDone;
    after_start_ = false;
    return Token::kText;
  }
  if (rest.starts_with("<!DOCTYPE")) {
    if (!skip_doctype()) return fail("Unterminated document type declaration");
    return Token::kDone;
  }
  if (rest.starts_with("<!")) return fail("Unsupported markup");

  const bool closing = rest.size() > 1 && rest[1] == '/';
  std::size_t i = pos_ + (closing ? 2 : 1);
  const std::size_t name_start = i;
  while (i < data_.size() && !is_xml_space(data_[i]) && data_[i] != '/' && data_[i] != '>' && data_[i] != '<') ++i;
  const std::string_view qualified = data_.substr(name_start, i - name_start);
  if (qualified.empty()) return fail("Tag without a name");
  const auto skip_space = [&] {
    while (i < data_.size() && is_xml_space(data_[i])) ++i;
  };

  if (closing) {
    skip_space();
    if (i >= data_.size() || data_[i] != '>') return fail("Malformed end tag");
    // Compares names with their prefix, so "x:row" is closed only by "x:row", although name()
    // reports "row" for both tags.
    if (open_.empty() || open_.back() != qualified) return fail("Start-end tags mismatch");
    pos_ = i + 1;
    local_ = local_part(qualified);
    open_.pop_back();
    after_start_ = false;
    return Token::kEnd;
  }

  attributes_.clear();
  bool self_closing = false;
  for (;;) {
    skip_space();
    if (i >= data_.size()) return fail("Unterminated start tag");
    if (data_[i] == '>') {
      ++i;
      break;
    }
    if (data_[i] == '/') {
      if (i + 1 >= data_.size() || data_[i + 1] != '>') return fail("Malformed start tag");
      self_closing = true;
      i += 2;
      break;
    }
    const std::size_t attr_start = i;
    while (i < data_.size() && !is_xml_space(data_[i]) && data_[i] != '=' && data_[i] != '/' && data_[i] != '>') ++i;
    const std::string_view attr_name = data_.substr(attr_start, i - attr_start);
    skip_space();
    if (attr_name.empty() || i >= data_.size() || data_[i] != '=') return fail("Malformed attribute");
    ++i;
    skip_space();
    if (i >= data_.size() || (data_[i] != '"' && data_[i] != '\'')) return fail("Attribute value without quotes");
    const auto close = data_.find(data_[i], i + 1);
    if (close == std::string_view::npos) return fail("Unterminated attribute value");
    if (attributes_.size() >= kMaxAttributes) return fail("Too many attributes");
    // Only views are stored; references are expanded when attribute() asks, so values nobody reads
    // cost no copy. The flag lets prefixed_attribute() tell "r:id" from "id", which share a local
    // name.
    attributes_.push_back({local_part(attr_name), data_.substr(i + 1, close - i - 1), attr_name.find(':') != std::string_view::npos});
    i = close + 1;
  }
  if (open_.size() >= kMaxDepth) return fail("Elements nested too deeply");
  pos_ = i;
  open_.push_back(qualified);
  local_ = local_part(qualified);
  seen_element_ = true;
  pending_end_ = self_closing;
  after_start_ = !self_closing;
  return Token::kStart;
}

XmlReader::Token XmlReader::read_text() {
  const void* found = std::memchr(data_.data() + pos_, '<', data_.size() - pos_);
  const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data_.data()) : data_.size();
  const std::string_view raw = data_.substr(pos_, end - pos_);
  pos_ = end;
  if (open_.empty()) return Token::kDone;  // text around the document element is not content
  if (only_xml_space(raw)) {
    // White space between elements is layout; only an element's single
    // content is kept.
    const bool single = after_start_ && data_.substr(end).starts_with("</");
    if (!single) return Token::kDone;
  }
  after_start_ = false;
  // Text without references or CRs is handed out as a view of the data. Other text goes into
  // text_buffer_, which the next such text overwrites, so a caller must copy text() to keep it
  // longer.
  if (raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos) {
    text_ = raw;
  } else {
    text_buffer_.clear();
    decode_into(raw, text_buffer_, false);
    text_ = text_buffer_;
  }
  return Token::kText;
}

// The first attribute with this local name wins, prefixed or not. An absent attribute and an empty
// one both give an empty string; has_attribute() tells them apart.
std::string XmlReader::attribute(std::string_view local) const {
  for (const Attribute& a : attributes_) {
    if (a.local == local) {
      std::string value;
      decode_into(a.raw, value, true);
      return value;
    }
  }
  return {};
}

std::string XmlReader::prefixed_attribute(std::string_view local) const {
  for (const Attribute& a : attributes_) {
    if (a.prefixed && a.local == local) {
      std::string value;
      decode_into(a.raw, value, true);
      return value;
    }
  }
  return {};
}

bool XmlReader::has_attribute(std::string_view local) const {
  for (const Attribute& a : attributes_) {
    if (a.local == local) return true;
  }
  return false;
}

bool XmlReader::skip_element() {
  // The depth to return to once the element has closed: called on a kStart at depth 3, this is 2,
  // and the ends of nested elements leave 3 or more. With no element open the subtraction would
  // wrap.
  const std::size_t outside = open_.size() - 1;
  for (;;) {
    const Token token = next();
    if (token == Token::kEnd && open_.size() == outside) return true;
    if (token == Token::kError || token == Token::kDone) return false;
  }
}

std::string xml_as_utf8(std::string data) {
  if (data.starts_with("\xEF\xBB\xBF")) return data.substr(3);
  if (data.starts_with("\xFF\xFE")) return decode_utf16le_lossy(std::string_view(data).substr(2));
  if (data.starts_with("\xFE\xFF")) {
    std::string swapped = data.substr(2);
    // Swapping each pair turns big-endian units into little-endian ones, so one decoder serves
    // both orders; an odd last byte stays where it is.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return decode_utf16le_lossy(swapped);
  }
  return data;
}

}  // namespace hub::binary_parser
