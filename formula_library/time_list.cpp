#include "formula_library/time_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "platform/fs.h"

namespace vorlix {
namespace {

constexpr std::uint16_t kTracePort = 8180;
constexpr const char* kIniFile = "vorlix_15.ini";
constexpr const char* kIniSection = "BaseAngleTime";
constexpr std::string_view kFinish = "------TW_15 finish -----!!!!\r\n";
constexpr std::int32_t kSwitchValue = 15;
constexpr std::int64_t kMinLookBack = 50;
// Larger limits behave alike (no bar is that far back); keeps the window arithmetic in range.
constexpr double kMaxLookBack = 1e15;

std::string RoundedText(float x) {
  const auto r = common::RoundToInt64(x);
  return r ? std::to_string(*r) : std::string("0");
}

// Steps from the switch to the header. Returns the call's result; `finish` tells whether the
// closing text is still to be sent.
int Compute(platform::Env& env, const TFormulaRequest& req, CallSocket& udp, bool& finish) {
  finish = false;
  const std::int32_t n = req.BarCount;
  // The switch: element 0 of Param4 (a series of BarCount elements, so none when BarCount < 1).
  if (req.Param4 == nullptr || n < 1) return -1;
  const auto sw = common::RoundToInt64(req.Param4[0]);
  if (!sw || *sw != kSwitchValue) return -1;

  const std::string ini_path = DataFilePath(env, kIniFile);
  if (!platform::FileExists(ini_path)) {
    udp.Send("this is vorlix logfile first line!!!" + std::string(kCrLf) +
             "Param4 is not 15 or not exist ini file:" + ini_path + std::string(kCrLf));
    return -1;
  }
  finish = true;

  const std::string code = CodeOf(req);
  const std::string v = common::ReadIniValue(ini_path, kIniSection, code);
  udp.Send(code + " 的ini值是：  " + v);

  bool from_ini = false;
  if (!v.empty()) {
    // Characters 1 to 6 are the date, 8 to 11 the time; both convert before either is written.
    const std::string date_text = v.substr(0, 6);
    const std::string time_text = v.size() >= 8 ? v.substr(7, 4) : std::string();
    const std::int32_t date = StrToInt(date_text);
    const std::int32_t time = StrToInt(time_text);
    if (req.Param1 != nullptr) req.Param1[0] = static_cast<float>(date);
    udp.Send("------zpdate: " + date_text + std::string(kCrLf));
    if (req.Param2 != nullptr) req.Param2[0] = static_cast<float>(time);
    from_ini = true;
  }

  if (req.Param1 == nullptr || req.Param1Start >= 0 || req.Param2 == nullptr ||
      req.Param3 == nullptr || req.Results == nullptr || req.Bars == nullptr) {
    return -1;
  }

  const double lim_value = common::RoundHalfEven(req.Param3[0]);
  if (std::isnan(lim_value)) throw EConvertError("look-back limit is not a number");
  const std::int64_t lim = lim_value < kMinLookBack
                               ? kMinLookBack
                               : static_cast<std::int64_t>(std::min(lim_value, kMaxLookBack));

  const float zero_date = req.Param1[0];
  const float zero_time = req.Param2[0];
  const auto zero = ZeroPointSeconds(zero_date, zero_time);
  if (!zero) {
    throw EConvertError("invalid zero point: date " + RoundedText(zero_date) + ", time " +
                        RoundedText(zero_time));
  }

  // The zero-point marker on the first bar at or after the zero point.
  bool marked = false;
  for (std::int32_t i = 0; i < n; ++i) {
    const bool at_or_after = !marked && BarSeconds(req.Bars[i]) >= *zero;
    req.Results[i] = at_or_after ? kZeroPointMarker : 0.0f;
    marked = marked || at_or_after;
  }

  // The bars after the latest bar at or before the zero point (bar 0 is never that bar).
  std::int64_t after = -1;
  if (n > 1) {
    after = n - 2;
    for (std::int32_t j = n - 1; j >= 1; --j) {
      if (BarSeconds(req.Bars[j]) <= *zero) {
        after = n - 1 - j;
        break;
      }
    }
  }

  const std::int64_t a = after - lim;
  const std::int64_t b = after + kSpiralLeadBars;
  if (a < 1) {
    finish = false;  // ends here: the zero-point marker stays, nothing more is sent
    return -1;
  }
  for (const std::int64_t e : SpiralCounts(a, b)) {
    const std::int64_t index = n - 1 - (b - e);
    if (index >= 0) req.Results[index] = kSpiralCountMarker;
  }

  udp.Send("------3 -----!!!!" + std::string(kCrLf));
  const auto put = [&](std::int32_t i, float value) {
    if (i < n) req.Results[i] = value;
  };
  put(1, LibraryVersionNumber(env));
  put(2, req.Param1[0]);
  put(3, req.Param2[0]);
  put(4, from_ini ? 5.0f : 0.0f);
  udp.Send("--DLL ver: " + LibraryVersionText(env) + std::string(kCrLf) +
           "ZP date: " + RoundedText(req.Param1[0]) + std::string(kCrLf) +
           "ZP time: " + RoundedText(req.Param2[0]) + std::string(kCrLf) +
           (from_ini ? "iniflag: True" : "iniflag: false") + std::string(kCrLf));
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
  if (zd >= 10101 && zd < 990101) zd += 20000000;  // yymmdd -> 20yymmdd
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
  if (req == nullptr) return -1;
  try {
    CallSocket udp(env, kTracePort, SendPolicy::kAlways);
    int result = -1;
    bool finish = false;
    try {
      result = Compute(env, *req, udp, finish);
    } catch (const std::exception& e) {
      SendFailureLine(udp, e);
      finish = true;
      result = -1;
    }
    if (finish) udp.Send(kFinish);
    return result;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace vorlix
