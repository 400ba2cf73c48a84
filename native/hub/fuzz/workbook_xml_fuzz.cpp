// The XML reader and the XLSX and ODS readers on top of it: the input becomes
// a worksheet, the shared strings and the styles of an XLSX package, and the
// content of an ODS package (stored uncompressed in an archive made here).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "binary_parser/binary_parser.h"
#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/xml_reader.h"

namespace {

// Appends the low 16 bits of v with the low byte first, the byte order of ZIP records, so 0x1234
// goes out as 34 12. Higher bits are dropped.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Lays the entries out one after another while their directory records collect in a second string,
// which is appended once the last entry is written. Method 0 (stored) means the data follows its
// header unchanged.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string zip, directory;
  for (const auto& [name, data] : entries) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Must be read before the local header is appended, because the directory record points at
    // that header. The first entry gets 0; after an 11-byte name with 5 bytes of data the next
    // gets 30 + 11 + 5 = 46.
    const auto offset = static_cast<std::uint32_t>(zip.size());
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto name_size = static_cast<std::uint32_t>(name.size());
    put32(zip, 0x04034b50), put16(zip, 20), put16(zip, 0), put16(zip, 0), put32(zip, 0);
    // Both size fields hold the same number, since stored data is as long packed as unpacked.
    put32(zip, crc), put32(zip, size), put32(zip, size), put16(zip, name_size), put16(zip, 0);
    zip += name + data;
    put32(directory, 0x02014b50), put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0);
    put32(directory, 0), put32(directory, crc), put32(directory, size), put32(directory, size);
    put16(directory, name_size), put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
    put32(directory, 0), put32(directory, offset);
    directory += name;
  }
  // The end record needs the start of the directory, so this is taken before the directory is
  // appended.
  const auto at = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  put32(zip, 0x06054b50), put16(zip, 0), put16(zip, 0);
  put16(zip, static_cast<std::uint32_t>(entries.size())), put16(zip, static_cast<std::uint32_t>(entries.size()));
  put32(zip, static_cast<std::uint32_t>(directory.size())), put32(zip, at), put16(zip, 0);
  return zip;
}

// Text is rendered only for a package that opened; a refused one ends here.
void read_workbook(hub::binary_parser::Expected<std::unique_ptr<hub::binary_parser::Workbook>> workbook) {
  if (workbook) hub::binary_parser::workbook_text(**workbook);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hub::binary_parser;
  const std::string xml(reinterpret_cast<const char*>(data), size);

  XmlReader reader(xml);
  for (auto token = reader.next(); token != XmlReader::Token::kDone && token != XmlReader::Token::kError;
       token = reader.next()) {
    if (token == XmlReader::Token::kStart) reader.attribute("v");
  }

  // Sheet S carries r1, which the relationships resolve to worksheets/s.xml, the part stored below
  // as xl/worksheets/s.xml. These names have to agree for the sheet to be found.
  const std::string workbook = "<workbook><sheets><sheet name='S' r:id='r1'/></sheets></workbook>";
  const std::string rels = "<Relationships><Relationship Id='r1' Target='worksheets/s.xml'/></Relationships>";
  // The first cell is shared string 0 and the second uses style 1, so this fixed sheet refers to
  // both tables that are filled from the input.
  const std::string sheet = "<worksheet><sheetData><row><c t='s'><v>0</v></c><c s='1'><v>2</v></c></row></sheetData></worksheet>";
  read_workbook(open_xlsx_bytes(stored_zip(
      {{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/s.xml", xml}})));
  read_workbook(open_xlsx_bytes(stored_zip({{"xl/workbook.xml", workbook},
                                            {"xl/_rels/workbook.xml.rels", rels},
                                            {"xl/worksheets/s.xml", sheet},
                                            {"xl/sharedStrings.xml", xml},
                                            {"xl/styles.xml", xml}})));
  read_workbook(open_ods_bytes(stored_zip({{"content.xml", xml}})));
  return 0;
}
