#pragma once
// The Chinese lunar calendar for the lunar years 1900 to 2100 and the sexagenary (stem and
// branch) values of years, months, days and hours.
//
// Stems run 0 to 9 (甲 乙 丙 丁 戊 己 庚 辛 壬 癸), branches 0 to 11 (子 丑 寅 卯 辰 巳 午 未 申 酉
// 戌 亥); the sexagenary index n (0 to 59) has the stem n mod 10 and the branch n mod 12, index 0
// being 甲子.

#include <cstdint>

namespace vorlix {

inline constexpr int kLunarFirstYear = 1900;
inline constexpr int kLunarLastYear = 2100;

// One entry per lunar year 1900 to 2100 (entry 0 is 1900); only the low 17 bits are used:
//   bits 0-3   the leap month, 1 to 12, or 0 when the year has none;
//   bits 4-15  the lengths of months 1 to 12, month m in bit (16 - m): set 30 days, clear 29;
//   bit 16     the leap month has 30 days (else 29).
extern const std::uint32_t LunarYearTable[kLunarLastYear - kLunarFirstYear + 1];

// Whether the numbers form a date of the proleptic Gregorian calendar (year within -32767..32767).
bool IsGregorianDate(int year, int month, int day);

// The year routines below are defined for the years of the table; for any other year (and any
// month outside 1 to 12) they return 0.
int LunarLeapMonth(int year);             // 0 to 12
int LunarLeapMonthDays(int year);         // 0, 29 or 30
int LunarMonthDays(int year, int month);  // 29 or 30
int LunarYearDays(int year);              // 353 to 385

// The lunar date of a Gregorian date of the years 1901 to 2100. False (outputs untouched) for a
// year outside that range or a date that does not exist. `leap` is set when the lunar month is
// the leap month of its year (it then repeats the number in `lunar_month`). The year is found in
// a table of the lunar years' first days built at compile time from LunarYearTable.
bool SolarToLunar(int year, int month, int day, int& lunar_year, int& lunar_month, int& lunar_day,
                  bool& leap);

// The same for the day `days` after 1970-01-01 (before it when negative): false outside
// 1901-01-01 to 2100-12-31.
bool LunarDateOfDay(std::int64_t days, int& lunar_year, int& lunar_month, int& lunar_day,
                    bool& leap);

// The same conversion the plain way: whole lunar years taken off the days since lunar
// 1900-01-01 one by one, then whole months. Slower; kept as the reference that SolarToLunar is
// checked and measured against.
bool SolarToLunarByYearWalk(int year, int month, int day, int& lunar_year, int& lunar_month,
                            int& lunar_day, bool& leap);

// The Julian day number of a date of the proleptic Gregorian calendar.
std::int64_t JulianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day);

// The stem and branch of a Gregorian date; defined for every date (no lunar conversion).
void DayGanZhi(int year, int month, int day, int& stem, int& branch);
// The same for the day `days` after 1970-01-01 (before it when negative).
void DayGanZhiOfDay(std::int64_t days, int& stem, int& branch);
// The stem and branch of a lunar year; they change at the lunar new year.
void YearGanZhi(int lunar_year, int& stem, int& branch);
// The stem and branch of a lunar month (1 to 12; a leap month takes the values of the month
// whose number it repeats), from the stem of its lunar year.
void MonthGanZhi(int year_stem, int lunar_month, int& stem, int& branch);
// The stem and branch of an hour (0 to 23) of a day with the given stem. The hour 23 already
// has the branch 子 but keeps the stem reckoning of its own day.
void HourGanZhi(int day_stem, int hour, int& stem, int& branch);

}  // namespace vorlix
