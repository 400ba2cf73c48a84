/*
 * Writes spreadsheet numbers as the dates, times and percentages their formats call for.
 * number_format_of reduces a built-in id or a custom code to a small NumberFormat, and
 * formatted_number applies that to a value by way of day counts and calendar arithmetic, returning
 * nothing when the number has to be shown some other way. iso_date_text starts from a written date
 * but ends in the same writer, so both forms look alike. No state is kept between calls, so one
 * NumberFormat can serve many values.
 */
#include "binary_parser/number_format.h"

#include <cmath>
#include <cstdio>

namespace hub::binary_parser {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds the text but not the word, which must therefore be given in lower case.
bool starts_with_folded(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(text[at + i]) != word[i]) return false;
  return true;
}

bool is_one_of(char c, std::string_view letters) { return letters.find(c) != std::string_view::npos; }

// A bracketed part that counts elapsed hours, minutes or seconds: [h], [mm], [ss].
bool is_elapsed_part(std::string_view inside) {
  if (inside.empty()) return false;
  const char first = lower(inside.front());
  if (!is_one_of(first, "hms")) return false;
  // A color such as "[Magenta]" starts with m but fails here, so it is not taken for minutes.
  for (const char c : inside)
    if (lower(c) != first) return false;
  return true;
}

// Scans the first section once, collecting flags, and picks the kind at the end. In "yyyy-mm-dd
// hh:mm" the first mm follows y and has d next, so it is a month; the second follows h, so it is
// minutes, and the result is a date and time.
NumberFormat custom_format(std::string_view code) {
  bool has_date = false, has_time = false, elapsed = false, percent = false;
  char previous = 0;  // the last date or time letter seen
  // Looks ahead for the next date or time letter within the section. For "mm:ss" it finds the s,
  // which makes the mm minutes.
  const auto next_letter = [&](std::size_t from) -> char {
    for (std::size_t j = from; j < code.size(); ++j) {
      const char c = lower(code[j]);
      if (c == ';') break;
      if (is_one_of(c, "dyhms")) return c;
    }
    return 0;
  };
  int decimals = 0;
  bool after_point = false;
  bool percent_seen = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;  // the first section decides
    if (c == '"') {
      // Quoted text is jumped over so that the letters of a word like "day" are not read as date
      // parts. Without a closing quote the scan ends and the flags gathered so far decide.
      const std::size_t end = code.find('"', i + 1);
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // an escaped, spacing or fill character
    } else if (c == '[') {
      const std::size_t end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      if (is_elapsed_part(inside)) {
        elapsed = has_time = true;
        // Remembered so that the mm in "[h]:mm" is read as minutes.
        previous = lower(inside.front());
      }
      i = end;
    } else if (starts_with_folded(code, i, "am/pm")) {
      has_time = true;
      // Four more here and one from the loop cover the five characters. Matching the marker before
      // single letters keeps its m from counting as a month.
      i += 4;
    } else if (starts_with_folded(code, i, "a/p")) {
      has_time = true;
      i += 2;
    } else if (c == '%') {
      percent = percent_seen = true;
    } else if (c == '.') {
      // Digits count as decimals between the point and the percent sign: "0.00%" gives 2 and "0%"
      // gives 0.
      after_point = !percent_seen;
    } else if (after_point && !percent_seen && (c == '0' || c == '#' || c == '?')) {
      ++decimals;
    } else {
      const char l = lower(c);
      if (l == 'd' || l == 'y') {
        has_date = true;
        previous = l;
      } else if (l == 'h' || l == 's') {
        has_time = true;
        previous = l;
      } else if (l == 'm') {
        // A run of m is decided as one unit, and i then moves to its last letter.
        std::size_t end = i;
        while (end + 1 < code.size() && lower(code[end + 1]) == 'm') ++end;
        // Minutes after hours or before seconds; months otherwise.
        if (previous == 'h' || next_letter(end + 1) == 's') {
          has_time = true;
        } else {
          has_date = true;
        }
        previous = 'm';
        i = end;
      }
    }
  }
  NumberFormat format;
  // The order matters: an elapsed part also sets has_time, so "[h]:mm" has to be tested for
  // elapsed before plain time.
  if (has_date && has_time) {
    format.kind = NumberFormatKind::kDateTime;
  } else if (has_date) {
    format.kind = NumberFormatKind::kDate;
  } else if (elapsed) {
    format.kind = NumberFormatKind::kElapsedTime;
  } else if (has_time) {
    format.kind = NumberFormatKind::kTime;
  } else if (percent) {
    format.kind = NumberFormatKind::kPercent;
    format.decimals = decimals > 15 ? 15 : decimals;
  }
  return format;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. For 1970-01-01 this gives year 1969, era 4, year of era 369, day of year 306 and
  // day of era 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to make it round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
};

Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day count before dividing, so the last day of a leap year does
  // not spill into the next one.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 here is March, so 9 is December and 10 and 11 are January and February, which get
  // their calendar year back in the next line.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// Pads to two digits but does not cut longer values, so 100 elapsed hours stay "100".
std::string two_digits(std::int64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
  return buffer;
}

// A date as 2024-05-01, a date and time as 2024-05-01 18:30, with its
// seconds when it has some.
std::string date_time_text(const Civil& date, std::int64_t seconds_of_day, bool date_only) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
  std::string text = buffer;
  // Midnight is not written, so a date and time at 00:00:00 reads as the date alone.
  if (date_only || seconds_of_day == 0) return text;
  text += ' ' + two_digits(seconds_of_day / 3600) + ':' + two_digits(seconds_of_day / 60 % 60);
  if (seconds_of_day % 60 != 0) text += ':' + two_digits(seconds_of_day % 60);
  return text;
}

}  // namespace

NumberFormat number_format_of(std::uint32_t id, std::string_view custom_code) {
  // A custom code takes precedence over the id, and an id not listed below stays a plain number.
  if (!custom_code.empty()) return custom_format(custom_code);
  NumberFormat format;
  if (id == 9 || id == 10) {
    format.kind = NumberFormatKind::kPercent;
    format.decimals = id == 10 ? 2 : 0;
  } else if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
             (id >= 50 && id <= 58) || (id >= 71 && id <= 81)) {
    // The built-in dates, those of the East Asian locales among them.
    format.kind = NumberFormatKind::kDate;
  } else if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47) {
    format.kind = NumberFormatKind::kTime;
  } else if (id == 46) {
    format.kind = NumberFormatKind::kElapsedTime;
  } else if (id == 22) {
    format.kind = NumberFormatKind::kDateTime;
  }
  return format;
}

std::optional<std::string> formatted_number(double value, const NumberFormat& format, bool date1904) {
  if (!std::isfinite(value)) return std::nullopt;
  switch (format.kind) {
    case NumberFormatKind::kNumber: return std::nullopt;
    case NumberFormatKind::kPercent: {
      if (std::abs(value) >= 1e13) return std::nullopt;
      // Halves round away from zero, as a spreadsheet shows them.
      const double scale = std::pow(10.0, format.decimals);
      // Rounded here because printf rounds an exact half to even: 0.125 without decimals is 12.5,
      // shown as "13%", where printf alone would give "12%".
      double rounded = std::round(value * 100.0 * scale) / scale;
      if (rounded == 0) rounded = 0;  // no "-0%"
      // Below 1e13 the percentage has at most 16 digits before the point, and number_format_of
      // allows at most 15 after it, so 64 bytes hold it with its signs.
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.*f%%", format.decimals, rounded);
      return std::string(buffer);
    }
    default: break;
  }
  // A coarse bound that keeps the products below well inside 64 bits; the year is checked exactly
  // once the date is known.
  if (value < 0 || value > 3e6) return std::nullopt;
  if (format.kind == NumberFormatKind::kTime) {
    // Just the fraction of the day counts. The remainder turns a value rounded up to 86400 seconds
    // into 00:00:00 instead of 24:00:00.
    const std::int64_t seconds = std::llround((value - std::floor(value)) * 86400.0) % 86400;
    return two_digits(seconds / 3600) + ':' + two_digits(seconds / 60 % 60) + ':' + two_digits(seconds % 60);
  }
  if (format.kind == NumberFormatKind::kElapsedTime) {
    // Whole days are kept as hours: 1.5 is 129600 seconds, shown as "36:00:00".
    const std::int64_t seconds = std::llround(value * 86400.0);
    return two_digits(seconds / 3600) + ':' + two_digits(seconds / 60 % 60) + ':' + two_digits(seconds % 60);
  }
  constexpr std::int64_t kDayMs = 86400000;
  // The whole value is rounded before it is split, so a time a hair short of midnight moves the
  // day along with it.
  const std::int64_t total = std::llround(value * double(kDayMs));
  const std::int64_t days = total / kDayMs;
  const std::int64_t seconds_of_day = format.kind == NumberFormatKind::kDate ? 0 : total % kDayMs / 1000;
  // In the 1904 system day 0 is 1 January 1904. In the 1900 system day 1 is 1 January 1900, hence
  // the base of 31 December 1899; from day 61, which is 1 March 1900, the base is a day earlier
  // because day 60 was spent on a date that did not exist.
  std::int64_t epoch_days = 0;
  if (date1904) {
    epoch_days = days_from_civil(1904, 1, 1) + days;
  } else if (days < 60) {
    epoch_days = days_from_civil(1899, 12, 31) + days;
  } else if (days == 60) {
    epoch_days = days_from_civil(1900, 2, 28);  // the 29 February 1900 of the 1900 date system never was
  } else {
    epoch_days = days_from_civil(1899, 12, 30) + days;
  }
  const Civil date = civil_from_days(epoch_days);
  if (date.year > 9999) return std::nullopt;
  return date_time_text(date, seconds_of_day, format.kind == NumberFormatKind::kDate);
}

std::optional<std::string> iso_date_text(std::string_view iso) {
  // Reads a fixed number of digits at a fixed place, and gives nothing when the text is too short
  // or holds another character.
  const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    if (at + count > iso.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (iso[i] < '0' || iso[i] > '9') return std::nullopt;
      value = value * 10 + (iso[i] - '0');
    }
    return value;
  };
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  // The parts are tested first: a day that was read proves at least 10 characters, which the look
  // at positions 4 and 7 relies on.
  if (!year || !month || !day || iso[4] != '-' || iso[7] != '-' || *month < 1 || *month > 12 || *day < 1 || *day > 31)
    return std::nullopt;
  std::int64_t seconds_of_day = 0;
  if (iso.size() > 10) {
    const auto hour = digits(11, 2), minute = digits(14, 2);
    if ((iso[10] != 'T' && iso[10] != ' ') || !hour || !minute || iso[13] != ':' || *hour > 23 || *minute > 59)
      return std::nullopt;
    seconds_of_day = *hour * 3600 + *minute * 60;
    // Seconds are optional, and what follows them is not read: a "Z" or an offset does not shift
    // the time.
    if (iso.size() > 16 && iso[16] == ':') {
      const auto second = digits(17, 2);
      if (!second || *second > 59) return std::nullopt;
      seconds_of_day += *second;
    }
  }
  return date_time_text({*year, unsigned(*month), unsigned(*day)}, seconds_of_day, false);
}

}  // namespace hub::binary_parser
