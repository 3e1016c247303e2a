#pragma once
// The lunar-calendar exports: GetGanZhi fills one TGanZhiInfo for a date and an optional hour;
// GZ_KLine computes the same record for the bar time of every bar and writes one chosen field
// of it into the result series.
//
// Return values:
//   GetGanZhi  0 complete; 1 input rejected (record zeroed, Status 1); 2 a valid date outside
//              the lunar range 1901-2100 (only the day values filled); 4 null record pointer
//              (nothing written)
//   GZ_KLine   the index of the first bar whose record is complete, or -1: null request,
//              BarCount below 1, Bars, Param1 or Results missing, Param1Start not
//              negative, a selector that does not round to 1..14, or no complete record at all.
//              Only elements 0..BarCount-1 of Results are written, and only when the request
//              passes those checks. Bars of one hour share one value and bars of one day one
//              lunar date, so each call keeps the last hour's value and the last day's record
//              in its own locals (nothing is shared between calls or threads).

#include <cstddef>
#include <cstdint>

#include "formula_library/lunar_calendar.h"
#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

#pragma pack(push, 1)
// The record the host reads back from GetGanZhi: 23 bytes, fields back to back, little-endian.
struct TGanZhiInfo {
  std::uint8_t YearGan;    // stem of the lunar year, 0-9
  std::uint8_t YearZhi;    // branch of the lunar year, 0-11
  std::uint8_t MonthGan;   // stem of the lunar month
  std::uint8_t MonthZhi;   // branch of the lunar month
  std::uint8_t DayGan;     // stem of the day
  std::uint8_t DayZhi;     // branch of the day
  std::uint8_t HourGan;    // stem of the hour; kNoHour when no hour was given
  std::uint8_t HourZhi;    // branch of the hour; kNoHour when no hour was given
  std::int16_t LunarYear;  // lunar year
  std::int8_t LunarMonth;  // 1-12, negated for a leap month
  std::uint8_t LunarDay;   // 1-30
  std::uint8_t YearGanIndex;
  std::uint8_t YearGanParity;
  std::uint8_t YearZhiMod6;
  std::uint8_t ParityCode;
  std::uint8_t DayGanNumber;
  std::uint8_t DayZhiNumber;
  std::uint8_t Status;  // GanZhiStatus
  std::uint8_t Reserved[4];
};
#pragma pack(pop)

static_assert(sizeof(TGanZhiInfo) == 23);
static_assert(alignof(TGanZhiInfo) == 1);
static_assert(offsetof(TGanZhiInfo, YearGan) == 0);
static_assert(offsetof(TGanZhiInfo, YearZhi) == 1);
static_assert(offsetof(TGanZhiInfo, MonthGan) == 2);
static_assert(offsetof(TGanZhiInfo, MonthZhi) == 3);
static_assert(offsetof(TGanZhiInfo, DayGan) == 4);
static_assert(offsetof(TGanZhiInfo, DayZhi) == 5);
static_assert(offsetof(TGanZhiInfo, HourGan) == 6);
static_assert(offsetof(TGanZhiInfo, HourZhi) == 7);
static_assert(offsetof(TGanZhiInfo, LunarYear) == 8);
static_assert(offsetof(TGanZhiInfo, LunarMonth) == 10);
static_assert(offsetof(TGanZhiInfo, LunarDay) == 11);
static_assert(offsetof(TGanZhiInfo, YearGanIndex) == 12);
static_assert(offsetof(TGanZhiInfo, YearGanParity) == 13);
static_assert(offsetof(TGanZhiInfo, YearZhiMod6) == 14);
static_assert(offsetof(TGanZhiInfo, ParityCode) == 15);
static_assert(offsetof(TGanZhiInfo, DayGanNumber) == 16);
static_assert(offsetof(TGanZhiInfo, DayZhiNumber) == 17);
static_assert(offsetof(TGanZhiInfo, Status) == 18);
static_assert(offsetof(TGanZhiInfo, Reserved) == 19);

inline constexpr std::uint8_t kNoHour = 255;

enum GanZhiStatus : std::uint8_t {
  kGanZhiComplete = 0,
  kGanZhiRejected = 1,
  kGanZhiOutsideLunarRange = 2,
};
inline constexpr int kGanZhiNullRecord = 4;

// The small value tables of the record, indexed by stem or branch.
extern const std::uint8_t DayGanNumberTable[10];
extern const std::uint8_t DayZhiNumberTable[12];
extern const std::uint8_t YearGanIndexTable[10];
extern const std::uint8_t GanParityTable[10];

// A conversion from a Gregorian date to the lunar one, with the contract of SolarToLunar.
using SolarToLunarFunction = bool (*)(int year, int month, int day, int& lunar_year,
                                      int& lunar_month, int& lunar_day, bool& leap);

// Fills the whole record for a valid Gregorian date: zeroes it, then either the complete values
// (Status 0) or, for a date outside 1901-2100, only the day values (Status 2). An hour outside
// 0..23 leaves both hour bytes at kNoHour. `to_lunar` is SolarToLunar; tests and benchmarks
// pass SolarToLunarByYearWalk to compute the reference.
void FillGanZhiInfo(int year, int month, int day, int hour, TGanZhiInfo& info,
                    SolarToLunarFunction to_lunar = SolarToLunar);

int GetGanZhi(int year, int month, int day, int hour, TGanZhiInfo* info) noexcept;

int GzKLine(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
