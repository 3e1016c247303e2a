#include "formula_library/rotation_exports.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/comma_list.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "formula_library/list_exports.h"
#include "formula_library/rotation_spiral.h"

namespace vorlix {
namespace {

constexpr const char* kDataFile = "Orvantis_Data.ini";
constexpr std::string_view kPriceTag = "ZP_RA_Cut_Price";
constexpr std::string_view kTimeTag = "ZP_RA_Cut_Time";
constexpr std::string_view kCrLf = "\r\n";
// "Direction parameter not given, buySell_flag is :" (UTF-8), followed by the flag.
constexpr std::string_view kFlagRejected =
    "\xE5\xA4\x9A\xE7\xA9\xBA\xE5\x8F\x82\xE6\x95\xB0\xE6\x9C\xAA\xE8\xBE\x93\xE5\x85\xA5"
    ", buySell_flag is :";

constexpr int kUpwardFlag = 30;
constexpr int kDownwardFlag = 90;

// RA_Time: the zero point is searched from this bar on, and every mark lies this many elements
// before its bar.
constexpr std::int32_t kMarkOffset = 20;
constexpr float kZeroPointMark = 99.0f;
constexpr float kFirstPointMark = 98.0f;
constexpr float kProjectedMark = 80.0f;
// The most projected marks one call computes. With a tiny turn per step the levels grow so
// slowly that the walk could otherwise run for billions of steps; 2^20 steps reach past the
// last bar for any turn of about 0.05 degrees or more.
constexpr std::int32_t kMaxProjectedMarks = 1 << 20;

// An item that a parameter value does not have.
class EStringListError : public LibraryError {
 public:
  using LibraryError::LibraryError;
  const char* ClassName() const noexcept override { return "EStringListError"; }
};

float Single(double v) { return static_cast<float>(v); }

// The socket of one rotation call: every text is sent on it whatever its connect reported, and
// it is disconnected and freed at the end of the call on every path.
class CallLink {
 public:
  CallLink(platform::Env& env, std::uint16_t port) : udp_(env) { udp_.Connect("127.0.0.1", port); }
  ~CallLink() { udp_.Disconnect(); }
  CallLink(const CallLink&) = delete;
  CallLink& operator=(const CallLink&) = delete;

  void Send(std::string_view text) { udp_.Send(text); }

 private:
  TLUDPTest udp_;
};

// Writes element i when the series has it.
void Put(const TFormulaRequest& req, std::int32_t i, float value) {
  if (i >= 0 && i < req.BarCount) req.Results[i] = value;
}

const std::string& ItemAt(const std::vector<std::string>& items, std::size_t i) {
  if (i >= items.size()) {
    throw EStringListError("List index out of bounds (" + std::to_string(i) + ")");
  }
  return items[i];
}

// A decimal number written with the regional separator, held in single precision.
float NumberAt(const std::vector<std::string>& items, std::size_t i, char separator) {
  const std::string& text = ItemAt(items, i);
  const auto v = vx::ParseDecimal(text, separator);
  if (!v) throw EConvertError("\"" + text + "\" is an invalid number");
  return Single(*v);
}

// Characters start+1 to start+len of a text (fewer, or none, when it is shorter).
std::string Mid(std::string_view text, std::size_t start, std::size_t len) {
  if (start >= text.size()) return {};
  return std::string(text.substr(start, len));
}

// The date and time of a YYYYMMDDhhmm text with 0 seconds, in seconds since 1970-01-01 on the
// wall clock. Throws EConvertError when a field is not a number or the date or time does not
// exist.
std::int64_t DateTimeSeconds(const std::string& text) {
  const std::int32_t y = StrToInt(Mid(text, 0, 4));
  const std::int32_t mo = StrToInt(Mid(text, 4, 2));
  const std::int32_t d = StrToInt(Mid(text, 6, 2));
  const std::int32_t h = StrToInt(Mid(text, 8, 2));
  const std::int32_t mi = StrToInt(Mid(text, 10, 2));
  const bool fields_in_range = y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 &&
                               h >= 0 && h <= 23 && mi >= 0 && mi <= 59;
  if (!fields_in_range ||
      !std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{unsigned(mo)},
                                   std::chrono::day{unsigned(d)}}
           .ok()) {
    throw EConvertError("\"" + text + "\" is not a valid date and time");
  }
  return vx::WallClockSeconds({y, mo, d, h, mi, 0, 0});
}

// The flag as its message shows it: a decimal integer, or NAN / INF / -INF.
std::string FlagText(float value, std::optional<std::int64_t> rounded) {
  if (rounded) return std::to_string(*rounded);
  if (std::isnan(value)) return "NAN";
  return value > 0 ? "INF" : "-INF";
}

// What a rotation export does before its own part: read UDP_Port and RunID, open the call's
// socket, send the identification text, check the record, read the parameter value and clear
// the result series; then `body`(socket, value). Every error ends the call with -1: it is logged
// to an existing error_log.txt and, once the socket is open, sent as a status text.
template <typename Body>
int RunRotationExport(platform::Env& env, const TFormulaRequest* req, std::string_view name,
                      std::string_view tag, Body body) {
  if (req == nullptr) return -1;
  std::optional<CallLink> link;
  try {
    const auto values = ReadRegistryValues(env, {"UDP_Port", "RunID"});
    const std::string port = values[0].empty() ? "8180" : values[0];
    const std::string code = CodeOf(*req);
    link.emplace(env, PortOf(port));
    link->Send(TInstrumentIdMessage(values[1], tag, code, req->DataType));

    const std::int32_t n = req->BarCount;
    if (req->Results == nullptr || n < 0 || (n > 0 && req->Bars == nullptr)) {
      AppendLogLine(env, LogFilePath(env),
                    std::string(name) + ": Bars/ResultBuf=nil or NumData invalid: " +
                        std::to_string(n) + std::string(kCrLf));
      return -1;
    }
    const std::string value = vx::IniFile(DataFilePath(env, kDataFile)).ReadString(tag, code, "");
    FillResults(*req, 0.0f);
    return body(*link, value);
  } catch (const std::exception& e) {
    const std::string text = TopExceptionText(e);
    if (link) link->Send(text);
    AppendLogLine(env, LogFilePath(env), std::string(name) + " " + text + std::string(kCrLf));
    return -1;
  }
}

struct PriceParameters {
  float p0 = 0;  // spiral numbers per price unit
  float p1 = 0;  // factor of the last close bounding the upward walk
  float p2 = 0;  // factor of the last close bounding the downward walk
  bool buy = false;
  float b1 = 0, b2 = 0;  // start price and turn per step of the upward walk
  bool sell = false;
  float s1 = 0, s2 = 0;  // the same of the downward walk
};

PriceParameters ParsePriceParameters(const std::string& value, char separator) {
  const auto items = common::SplitCommaList(value);
  PriceParameters p;
  p.p0 = NumberAt(items, 0, separator);
  p.p1 = NumberAt(items, 1, separator);
  p.p2 = NumberAt(items, 2, separator);
  const std::string& word = ItemAt(items, 3);
  if (word == "buy") {
    p.buy = true;
    p.b1 = NumberAt(items, 4, separator);
    p.b2 = NumberAt(items, 5, separator);
    if (items.size() == 9 && items[6] == "sell") {
      p.sell = true;
      p.s1 = NumberAt(items, 7, separator);
      p.s2 = NumberAt(items, 8, separator);
    }
  } else if (word == "sell") {
    p.sell = true;
    p.s1 = NumberAt(items, 4, separator);
    p.s2 = NumberAt(items, 5, separator);
  }
  return p;
}

// The upward walk: the start number turned by 0, -B2, -2 B2, ... degrees, each level divided by
// P0 into elements N-1, N-2, ..., until the first level at or beyond C x P1 has been written or
// element 0 has been.
void WalkUp(const TFormulaRequest& req, const PriceParameters& p, double close) {
  const std::int32_t n = req.BarCount;
  const float start = Single(static_cast<double>(p.p0) * p.b1);
  const double bound = close * p.p1;
  double level = 1.0;
  std::int32_t i = 0;
  while (i < n && bound > level / p.p0) {
    level = RotatePrice(start, Single(-static_cast<double>(i) * p.b2)).Level;
    ++i;
    req.Results[n - i] = Single(level / p.p0);
  }
}

// The downward walk: the level of the start number is tested first; then the start number turned
// by 0, S2, 2 S2, ... degrees, as the upward walk, until a level at or below C x P2.
void WalkDown(const TFormulaRequest& req, const PriceParameters& p, double close) {
  const std::int32_t n = req.BarCount;
  const float start = Single(static_cast<double>(p.p0) * p.s1);
  const double bound = close * p.p2;
  double level = RotatePrice(start, 0.0f).Level;
  std::int32_t i = 0;
  while (i < n && bound < level / p.p0) {
    level = RotatePrice(start, Single(static_cast<double>(i) * p.s2)).Level;
    ++i;
    req.Results[n - i] = Single(level / p.p0);
  }
}

int RaPriceBody(platform::Env& env, const TFormulaRequest& req, CallLink& link,
                const std::string& value) {
  const std::int32_t n = req.BarCount;
  PriceParameters p;
  if (!value.empty()) {
    p = ParsePriceParameters(value, env.regional().DecimalSeparator());

    // The direction flag: the formula's constant first parameter, rounded.
    int flag = 0;
    if (req.Param1 != nullptr && req.Param1Start < 0 && n > 0) {
      const float f = req.Param1[0];
      const auto rounded = vx::RoundToInt64(f);
      if (!rounded || (*rounded != kUpwardFlag && *rounded != kDownwardFlag)) {
        link.Send(std::string(kFlagRejected) + FlagText(f, rounded));
        return -1;
      }
      flag = static_cast<int>(*rounded);
    }

    // A scale that is not a positive number places no price on the spiral: no walk.
    if (n > 0 && p.p0 > 0 && std::isfinite(p.p0)) {
      const double close = req.Bars[n - 1].Close;
      if (flag == kUpwardFlag && p.buy) WalkUp(req, p, close);
      if (flag == kDownwardFlag && p.sell) WalkDown(req, p, close);
    }
  }

  Put(req, 1, LibraryVersionNumber(env));
  if (p.p0 > 0) Put(req, 2, p.p0);
  if (p.buy) {
    Put(req, 3, 3.0f);
    Put(req, 4, p.b1);
    Put(req, 5, p.b2);
  }
  if (p.sell) {
    Put(req, 6, 9.0f);
    Put(req, 7, p.s1);
    Put(req, 8, p.s2);
  }
  return 1;
}

struct TimeParameters {
  std::int64_t zero_point = 0;     // D1 in wall-clock seconds
  std::int64_t first_point = 0;    // D2 in wall-clock seconds
  float turn = 0;                  // X: degrees per step, positive toward larger numbers
  float header[4] = {0, 0, 0, 0};  // yymmdd and hhmm of D1, then of D2
};

TimeParameters ParseTimeParameters(const std::string& value, char separator) {
  const auto items = common::SplitCommaList(value);
  const std::string& d1 = ItemAt(items, 0);
  const std::string& d2 = ItemAt(items, 1);
  TimeParameters t;
  t.turn = NumberAt(items, 2, separator);
  t.zero_point = DateTimeSeconds(d1);
  t.first_point = DateTimeSeconds(d2);
  t.header[0] = static_cast<float>(StrToInt(Mid(d1, 2, 6)));
  t.header[1] = static_cast<float>(StrToInt(Mid(d1, 8, 6)));
  t.header[2] = static_cast<float>(StrToInt(Mid(d2, 2, 6)));
  t.header[3] = static_cast<float>(StrToInt(Mid(d2, 8, 6)));
  return t;
}

int RaTimeBody(platform::Env& env, const TFormulaRequest& req, CallLink& link,
               const std::string& value) {
  const std::int32_t n = req.BarCount;
  const bool have_value = !value.empty();
  TimeParameters t;
  if (have_value) {
    t = ParseTimeParameters(value, env.regional().DecimalSeparator());

    // The zero-point bar: the first bar from bar 20 on at or after D1.
    std::int32_t zi = 0;
    for (std::int32_t i = kMarkOffset; i < n; ++i) {
      if (BarSeconds(req.Bars[i]) >= t.zero_point) {
        Put(req, i - kMarkOffset, kZeroPointMark);
        zi = i;
        link.Send("Zero Point NO. is " + std::to_string(zi) + " #" +
                  env.regional().ShortDate(BarTime(req.Bars[i])));
        break;
      }
    }

    // The first-point bar: the first bar from the zero-point bar on at or after D2.
    std::int32_t fi = 0;
    bool first_found = false;
    for (std::int32_t i = zi; i < n; ++i) {
      if (BarSeconds(req.Bars[i]) >= t.first_point) {
        Put(req, i - kMarkOffset, kFirstPointMark);
        fi = i;
        first_found = true;
        link.Send("First P_ NO. is " + std::to_string(fi));
        break;
      }
    }

    // The projection: the bar distance turned by -X, -2X, ...; each level counted from the
    // zero-point bar is marked, until a level would put a mark past the last bar. It needs the
    // first point (its distance from the zero point) and a positive, finite turn.
    if (first_found && t.turn > 0 && std::isfinite(t.turn)) {
      const float distance = static_cast<float>(fi - zi);
      const float step = Single(-static_cast<double>(t.turn));
      const double last_level = static_cast<double>(n - 1) - zi + kMarkOffset;
      double level = RotatePrice(distance, step).Level;
      for (std::int32_t u = 1; level <= last_level && u <= kMaxProjectedMarks;) {
        ++u;
        // 0 <= level <= last_level keeps the element at or below N-1.
        const auto element =
            static_cast<std::int32_t>(std::trunc(static_cast<double>(zi) + level)) - kMarkOffset;
        Put(req, element, kProjectedMark);
        const float turn = Single(static_cast<double>(u) * step);
        if (!std::isfinite(turn)) break;
        level = RotatePrice(distance, turn).Level;
      }
    }
  }

  Put(req, 1, LibraryVersionNumber(env));
  if (have_value) {
    for (std::int32_t k = 0; k < 4; ++k) Put(req, 2 + k, t.header[k]);
    Put(req, 6, t.turn);
  } else {
    for (std::int32_t k = 2; k <= 6; ++k) Put(req, k, 0.0f);
  }
  return 1;
}

}  // namespace

int RaPrice(platform::Env& env, const TFormulaRequest* req) {
  return RunRotationExport(env, req, "RA_Price", kPriceTag,
                           [&](CallLink& link, const std::string& value) {
                             return RaPriceBody(env, *req, link, value);
                           });
}

int RaTime(platform::Env& env, const TFormulaRequest* req) {
  return RunRotationExport(
      env, req, "RA_Time", kTimeTag,
      [&](CallLink& link, const std::string& value) { return RaTimeBody(env, *req, link, value); });
}

}  // namespace vorlix
