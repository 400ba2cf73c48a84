#pragma once

// The secret that one engine process requires of every caller: 64 characters
// drawn uniformly from a-z, A-Z and 0-9 with the system's cryptographic
// random source. A new one is made for every start; it lives only in memory
// and in the engine's environment, never in a file, a log or an argument list.

#include <QByteArray>

#include <cstddef>
#include <functional>

namespace korvel {

inline constexpr int kBrainTokenLength = 64;

// Fills `size` bytes at `out` with random bytes; throws when the source fails.
using RandomByteSource = std::function<void(unsigned char* out, std::size_t size)>;

// The kernel's random source (getrandom).
void systemRandomBytes(unsigned char* out, std::size_t size);

// Each character takes one random byte; bytes that would favour the first
// letters of the alphabet (248 and above, past the last whole multiple of 62)
// are drawn again, so every character is equally likely.
QByteArray generateBrainToken(const RandomByteSource& source = systemRandomBytes);

}  // namespace korvel
