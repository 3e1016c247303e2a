/*
 * These tests check the numeric, time and key helpers against worked cases: half-even rounding and
 * truncation, checked conversions to integers, strict integer and decimal parsing, wall-clock
 * seconds and their inverse, and the insertion of a data-type suffix into a security code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/chart_period.h"
#include "common/numbers.h"
#include "common/shift_key.h"
#include "common/time_text.h"

namespace vx_test {
namespace {

TEST(Numbers, RoundHalfEvenAndTrunc) {
  struct Case {
    double x, round, trunc;
  };
  // Ties go to the even neighbour (2.5 to 2, 3.5 to 4, 0.5 to 0) and truncation goes toward zero
  // (-2.9 to -2). For -0.4 both give negative zero, which EXPECT_EQ treats as equal to 0.
  const Case cases[] = {
      {2.5, 2, 2},       {3.5, 4, 3}, {-2.5, -2, -2}, {-3.5, -4, -3},    {2.9, 3, 2},
      {-2.9, -3, -2},    {0.5, 0, 0}, {1.5, 2, 1},    {929.5, 930, 929}, {250314.5, 250314, 250314},
      {-0.4, -0.0, -0.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(common::RoundHalfEven(c.x), c.round) << c.x;
    EXPECT_EQ(common::Trunc(c.x), c.trunc) << c.x;
  }
  // NaN, infinity and anything beyond the int64 range (1e19 is above about 9.22e18) give no value
  // rather than an undefined cast.
  EXPECT_FALSE(common::RoundToInt64(std::nan("")).has_value());
  EXPECT_FALSE(common::RoundToInt64(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(common::RoundToInt64(1e19).has_value());
  EXPECT_EQ(common::RoundToInt64(-2.5), -2);
  // 2^31 is one past INT32_MAX. -2147483648.9 truncates to exactly INT32_MIN, which is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit an int.
  EXPECT_FALSE(common::TruncToInt32(2147483648.0).has_value());
  EXPECT_EQ(common::TruncToInt32(-2147483648.9), -2147483647 - 1);
}

TEST(Numbers, ParsesIntegerTexts) {
  EXPECT_EQ(common::ParseInt32("70000"), 70000);
  EXPECT_EQ(common::ParseInt32("-12"), -12);
  EXPECT_EQ(common::ParseInt32("+12"), 12);
  EXPECT_EQ(common::ParseInt32("0930"), 930);
  EXPECT_EQ(common::ParseInt32("2147483647"), 2147483647);
  // The whole text must be digits with one optional sign. Blanks, fractions, a lone sign and
  // overflow all fail.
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
  // With ',' as the separator, a '.' is not a decimal point, so "3.8" fails, and so does a second
  // comma.
  for (const char* bad : {"", "3.8", ".", "3,8,1", "a"}) {
    EXPECT_FALSE(common::ParseDecimal(bad, ',').has_value()) << bad;
  }
}

TEST(TimeText, WallClockSecondsAndBack) {
  // Milliseconds do not count: the first second of 1970 is 0 whatever its fraction.
  EXPECT_EQ(common::WallClockSeconds({1970, 1, 1, 0, 0, 0, 999}), 0);
  EXPECT_EQ(common::WallClockSeconds({2025, 3, 14, 9, 30, 15, 0}), 1741944615);
  EXPECT_EQ(common::WallClockSeconds({2000, 2, 29, 23, 59, 59, 0}), 951868799);
  // The round trip holds on both sides of the epoch and past 2^32 - 1, so no 32-bit unsigned limit
  // applies.
  for (std::int64_t s : {0LL, 951868799LL, 1741944615LL, 4294967295LL, -1LL}) {
    EXPECT_EQ(common::WallClockSeconds(common::WallClockFromSeconds(s)), s) << s;
  }
  const auto t = common::WallClockFromSeconds(-1);
  EXPECT_EQ(t, (platform::LocalTime{1969, 12, 31, 23, 59, 59, 0}));
}

TEST(ShiftKey, InsertsTheSuffixBeforeTheFirstDot) {
  // The suffix goes before the first dot only. It is dropped when there is no dot, and put first
  // when the dot leads.
  EXPECT_EQ(common::ShiftKey("600000.SH", "_6"), "600000_6.SH");
  EXPECT_EQ(common::ShiftKey("600000.SH", ""), "600000.SH");
  EXPECT_EQ(common::ShiftKey("ABC", "_6"), "ABC");
  EXPECT_EQ(common::ShiftKey("1.2.3", "_1"), "1_1.2.3");
  EXPECT_EQ(common::ShiftKey(".SH", "_0"), "_0.SH");
  EXPECT_EQ(common::ShiftKey("", "_1"), "");
}

TEST(ShiftKey, LibrarySuffixPerDataType) {
  const struct {
    int type;
    const char* suffix;
  } cases[] = {{2, ""},   {3, "_1"},  {4, "_2"},  {5, "_3"}, {6, "_4"}, {7, "_5"}, {8, "_6"},
               {9, "_7"}, {10, "_8"}, {11, "_9"}, {12, ""},  {1, ""},   {0, ""},   {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(common::ShiftSuffixTable(c.type), c.suffix) << c.type;
}

}  // namespace
}  // namespace vx_test
