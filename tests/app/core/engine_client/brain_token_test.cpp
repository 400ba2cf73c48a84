#include "core/engine_client/brain_token.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace korvel {
namespace {

TEST(BrainToken, IsSixtyFourCharactersOfTheAlphabet) {
  const QByteArray token = generateBrainToken();
  ASSERT_EQ(token.size(), 64);
  for (const char c : token) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  EXPECT_NE(token, generateBrainToken());
}

// Bytes of 248 and above would make the first eight letters more likely
// than the rest; they are skipped, and every other byte maps by its
// remainder.
TEST(BrainToken, SkipsBytesThatWouldBiasTheAlphabet) {
  const unsigned char pattern[] = {0, 248, 1, 255, 61, 62, 123, 247};
  const RandomByteSource source = [&](unsigned char* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[i] = pattern[i % sizeof pattern];
  };
  QByteArray expected;
  while (expected.size() < 64) expected += "ab9a99";
  EXPECT_EQ(generateBrainToken(source), expected.left(64));

  // A source of nothing but such bytes never yields a character.
  int calls = 0;
  const RandomByteSource biased = [&](unsigned char* out, std::size_t size) {
    if (++calls > 3) throw std::runtime_error("exhausted");
    std::memset(out, 250, size);
  };
  EXPECT_THROW(generateBrainToken(biased), std::runtime_error);
}

}  // namespace
}  // namespace korvel
