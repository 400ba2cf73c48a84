#pragma once

// What a spreadsheet's number format makes of a number: a date, a time, a
// date and time, an elapsed time or a percentage, written as the spreadsheet
// preview shows it (2024-05-01, 2024-05-01 18:30, 06:45:00, 12.5%), so that
// the stored text of a workbook holds what its reader sees.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hub::binary_parser {

enum class NumberFormatKind { kNumber, kPercent, kDate, kTime, kDateTime, kElapsedTime };

struct NumberFormat {
  NumberFormatKind kind = NumberFormatKind::kNumber;
  int decimals = 0;  // of a percentage
  bool operator==(const NumberFormat&) const = default;
};

// The format of a built-in id (empty `custom_code`) or of a custom code; the
// first section of a code decides.
NumberFormat number_format_of(std::uint32_t format_id, std::string_view custom_code);

// `value` as `format` shows it, in the 1900 or the 1904 date system; none
// for a plain number or a value no date can stand for (negative, past 9999).
std::optional<std::string> formatted_number(double value, const NumberFormat& format, bool date1904);

// An ISO 8601 date or date and time as written in a cell ("2024-07-04T18:30:15Z"),
// shown as a date-time format shows it; none when it is not one.
std::optional<std::string> iso_date_text(std::string_view iso);

}  // namespace hub::binary_parser
