#include "formula_library/lunar.h"

#include <bit>
#include <iterator>
#include <optional>

#include "common/numbers.h"
#include "formula_library/frame.h"
#include "formula_library/lunar_calendar.h"

namespace vorlix {

// The record's 16-bit field is the host's little-endian one.
static_assert(std::endian::native == std::endian::little);

const std::uint8_t DayGanNumberTable[10] = {3, 2, 1, 5, 5, 5, 6, 7, 8, 4};
const std::uint8_t DayZhiNumberTable[12] = {8, 4, 4, 3, 2, 2, 9, 5, 5, 6, 7, 7};
const std::uint8_t YearGanIndexTable[10] = {2, 3, 4, 0, 1, 2, 3, 4, 0, 1};
const std::uint8_t GanParityTable[10] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0};

namespace {

constexpr int kFirstSelector = 1;
constexpr int kLastSelector = 14;

// The dates GetGanZhi accepts: the years 1 to 9999 of the Gregorian calendar.
bool AcceptedDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && IsGregorianDate(year, month, day);
}

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

// The fields that the GZ_KLine selectors 1 to 14 name, in selector order.
constexpr std::uint8_t TGanZhiInfo::*kSelectedFields[] = {
    &TGanZhiInfo::YearGan,       &TGanZhiInfo::YearZhi,      &TGanZhiInfo::MonthGan,
    &TGanZhiInfo::MonthZhi,      &TGanZhiInfo::DayGan,       &TGanZhiInfo::DayZhi,
    &TGanZhiInfo::HourGan,       &TGanZhiInfo::HourZhi,      &TGanZhiInfo::YearGanIndex,
    &TGanZhiInfo::YearGanParity, &TGanZhiInfo::YearZhiMod6,  &TGanZhiInfo::ParityCode,
    &TGanZhiInfo::DayGanNumber,  &TGanZhiInfo::DayZhiNumber,
};
static_assert(std::size(kSelectedFields) == kLastSelector - kFirstSelector + 1);

// The value a selector writes; the hour bytes of a record without an hour read as 0.
float SelectedValue(const TGanZhiInfo& r, int selector) {
  const std::uint8_t v = r.*kSelectedFields[selector - kFirstSelector];
  return v == kNoHour ? 0.0f : static_cast<float>(v);
}

// Writes the hour values into a record filled for the day: those of the
// hour when the record is complete and the hour lies within 0..23, kNoHour otherwise; a record
// outside the lunar range keeps both hour bytes at 0.
void SetHour(TGanZhiInfo& info, int hour) {
  if (info.Status != kGanZhiComplete) return;
  info.HourGan = kNoHour;
  info.HourZhi = kNoHour;
  if (hour >= 0 && hour <= 23) {
    int hour_stem = 0, hour_branch = 0;
    HourGanZhi(info.DayGan, hour, hour_stem, hour_branch);
    info.HourGan = U8(hour_stem);
    info.HourZhi = U8(hour_branch);
  }
}

struct LunarDate {
  bool valid = false;  // false: the day lies outside 1901-2100
  int year = 0, month = 0, day = 0;
  bool leap = false;
};

// The whole record of a day from its stem and branch and its lunar date: zeroed, then the complete
// values (Status 0), or only the day values (Status 2) for a day without a lunar date.
void FillRecord(int day_stem, int day_branch, const LunarDate& lunar, int hour, TGanZhiInfo& info) {
  info = TGanZhiInfo{};
  info.DayGan = U8(day_stem);
  info.DayZhi = U8(day_branch);
  info.DayGanNumber = DayGanNumberTable[day_stem];
  info.DayZhiNumber = DayZhiNumberTable[day_branch];
  if (!lunar.valid) {
    info.Status = kGanZhiOutsideLunarRange;
    return;
  }

  int year_stem = 0, year_branch = 0, month_stem = 0, month_branch = 0;
  YearGanZhi(lunar.year, year_stem, year_branch);
  MonthGanZhi(year_stem, lunar.month, month_stem, month_branch);

  info.YearGan = U8(year_stem);
  info.YearZhi = U8(year_branch);
  info.MonthGan = U8(month_stem);
  info.MonthZhi = U8(month_branch);
  info.LunarYear = static_cast<std::int16_t>(lunar.year);
  info.LunarMonth = static_cast<std::int8_t>(lunar.leap ? -lunar.month : lunar.month);
  info.LunarDay = U8(lunar.day);
  info.YearGanIndex = YearGanIndexTable[year_stem];
  info.YearGanParity = GanParityTable[year_stem];
  info.YearZhiMod6 = U8((year_branch + 1) % 6);
  info.ParityCode =
      U8(GanParityTable[year_stem] * 4 + GanParityTable[month_stem] * 2 + GanParityTable[day_stem]);
  info.Status = kGanZhiComplete;
  SetHour(info, hour);
}

}  // namespace

void FillGanZhiInfo(int year, int month, int day, int hour, TGanZhiInfo& info,
                    SolarToLunarFunction to_lunar) {
  int day_stem = 0, day_branch = 0;
  DayGanZhi(year, month, day, day_stem, day_branch);
  LunarDate lunar;
  lunar.valid = to_lunar(year, month, day, lunar.year, lunar.month, lunar.day, lunar.leap);
  FillRecord(day_stem, day_branch, lunar, hour, info);
}

int GetGanZhi(int year, int month, int day, int hour, TGanZhiInfo* info) noexcept {
  if (info == nullptr) return kGanZhiNullRecord;
  TGanZhiInfo record{};
  if (!AcceptedDate(year, month, day) || hour < -1 || hour > 23) {
    record.Status = kGanZhiRejected;
  } else {
    FillGanZhiInfo(year, month, day, hour, record);
  }
  *info = record;
  return record.Status;
}

namespace {

int GzKLineBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  if (req.BarCount <= 0 || req.Bars == nullptr || req.Param1 == nullptr || req.Results == nullptr ||
      req.Param1Start >= 0) {
    return -1;
  }
  const std::optional<std::int64_t> selector = common::RoundToInt64(req.Param1[0]);
  if (!selector || *selector < kFirstSelector || *selector > kLastSelector) return -1;

  const int chosen = static_cast<int>(*selector);

  // The value of a bar depends only on its hour (and the record on its day): a bar of the same
  // hour as the last one takes its value, one of the same day its record with the hour set.
  // Hours and days are counted from 1970-01-01 in 32 bits, as the bar times are.
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t last_hour = kNone, last_day = kNone;
  TGanZhiInfo day_record{};
  float value = 0.0f;
  bool complete = false;
  int first = -1;
  for (std::int32_t i = 0; i < req.BarCount; ++i) {
    const std::uint32_t hours = static_cast<std::uint32_t>(BarSeconds(req.Bars[i])) / 3600u;
    if (hours != last_hour) {
      last_hour = hours;
      const std::uint32_t days = hours / 24u;
      if (days != last_day) {
        last_day = days;
        int day_stem = 0, day_branch = 0;
        DayGanZhiOfDay(days, day_stem, day_branch);
        LunarDate lunar;
        lunar.valid = LunarDateOfDay(days, lunar.year, lunar.month, lunar.day, lunar.leap);
        FillRecord(day_stem, day_branch, lunar, -1, day_record);
      }
      TGanZhiInfo record = day_record;
      SetHour(record, static_cast<int>(hours % 24u));
      value = SelectedValue(record, chosen);
      complete = record.Status == kGanZhiComplete;
    }
    req.Results[i] = value;
    if (first < 0 && complete) first = i;
  }
  return first;
}

}  // namespace

int GzKLine(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("GZ_KLine"), GzKLineBody);
}

}  // namespace vorlix
