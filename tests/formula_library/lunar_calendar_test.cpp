// The lunar-year table, the Gregorian-to-lunar conversion and the sexagenary routines.
#include "formula_library/lunar_calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/time_text.h"

namespace vx_test {
namespace {

using vorlix::LunarYearTable;

struct TableRow {
  int year;
  std::uint32_t entry;
  int leap_month, leap_days, year_days;
};

TEST(LunarYearTable, TellingRowsAndTheirLengths) {
  const TableRow rows[] = {
      {1900, 0x04bd8, 8, 29, 384},  {1901, 0x04ae0, 0, 0, 354},  {1906, 0x16554, 4, 30, 384},
      {2000, 0x0c960, 0, 0, 354},   {2001, 0x0d954, 4, 29, 384}, {2020, 0x07954, 4, 29, 384},
      {2023, 0x05b52, 2, 29, 384},  {2024, 0x04b60, 0, 0, 354},  {2025, 0x0a6e6, 6, 29, 384},
      {2033, 0x04afb, 11, 29, 384}, {2057, 0x06b20, 0, 0, 354},  {2100, 0x0d520, 0, 0, 354},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.year);
    EXPECT_EQ(LunarYearTable[r.year - 1900], r.entry);
    EXPECT_EQ(vorlix::LunarLeapMonth(r.year), r.leap_month);
    EXPECT_EQ(vorlix::LunarLeapMonthDays(r.year), r.leap_days);
    EXPECT_EQ(vorlix::LunarYearDays(r.year), r.year_days);
  }
  EXPECT_EQ(std::size(LunarYearTable), 201u);
}

TEST(LunarYearTable, EveryEntryIsAPlausibleYear) {
  for (int y = 1900; y <= 2100; ++y) {
    SCOPED_TRACE(y);
    const std::uint32_t e = LunarYearTable[y - 1900];
    EXPECT_EQ(e >> 17, 0u);
    const int leap = vorlix::LunarLeapMonth(y);
    EXPECT_LE(leap, 12);
    if (leap == 0) {
      EXPECT_EQ(e & 0x10000u, 0u);
    }
    int sum = vorlix::LunarLeapMonthDays(y);
    for (int m = 1; m <= 12; ++m) sum += vorlix::LunarMonthDays(y, m);
    EXPECT_EQ(sum, vorlix::LunarYearDays(y));
    // 12 months of 29 or 30 days, 13 with a leap month.
    if (leap == 0) {
      EXPECT_GE(sum, 348);
      EXPECT_LE(sum, 360);
    } else {
      EXPECT_GE(sum, 377);
      EXPECT_LE(sum, 390);
    }
  }
}

TEST(LunarYearTable, YearLengthsAddUpToTheNewYearAfterTheTable) {
  // Lunar 1900-01-01 was 31 January 1900; the year after the table began on 29 January 2101.
  std::int64_t days = 0;
  for (int y = 1900; y <= 2100; ++y) days += vorlix::LunarYearDays(y);
  EXPECT_EQ(days, common::DaysFromCivil(2101, 1, 29) - common::DaysFromCivil(1900, 1, 31));
}

TEST(LunarYearTable, MonthLengthsFollowTheirBits) {
  // 2024 (0x04b60): months 2, 5, 7, 8, 10, 11 have 30 days.
  const int expected[12] = {29, 30, 29, 29, 30, 29, 30, 30, 29, 30, 30, 29};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(vorlix::LunarMonthDays(2024, m), expected[m - 1]) << m;
}

TEST(LunarYearTable, YearsAndMonthsOutsideTheTableGiveZero) {
  for (int y : {1899, 2101, 0, -5}) {
    EXPECT_EQ(vorlix::LunarLeapMonth(y), 0) << y;
    EXPECT_EQ(vorlix::LunarLeapMonthDays(y), 0) << y;
    EXPECT_EQ(vorlix::LunarMonthDays(y, 1), 0) << y;
    EXPECT_EQ(vorlix::LunarYearDays(y), 0) << y;
  }
  EXPECT_EQ(vorlix::LunarMonthDays(2024, 0), 0);
  EXPECT_EQ(vorlix::LunarMonthDays(2024, 13), 0);
}

struct Conversion {
  int y, m, d;
  int lunar_year, lunar_month, lunar_day;
  bool leap;
};

TEST(SolarToLunar, KnownDates) {
  const Conversion cases[] = {
      // Lunar new years and the days before them.
      {1901, 2, 19, 1901, 1, 1, false},
      {1901, 2, 18, 1900, 12, 30, false},
      {1949, 1, 29, 1949, 1, 1, false},
      {2000, 2, 5, 2000, 1, 1, false},
      {2020, 1, 25, 2020, 1, 1, false},
      {2024, 2, 10, 2024, 1, 1, false},
      {2024, 2, 9, 2023, 12, 30, false},
      {2025, 1, 29, 2025, 1, 1, false},
      {2057, 2, 4, 2057, 1, 1, false},
      {2100, 2, 9, 2100, 1, 1, false},
      // Lunar year 1900 is reachable from 1901.
      {1901, 1, 1, 1900, 11, 11, false},
      // Leap months: the first day, the last day, and the ordinary month on either side.
      {2023, 3, 21, 2023, 2, 30, false},
      {2023, 3, 22, 2023, 2, 1, true},
      {2023, 4, 19, 2023, 2, 29, true},
      {2023, 4, 20, 2023, 3, 1, false},
      {2033, 12, 22, 2033, 11, 1, true},
      {2020, 5, 23, 2020, 4, 1, true},
      {2020, 6, 21, 2020, 5, 1, false},
      {2025, 7, 25, 2025, 6, 1, true},
      {2025, 8, 23, 2025, 7, 1, false},
      // The last day of the leap year 1906's 30-day leap month.
      {1906, 6, 21, 1906, 4, 30, true},
      {2000, 1, 1, 1999, 11, 25, false},
      {2024, 12, 31, 2024, 12, 1, false},
      {2100, 12, 31, 2100, 12, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    int ly = 0, lm = 0, ld = 0;
    bool leap = !c.leap;
    ASSERT_TRUE(vorlix::SolarToLunar(c.y, c.m, c.d, ly, lm, ld, leap));
    EXPECT_EQ(ly, c.lunar_year);
    EXPECT_EQ(lm, c.lunar_month);
    EXPECT_EQ(ld, c.lunar_day);
    EXPECT_EQ(leap, c.leap);
  }
}

TEST(SolarToLunar, EveryDayAdvancesTheLunarDateByOne) {
  int py = 0, pm = 0, pd = 0;
  bool pleap = false;
  ASSERT_TRUE(vorlix::SolarToLunar(1901, 1, 1, py, pm, pd, pleap));
  for (std::int64_t n = common::DaysFromCivil(1901, 1, 2); n <= common::DaysFromCivil(2100, 12, 31);
       ++n) {
    const auto t = common::WallClockFromSeconds(n * 86400);
    int y = 0, m = 0, d = 0;
    bool leap = false;
    ASSERT_TRUE(vorlix::SolarToLunar(t.year, t.month, t.day, y, m, d, leap));
    if (d != pd + 1) {
      // A new month: the last one was complete, and this is the next one in order.
      ASSERT_EQ(d, 1) << t.year << "-" << t.month << "-" << t.day;
      const int length = pleap ? vorlix::LunarLeapMonthDays(py) : vorlix::LunarMonthDays(py, pm);
      ASSERT_EQ(pd, length) << t.year << "-" << t.month << "-" << t.day;
      if (leap) {
        ASSERT_EQ(y, py);
        ASSERT_EQ(m, pm);
        ASSERT_EQ(vorlix::LunarLeapMonth(y), m);
      } else if (pm == 12 && !pleap) {
        ASSERT_EQ(y, py + 1);
        ASSERT_EQ(m, 1);
      } else {
        ASSERT_EQ(y, py);
        ASSERT_EQ(m, pm + 1);
      }
    } else {
      ASSERT_EQ(y, py);
      ASSERT_EQ(m, pm);
      ASSERT_EQ(leap, pleap);
    }
    py = y, pm = m, pd = d, pleap = leap;
  }
  EXPECT_EQ(py, 2100);
}

// The table of first days gives what walking the years from 1900 gives, on every day of the
// table's range and on the days just outside it.
TEST(SolarToLunar, MatchesTheYearWalkOnEveryDay) {
  int converted = 0;
  for (std::int64_t n = common::DaysFromCivil(1899, 12, 30); n <= common::DaysFromCivil(2101, 1, 2);
       ++n) {
    const auto t = common::WallClockFromSeconds(n * 86400);
    int y = -7, m = -7, d = -7, ry = -7, rm = -7, rd = -7;
    bool leap = true, rleap = true;
    const bool ok = vorlix::SolarToLunar(t.year, t.month, t.day, y, m, d, leap);
    const bool rok = vorlix::SolarToLunarByYearWalk(t.year, t.month, t.day, ry, rm, rd, rleap);
    ASSERT_EQ(ok, rok) << t.year << "-" << t.month << "-" << t.day;
    ASSERT_EQ(y, ry) << t.year << "-" << t.month << "-" << t.day;
    ASSERT_EQ(m, rm) << t.year << "-" << t.month << "-" << t.day;
    ASSERT_EQ(d, rd) << t.year << "-" << t.month << "-" << t.day;
    ASSERT_EQ(leap, rleap) << t.year << "-" << t.month << "-" << t.day;
    converted += ok ? 1 : 0;
  }
  EXPECT_EQ(converted, 73'049);  // 1901-01-01 to 2100-12-31
}

TEST(SolarToLunar, FailsOutsideItsRangeAndForDatesThatDoNotExist) {
  const int cases[][3] = {{1900, 12, 31}, {2101, 1, 1},  {1, 1, 1},    {2023, 2, 29},
                          {2023, 2, 30},  {2024, 4, 31}, {2024, 0, 1}, {2024, 13, 1},
                          {2024, 1, 0},   {2024, 1, 32}, {1900, 1, 31}};
  for (const auto& c : cases) {
    int ly = -7, lm = -7, ld = -7;
    bool leap = true;
    EXPECT_FALSE(vorlix::SolarToLunar(c[0], c[1], c[2], ly, lm, ld, leap))
        << c[0] << "-" << c[1] << "-" << c[2];
    EXPECT_EQ(ly, -7);
  }
  int ly = 0, lm = 0, ld = 0;
  bool leap = false;
  EXPECT_TRUE(vorlix::SolarToLunar(2024, 2, 29, ly, lm, ld, leap));
}

TEST(Calendar, GregorianDates) {
  EXPECT_TRUE(vorlix::IsGregorianDate(2000, 2, 29));
  EXPECT_FALSE(vorlix::IsGregorianDate(1900, 2, 29));
  EXPECT_TRUE(vorlix::IsGregorianDate(1600, 2, 29));
  EXPECT_FALSE(vorlix::IsGregorianDate(2024, 6, 31));
  EXPECT_FALSE(vorlix::IsGregorianDate(65536 + 2024, 1, 1));  // not folded into a short year
}

TEST(Calendar, JulianDayNumbers) {
  EXPECT_EQ(vorlix::JulianDayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(vorlix::JulianDayNumber(1970, 1, 1), 2440588);
  EXPECT_EQ(vorlix::JulianDayNumber(1858, 11, 17), 2400001);
  EXPECT_EQ(vorlix::JulianDayNumber(-4713, 11, 24), 0);
  EXPECT_EQ(vorlix::JulianDayNumber(9999, 12, 31), 5373484);
}

struct GanZhi {
  int a, b, c;  // the arguments of the routine
  int stem, branch;
};

TEST(Sexagenary, DaysOfKnownDates) {
  const GanZhi cases[] = {
      {1949, 10, 1, 0, 0},  // 甲子
      {2000, 1, 1, 4, 6},   // 戊午
      {2024, 2, 10, 0, 4},  // 甲辰
      {2024, 2, 9, 9, 3},   // 癸卯
      {1900, 6, 1, 1, 5},   // 乙巳
      {2101, 1, 1, 4, 8},   // 戊申
      {1, 1, 1, 5, 3},      // 己卯: the day count runs on through the proleptic calendar
      {9999, 12, 31, 3, 5},
  };
  for (const auto& c : cases) {
    int s = -1, b = -1;
    vorlix::DayGanZhi(c.a, c.b, c.c, s, b);
    EXPECT_EQ(s, c.stem) << c.a << "-" << c.b << "-" << c.c;
    EXPECT_EQ(b, c.branch) << c.a << "-" << c.b << "-" << c.c;
  }
  // Sixty days make one round.
  for (int d = 1; d <= 31; ++d) {
    int s0 = 0, b0 = 0, s1 = 0, b1 = 0;
    vorlix::DayGanZhi(2024, 1, d, s0, b0);
    const auto t = common::WallClockFromSeconds((common::DaysFromCivil(2024, 1, d) + 61) * 86400);
    vorlix::DayGanZhi(t.year, t.month, t.day, s1, b1);
    EXPECT_EQ(s1, (s0 + 1) % 10);
    EXPECT_EQ(b1, (b0 + 1) % 12);
  }
}

TEST(Sexagenary, Years) {
  const GanZhi cases[] = {
      {1984, 0, 0, 0, 0},  // 甲子
      {2024, 0, 0, 0, 4},  // 甲辰
      {2023, 0, 0, 9, 3},  // 癸卯
      {1900, 0, 0, 6, 0},  // 庚子
      {1999, 0, 0, 5, 3},  // 己卯
      {1, 0, 0, 7, 9},     // before the year 4 the remainders are made positive
      {-56, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int s = -1, b = -1;
    vorlix::YearGanZhi(c.a, s, b);
    EXPECT_EQ(s, c.stem) << c.a;
    EXPECT_EQ(b, c.branch) << c.a;
  }
}

TEST(Sexagenary, Months) {
  const GanZhi cases[] = {
      {0, 1, 0, 2, 2},   // 甲 year: first month 丙寅
      {5, 1, 0, 2, 2},   // 己 year: the same
      {5, 11, 0, 2, 0},  // 己 year, eleventh month: 丙子
      {9, 2, 0, 1, 3},   // 癸 year, second month: 乙卯
      {9, 12, 0, 1, 1},  // 癸 year, twelfth month: 乙丑
      {4, 1, 0, 0, 2},   // 戊 year: first month 甲寅
  };
  for (const auto& c : cases) {
    int s = -1, b = -1;
    vorlix::MonthGanZhi(c.a, c.b, s, b);
    EXPECT_EQ(s, c.stem) << c.a << "/" << c.b;
    EXPECT_EQ(b, c.branch) << c.a << "/" << c.b;
  }
}

TEST(Sexagenary, Hours) {
  const GanZhi cases[] = {
      {0, 0, 0, 0, 0},                     // 甲 day, 0:00: 甲子
      {0, 1, 0, 1, 1},                     // 1:00 begins 丑
      {0, 2, 0, 1, 1},                     //
      {0, 3, 0, 2, 2},                     //
      {0, 22, 0, 1, 11},                   // 乙亥
      {0, 23, 0, 0, 0},                    // 23:00 is 子 again, with the stem of the same day
      {5, 0, 0, 0, 0},                     // 己 day like 甲 day
      {9, 0, 0, 8, 0},                     // 癸 day: 壬子
      {9, 12, 0, 4, 6},                    // 戊午
      {9, 23, 0, 8, 0},  {4, 8, 0, 2, 4},  // 戊 day, 8:00: 丙辰
  };
  for (const auto& c : cases) {
    int s = -1, b = -1;
    vorlix::HourGanZhi(c.a, c.b, s, b);
    EXPECT_EQ(s, c.stem) << c.a << "/" << c.b;
    EXPECT_EQ(b, c.branch) << c.a << "/" << c.b;
  }
}

}  // namespace
}  // namespace vx_test
