#include "binary_parser/office_text.h"

#include "binary_parser/xml_reader.h"

namespace hub::binary_parser {

std::optional<std::string> collect_office_text(std::string_view xml, char breaks, std::size_t limit,
                                               std::string& collected) {
  XmlReader reader(xml);
  bool in_text = false;
  int open_paragraphs = 0;
  for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
    switch (token) {
      case XmlReader::Token::kError: return reader.error();
      case XmlReader::Token::kStart: {
        const std::string_view name = reader.name();
        if (name.ends_with("Pr") || name == "Fallback") {
          if (!reader.skip_element()) return reader.error();
        } else if (name == "p") {
          // A paragraph inside another (a text box) starts apart from the words before it.
          if (open_paragraphs++ > 0) collected.push_back(breaks);
        } else if (name == "t") {
          in_text = true;
        } else if (name == "tab") {
          collected.push_back('\t');
        } else if (name == "br" || name == "cr") {
          collected.push_back(breaks);
        }
        break;
      }
      case XmlReader::Token::kEnd:
        if (reader.is("t")) {
          in_text = false;
          if (collected.size() >= limit) return std::nullopt;
        } else if (reader.is("p")) {
          --open_paragraphs;
          collected.push_back(breaks);
        }
        break;
      case XmlReader::Token::kText:
        if (in_text) collected.append(reader.text());
        break;
      case XmlReader::Token::kDone: break;
    }
  }
  return std::nullopt;
}

}  // namespace hub::binary_parser
