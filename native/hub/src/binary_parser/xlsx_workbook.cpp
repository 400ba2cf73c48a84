// XLSX workbooks (also the macro-enabled and add-in forms) and the parts of
// XLSB workbooks that are XML.

#include <cstdlib>
#include <unordered_map>

#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/xml_helpers.h"

namespace hub::binary_parser {
namespace {

// "BC12" → column 54 (0-based), row 11; false when it is not a reference.
bool parse_reference(const char* ref, std::uint32_t& row, std::uint32_t& column) {
  std::uint64_t col = 0, r = 0;
  const char* p = ref;
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
    col = col * 26 + static_cast<std::uint64_t>((*p | 0x20) - 'a' + 1);
    if (col > 16384) return false;
    ++p;
  }
  while (*p >= '0' && *p <= '9') {
    r = r * 10 + static_cast<std::uint64_t>(*p - '0');
    if (r > 1048576) return false;
    ++p;
  }
  if (*p || col == 0 || r == 0) return false;
  row = static_cast<std::uint32_t>(r - 1);
  column = static_cast<std::uint32_t>(col - 1);
  return true;
}

class XlsxWorkbook final : public Workbook {
 public:
  explicit XlsxWorkbook(ZipArchive archive) : archive_(std::move(archive)) {}

  Expected<bool> load() {
    pugi::xml_document workbook;
    auto loaded = load_xml_entry(archive_, "xl/workbook.xml", workbook);
    if (!loaded) return loaded;
    std::unordered_map<std::string, std::string> targets;
    pugi::xml_document rels;
    if (load_xml_entry(archive_, "xl/_rels/workbook.xml.rels", rels)) {
      for (pugi::xml_node r : child(rels, "Relationships").children()) {
        if (is(r, "Relationship")) targets[attribute(r, "Id").value()] = attribute(r, "Target").value();
      }
    }
    const pugi::xml_node sheets = child(child(workbook, "workbook"), "sheets");
    for (pugi::xml_node s : sheets.children()) {
      if (!is(s, "sheet")) continue;
      names_.push_back(attribute(s, "name").value());
      const auto it = targets.find(attribute(s, "id").value());
      parts_.push_back(it == targets.end() ? std::string() : resolve_target("xl/", it->second));
    }
    load_shared_strings();
    load_styles();
    return true;
  }

  std::vector<std::string> sheet_names() const override { return names_; }

  Expected<SheetRange> sheet(std::size_t index) override {
    if (index >= parts_.size() || parts_[index].empty()) return Failure{"Sheet has no part"};
    pugi::xml_document doc;
    auto loaded = load_xml_entry(archive_, parts_[index], doc);
    if (!loaded) return Failure{loaded.error()};
    const pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
    if (!data) return Failure{"Not a worksheet"};
    SheetBuilder builder;
    std::uint32_t row = 0;
    bool first_row = true;
    for (pugi::xml_node r : data.children()) {
      if (!is(r, "row")) continue;
      const pugi::xml_attribute number = attribute(r, "r");
      const unsigned long long declared = number ? std::strtoull(number.value(), nullptr, 10) : 0;
      row = declared >= 1 && declared <= 1048576 ? static_cast<std::uint32_t>(declared - 1) : (first_row ? 0 : row + 1);
      first_row = false;
      std::uint32_t column = 0;
      bool first_cell = true;
      for (pugi::xml_node c : r.children()) {
        if (!is(c, "c")) continue;
        std::uint32_t ref_row = row, ref_column = first_cell ? 0 : column + 1;
        if (const pugi::xml_attribute ref = attribute(c, "r")) parse_reference(ref.value(), ref_row, ref_column);
        column = ref_column;
        first_cell = false;
        if (auto cell = read_cell(c)) {
          cell->row = ref_row;
          cell->column = ref_column;
          builder.add(std::move(*cell));
        }
      }
    }
    return builder.finish();
  }

 private:
  std::optional<SheetCell> read_cell(const pugi::xml_node& c) const {
    const std::string_view type = attribute(c, "t").value();
    const pugi::xml_node v = child(c, "v");
    SheetCell cell;
    if (type == "inlineStr") {
      const pugi::xml_node is_node = child(c, "is");
      if (!is_node) return std::nullopt;
      cell.kind = SheetCell::Kind::kText;
      collect_text(is_node, cell.text);
      return cell;
    }
    if (!v) return std::nullopt;
    const char* value = v.child_value();
    if (type == "s") {
      const unsigned long long i = std::strtoull(value, nullptr, 10);
      if (i >= shared_.size()) return std::nullopt;
      cell.kind = SheetCell::Kind::kText;
      cell.text = shared_[i];
    } else if (type == "str") {
      cell.kind = SheetCell::Kind::kText;
      cell.text = value;
    } else if (type == "b") {
      cell.kind = SheetCell::Kind::kBoolean;
      cell.boolean = std::string_view(value) == "1" || std::string_view(value) == "true";
    } else if (type == "e" || type == "d") {
      cell.kind = SheetCell::Kind::kNoText;  // errors and ISO dates give no text
    } else {
      char* end = nullptr;
      const double number = std::strtod(value, &end);
      if (end == value) return std::nullopt;
      const unsigned long style = std::strtoul(attribute(c, "s").value(), nullptr, 10);
      cell.kind = style < date_styles_.size() && date_styles_[style] ? SheetCell::Kind::kNoText : SheetCell::Kind::kReal;
      cell.real = number;
    }
    return cell;
  }

  void load_shared_strings() {
    pugi::xml_document doc;
    if (!load_xml_entry(archive_, "xl/sharedStrings.xml", doc)) return;
    for (pugi::xml_node si : child(doc, "sst").children()) {
      if (!is(si, "si")) continue;
      std::string text;
      collect_text(si, text);
      shared_.push_back(std::move(text));
    }
  }

  void load_styles() {
    pugi::xml_document doc;
    if (!load_xml_entry(archive_, "xl/styles.xml", doc)) return;
    const pugi::xml_node root = child(doc, "styleSheet");
    std::unordered_map<unsigned long, std::string> custom;
    for (pugi::xml_node f : child(root, "numFmts").children()) {
      if (is(f, "numFmt")) custom[attribute(f, "numFmtId").as_uint()] = attribute(f, "formatCode").value();
    }
    for (pugi::xml_node xf : child(root, "cellXfs").children()) {
      if (!is(xf, "xf")) continue;
      const std::uint32_t id = attribute(xf, "numFmtId").as_uint();
      const auto it = custom.find(id);
      date_styles_.push_back(is_date_format(id, it == custom.end() ? std::string() : it->second));
    }
  }

  ZipArchive archive_;
  std::vector<std::string> names_;
  std::vector<std::string> parts_;
  std::vector<std::string> shared_;
  std::vector<bool> date_styles_;
};

}  // namespace

Expected<std::unique_ptr<Workbook>> open_xlsx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return Failure{archive.error()};
  auto workbook = std::make_unique<XlsxWorkbook>(std::move(*archive));
  auto loaded = workbook->load();
  if (!loaded) return Failure{loaded.error()};
  return std::unique_ptr<Workbook>(std::move(workbook));
}

}  // namespace hub::binary_parser
