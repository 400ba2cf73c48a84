/*
 * Makes the token by rejection sampling: batches of bytes come from an exchangeable source, bytes
 * past the accepted range are passed over, and the others pick letters until the token is full.
 */
#include "core/engine_client/brain_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace korvel {
namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Without the closing zero of the literal this is 62, which puts the limit below at 256 - 8 = 248.
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;
// The largest multiple of the alphabet's size that a byte can reach.
constexpr unsigned kAcceptBelow = 256 - 256 % kAlphabetSize;

}  // namespace

void systemRandomBytes(unsigned char* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // getrandom may give fewer bytes than asked for, so the loop goes on from `filled`.
    const ssize_t got = ::getrandom(out + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("The system random source failed: ") + std::strerror(errno));
    }
    filled += std::size_t(got);
  }
}

QByteArray generateBrainToken(const RandomByteSource& source) {
  QByteArray token;
  token.reserve(kBrainTokenLength);
  unsigned char batch[96];
  while (token.size() < kBrainTokenLength) {
    source(batch, sizeof batch);
    for (const unsigned char byte : batch) {
      if (byte >= kAcceptBelow) continue;
      // Byte 61 and byte 247 both give '9', and 62 gives 'a' again.
      token.append(kAlphabet[byte % kAlphabetSize]);
      if (token.size() == kBrainTokenLength) break;
    }
  }
  // The batch held secret material.
  std::memset(batch, 0, sizeof batch);
  return token;
}

}  // namespace korvel
