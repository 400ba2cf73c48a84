#pragma once

// pugixml helpers for the workbook readers: element names are matched without
// their namespace prefix, since producers pick prefixes freely.

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <string_view>

#include "binary_parser/expected.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {

inline std::string_view local_name(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

inline bool is(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && local_name(node.name()) == name;
}

inline pugi::xml_node child(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (is(c, name)) return c;
  }
  return {};
}

inline pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (local_name(a.name()) == name) return a;
  }
  return {};
}

// Reads and parses one XML entry. pugixml expands only the predefined and
// character references; it loads no DTD and no external entity.
inline Expected<bool> load_xml_entry(const ZipArchive& archive, std::string_view name, pugi::xml_document& doc) {
  auto entry = archive.open(name);
  if (!entry) return Failure{entry.error()};
  auto data = archive.read(*entry, kMaxZipEntryBytes);
  if (!data) return Failure{data.error()};
  const pugi::xml_parse_result parsed =
      doc.load_buffer(data->data(), data->size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!parsed) return Failure{"Damaged workbook part " + std::string(name) + ": " + parsed.description()};
  return true;
}

// Text of an element: all descendant character data, skipping phonetic runs.
inline void collect_text(const pugi::xml_node& node, std::string& out, int depth = 0) {
  if (depth > 64) return;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      out += c.value();
    } else if (c.type() == pugi::node_element && !is(c, "rPh") && !is(c, "phoneticPr")) {
      collect_text(c, out, depth + 1);
    }
  }
}

// "Target" of a relationship, resolved against the folder of the part.
inline std::string resolve_target(const std::string& base_folder, const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::string path = base_folder + target;
  // Collapse "../" segments.
  std::string out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(pos, end - pos);
    if (part == "..") {
      const std::size_t cut = out.rfind('/', out.empty() ? 0 : out.size() - 2);
      out = cut == std::string::npos ? std::string() : out.substr(0, cut + 1);
    } else if (!part.empty() && part != ".") {
      out += part;
      if (end < path.size()) out.push_back('/');
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace hub::binary_parser
