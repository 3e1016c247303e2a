// The host's records as the charting host lays them out, and the time of a bar.
#include "formula_library/request.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>

namespace vx_test {
namespace {

using vorlix::TFormulaRequest;

// The layout must match the host's records byte for byte, so that a request passed by the host can
// be read through these structures.
TEST(Request, LayoutOfTheHostRecords) {
  EXPECT_EQ(sizeof(vorlix::TBar), 32u);
  EXPECT_EQ(offsetof(vorlix::TBar, Time), 0u);
  EXPECT_EQ(offsetof(vorlix::TBar, Close), 16u);
  // Request offsets are checked only in 32-bit builds, where pointers take 4 bytes; other builds
  // check only the bar record.
  if (sizeof(void*) == 4) {
    const std::size_t offsets[] = {
        offsetof(TFormulaRequest, Code),    offsetof(TFormulaRequest, BarCount),
        offsetof(TFormulaRequest, Bars),    offsetof(TFormulaRequest, Param1Start),
        offsetof(TFormulaRequest, Param1),  offsetof(TFormulaRequest, Param2),
        offsetof(TFormulaRequest, Param3),  offsetof(TFormulaRequest, Param4),
        offsetof(TFormulaRequest, Results), offsetof(TFormulaRequest, DataType)};
    const std::size_t expected[] = {12, 20, 24, 32, 36, 40, 44, 48, 52, 56};
    for (std::size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(offsets[i], expected[i]) << i;
    // The size of 60 is DataType's offset of 56 plus its 4 bytes.
    EXPECT_EQ(sizeof(TFormulaRequest), 60u);
  }
}

TEST(Request, BarTimeIsEightHoursAheadWithoutZoneConversion) {
  vorlix::TBar bar{};
  bar.Time = 0;
  EXPECT_EQ(vorlix::BarTime(bar), (platform::LocalTime{1970, 1, 1, 8, 0, 0, 0}));
  // 1741968000 plus 28800 seconds lands exactly at midnight of the next day.
  bar.Time = 1741968000;  // 2025-03-14 16:00:00 UTC
  EXPECT_EQ(vorlix::BarTime(bar), (platform::LocalTime{2025, 3, 15, 0, 0, 0, 0}));
  // 4294967295 plus 28800 wraps to 28799 seconds, which is 07:59:59.
  bar.Time = 0xFFFFFFFFu;  // the sum wraps as an unsigned 32-bit number
  EXPECT_EQ(vorlix::BarTime(bar), (platform::LocalTime{1970, 1, 1, 7, 59, 59, 0}));
}

}  // namespace
}  // namespace vx_test
