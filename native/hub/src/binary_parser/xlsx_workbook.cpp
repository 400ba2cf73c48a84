// XLSX workbooks (also the macro-enabled and add-in forms). Every part is
// walked as a stream of tokens, so a sheet of countless cells costs no more
// memory than its bytes.

#include <cstdlib>
#include <unordered_map>

#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/xml_helpers.h"

namespace hub::binary_parser {
namespace {

using Token = XmlReader::Token;

// "BC12" → column 54 (0-based), row 11; false when it is not a reference.
bool parse_reference(const std::string& ref, std::uint32_t& row, std::uint32_t& column) {
  // The outputs are written only on success, so a caller can fill in fallback values first and
  // ignore the result, as sheet() does.
  std::uint64_t col = 0, r = 0;
  const char* p = ref.c_str();
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
    // Base 26 with digits from 1 to 26; setting bit 0x20 folds upper case to lower. The last
    // column, XFD, gives 24 * 676 + 6 * 26 + 4 = 16384 and passes. Checking at each letter also
    // keeps a long run of letters from overflowing.
    col = col * 26 + static_cast<std::uint64_t>((*p | 0x20) - 'a' + 1);
    if (col > 16384) return false;
    ++p;
  }
  while (*p >= '0' && *p <= '9') {
    r = r * 10 + static_cast<std::uint64_t>(*p - '0');
    if (r > 1048576) return false;
    ++p;
  }
  // Refuses leftovers such as the second half of "A1:B2", a missing letter or digit part, and row
  // 0.
  if (*p || col == 0 || r == 0) return false;
  row = static_cast<std::uint32_t>(r - 1);
  column = static_cast<std::uint32_t>(col - 1);
  return true;
}

// A number attribute: decimal, or hexadecimal after "0x"; 0 when it is neither.
std::uint32_t uint_value(const std::string& text) {
  // The prefix is skipped by hand, as the base is fixed for each form: "0x1F" gives 31, and "010"
  // is decimal 10, not octal.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return static_cast<std::uint32_t>(std::strtoul(text.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10));
}

// Appends text up to the size one cell keeps.
void append_capped(std::string& out, std::string_view text) {
  // Lets the text grow to one byte past the limit and no further. The size test comes first
  // because the subtraction would wrap for a longer string.
  if (out.size() <= kMaxSheetTextBytes) out.append(text.substr(0, kMaxSheetTextBytes + 1 - out.size()));
}

// The text of the element just started: its character data, without
// phonetic runs. Leaves the reader after the element's end.
bool element_text(XmlReader& reader, std::string& out) {
  // At an end token the depth has already dropped to that of the parent. For an <si> at depth 2
  // this is 1: the ends of <t> and <r> inside it report 3 and 2, and only </si> matches. The runs
  // of rich text are thus joined into one string.
  const std::size_t outside = reader.depth() - 1;
  for (;;) {
    switch (reader.next()) {
      case Token::kText:
        append_capped(out, reader.text());
        break;
      case Token::kStart:
        // Phonetic runs hold reading aids in <t> elements of their own, which would otherwise be
        // mixed into the visible text.
        if ((reader.is("rPh") || reader.is("phoneticPr")) && !reader.skip_element()) return false;
        break;
      case Token::kEnd:
        if (reader.depth() == outside) return true;
        break;
      case Token::kDone:
      case Token::kError:
        // Running out of input counts as damage too, because the element was never closed.
        return false;
    }
  }
}

// One <c> element as read: its attributes and the text of its value parts.
struct RawCell {
  // The type is empty when the attribute is missing, and add_cell() then treats the value as a
  // number. The flags tell an element that is present but empty from one that is absent.
  std::string type;
  std::string style;
  std::string value;
  std::string inline_text;
  bool has_value = false;
  bool has_inline = false;
};

// load() reads the sheet list and the shared tables; sheet() unpacks and walks one part for each
// call. Both follow the nesting depth next to the element names, so a like-named element elsewhere
// in the tree is not mistaken for a sheet, row or cell.
class XlsxWorkbook final : public Workbook {
 public:
  explicit XlsxWorkbook(ZipArchive archive) : archive_(std::move(archive)) {}

  Expected<bool> load() {
    const char* part = "xl/workbook.xml";
    auto workbook = read_xml_part(archive_, part);
    if (!workbook) return Failure{workbook.error()};
    const auto targets = read_relationships(archive_, "xl/_rels/workbook.xml.rels");
    XmlReader reader(*workbook);
    bool in_workbook = false, in_sheets = false;
    for (Token token = reader.next(); token != Token::kDone; token = reader.next()) {
      if (token == Token::kError) return damaged_part(part, reader);
      const std::size_t depth = reader.depth();
      if (token == Token::kStart) {
        // The root sits at depth 1. If it is not a workbook element, nothing below it is taken up
        // and the sheet list stays empty.
        if (depth == 1) in_workbook = reader.is("workbook");
        if (depth == 2 && in_workbook && !in_sheets) in_sheets = reader.is("sheets");
        if (depth == 2 && in_workbook && reader.is("workbookPr")) {
          const std::string system = reader.attribute("date1904");
          // XML booleans may be written either way; anything else, a missing attribute included,
          // means the 1900 system.
          date1904_ = system == "1" || system == "true";
        }
        if (depth == 3 && in_sheets && reader.is("sheet")) {
          names_.push_back(reader.attribute("name"));
          const auto it = targets.find(reader.attribute("id"));
          // An unknown relationship leaves an empty path in place of the sheet, so the two lists
          // keep the same indexes and sheet() can refuse it.
          parts_.push_back(it == targets.end() ? std::string() : resolve_target("xl/", it->second));
        }
      } else if (token == Token::kEnd && depth == 1 && in_sheets) {
        in_sheets = false;
        in_workbook = false;  // only the first <sheets> of the workbook counts
      }
    }
    load_shared_strings();
    load_styles();
    return true;
  }

  std::vector<std::string> sheet_names() const override { return names_; }

  Expected<SheetRange> sheet(std::size_t index) override {
    if (index >= parts_.size() || parts_[index].empty()) return Failure{"Sheet has no part"};
    const std::string& part = parts_[index];
    auto data = read_xml_part(archive_, part);
    if (!data) return Failure{data.error()};
    XmlReader reader(*data);
    SheetBuilder builder;
    bool worksheet = false, in_data = false, seen_data = false, first_row = true;
    std::uint32_t row = 0, column = 0;
    bool first_cell = true;
    // The whole part is walked even once the builder keeps no more cells:
    // later cells still widen the range, and damage anywhere fails the sheet.
    for (Token token = reader.next(); token != Token::kDone; token = reader.next()) {
      if (token == Token::kError) return damaged_part(part, reader);
      const std::size_t depth = reader.depth();
      if (token == Token::kEnd) {
        // The first end token that brings the depth back to 1 closes the sheet data. Elements
        // after it are still walked, but their rows no longer count.
        if (depth == 1 && in_data) in_data = false;
        continue;
      }
      if (token != Token::kStart) continue;
      if (depth == 1) {
        worksheet = reader.is("worksheet");
      } else if (depth == 2 && worksheet && !seen_data && reader.is("sheetData")) {
        in_data = seen_data = true;
      } else if (depth == 3 && in_data && reader.is("row")) {
        const std::string number = reader.attribute("r");
        const unsigned long long declared = number.empty() ? 0 : std::strtoull(number.c_str(), nullptr, 10);
        // A valid number is 1-based; without one the row follows the last. So r="5" gives row 4,
        // and a next row without a number gives 5. Zero and values past the grid are treated like
        // a missing number.
        row = declared >= 1 && declared <= 1048576 ? static_cast<std::uint32_t>(declared - 1) : (first_row ? 0 : row + 1);
        first_row = false;
        first_cell = true;
      } else if (depth == 4 && in_data && reader.is("c")) {
        // Where the cell falls by its order in the row, in case it has no reference or one that
        // cannot be parsed.
        std::uint32_t ref_row = row, ref_column = first_cell ? 0 : column + 1;
        if (reader.has_attribute("r")) parse_reference(reader.attribute("r"), ref_row, ref_column);
        // Counting goes on from the reference: after "C3" (column 2) a cell without one lands in
        // column 3.
        column = ref_column;
        first_cell = false;
        RawCell raw;
        raw.type = reader.attribute("t");
        raw.style = reader.attribute("s");
        if (!read_cell_parts(reader, raw, builder.full())) return damaged_part(part, reader);
        add_cell(builder, raw, ref_row, ref_column);
      }
    }
    if (!seen_data) return Failure{"Not a worksheet"};
    return builder.finish();
  }

 private:
  // Reads the children of a <c> element up to its end. Past the budget the
  // values are not collected.
  static bool read_cell_parts(XmlReader& reader, RawCell& raw, bool skip_values) {
    const std::size_t outside = reader.depth() - 1;
    for (;;) {
      const Token token = reader.next();
      if (token == Token::kError || token == Token::kDone) return false;
      if (token == Token::kEnd && reader.depth() == outside) return true;
      // At a start token the depth includes the new element, so direct children of the cell are
      // two levels above the outside depth.
      if (token != Token::kStart || reader.depth() != outside + 2) continue;
      if (reader.is("v") && !raw.has_value) {
        raw.has_value = true;
        if (skip_values) {
          if (!reader.skip_element()) return false;
        } else if (!element_text(reader, raw.value)) {
          return false;
        }
      } else if (reader.is("is") && !raw.has_inline) {
        raw.has_inline = true;
        if (skip_values) {
          if (!reader.skip_element()) return false;
        } else if (!element_text(reader, raw.inline_text)) {
          return false;
        }
      } else if (!reader.skip_element()) {
        return false;
      }
    }
  }

  void add_cell(SheetBuilder& builder, const RawCell& raw, std::uint32_t row, std::uint32_t column) const {
    SheetCell cell;
    cell.row = row;
    cell.column = column;
    const std::string& type = raw.type;
    // Inline text comes from its own element and not from the value, so it is handled before the
    // test for a missing value.
    if (type == "inlineStr") {
      if (!raw.has_inline) return;
      builder.add_text(row, column, raw.inline_text);
      return;
    }
    if (!raw.has_value) return;
    const char* value = raw.value.c_str();
    if (type == "s") {
      const unsigned long long i = std::strtoull(value, nullptr, 10);
      // A reference beyond the shared table, for instance when that table is missing or damaged,
      // gives no cell.
      if (i >= shared_.size()) return;
      builder.add_text(row, column, shared_[static_cast<std::size_t>(i)]);
      return;
    }
    // A string that is the cached result of a formula; the text stands in the value itself and not
    // in the shared table.
    if (type == "str") {
      builder.add_text(row, column, raw.value);
      return;
    }
    if (type == "b") {
      cell.kind = SheetCell::Kind::kBoolean;
      cell.boolean = raw.value == "1" || raw.value == "true";
    } else if (type == "d") {
      // An ISO date, shown as a date and time is.
      std::optional<std::string> shown = iso_date_text(raw.value);
      if (!shown) return;
      builder.add_text(row, column, *shown);
      return;
    } else if (type == "e") {
      cell.kind = SheetCell::Kind::kNoText;  // errors give no text
    } else {
      char* end = nullptr;
      const double number = std::strtod(value, &end);
      // No digits could be read, so there is no number to show and the cell is dropped.
      if (end == value) return;
      // A missing style attribute converts to 0 and so picks the first cell format.
      set_number_cell(cell, number, formats_[std::strtoul(raw.style.c_str(), nullptr, 10)], date1904_);
    }
    builder.add(std::move(cell));
  }

  void load_shared_strings() {
    auto data = read_xml_part(archive_, "xl/sharedStrings.xml");
    // Having no shared strings part is not an error: a workbook may keep its text inline or have
    // none.
    if (!data) return;
    XmlReader reader(*data);
    for (Token token = reader.next(); token != Token::kDone; token = reader.next()) {
      if (token == Token::kError) {
        shared_ = StringTable();  // a damaged table gives no strings at all
        return;
      }
      // Only entries directly under the root count, each taking one index in file order, the index
      // that cells of type "s" refer to.
      if (token == Token::kStart && reader.depth() == 2 && reader.is("si")) {
        std::string text;
        if (!element_text(reader, text)) {
          shared_ = StringTable();
          return;
        }
        shared_.add(text);
      }
    }
  }

  void load_styles() {
    auto data = read_xml_part(archive_, "xl/styles.xml");
    if (!data) return;
    XmlReader reader(*data);
    std::unordered_map<std::uint32_t, std::string> custom;
    std::vector<std::uint32_t> format_ids;
    std::string section;
    for (Token token = reader.next(); token != Token::kDone; token = reader.next()) {
      // Leaves before any format is added, so a damaged styles part counts as no formats at all
      // and not as a partial list.
      if (token == Token::kError) return;
      if (token != Token::kStart) continue;
      // Remembers which block of the part the walk is in, because <xf> occurs under the named
      // styles as well and those are not what cells index.
      if (reader.depth() == 2) section = reader.name();
      if (reader.depth() != 3) continue;
      if (section == "numFmts" && reader.is("numFmt")) {
        custom[uint_value(reader.attribute("numFmtId"))] = reader.attribute("formatCode");
      } else if (section == "cellXfs" && reader.is("xf")) {
        // Ids are collected first and matched with their codes after the walk, so the result does
        // not depend on the order of the two blocks. The position in this list is the style index
        // of the cells.
        format_ids.push_back(uint_value(reader.attribute("numFmtId")));
      }
    }
    for (const std::uint32_t id : format_ids) {
      const auto it = custom.find(id);
      // An id with no code of its own, as for the built-in formats, is passed on with an empty
      // code.
      formats_.add(id, it == custom.end() ? std::string_view() : std::string_view(it->second));
    }
  }

  ZipArchive archive_;
  std::vector<std::string> names_;
  std::vector<std::string> parts_;
  StringTable shared_;
  CellFormats formats_;
  bool date1904_ = false;
};

Expected<std::unique_ptr<Workbook>> load_xlsx(Expected<ZipArchive> archive) {
  if (!archive) return Failure{archive.error()};
  // The workbook takes over the archive, since sheets are unpacked from it long after loading.
  auto workbook = std::make_unique<XlsxWorkbook>(std::move(*archive));
  auto loaded = workbook->load();
  if (!loaded) return Failure{loaded.error()};
  return std::unique_ptr<Workbook>(std::move(workbook));
}

}  // namespace

Expected<std::unique_ptr<Workbook>> open_xlsx(const std::string& path) { return load_xlsx(ZipArchive::open_file(path)); }

Expected<std::unique_ptr<Workbook>> open_xlsx_bytes(std::string data) { return load_xlsx(ZipArchive::open_bytes(std::move(data))); }

}  // namespace hub::binary_parser
