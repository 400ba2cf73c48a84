/*
 * Walks the XML tokens once and appends the visible text to the caller's string. Two pieces of
 * state last across tokens: a stack of open runs with their hidden flags, and a count of open
 * paragraphs. A run's properties are read by a helper that consumes tokens up to their end, so the
 * main loop resumes after them. An empty result means success, whether the markup ended or the
 * limit was reached; a string is the reader's error.
 */
#include "binary_parser/office_text.h"

#include <utility>
#include <vector>

#include "binary_parser/xml_reader.h"

namespace hub::binary_parser {

namespace {

// Reads a run's properties up to their end: whether they hide the run.
std::optional<bool> run_is_hidden(XmlReader& reader) {
  // The depth once the properties element has closed. With that element at depth 5 this is 4 and
  // its direct children start at 6; a vanish nested deeper, as in the former properties a tracked
  // change keeps, does not count.
  const std::size_t outside = reader.depth() - 1;
  bool hidden = false;
  for (;;) {
    const XmlReader::Token token = reader.next();
    if (token == XmlReader::Token::kError || token == XmlReader::Token::kDone) return std::nullopt;
    if (token == XmlReader::Token::kEnd && reader.depth() == outside) return hidden;
    if (token == XmlReader::Token::kStart && reader.depth() == outside + 2 && reader.is("vanish")) {
      const std::string value = reader.attribute("val");
      hidden = !(value == "0" || value == "false" || value == "off");
    }
  }
}

}  // namespace

std::optional<std::string> collect_office_text(std::string_view xml, char breaks, std::size_t limit,
                                               std::string& collected, bool fields) {
  XmlReader reader(xml);
  bool in_text = false;
  int open_paragraphs = 0;
  // The open runs (w:r, a:r) by depth, and whether each is hidden.
  std::vector<std::pair<std::size_t, bool>> runs;
  // An outer hidden run also hides the runs nested in it, so the whole stack is searched.
  const auto hidden = [&] {
    for (const auto& run : runs)
      if (run.second) return true;
    return false;
  };
  for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
    switch (token) {
      case XmlReader::Token::kError: return reader.error();
      case XmlReader::Token::kStart: {
        const std::string_view name = reader.name();
        // Tested before the "Pr" rule below, which would skip the element and lose the flag.
        if (name == "rPr" && !runs.empty() && runs.back().first + 1 == reader.depth()) {
          const std::optional<bool> run_hidden = run_is_hidden(reader);
          if (!run_hidden) return reader.error();
          runs.back().second = *run_hidden;
        } else if (name.ends_with("Pr") || name == "Fallback" || name == "del" || name == "moveFrom" ||
                   (!fields && name == "fld")) {
          // Properties, a second copy of a text box, and what a tracked change took away.
          if (!reader.skip_element()) return reader.error();
        } else if (name == "r") {
          runs.emplace_back(reader.depth(), false);
        } else if (hidden()) {
          // The end of a paragraph lowers the count even inside a hidden run, so its start must
          // raise it here too.
          if (name == "p" && open_paragraphs++ > 0) collected.push_back(breaks);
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
        // At an end token the depth has already dropped: a run opened at depth 4 is popped when 3
        // is reported.
        if (!runs.empty() && runs.back().first == reader.depth() + 1) runs.pop_back();
        if (reader.is("t")) {
          in_text = false;
          // Counts what the caller had already collected too. It is checked after a whole text
          // element, so the result can run past the limit.
          if (collected.size() >= limit) return std::nullopt;
        } else if (reader.is("p")) {
          --open_paragraphs;
          collected.push_back(breaks);
        }
        break;
      case XmlReader::Token::kText:
        if (in_text && !hidden()) collected.append(reader.text());
        break;
      case XmlReader::Token::kDone: break;
    }
  }
  return std::nullopt;
}

}  // namespace hub::binary_parser
