/*
 * Converts Gregorian dates to lunar dates and computes the stem and branch indices of years,
 * months, days and hours. Each year's entry holds the leap month number in its low four bits, one
 * bit per month for months 1 to 12 (bit 15 down to bit 4, set for 30 days), and in bit 16 the leap
 * month's length. A compile-time table of year starts, summed from those lengths, lets
 * SolarToLunar and LunarDateOfDay find a day directly by handing a day count from lunar 1900-01-01
 * to LunarDateOf. SolarToLunarByYearWalk gets its result by subtracting whole years and months
 * instead. The stem and branch functions are plain modular arithmetic and share no state.
 */
#include "formula_library/lunar_calendar.h"

#include <array>
#include <bit>
#include <chrono>

#include "common/time_text.h"

namespace vorlix {

// The widely published lunar-year information table.
// clang-format off
constexpr std::uint32_t LunarYearTable[kLunarLastYear - kLunarFirstYear + 1] = {
    // 1900-1909
    0x04bd8, 0x04ae0, 0x0a570, 0x054d5, 0x0d260, 0x0d950, 0x16554, 0x056a0, 0x09ad0, 0x055d2,
    // 1910-1919
    0x04ae0, 0x0a5b6, 0x0a4d0, 0x0d250, 0x1d255, 0x0b540, 0x0d6a0, 0x0ada2, 0x095b0, 0x14977,
    // 1920-1929
    0x04970, 0x0a4b0, 0x0b4b5, 0x06a50, 0x06d40, 0x1ab54, 0x02b60, 0x09570, 0x052f2, 0x04970,
    // 1930-1939
    0x06566, 0x0d4a0, 0x0ea50, 0x16a95, 0x05ad0, 0x02b60, 0x186e3, 0x092e0, 0x1c8d7, 0x0c950,
    // 1940-1949
    0x0d4a0, 0x1d8a6, 0x0b550, 0x056a0, 0x1a5b4, 0x025d0, 0x092d0, 0x0d2b2, 0x0a950, 0x0b557,
    // 1950-1959
    0x06ca0, 0x0b550, 0x15355, 0x04da0, 0x0a5b0, 0x14573, 0x052b0, 0x0a9a8, 0x0e950, 0x06aa0,
    // 1960-1969
    0x0aea6, 0x0ab50, 0x04b60, 0x0aae4, 0x0a570, 0x05260, 0x0f263, 0x0d950, 0x05b57, 0x056a0,
    // 1970-1979
    0x096d0, 0x04dd5, 0x04ad0, 0x0a4d0, 0x0d4d4, 0x0d250, 0x0d558, 0x0b540, 0x0b6a0, 0x195a6,
    // 1980-1989
    0x095b0, 0x049b0, 0x0a974, 0x0a4b0, 0x0b27a, 0x06a50, 0x06d40, 0x0af46, 0x0ab60, 0x09570,
    // 1990-1999
    0x04af5, 0x04970, 0x064b0, 0x074a3, 0x0ea50, 0x06b58, 0x05ac0, 0x0ab60, 0x096d5, 0x092e0,
    // 2000-2009
    0x0c960, 0x0d954, 0x0d4a0, 0x0da50, 0x07552, 0x056a0, 0x0abb7, 0x025d0, 0x092d0, 0x0cab5,
    // 2010-2019
    0x0a950, 0x0b4a0, 0x0baa4, 0x0ad50, 0x055d9, 0x04ba0, 0x0a5b0, 0x15176, 0x052b0, 0x0a930,
    // 2020-2029
    0x07954, 0x06aa0, 0x0ad50, 0x05b52, 0x04b60, 0x0a6e6, 0x0a4e0, 0x0d260, 0x0ea65, 0x0d530,
    // 2030-2039
    0x05aa0, 0x076a3, 0x096d0, 0x04afb, 0x04ad0, 0x0a4d0, 0x1d0b6, 0x0d250, 0x0d520, 0x0dd45,
    // 2040-2049
    0x0b5a0, 0x056d0, 0x055b2, 0x049b0, 0x0a577, 0x0a4b0, 0x0aa50, 0x1b255, 0x06d20, 0x0ada0,
    // 2050-2059
    0x14b63, 0x09370, 0x049f8, 0x04970, 0x064b0, 0x168a6, 0x0ea50, 0x06b20, 0x1a6c4, 0x0aae0,
    // 2060-2069
    0x092e0, 0x0d2e3, 0x0c960, 0x0d557, 0x0d4a0, 0x0da50, 0x05d55, 0x056a0, 0x0a6d0, 0x055d4,
    // 2070-2079
    0x052d0, 0x0a9b8, 0x0a950, 0x0b4a0, 0x0b6a6, 0x0ad50, 0x055a0, 0x0aba4, 0x0a5b0, 0x052b0,
    // 2080-2089
    0x0b273, 0x06930, 0x07337, 0x06aa0, 0x0ad50, 0x14b55, 0x04b60, 0x0a570, 0x054e4, 0x0d160,
    // 2090-2099
    0x0e968, 0x0d520, 0x0daa0, 0x16aa6, 0x056d0, 0x04ae0, 0x0a9d4, 0x0a2d0, 0x0d150, 0x0f252,
    // 2100
    0x0d520,
};
// clang-format on

namespace {

constexpr int kTableYears = kLunarLastYear - kLunarFirstYear + 1;

constexpr bool InTable(int year) { return year >= kLunarFirstYear && year <= kLunarLastYear; }

constexpr std::uint32_t Entry(int year) { return LunarYearTable[year - kLunarFirstYear]; }

// Lunar 1900-01-01 fell on 31 January 1900.
constexpr int kEpochYear = 1900, kEpochMonth = 1, kEpochDay = 31;

// Remainder that is never negative.
std::int64_t Mod(std::int64_t a, std::int64_t n) { return (a % n + n) % n; }

constexpr int LeapMonthOf(std::uint32_t entry) { return static_cast<int>(entry & 0xFu); }

// Bit 16 gives the leap month's length only when the low four bits name a leap month; otherwise
// the year has no leap days.
constexpr int LeapMonthDaysOf(std::uint32_t entry) {
  if (LeapMonthOf(entry) == 0) return 0;
  return (entry & 0x10000u) != 0 ? 30 : 29;
}

// Twelve 29-day months give 348, and each 30-day month adds one: five long months and no leap
// month give 353.
constexpr int YearDaysOf(std::uint32_t entry) {
  return 348 + std::popcount(entry & 0xFFF0u) + LeapMonthDaysOf(entry);
}

// The first day of each lunar year 1900 to 2101, in days after lunar 1900-01-01 (the last entry
// is the day after the table).
constexpr std::array<std::int32_t, kTableYears + 1> MakeYearStarts() {
  std::array<std::int32_t, kTableYears + 1> starts{};
  // starts[0] is 0, and each later entry adds the previous year's length, so starts[i] is the
  // first day of year 1900+i.
  for (int i = 0; i < kTableYears; ++i) starts[i + 1] = starts[i] + YearDaysOf(LunarYearTable[i]);
  return starts;
}

constexpr auto kYearStarts = MakeYearStarts();
static_assert(kYearStarts[kTableYears] == 73'412, "lunar 2101-01-01 is 29 January 2101");

// The lunar date `offset` days after lunar 1900-01-01, for 0 <= offset < kYearStarts.back().
// The year comes from the table of first days, the month from the lengths of that year's months
// in calendar order (the leap month right after the month whose number it repeats).
void LunarDateOf(std::int32_t offset, int& lunar_year, int& lunar_month, int& lunar_day,
                 bool& leap) {
  // An estimate from the mean year, then at most a step or two to the year that holds the day.
  int i = static_cast<int>(static_cast<std::int64_t>(offset) * 10'000 / 3'652'425);
  // With the largest offset LunarDateOfDay passes (73383), the estimate is 73383*10000/3652425 =
  // 200, the last year. The clamp keeps i+1 inside kYearStarts for any offset that is in range.
  if (i > kTableYears - 1) i = kTableYears - 1;
  while (kYearStarts[i] > offset) --i;
  while (kYearStarts[i + 1] <= offset) ++i;

  const std::uint32_t entry = LunarYearTable[i];
  const int leap_month = LeapMonthOf(entry);
  // Because of the two loops above, rest lies in 0 .. year length - 1, so the month loop always
  // stops inside the year.
  std::int32_t rest = offset - kYearStarts[i];
  int m = 1;
  bool in_leap = false;
  for (;;) {
    // 0x10000 >> m picks bit 15 for month 1 and bit 4 for month 12, the same bits YearDaysOf
    // counts.
    const int length =
        in_leap ? LeapMonthDaysOf(entry) : ((entry & (0x10000u >> m)) != 0 ? 30 : 29);
    if (rest < length) break;
    rest -= length;
    // Once the days of the leap month's namesake are used up, the next pass measures the leap
    // month with m unchanged. Only after that does m advance.
    if (!in_leap && m == leap_month) {
      in_leap = true;
    } else {
      in_leap = false;
      ++m;
    }
  }
  lunar_year = kLunarFirstYear + i;
  lunar_month = m;
  lunar_day = static_cast<int>(rest) + 1;
  leap = in_leap;
}

}  // namespace

bool IsGregorianDate(int year, int month, int day) {
  // These bounds keep the chrono constructors within the range of std::chrono::year and stop
  // negative values from wrapping when cast to unsigned.
  if (year < -32767 || year > 32767 || month < 1 || month > 12 || day < 1 || day > 31) {
    return false;
  }
  // ok() rejects days past the end of the month, including 29 February in a common year.
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

int LunarLeapMonth(int year) {
  if (!InTable(year)) return 0;
  return LeapMonthOf(Entry(year));
}

int LunarLeapMonthDays(int year) {
  if (!InTable(year)) return 0;
  return LeapMonthDaysOf(Entry(year));
}

int LunarMonthDays(int year, int month) {
  if (!InTable(year) || month < 1 || month > 12) return 0;
  return (Entry(year) & (0x10000u >> month)) != 0 ? 30 : 29;
}

int LunarYearDays(int year) {
  if (!InTable(year)) return 0;
  return YearDaysOf(Entry(year));
}

bool SolarToLunar(int year, int month, int day, int& lunar_year, int& lunar_month, int& lunar_day,
                  bool& leap) {
  // Only 1901 to 2100 are accepted, although the table starts in 1900.
  if (year < kLunarFirstYear + 1 || year > kLunarLastYear) return false;
  if (!IsGregorianDate(year, month, day)) return false;
  return LunarDateOfDay(common::DaysFromCivil(year, month, day), lunar_year, lunar_month, lunar_day,
                        leap);
}

bool LunarDateOfDay(std::int64_t days, int& lunar_year, int& lunar_month, int& lunar_day,
                    bool& leap) {
  // 1901-01-01 and 2100-12-31 as days after 1970-01-01, and lunar 1900-01-01 (31 January 1900).
  constexpr std::int64_t kFirstDay = -25'202, kLastDay = 47'846, kEpoch = -25'537;
  // The bounds give offsets from 335 (-25202 + 25537) to 73383, which stay below the table's 73412
  // days, as LunarDateOf requires.
  if (days < kFirstDay || days > kLastDay) return false;
  LunarDateOf(static_cast<std::int32_t>(days - kEpoch), lunar_year, lunar_month, lunar_day, leap);
  return true;
}

bool SolarToLunarByYearWalk(int year, int month, int day, int& lunar_year, int& lunar_month,
                            int& lunar_day, bool& leap) {
  if (year < kLunarFirstYear + 1 || year > kLunarLastYear) return false;
  if (!IsGregorianDate(year, month, day)) return false;

  // Since the year is at least 1901, the offset is positive on entry.
  std::int64_t offset = common::DaysFromCivil(year, month, day) -
                        common::DaysFromCivil(kEpochYear, kEpochMonth, kEpochDay);

  // The lunar year: whole lunar years off the offset.
  int y = kLunarFirstYear;
  int temp = 0;
  // Each pass subtracts one whole year. An offset that lands exactly on 0 leaves y at the year
  // just begun, on its first day.
  while (y < kLunarLastYear + 1 && offset > 0) {
    temp = LunarYearDays(y);
    offset -= temp;
    ++y;
  }
  // After an overshoot, the last year's length is added back and y steps back to the year that
  // holds the day.
  if (offset < 0) {
    offset += temp;
    --y;
  }

  // The month: whole months off the rest, the leap month in its place after its namesake.
  const int leap_month = LunarLeapMonth(y);
  bool is_leap = false;
  int m = 1;
  while (m < 13 && offset > 0) {
    // When m first reaches the month after the leap month, m steps back and the leap month's
    // length is subtracted in its place. is_leap then sends the next pass to the ordinary month.
    if (leap_month > 0 && m == leap_month + 1 && !is_leap) {
      --m;
      is_leap = true;
      temp = LunarLeapMonthDays(y);
    } else {
      temp = LunarMonthDays(y, m);
    }
    if (is_leap && m == leap_month + 1) is_leap = false;
    offset -= temp;
    ++m;
  }
  // An offset of exactly 0 here means the day is the first of the month reached next, so this
  // corrects the leap flag and the month for that boundary.
  if (offset == 0 && leap_month > 0 && m == leap_month + 1) {
    if (is_leap) {
      is_leap = false;
    } else {
      is_leap = true;
      --m;
    }
  }
  // As with the year, an overshoot gives back the last month subtracted and moves m back to it.
  if (offset < 0) {
    offset += temp;
    --m;
  }

  lunar_year = y;
  lunar_month = m;
  lunar_day = static_cast<int>(offset) + 1;
  leap = is_leap;
  return true;
}

std::int64_t JulianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day) {
  // a is 1 for January and February and 0 otherwise, so the year counts from March and leap days
  // fall at its end. For 1970-01-01, y2=6769 and m2=10.
  const std::int64_t a = (14 - month) / 12;
  const std::int64_t y2 = year + 4800 - a;
  const std::int64_t m2 = month + 12 * a - 3;
  return day + (153 * m2 + 2) / 5 + 365 * y2 + y2 / 4 - y2 / 100 + y2 / 400 - 32045;
}

void DayGanZhi(int year, int month, int day, int& stem, int& branch) {
  // Mod keeps the index in 0..59 even for negative day numbers, for example Mod(-7, 60) = 53. Stem
  // and branch are that index mod 10 and mod 12.
  const std::int64_t n = Mod(JulianDayNumber(year, month, day) + 49, 60);
  stem = static_cast<int>(n % 10);
  branch = static_cast<int>(n % 12);
}

void DayGanZhiOfDay(std::int64_t days, int& stem, int& branch) {
  // Shifting by this constant makes the result match DayGanZhi for the same date counted as days
  // after 1970-01-01.
  constexpr std::int64_t kJulianDayOf1970 = 2'440'588;  // JulianDayNumber(1970, 1, 1)
  const std::int64_t n = Mod(days + kJulianDayOf1970 + 49, 60);
  stem = static_cast<int>(n % 10);
  branch = static_cast<int>(n % 12);
}

void YearGanZhi(int lunar_year, int& stem, int& branch) {
  stem = static_cast<int>(Mod(static_cast<std::int64_t>(lunar_year) - 4, 10));
  branch = static_cast<int>(Mod(static_cast<std::int64_t>(lunar_year) - 4, 12));
}

void MonthGanZhi(int year_stem, int lunar_month, int& stem, int& branch) {
  // Year stem 0 and month 1 give stem (0+1+1) mod 10 = 2 and branch 2.
  stem = static_cast<int>(Mod(12 * static_cast<std::int64_t>(year_stem) + lunar_month + 1, 10));
  branch = static_cast<int>(Mod(static_cast<std::int64_t>(lunar_month) + 1, 12));
}

void HourGanZhi(int day_stem, int hour, int& stem, int& branch) {
  // Hours 23 and 0 both give branch 0, and hours 1 and 2 give branch 1. With day stem 6, hour 1
  // gives stem (1 + 2*1) mod 10 = 3.
  branch = static_cast<int>(Mod((static_cast<std::int64_t>(hour) + 1) / 2, 12));
  stem = static_cast<int>(Mod(branch + 2 * Mod(day_stem, 5), 10));
}

}  // namespace vorlix
