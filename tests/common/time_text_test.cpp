/*
 * Checks that a wall-clock time is counted as seconds since 1970 with the milliseconds ignored,
 * and that the conversion back inverts it for every sample, including ones before 1970.
 */
#include "common/time_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vx_test {
namespace {

TEST(TimeText, WallClockSecondsAndBack) {
  EXPECT_EQ(common::WallClockSeconds({1970, 1, 1, 0, 0, 0, 999}), 0);
  EXPECT_EQ(common::WallClockSeconds({2025, 3, 14, 9, 30, 15, 0}), 1741944615);
  EXPECT_EQ(common::WallClockSeconds({2000, 2, 29, 23, 59, 59, 0}), 951868799);
  for (std::int64_t s : {0LL, 951868799LL, 1741944615LL, 4294967295LL, -1LL}) {
    EXPECT_EQ(common::WallClockSeconds(common::WallClockFromSeconds(s)), s) << s;
  }
  // -1 becomes the last second of 1969, so negative counts are floored rather than truncated
  // toward zero.
  const auto t = common::WallClockFromSeconds(-1);
  EXPECT_EQ(t, (platform::LocalTime{1969, 12, 31, 23, 59, 59, 0}));
}

}  // namespace
}  // namespace vx_test
