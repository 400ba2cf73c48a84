#include "extraction/text_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/os_error.h"
#include "core/unique_fd.h"
#include "core/text_utils.h"
#include "text/unicode_pattern.h"

namespace hub {
namespace {

constexpr std::size_t kMaxTerms = 6000;
constexpr std::size_t kMinTermBytes = 3;

// The most bytes the first 50000 characters can take (4 each).
constexpr std::size_t kMaxTextBytes = kMaxTextCharacters * 4;

}  // namespace

std::string not_a_file_message(const std::string& path) { return "Source path is not a file: " + path; }

std::string read_text_limited(const std::string& path, bool* cut) {
  // Opened without blocking and refused unless it is a regular file: a FIFO,
  // a device or a terminal would hold the worker for as long as it is fed.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) throw std::runtime_error(os_error_message(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw std::runtime_error(os_error_message(errno));
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(not_a_file_message(path));

  // Only the prefix that can hold the kept characters is read, so a huge or
  // growing file costs no more than a short one.
  std::string data;
  char buffer[65536];
  while (data.size() < kMaxTextBytes) {
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, kMaxTextBytes - data.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(os_error_message(errno));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  // The end of the 50000th character: just before the 50001st lead byte.
  std::size_t chars = 0;
  std::size_t end = data.size();
  for (std::size_t i = 0; i < data.size(); ++i) {
    if ((static_cast<unsigned char>(data[i]) & 0xC0) == 0x80) continue;
    if (chars == kMaxTextCharacters) {
      end = i;
      break;
    }
    ++chars;
  }
  const bool more = end < data.size() || static_cast<std::uint64_t>(info.st_size) > data.size();
  data.resize(end);
  if (!is_valid_utf8(data)) throw std::runtime_error(kNotUtf8Message);
  if (cut) *cut = more;
  return data;
}

std::string build_term_vector(std::string_view text) {
  // Runs of alphabetic and numeric characters; everything else separates.
  static const UnicodePattern term_run(R"([\p{Alphabetic}\p{Nd}\p{Nl}\p{No}]+)");
  std::unordered_map<std::string, double> weights;
  std::size_t kept = 0;
  term_run.for_each(text, [&](const UnicodePattern::Groups& groups) {
    const std::string_view piece = *groups[0];
    if (piece.size() < kMinTermBytes) return true;
    std::string term = ascii_lower(piece);
    auto [it, inserted] = weights.emplace(std::move(term), 0.0);
    it->second += 1.0;
    return ++kept < kMaxTerms;
  });
  double squares = 0;
  for (const auto& [term, weight] : weights) squares += weight * weight;
  nlohmann::json vector = nlohmann::json::object();
  const double length = std::sqrt(squares);
  for (const auto& [term, weight] : weights) vector[term] = weight / length;
  return vector.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace hub
