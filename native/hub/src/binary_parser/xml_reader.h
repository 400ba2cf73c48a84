#pragma once

// A pull reader of XML for the workbook parts: it walks the document token by
// token without building a tree, so memory stays at the size of the part
// whatever the number of elements, and a reader can stop as soon as it has
// what it needs. Element names are matched without their namespace prefix,
// since producers pick prefixes freely. No DTD and no external entity is
// read: only the predefined and the numeric character references are
// expanded; others stay as written. Line ends in text and attribute values
// become LF; white-space-only text is reported only when it is the single
// content of its element.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hub::binary_parser {

class XmlReader {
 public:
  enum class Token { kStart, kEnd, kText, kDone, kError };

  // Reads `data` from `offset`, which must be the start of a tag (or 0).
  explicit XmlReader(std::string_view data, std::size_t offset = 0);

  Token next();

  // The local name of the element of the current kStart or kEnd token.
  std::string_view name() const { return local_; }
  bool is(std::string_view local) const { return local_ == local; }
  // An attribute of the current kStart token by local name, its references
  // expanded; empty when absent.
  std::string attribute(std::string_view local) const;
  bool has_attribute(std::string_view local) const;
  // Like attribute(), of an attribute written with a namespace prefix only
  // ("r:id" beside a plain "id").
  std::string prefixed_attribute(std::string_view local) const;
  // The text of the current kText token.
  std::string_view text() const { return text_; }
  // Elements open after the current token (a kStart counts its element).
  std::size_t depth() const { return open_.size(); }
  // Where the current token starts in the data.
  std::size_t token_offset() const { return token_start_; }
  // After a kStart: reads past the end of that element. False on an error.
  bool skip_element();
  const std::string& error() const { return error_; }

 private:
  struct Attribute {
    std::string_view local;
    std::string_view raw;
    bool prefixed = false;
  };

  Token fail(std::string message);
  Token read_tag();
  Token read_text();
  bool skip_past(std::string_view terminator);
  bool skip_doctype();

  std::string_view data_;
  std::size_t pos_;
  std::size_t token_start_ = 0;
  std::vector<std::string_view> open_;  // qualified names of the open elements
  std::vector<Attribute> attributes_;
  std::string_view local_;
  std::string_view text_;
  std::string text_buffer_;
  bool pending_end_ = false;   // a self-closing element still owes its kEnd
  bool after_start_ = false;   // the previous token opened an element
  bool seen_element_ = false;
  std::string error_;
};

// The character that the digits of a numeric character reference name
// ("65", "x41": the part between "&#" and ";"), or 0 when they name none.
char32_t numeric_character_reference(std::string_view digits);

// The UTF-8 form of a part's bytes: a UTF-8 byte-order mark is dropped, and a
// part written in UTF-16 (with its byte-order mark) is converted.
std::string xml_as_utf8(std::string data);

}  // namespace hub::binary_parser
