// Legacy XLS workbooks through FreeXL. FreeXL reports formula cells as empty,
// so formulas give no text.

#include <freexl.h>
#include <sys/stat.h>

#include <cerrno>

#include "binary_parser/file_bytes.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

class XlsWorkbook final : public Workbook {
 public:
  explicit XlsWorkbook(const void* handle) : handle_(handle) {}
  ~XlsWorkbook() override { freexl_close(handle_); }

  std::vector<std::string> sheet_names() const override {
    std::vector<std::string> names;
    unsigned int count = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return names;
    for (unsigned short i = 0; i < count && i < 0xFFFF; ++i) {
      const char* name = nullptr;
      freexl_get_worksheet_name(handle_, i, &name);
      names.push_back(name ? decode_utf8_lossy(name) : std::string());
    }
    return names;
  }

  Expected<SheetRange> sheet(std::size_t index) override {
    if (index > 0xFFFF || freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK) {
      return Failure{"Cannot read the sheet"};
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK) return Failure{"Cannot read the sheet"};
    SheetBuilder builder;
    for (unsigned int r = 0; r < rows && !builder.full(); ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value{};
        if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK) continue;
        SheetCell cell;
        cell.row = r;
        cell.column = c;
        switch (value.type) {
          case FREEXL_CELL_INT:
            cell.kind = SheetCell::Kind::kInteger;
            cell.integer = value.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE:
            cell.kind = SheetCell::Kind::kReal;
            cell.real = value.value.double_value;
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            cell.kind = SheetCell::Kind::kText;
            cell.text = value.value.text_value ? decode_utf8_lossy(value.value.text_value) : std::string();
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            cell.kind = SheetCell::Kind::kNoText;
            break;
          default:
            continue;
        }
        builder.add(std::move(cell));
      }
    }
    return builder.finish();
  }

 private:
  const void* handle_;
};

}  // namespace

Expected<std::unique_ptr<Workbook>> open_xls(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Failure{os_error_message(errno)};
  if (static_cast<std::uint64_t>(info.st_size) > kMaxInputFileBytes) return Failure{size_limit_message("File", kMaxInputFileBytes)};
  const void* handle = nullptr;
  const int rc = freexl_open(path.c_str(), &handle);
  if (rc != FREEXL_OK) {
    if (handle) freexl_close(handle);
    return Failure{"Not a readable XLS workbook (FreeXL error " + std::to_string(rc) + ")"};
  }
  return std::unique_ptr<Workbook>(std::make_unique<XlsWorkbook>(handle));
}

}  // namespace hub::binary_parser
