/*
 * Checks how a shift key is formed: the suffix goes in front of the first dot of a code, and a
 * code without a dot stays unchanged. Also checks which suffix each data type number maps to.
 */
#include "common/shift_key.h"

#include <gtest/gtest.h>

#include "common/chart_period.h"

namespace vx_test {
namespace {

TEST(ShiftKey, InsertsTheSuffixBeforeTheFirstDot) {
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
  // Types 3 to 11 map to "_1" through "_9". Type 2, type 12 and every value outside that run give
  // the empty suffix, which leaves the key unchanged.
  for (const auto& c : cases) EXPECT_EQ(common::ShiftSuffixTable(c.type), c.suffix) << c.type;
}

}  // namespace
}  // namespace vx_test
