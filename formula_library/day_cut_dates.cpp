// TWLIST_CD1: day-cut dates and the day-cut time list. Also the helpers that both day-cut
// exports share (dates, zero-date numbers, the diagonal numbers of a day).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/day_cut.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "geometry/square.h"
#include "platform/fs.h"

namespace vorlix {
namespace {

using namespace std::chrono;

constexpr float kZeroDate1Mark = 99.0f;
constexpr float kZeroDate2Mark = 98.0f;
constexpr float kDayCutMark = 68.0f;
constexpr float kFoundInIniMark = 5.0f;
// A day-cut bar is marked this many elements before itself.
constexpr std::int32_t kDayCutLead = 20;
// The third parameter that takes both zero dates from "vorlix_cd.ini".
constexpr double kZeroDateFromIni = 24.0;
// The zero date of an instrument without an entry in "vorlix_cd.ini": 11 November 2010.
constexpr const char* kDefaultZeroDate = "101111";

std::int64_t MidnightSeconds(sys_days day) {
  return static_cast<std::int64_t>(day.time_since_epoch().count()) * 86400;
}

std::int32_t DigitsValue(std::string_view text) {
  std::int32_t v = 0;
  for (const char c : text) v = v * 10 + (c - '0');
  return v;
}

// The date of a zero-date number: its decimal text must have at least 8 characters, read as
// yyyymmdd (later characters ignored). With `anchor`, the same month and day in 2021 is formed
// too. nullopt when either cannot be formed, with the conversion error's message in `error`.
std::optional<sys_days> ZeroDate(std::int64_t z, const char* name, year_month_day* anchor,
                                 std::string& error) {
  const std::string s = std::to_string(z);
  if (s.size() < 8) {
    error = std::string(name) + " 位数不足: " + s;
    return std::nullopt;
  }
  const auto form = [&](const std::string& text) {
    const auto d = ParseDashedDate(text);
    if (!d) error = "\"" + text + "\" is not a valid date";
    return d;
  };
  const auto date = form(s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2));
  if (!date) return std::nullopt;
  if (anchor) {
    const auto day = form("2021-" + s.substr(4, 2) + "-" + s.substr(6, 2));
    if (!day) return std::nullopt;
    *anchor = *day;
  }
  return sys_days{*date};
}

// The status text of a zero date that cannot be formed: its conversion error and its number.
std::string ZeroDateFailure(std::string_view head, const std::string& error, std::string_view name,
                            std::int64_t z) {
  std::string text(head);
  text += EConvertError::kName;
  text += ':';
  text += error;
  text += ' ';
  text += name;
  text += ':';
  text += std::to_string(z);
  text += "***";
  text += kCrLf;
  return text;
}

// The midnights, in year y, of the day-cut dates moved off the weekend: a Sunday to the Monday
// after it, a Saturday to the Friday before it. Ascending (moving can only make neighbours equal).
std::vector<std::int64_t> DayCutMidnightsOfYear(const arryDatelist& list, int y) {
  std::vector<std::int64_t> out;
  out.reserve(list.size());
  for (const sys_days element : list) {
    const year_month_day md{element};
    sys_days e{year{y} / md.month() / md.day()};
    if (weekday{e} == Sunday) e += days{1};
    if (weekday{e} == Saturday) e -= days{1};
    out.push_back(MidnightSeconds(e));
  }
  return out;
}

// The marker pass and the day-cut pass over the bars (BarCount >= 1).
void MarkBars(const TFormulaRequest& req, sys_days date1, sys_days date2,
              const arryDatelist& list) {
  const std::int32_t n = req.BarCount;
  const std::int64_t t1 = MidnightSeconds(date1);
  const std::int64_t t2 = MidnightSeconds(date2);
  bool placed1 = false;
  bool placed2 = false;
  for (std::int32_t i = 0; i < n; ++i) {
    req.Results[i] = 0.0f;
    const std::int64_t t = BarSeconds(req.Bars[i]);
    if (t >= t1 && !placed1) {
      req.Results[i] = kZeroDate1Mark;
      placed1 = true;
    }
    if (t >= t2 && !placed2) {
      if (req.Results[i] == 0.0f) req.Results[i] = kZeroDate2Mark;
      placed2 = true;
    }
  }

  int cached_year = INT_MIN;
  std::vector<std::int64_t> midnights;
  for (std::int32_t i = 1; i < n; ++i) {
    const platform::LocalTime when = BarTime(req.Bars[i]);
    const std::int64_t t = common::WallClockSeconds(when);
    if (when.year != cached_year) {
      cached_year = when.year;
      midnights = DayCutMidnightsOfYear(list, cached_year);
    }
    for (const std::int64_t e : midnights) {
      if (e > t) break;
      if (e == t && i > kDayCutLead) {
        float& r = req.Results[i - kDayCutLead];
        if (r == 0.0f) r = kDayCutMark;
        break;
      }
    }
  }
}

}  // namespace

std::optional<year_month_day> ParseDashedDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int y = DigitsValue(text.substr(0, 4));
  const unsigned m = static_cast<unsigned>(DigitsValue(text.substr(5, 2)));
  const unsigned d = static_cast<unsigned>(DigitsValue(text.substr(8, 2)));
  const year_month_day date{year{y}, month{m}, day{d}};
  if (y < 1 || !date.ok()) return std::nullopt;
  return date;
}

std::optional<std::int64_t> ZeroDateNumber(float value) {
  const auto z = common::RoundToInt64(value);
  if (!z) return std::nullopt;
  return common::FullDateNumber(*z);
}

std::vector<std::int32_t> DayCutDiagonalNumbers(std::int32_t d, std::int32_t ring) {
  const std::int32_t side = 2 * ring + 1;
  const std::int32_t limit = side * side;
  std::vector<bool> flagged(static_cast<std::size_t>(limit) + 1, false);
  TCircle circle;
  for (const std::int32_t from : {d, d + 365}) {
    for (const std::int32_t v : circle.DiagonalNumbers(from, ring)) {
      if (v >= 1 && v <= limit) flagged[static_cast<std::size_t>(v)] = true;
    }
  }
  std::vector<std::int32_t> out;
  for (std::int32_t v = 1; v <= limit; ++v) {
    if (flagged[static_cast<std::size_t>(v)]) out.push_back(v);
  }
  return out;
}

arryDatelist BuildDayCutDates(year_month_day anchor) {
  const std::int32_t d = TCircle::DateToDayNumber(anchor);
  std::vector<std::int32_t> numbers = DayCutDiagonalNumbers(d, kDayCutDateRing);
  for (std::int32_t& n : numbers) {
    if (n > 365) n -= 365;
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  arryDatelist dates;
  dates.reserve(numbers.size());
  for (const std::int32_t n : numbers) dates.push_back(TCircle::DayNumberToDate(n));
  return dates;
}

namespace {

// Daily bars only, at least 30 of them, with bars and a result series: anything else returns -1
// before the frame opens anything.
bool HasThirtyDailyBars(const TFormulaRequest& req) {
  return req.DataType == 8 && HasBarsAndResults(req, 30);
}

// With Param3 at 24: both zero dates from "vorlix_cd.ini" into element 0 of Param1 and Param2
// (when both are present), the default date for an instrument without an entry. Whether it had
// one; nullopt, reported, when the file is missing.
std::optional<bool> ZeroDatesFromIni(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  const std::string path = common::DataFilePath(call.env(), common::kDayCutDateFile);
  if (!platform::FileExists(path)) {
    call.Send(std::string(kCrLf) + "Param3 is 24 but CD_ini file not found: " + path +
              std::string(kCrLf));
    return std::nullopt;
  }
  std::string v = common::ReadIniValue(path, common::kTagDayCut, call.code());
  const bool found = !v.empty();
  if (!found) v = kDefaultZeroDate;
  if (req.Param1 != nullptr && req.Param2 != nullptr) {
    const float z = static_cast<float>(StrToInt(common::SplitDayCutDateText(v).date));
    req.Param1[0] = z;
    req.Param2[0] = z;
  }
  return found;
}

// The zero dates of Param1 and Param2 and the marker and day-cut passes; false, reported, when a
// zero date cannot be formed.
bool MarkDayCuts(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  const auto z1 = ZeroDateNumber(req.Param1[0]);
  const auto z2 = ZeroDateNumber(req.Param2[0]);
  if (!z1 || !z2) throw EInvalidOp("Invalid floating point operation");

  std::string error;
  year_month_day anchor;
  const auto date1 = ZeroDate(*z1, "zero_date1", &anchor, error);
  if (!date1) {
    call.Send(ZeroDateFailure("--DT1--", error, "zerodate1", *z1));
    return false;
  }
  const auto date2 = ZeroDate(*z2, "zero_date2", nullptr, error);
  if (!date2) {
    call.Send(ZeroDateFailure("-DT2:", error, "zerodate2", *z2));
    return false;
  }
  MarkBars(req, *date1, *date2, BuildDayCutDates(anchor));
  return true;
}

int Cd1Body(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  bool found = false;
  if (req.Param3 != nullptr && common::RoundHalfEven(req.Param3[0]) == kZeroDateFromIni) {
    const std::optional<bool> entry = ZeroDatesFromIni(call);
    if (!entry) return -1;
    found = *entry;
  }

  int result = -1;
  if (req.Param1 != nullptr && req.Param1Start < 0 && req.Param2 != nullptr &&
      req.Param3 != nullptr) {
    if (!MarkDayCuts(call)) return -1;
    result = 1;
  }

  if (req.Param1 != nullptr && req.Param2 != nullptr) {
    req.Results[1] = LibraryVersionNumber(call.env());
    req.Results[2] = req.Param1[0];
    req.Results[3] = req.Param2[0];
    req.Results[4] = found ? kFoundInIniMark : 0.0f;
  }
  return result;
}

}  // namespace

int TwListCd1(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("TWLIST_CD1"), Cd1Body, HasThirtyDailyBars);
}

}  // namespace vorlix
