/*
 * Tests for the text forms of numbers. GeneralNumberText writes a double to a given count of
 * significant digits, and SingleText writes a float in the fewest digits that read back. Both take
 * the decimal mark as an argument. SingleText also has a second, shortest layout with a lower-case
 * exponent.
 */
#include "formula_library/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace vx_test {
namespace {

TEST(GeneralNumberText, FifteenDigits) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {83.5 / 10, "8.35"},
      {12.1, "12.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {100000, "100000"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e20, "1E20"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {0.0000015, "1.5E-6"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {-0.0, "0"},
      {8.5 / static_cast<double>(0.1f), "84.9999987334013"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  // 1/3 shows the cut to 15 significant digits and 2/3 the rounding of the last one.
  // 1234567890123456 needs 16 digits before the point, so it moves to the E15 form.
  for (const auto& c : cases) EXPECT_EQ(vorlix::GeneralNumberText(c.v, 15, '.'), c.text) << c.v;
  // The third argument only replaces the decimal mark, in plain and exponent forms alike.
  EXPECT_EQ(vorlix::GeneralNumberText(-12.25, 15, ','), "-12,25");
  EXPECT_EQ(vorlix::GeneralNumberText(1.5e-7, 15, ','), "1,5E-7");
}

TEST(SingleText, FewestDigitsThatReadBack) {
  const struct {
    float v;
    const char* text;
  } cases[] = {
      {12.3f, "12.3"},      {6.05f, "6.05"},       {60.0f, "60"},
      {0.1f, "0.1"},        {100000.0f, "100000"}, {16777216.0f, "16777216"},
      {3e9f, "3000000000"}, {1e-6f, "1E-6"},       {-0.5f, "-0.5"},
      {0.0f, "0"},          {1e20f, "1E20"},       {3.4028235e38f, "3.4028235E38"},
  };
  // 12.3f is stored as about 12.30000019 yet prints as 12.3. 3e9f still prints all ten digits,
  // while 1e20f takes the exponent form.
  for (const auto& c : cases) EXPECT_EQ(vorlix::SingleText(c.v, '.'), c.text) << c.v;
  EXPECT_EQ(vorlix::SingleText(6.05f, ','), "6,05");
}

// The two layouts of a single differ where a value is long in one of them, and in the texts of
// values that are no numbers.
TEST(NumberText, SingleFormats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float v;
    const char* general;
    const char* shortest;
  } cases[] = {
      {12.5f, "12,5", "12,5"},  {100000.0f, "100000", "1e+05"}, {1e20f, "1E20", "1e+20"},
      {1e-6f, "1E-6", "1e-06"}, {-0.25f, "-0,25", "-0,25"},     {nan, "NAN", "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorlix::SingleText(c.v, ','), c.general) << c.v;
    // kShortest gives a signed exponent of at least two digits, so 100000 becomes 1e+05.
    EXPECT_EQ(vorlix::SingleText(c.v, ',', vorlix::SingleFormat::kShortest), c.shortest) << c.v;
  }
}

}  // namespace
}  // namespace vx_test
