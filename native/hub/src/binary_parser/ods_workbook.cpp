// OpenDocument spreadsheets: content.xml, walked as a stream of tokens, with
// repeated rows and columns advanced as counters rather than written out.

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/xml_helpers.h"

namespace hub::binary_parser {
namespace {

// Row and column positions are clamped to these, so they fit the 32-bit fields they are later cast
// to, whatever repeat counts the file claims.
constexpr std::uint64_t kMaxRows = 1048576;
constexpr std::uint64_t kMaxColumns = 16384;

using Token = XmlReader::Token;

// An absent, zero or unreadable count means one. A count too large to represent comes back as the
// largest value, so callers must bound the result, as those here do with std::min.
std::uint64_t repeat(const XmlReader& reader, std::string_view name) {
  const std::string value = reader.attribute(name);
  if (value.empty()) return 1;
  const unsigned long long n = std::strtoull(value.c_str(), nullptr, 10);
  return n == 0 ? 1 : n;
}

void append_capped(std::string& out, std::string_view text) {
  // Keeps up to one byte more than the limit, so a text that was cut is longer than
  // kMaxSheetTextBytes and can be told from one that just fits. The size test also keeps the
  // subtraction from wrapping.
  if (out.size() <= kMaxSheetTextBytes) out.append(text.substr(0, kMaxSheetTextBytes + 1 - out.size()));
}

// Text of the paragraph (or span) just started: character data, <text:s
// c="n"/> spaces, tabs and line breaks, and the text of spans and links.
// Leaves the reader after the element's end.
bool paragraph_text(XmlReader& reader, std::string& out, int depth = 0) {
  // The reader stands on the start tag, whose element is already counted in the depth. An end
  // token at one less is therefore the end of this element and not of a nested one.
  const std::size_t outside = reader.depth() - 1;
  for (;;) {
    const Token token = reader.next();
    if (token == Token::kError || token == Token::kDone) return false;
    if (token == Token::kEnd && reader.depth() == outside) return true;
    if (token == Token::kText) {
      append_capped(out, reader.text());
    } else if (token == Token::kStart) {
      if (reader.is("s")) {
        // One element may add at most 1024 spaces, however large its count.
        append_capped(out, std::string(static_cast<std::size_t>(std::min<std::uint64_t>(repeat(reader, "c"), 1024)), ' '));
      } else if (reader.is("tab")) {
        append_capped(out, "\t");
      } else if (reader.is("line-break")) {
        append_capped(out, "\n");
      } else if (!reader.is("annotation") && depth < 64) {
        // The nested call has already consumed the element's end, so skipping again would swallow
        // what follows it; hence the continue.
        if (!paragraph_text(reader, out, depth + 1)) return false;
        continue;
      }
      // Reached by the space, tab and break elements, and by annotations and elements nested too
      // deep, whose text is dropped.
      if (!reader.skip_element()) return false;
    }
  }
}

// Keeps the unpacked content.xml and the offset of each table, and reads a table's cells when that
// sheet is asked for. tables_ and names_ run in parallel, so an index into one is valid for the
// other.
class OdsWorkbook final : public Workbook {
 public:
  // Finds the tables without reading their cells. Tables nested deeper, such as one inside a cell,
  // are not at depth 4 and are not listed as sheets.
  Expected<bool> load(const ZipArchive& archive) {
    const char* part = "content.xml";
    auto data = read_xml_part(archive, part);
    if (!data) return Failure{data.error()};
    content_ = std::move(*data);
    // document-content > body > spreadsheet > table, the first of each.
    XmlReader reader(content_);
    bool in_document = false, in_body = false, in_spreadsheet = false, found = false;
    // Unlike in_body, this stays set once the body has closed, so a second body is ignored; found
    // does the same for the spreadsheet.
    bool seen_body = false;
    for (Token token = reader.next(); token != Token::kDone; token = reader.next()) {
      if (token == Token::kError) return damaged_part(part, reader);
      const std::size_t depth = reader.depth();
      if (token == Token::kEnd) {
        // At an end token the depth counts the elements still open, so a value below 3 means the
        // spreadsheet itself has closed.
        if (depth < 3) in_spreadsheet = false;
        if (depth < 2) in_body = false;
        if (depth < 1) in_document = false;
        continue;
      }
      if (token != Token::kStart) continue;
      if (depth == 1) {
        in_document = reader.is("document-content");
      } else if (depth == 2 && in_document && !seen_body && reader.is("body")) {
        in_body = seen_body = true;
      } else if (depth == 3 && in_body && !found && reader.is("spreadsheet")) {
        in_spreadsheet = found = true;
      } else if (depth == 4 && in_spreadsheet && reader.is("table")) {
        tables_.push_back(reader.token_offset());
        names_.push_back(reader.attribute("name"));
      }
    }
    if (!found) return Failure{"Not an OpenDocument spreadsheet"};
    return true;
  }

  std::vector<std::string> sheet_names() const override { return names_; }

  Expected<SheetRange> sheet(std::size_t index) override {
    if (index >= tables_.size()) return Failure{"No such sheet"};
    // Each call starts a fresh reader at the table's start tag, so sheets can be read in any order
    // and more than once. The first token must be that start tag, because walk_rows takes its end
    // level from it.
    XmlReader reader(content_, tables_[index]);
    if (reader.next() != Token::kStart) return damaged_part("content.xml", reader);
    SheetBuilder builder;
    std::uint64_t row = 0;
    if (!walk_rows(reader, builder, row, 0)) return damaged_part("content.xml", reader);
    return builder.finish();
  }

 private:
  // The rows of the table or row group just started, up to its end.
  static bool walk_rows(XmlReader& reader, SheetBuilder& builder, std::uint64_t& row, int depth) {
    // The end level is taken relative to the current element, so the same code serves a table and
    // the row groups nested in it.
    const std::size_t outside = reader.depth() - 1;
    for (;;) {
      const Token token = reader.next();
      if (token == Token::kError || token == Token::kDone) return false;
      if (token == Token::kEnd && reader.depth() == outside) return true;
      if (token != Token::kStart) continue;
      if (reader.is("table-row") && row < kMaxRows) {
        // Clamped so that row never passes kMaxRows; once it gets there, further rows are skipped
        // as elements.
        const std::uint64_t count = std::min(repeat(reader, "number-rows-repeated"), kMaxRows - row);
        if (!read_row(reader, builder, row, count)) return false;
        row += count;
      } else if ((reader.is("table-header-rows") || reader.is("table-rows") || reader.is("table-row-group")) &&
                 depth < 16) {
        // The row counter is shared by reference, so rows after a group continue its numbering.
        // Groups nested more than 16 deep are skipped.
        if (!walk_rows(reader, builder, row, depth + 1)) return false;
      } else if (!reader.skip_element()) {
        return false;
      }
    }
  }

  // One row, repeated `count` times. A repeated row holding values is written
  // out while the builder keeps cells; beyond that, and for repeated cells,
  // only the range grows. A repeated empty row only moves the counter.
  static bool read_row(XmlReader& reader, SheetBuilder& builder, std::uint64_t row, std::uint64_t count) {
    const std::size_t outside = reader.depth() - 1;
    std::vector<SheetCell> cells;
    std::size_t cells_bytes = 0;
    std::uint64_t column = 0, first_value = 0, last_value = 0;
    bool any_value = false;
    // Once the builder is full the row is still walked to find which columns hold values, but no
    // cells are kept.
    const bool collect = !builder.full();
    for (;;) {
      const Token token = reader.next();
      if (token == Token::kError || token == Token::kDone) return false;
      if (token == Token::kEnd && reader.depth() == outside) break;
      if (token != Token::kStart) continue;
      // A cell covered by a merged one takes up a column like any other, so leaving it out would
      // shift the cells after it.
      if ((!reader.is("table-cell") && !reader.is("covered-table-cell")) || column >= kMaxColumns) {
        if (!reader.skip_element()) return false;
        continue;
      }
      // At column 16380 a repeat of 1000 is cut to the 4 columns left.
      const std::uint64_t repeated = std::min(repeat(reader, "number-columns-repeated"), kMaxColumns - column);
      std::optional<SheetCell> cell;
      if (!read_cell(reader, collect, cell)) return false;
      if (cell) {
        if (!any_value) first_value = column;
        any_value = true;
        // Covers the full repeat even if copying stops early: a value at column 3 repeated 4 times
        // ends at column 6.
        last_value = column + repeated - 1;
        // The added one makes cells without text count too, so a long run of numbers also reaches
        // the limit.
        const std::size_t bytes = 1 + cell->text.size();
        for (std::uint64_t k = 0; k < repeated && collect && cells_bytes <= kMaxSheetTextBytes; ++k) {
          SheetCell copy = *cell;
          copy.column = static_cast<std::uint32_t>(column + k);
          cells.push_back(std::move(copy));
          cells_bytes += bytes;
        }
      }
      column += repeated;
    }
    if (!any_value) return true;
    for (std::uint64_t k = 0; k < count && !builder.full(); ++k) {
      // Copied on purpose: each repetition of the row moves its own cells into the builder.
      for (SheetCell cell : cells) {
        cell.row = static_cast<std::uint32_t>(row + k);
        builder.add(std::move(cell));
      }
    }
    // Rows are inclusive, so 5 rows from row 10 cover 10 to 14, including those the loop above did
    // not write out.
    builder.cover(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(row + count - 1),
                  static_cast<std::uint32_t>(first_value), static_cast<std::uint32_t>(last_value));
    return true;
  }

  // The cell just started, up to its end: its value when it has one (the
  // text only when `collect`).
  static bool read_cell(XmlReader& reader, bool collect, std::optional<SheetCell>& out) {
    const std::string type = reader.attribute("value-type");
    SheetCell cell;
    if (type == "float" || type == "percentage" || type == "currency") {
      cell.kind = SheetCell::Kind::kReal;
      cell.real = std::strtod(reader.attribute("value").c_str(), nullptr);
    } else if (type == "boolean") {
      cell.kind = SheetCell::Kind::kBoolean;
      cell.boolean = reader.attribute("boolean-value") == "true";
    } else if (type == "string" || type == "date" || type == "time") {
      // Dates and times as the cell shows them.
      cell.kind = SheetCell::Kind::kText;
    } else {
      // A cell without a known type has no value; out stays empty, while the caller still advances
      // past its columns.
      return reader.skip_element();
    }
    // Numbers and booleans are complete from their attributes. When nothing is collected, a text
    // cell is returned empty, which is enough to mark its column as used.
    if (cell.kind != SheetCell::Kind::kText || !collect) {
      out = std::move(cell);
      return reader.skip_element();
    }
    // Attributes belong to the current start tag, so both are read before the reader moves on.
    const std::string string_value = reader.attribute("string-value");
    const bool has_string_value = reader.has_attribute("string-value");
    const std::size_t outside = reader.depth() - 1;
    bool first = true;
    for (;;) {
      const Token token = reader.next();
      if (token == Token::kError || token == Token::kDone) return false;
      if (token == Token::kEnd && reader.depth() == outside) break;
      if (token != Token::kStart) continue;
      // Anything but a paragraph, an annotation for example, is passed over so that its text does
      // not enter the cell.
      if (!reader.is("p")) {
        if (!reader.skip_element()) return false;
        continue;
      }
      // Paragraphs are joined by a line end, with none before the first.
      if (!first) append_capped(cell.text, "\n");
      if (!paragraph_text(reader, cell.text)) return false;
      first = false;
    }
    // The attribute stands in when the cell had no paragraph at all; an empty paragraph still
    // counts as one.
    if (first && has_string_value) cell.text = string_value;
    out = std::move(cell);
    return true;
  }

  // Must not change after load, because the offsets in tables_ point into it.
  std::string content_;
  std::vector<std::size_t> tables_;  // where each table's start tag lies in content_
  std::vector<std::string> names_;
};

Expected<std::unique_ptr<Workbook>> open_ods_archive(Expected<ZipArchive> archive) {
  if (!archive) return Failure{archive.error()};
  auto workbook = std::make_unique<OdsWorkbook>();
  // The archive is needed just for this call: load moves the unpacked part into the workbook,
  // which outlives the archive.
  auto loaded = workbook->load(*archive);
  if (!loaded) return Failure{loaded.error()};
  return std::unique_ptr<Workbook>(std::move(workbook));
}

}  // namespace

Expected<std::unique_ptr<Workbook>> open_ods(const std::string& path) { return open_ods_archive(ZipArchive::open_file(path)); }

Expected<std::unique_ptr<Workbook>> open_ods_bytes(std::string data) {
  return open_ods_archive(ZipArchive::open_bytes(std::move(data)));
}

}  // namespace hub::binary_parser
