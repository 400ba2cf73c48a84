// OpenDocument spreadsheets: content.xml, with repeated rows and columns
// advanced as counters rather than written out.

#include <cstdlib>

#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/xml_helpers.h"

namespace hub::binary_parser {
namespace {

constexpr std::uint64_t kMaxRows = 1048576;
constexpr std::uint64_t kMaxColumns = 16384;

std::uint64_t repeat(const pugi::xml_node& node, std::string_view name) {
  const pugi::xml_attribute a = attribute(node, name);
  if (!a) return 1;
  const unsigned long long n = std::strtoull(a.value(), nullptr, 10);
  return n == 0 ? 1 : n;
}

// Text of a paragraph: character data, <text:s c="n"/> spaces, tabs and line
// breaks, and the text of spans and links.
void paragraph_text(const pugi::xml_node& node, std::string& out, int depth = 0) {
  if (depth > 64) return;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      out += c.value();
    } else if (is(c, "s")) {
      out.append(static_cast<std::size_t>(std::min<std::uint64_t>(repeat(c, "c"), 1024)), ' ');
    } else if (is(c, "tab")) {
      out.push_back('\t');
    } else if (is(c, "line-break")) {
      out.push_back('\n');
    } else if (c.type() == pugi::node_element && !is(c, "annotation")) {
      paragraph_text(c, out, depth + 1);
    }
  }
}

class OdsWorkbook final : public Workbook {
 public:
  Expected<bool> load(const ZipArchive& archive) {
    auto loaded = load_xml_entry(archive, "content.xml", doc_);
    if (!loaded) return loaded;
    const pugi::xml_node spreadsheet = child(child(child(doc_, "document-content"), "body"), "spreadsheet");
    if (!spreadsheet) return Failure{"Not an OpenDocument spreadsheet"};
    for (pugi::xml_node t : spreadsheet.children()) {
      if (!is(t, "table")) continue;
      tables_.push_back(t);
      names_.push_back(attribute(t, "name").value());
    }
    return true;
  }

  std::vector<std::string> sheet_names() const override { return names_; }

  Expected<SheetRange> sheet(std::size_t index) override {
    if (index >= tables_.size()) return Failure{"No such sheet"};
    SheetBuilder builder;
    std::uint64_t row = 0;
    walk_rows(tables_[index], builder, row, 0);
    return builder.finish();
  }

 private:
  void walk_rows(const pugi::xml_node& parent, SheetBuilder& builder, std::uint64_t& row, int depth) {
    if (depth > 16) return;
    for (pugi::xml_node r : parent.children()) {
      if (row >= kMaxRows) return;
      if (is(r, "table-row")) {
        const std::uint64_t count = std::min(repeat(r, "number-rows-repeated"), kMaxRows - row);
        const std::vector<SheetCell> cells = row_cells(r);
        // A repeated row holding values is written out; a repeated empty row
        // only moves the counter.
        for (std::uint64_t k = 0; k < count && !cells.empty() && !builder.full(); ++k) {
          for (SheetCell cell : cells) {
            cell.row = static_cast<std::uint32_t>(row + k);
            builder.add(std::move(cell));
          }
        }
        row += count;
      } else if (is(r, "table-header-rows") || is(r, "table-rows") || is(r, "table-row-group")) {
        walk_rows(r, builder, row, depth + 1);
      }
    }
  }

  std::vector<SheetCell> row_cells(const pugi::xml_node& r) const {
    std::vector<SheetCell> cells;
    std::uint64_t column = 0;
    for (pugi::xml_node c : r.children()) {
      if (!is(c, "table-cell") && !is(c, "covered-table-cell")) continue;
      if (column >= kMaxColumns) break;
      const std::uint64_t count = std::min(repeat(c, "number-columns-repeated"), kMaxColumns - column);
      if (auto cell = read_cell(c)) {
        for (std::uint64_t k = 0; k < count && cells.size() < kMaxSheetCells; ++k) {
          SheetCell copy = *cell;
          copy.column = static_cast<std::uint32_t>(column + k);
          cells.push_back(std::move(copy));
        }
      }
      column += count;
    }
    return cells;
  }

  static std::optional<SheetCell> read_cell(const pugi::xml_node& c) {
    const std::string_view type = attribute(c, "value-type").value();
    SheetCell cell;
    if (type == "float" || type == "percentage" || type == "currency") {
      cell.kind = SheetCell::Kind::kReal;
      cell.real = std::strtod(attribute(c, "value").value(), nullptr);
    } else if (type == "boolean") {
      cell.kind = SheetCell::Kind::kBoolean;
      cell.boolean = std::string_view(attribute(c, "boolean-value").value()) == "true";
    } else if (type == "date" || type == "time") {
      cell.kind = SheetCell::Kind::kNoText;
    } else if (type == "string") {
      cell.kind = SheetCell::Kind::kText;
      bool first = true;
      for (pugi::xml_node p : c.children()) {
        if (!is(p, "p")) continue;
        if (!first) cell.text.push_back('\n');
        paragraph_text(p, cell.text);
        first = false;
      }
      if (const pugi::xml_attribute v = attribute(c, "string-value"); v && first) cell.text = v.value();
    } else {
      return std::nullopt;
    }
    return cell;
  }

  pugi::xml_document doc_;
  std::vector<pugi::xml_node> tables_;
  std::vector<std::string> names_;
};

}  // namespace

Expected<std::unique_ptr<Workbook>> open_ods(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return Failure{archive.error()};
  auto workbook = std::make_unique<OdsWorkbook>();
  auto loaded = workbook->load(*archive);
  if (!loaded) return Failure{loaded.error()};
  return std::unique_ptr<Workbook>(std::move(workbook));
}

}  // namespace hub::binary_parser
