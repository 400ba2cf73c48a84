#include "extraction/text_reading.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/os_error.h"
#include "core/text_utils.h"
#include "text/unicode_pattern.h"

namespace hub {
namespace {

constexpr std::size_t kMaxTerms = 6000;
constexpr std::size_t kMinTermBytes = 3;

// Length of the longest prefix of `bytes` that ends on a sequence boundary
// when the bytes may continue later.
std::size_t complete_prefix(std::string_view bytes) {
  std::size_t end = bytes.size();
  // Step back over at most three trailing bytes of an unfinished sequence.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    if (b >= 0xC0) {
      const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (need > back) end = bytes.size() - back;
    }
    break;
  }
  return end;
}

}  // namespace

std::string read_text_limited(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw std::runtime_error(os_error_message(errno));
  std::string kept;
  std::size_t chars = 0;
  bool full = false;
  std::string pending;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      throw std::runtime_error(os_error_message(saved));
    }
    const bool eof = n == 0;
    pending.append(buffer, static_cast<std::size_t>(n));
    const std::size_t usable = eof ? pending.size() : complete_prefix(pending);
    const std::string_view piece(pending.data(), usable);
    if (!is_valid_utf8(piece)) {
      ::close(fd);
      throw std::runtime_error(kNotUtf8Message);
    }
    if (!full) {
      for (std::size_t i = 0; i < piece.size(); ++i) {
        if ((static_cast<unsigned char>(piece[i]) & 0xC0) != 0x80) {
          if (chars == kMaxTextCharacters) {
            full = true;
            break;
          }
          ++chars;
        }
        kept += piece[i];
      }
    }
    pending.erase(0, usable);
    if (eof) break;
  }
  ::close(fd);
  return kept;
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
