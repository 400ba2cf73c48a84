#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvel {
namespace {

TEST(NumberText, ShortestRoundTripWithAPointForWholeNumbers) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.5, "0.5"},       {3.0, "3.0"},     {0.0, "0.0"},        {0.1 + 0.2, "0.30000000000000004"},
               {-2.25, "-2.25"},   {1e21, "1e+21"},  {123456.0, "123456.0"},
               {std::numeric_limits<double>::infinity(), "Infinity"}};
  for (const auto& c : cases) EXPECT_EQ(shortestDoubleText(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace korvel
