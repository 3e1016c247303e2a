/*
 * Checks the numeric helpers: rounding half to even, checked conversion to int64 and int32, strict
 * whole-text integer parsing, and decimal parsing with a separator the caller chooses. Each helper
 * returns an empty optional instead of a number when the input cannot be represented.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vx_test {
namespace {

TEST(Numbers, RoundHalfEven) {
  struct Case {
    double x, round;
  };
  // Ties go to the even neighbour for both signs: 2.5 gives 2, 3.5 gives 4, and 250314.5 gives
  // 250314. Values that are not ties round normally. -0.4 gives negative zero, which compares
  // equal to 0.
  const Case cases[] = {{2.5, 2},     {3.5, 4},           {-2.5, -2},  {-3.5, -4},
                        {2.9, 3},     {-2.9, -3},         {0.5, 0},    {1.5, 2},
                        {929.5, 930}, {250314.5, 250314}, {-0.4, -0.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(common::RoundHalfEven(c.x), c.round) << c.x;
  }
  // NaN, infinity and 1e19, which is above the int64 maximum of about 9.22e18, all give no value.
  EXPECT_FALSE(common::RoundToInt64(std::nan("")).has_value());
  EXPECT_FALSE(common::RoundToInt64(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(common::RoundToInt64(1e19).has_value());
  EXPECT_EQ(common::RoundToInt64(-2.5), -2);
  EXPECT_FALSE(common::TruncToInt32(2147483648.0).has_value());
  // Truncation goes toward zero, so -2147483648.9 lands on the int32 minimum, while 2147483648.0
  // is one past the maximum and is refused.
  EXPECT_EQ(common::TruncToInt32(-2147483648.9), -2147483647 - 1);
}

TEST(Numbers, ParsesIntegerTexts) {
  EXPECT_EQ(common::ParseInt32("70000"), 70000);
  EXPECT_EQ(common::ParseInt32("-12"), -12);
  EXPECT_EQ(common::ParseInt32("+12"), 12);
  EXPECT_EQ(common::ParseInt32("0930"), 930);
  EXPECT_EQ(common::ParseInt32("2147483647"), 2147483647);
  // Only an optional single leading sign followed by digits is accepted. Spaces, fractions, a bare
  // sign, a double sign and one past INT32_MAX are all refused. Leading zeros are allowed, so
  // "0930" gives 930.
  for (const char* bad : {"", "abc", "12a", " 12", "12 ", "1.5", "+", "-", "+-1", "2147483648"}) {
    EXPECT_FALSE(common::ParseInt32(bad).has_value()) << bad;
  }
  EXPECT_EQ(common::ParseInt64("1741944615"), 1741944615);
  EXPECT_FALSE(common::ParseInt64("9223372036854775808").has_value());
}

TEST(Numbers, ParsesDecimalsWithTheGivenSeparator) {
  EXPECT_DOUBLE_EQ(*common::ParseDecimal("3.8", '.'), 3.8);
  EXPECT_DOUBLE_EQ(*common::ParseDecimal("3,8", ','), 3.8);
  EXPECT_DOUBLE_EQ(*common::ParseDecimal("10.20", '.'), 10.2);
  EXPECT_DOUBLE_EQ(*common::ParseDecimal("3", ','), 3.0);
  EXPECT_DOUBLE_EQ(*common::ParseDecimal("-.5", '.'), -0.5);
  // With ',' as the separator, "3.8" and "." are refused because a dot is not read as a decimal
  // point. A second separator, as in "3,8,1", fails too.
  for (const char* bad : {"", "3.8", ".", "3,8,1", "a"}) {
    EXPECT_FALSE(common::ParseDecimal(bad, ',').has_value()) << bad;
  }
}

}  // namespace
}  // namespace vx_test
