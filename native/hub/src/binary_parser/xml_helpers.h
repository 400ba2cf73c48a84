#pragma once

// Helpers of the workbook readers for the XML parts of a package.

#include <string>
#include <string_view>
#include <unordered_map>

#include "binary_parser/expected.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/xml_reader.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {

// The failure of a part the reader could not walk.
inline Failure damaged_part(std::string_view name, const XmlReader& reader) {
  return Failure{"Damaged workbook part " + std::string(name) + ": " + reader.error()};
}

// Reads one XML part of a package as UTF-8.
inline Expected<std::string> read_xml_part(const ZipArchive& archive, std::string_view name) {
  auto entry = archive.open(name);
  if (!entry) return Failure{entry.error()};
  auto data = archive.read(*entry, kMaxZipEntryBytes);
  if (!data) return Failure{data.error()};
  return xml_as_utf8(std::move(*data));
}

// Id → Target of a relationships part; empty when it is missing or damaged.
inline std::unordered_map<std::string, std::string> read_relationships(const ZipArchive& archive, std::string_view name) {
  std::unordered_map<std::string, std::string> targets;
  auto data = read_xml_part(archive, name);
  if (!data) return targets;
  XmlReader reader(*data);
  for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
    if (token == XmlReader::Token::kError) return {};
    if (token == XmlReader::Token::kStart && reader.is("Relationship") && reader.depth() == 2) {
      targets[reader.attribute("Id")] = reader.attribute("Target");
    }
  }
  return targets;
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
