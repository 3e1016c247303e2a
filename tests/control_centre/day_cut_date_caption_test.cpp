// The day-cut zero date as the window shows it: the caption of a stored date and the date of a
// shown caption.
#include "control_centre/day_cut_date_caption.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vx_test {
namespace {

using namespace centre;

TEST(DayCutDateCaption, WhatTheStoredTextHolds) {
  EXPECT_EQ(DayCutDateCaption("250314"), "25/03/14");
  EXPECT_EQ(DayCutDateCaption("2503141"), "25/03/14");
  EXPECT_EQ(DayCutDateCaption("2503"), "25/03/");
  EXPECT_EQ(DayCutDateCaption("2"), "2//");
  EXPECT_EQ(DayCutDateCaption(""), "原点未设置");
}

TEST(ParseShownDayCutDate, KeepsTheTimeAndRejectsWhatIsNoDate) {
  const platform::LocalTime keep{2020, 9, 16, 13, 14, 15, 16};
  const platform::LocalTime t = ParseShownDayCutDate("25/03/14", keep);
  EXPECT_EQ(t, (platform::LocalTime{2025, 3, 14, 13, 14, 15, 16}));
  EXPECT_EQ(ParseShownDayCutDate("5/3/4", keep), (platform::LocalTime{2005, 3, 4, 13, 14, 15, 16}));
  for (const char* bad : {"25/02/30", "25/13/01", "25/03/", "2//", "xx/yy/zz", "25-03-14",
                          "25/03/14/", "250314", "", "25/03/144"}) {
    EXPECT_THROW(ParseShownDayCutDate(bad, keep), std::invalid_argument) << bad;
  }
  try {
    ParseShownDayCutDate("2//", keep);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "\"2//\" is not a valid date");
  }
}

}  // namespace
}  // namespace vx_test
