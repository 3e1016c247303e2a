#include "formula_library/time_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "platform/fs.h"

namespace vorlix {
namespace {

// The INI file of TWLIST_15's zero points, in the data folder.
constexpr const char* kZeroPointIniFile = "vorlix_15.ini";
constexpr std::int32_t kSwitchValue = 15;
constexpr std::int64_t kMinLookBack = 50;
// Larger limits behave alike (no bar is that far back); keeps the window arithmetic in range.
constexpr double kMaxLookBack = 1e15;

std::string RoundedText(float x) {
  const auto r = common::RoundToInt64(x);
  return r ? std::to_string(*r) : std::string("0");
}

// The switch: element 0 of Param4 (a series of BarCount elements, so none when BarCount < 1)
// rounds to 15.
bool SwitchIsOn(const TFormulaRequest& req) {
  if (req.Param4 == nullptr || req.BarCount < 1) return false;
  const auto sw = common::RoundToInt64(req.Param4[0]);
  return sw && *sw == kSwitchValue;
}

// The instrument's INI value (kept as "vorlix_15.dat" keeps it: section kZeroPointSection, the
// zero-point form), reported; when there is one, its date and time go into element 0 of Param1
// and Param2 (each series that is present), both converted before either is written. Whether the
// value gave the zero point.
bool ZeroPointFromIni(ExportCall& call, const std::string& ini_path) {
  const TFormulaRequest& req = call.req();
  const std::string v = common::ReadIniValue(ini_path, common::kZeroPointSection, call.code());
  call.Send(call.code() + " 的ini值是：  " + v);
  if (v.empty()) return false;
  const common::ZeroPointFields f = common::SplitZeroPointText(v);
  const std::int32_t date = StrToInt(f.date);
  const std::int32_t time = StrToInt(f.time);
  if (req.Param1 != nullptr) req.Param1[0] = static_cast<float>(date);
  call.Send("------zpdate: " + std::string(f.date) + std::string(kCrLf));
  if (req.Param2 != nullptr) req.Param2[0] = static_cast<float>(time);
  return true;
}

// The look-back limit: Param3 element 0 rounded, at least 50.
std::int64_t LookBackLimit(const TFormulaRequest& req) {
  const double lim = common::RoundHalfEven(req.Param3[0]);
  if (std::isnan(lim)) throw EConvertError("look-back limit is not a number");
  return lim < kMinLookBack ? kMinLookBack : static_cast<std::int64_t>(std::min(lim, kMaxLookBack));
}

// The zero point of Param1 and Param2 element 0; throws EConvertError when they give none.
std::int64_t ZeroPointOf(const TFormulaRequest& req) {
  const float date = req.Param1[0];
  const float time = req.Param2[0];
  const auto zero = ZeroPointSeconds(date, time);
  if (!zero) {
    throw EConvertError("invalid zero point: date " + RoundedText(date) + ", time " +
                        RoundedText(time));
  }
  return *zero;
}

// The zero-point marker on the first bar at or after the zero point; 0 on every other bar.
void MarkZeroPoint(const TFormulaRequest& req, std::int64_t zero) {
  bool marked = false;
  for (std::int32_t i = 0; i < req.BarCount; ++i) {
    const bool at_or_after = !marked && BarSeconds(req.Bars[i]) >= zero;
    req.Results[i] = at_or_after ? kZeroPointMarker : 0.0f;
    marked = marked || at_or_after;
  }
}

// The number of bars after the latest bar at or before the zero point (bar 0 is never that bar:
// N - 2 when no later bar is); -1 with fewer than two bars.
std::int64_t BarsAfterZeroPoint(const TFormulaRequest& req, std::int64_t zero) {
  const std::int32_t n = req.BarCount;
  if (n <= 1) return -1;
  for (std::int32_t j = n - 1; j >= 1; --j) {
    if (BarSeconds(req.Bars[j]) <= zero) return n - 1 - j;
  }
  return n - 2;
}

// The spiral-count markers of the window (a, b]: count e marks element N - 1 - (b - e).
void MarkSpiralCounts(const TFormulaRequest& req, std::int64_t a, std::int64_t b) {
  for (const std::int64_t e : SpiralCounts(a, b)) {
    const std::int64_t index = req.BarCount - 1 - (b - e);
    if (index >= 0) req.Results[index] = kSpiralCountMarker;
  }
}

// The header and its trace texts.
void WriteHeader(ExportCall& call, bool from_ini) {
  const TFormulaRequest& req = call.req();
  platform::Env& env = call.env();
  call.Send("------3 -----!!!!" + std::string(kCrLf));
  PutResult(req, 1, LibraryVersionNumber(env));
  PutResult(req, 2, req.Param1[0]);
  PutResult(req, 3, req.Param2[0]);
  PutResult(req, 4, from_ini ? 5.0f : 0.0f);
  call.Send("--DLL ver: " + LibraryVersionText(env) + std::string(kCrLf) +
            "ZP date: " + RoundedText(req.Param1[0]) + std::string(kCrLf) +
            "ZP time: " + RoundedText(req.Param2[0]) + std::string(kCrLf) +
            (from_ini ? "iniflag: True" : "iniflag: false") + std::string(kCrLf));
}

int TwList15Body(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  if (!SwitchIsOn(req)) return -1;
  const std::string ini_path = common::DataFilePath(call.env(), kZeroPointIniFile);
  if (!platform::FileExists(ini_path)) {
    call.Send("this is vorlix logfile first line!!!" + std::string(kCrLf) +
              "Param4 is not 15 or not exist ini file:" + ini_path + std::string(kCrLf));
    return -1;
  }

  const bool from_ini = ZeroPointFromIni(call, ini_path);
  if (req.Param1 == nullptr || req.Param1Start >= 0 || req.Param2 == nullptr ||
      req.Param3 == nullptr || req.Results == nullptr || req.Bars == nullptr) {
    call.SendClosingText();
    return -1;
  }

  const std::int64_t lim = LookBackLimit(req);
  const std::int64_t zero = ZeroPointOf(req);
  MarkZeroPoint(req, zero);
  const std::int64_t after = BarsAfterZeroPoint(req, zero);
  const std::int64_t a = after - lim;
  const std::int64_t b = after + kSpiralLeadBars;
  // Too few bars after the zero point: the call ends here, with the zero-point marker and no
  // further text.
  if (a < 1) return -1;
  MarkSpiralCounts(req, a, b);
  WriteHeader(call, from_ini);
  call.SendClosingText();
  return 1;
}

}  // namespace

std::int64_t SpiralRing(std::int64_t x) {
  const float h = static_cast<float>((std::sqrt(static_cast<double>(x)) - 1.0) / 2.0);
  // h >= 0: adding 1 when it has a fraction and truncating is its ceiling.
  return static_cast<std::int64_t>(std::ceil(h));
}

std::vector<std::int64_t> SpiralCounts(std::int64_t a, std::int64_t b) {
  std::vector<std::int64_t> counts;
  if (a < 1 || b < a) return counts;
  const auto add = [&](double e) {
    if (e > static_cast<double>(a) && e <= static_cast<double>(b)) {
      counts.push_back(static_cast<std::int64_t>(e));
    }
  };
  const std::int64_t last_ring = SpiralRing(b);
  for (std::int64_t ring = SpiralRing(a); ring <= last_ring; ++ring) {
    const double s = static_cast<double>(2 * ring + 1);
    for (int m = 15; m >= 0; --m) {
      const float v = static_cast<float>(s * s - (s - 1.0) * m * 0.25);
      const double vd = v;
      if (!(vd > static_cast<double>(a) && vd < static_cast<double>(b))) continue;
      const double whole = std::trunc(vd);
      add(whole);
      if (whole != vd) add(whole + 1.0);
    }
  }
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

std::optional<std::int64_t> ZeroPointSeconds(float date, float time) {
  const auto d = common::RoundToInt64(date);
  const auto t = common::RoundToInt64(time);
  if (!d || !t) return std::nullopt;
  std::uint32_t zd = static_cast<std::uint32_t>(*d);
  const std::uint32_t zt = static_cast<std::uint32_t>(*t);
  zd = static_cast<std::uint32_t>(common::FullDateNumber(zd));
  const std::int64_t year = zd / 10000;
  const std::int64_t month = (zd % 10000) / 100;
  const std::int64_t day = zd % 100;
  const std::int64_t hour = zt / 100;
  const std::int64_t minute = zt % 100;
  if (year < 1 || year > 9999 || hour > 23 || minute > 59) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(year)),
                                        std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok()) return std::nullopt;
  return common::DaysFromCivil(static_cast<int>(year), static_cast<int>(month),
                               static_cast<int>(day)) *
             86400 +
         hour * 3600 + minute * 60;
}

int TwList15(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("TWLIST_15"), TwList15Body);
}

}  // namespace vorlix
