#include "formula_library/rotation_exports.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/comma_list.h"
#include "common/contract.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "formula_library/rotation_spiral.h"

namespace vorlix {
namespace {

// Followed by the rejected direction flag.
constexpr std::string_view kFlagRejected = "多空参数未输入, buySell_flag is :";

constexpr int kUpwardFlag = 30;
constexpr int kDownwardFlag = 90;

// RA_Time: the zero point is searched from this bar on, and every mark lies this many elements
// before its bar.
constexpr std::int32_t kMarkOffset = 20;
constexpr float kZeroPointMark = 99.0f;
constexpr float kFirstPointMark = 98.0f;
constexpr float kProjectedMark = 80.0f;

float Single(double v) { return static_cast<float>(v); }

const std::string& ItemAt(const std::vector<std::string>& items, std::size_t i) {
  if (i >= items.size()) {
    throw EStringListError("List index out of bounds (" + std::to_string(i) + ")");
  }
  return items[i];
}

// A decimal number written with the regional separator, held in single precision.
float NumberAt(const std::vector<std::string>& items, std::size_t i, char separator) {
  const std::string& text = ItemAt(items, i);
  const auto v = common::ParseDecimal(text, separator);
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
  return common::WallClockSeconds({y, mo, d, h, mi, 0, 0});
}

// The flag as its message shows it: a decimal integer, or NAN / INF / -INF.
std::string FlagText(float value, std::optional<std::int64_t> rounded) {
  if (rounded) return std::to_string(*rounded);
  if (std::isnan(value)) return "NAN";
  return value > 0 ? "INF" : "-INF";
}

// What both exports do before their walks: the instrument's parameter value (in the section
// named by the export's tag) and the result series cleared. nullopt, with the guard text logged,
// when Results is missing, BarCount is negative, or Bars is missing with bars to read.
std::optional<std::string> ReadParameterValue(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  const std::int32_t n = req.BarCount;
  if (req.Results == nullptr || n < 0 || (n > 0 && req.Bars == nullptr)) {
    call.Log(std::string(call.name()) +
             ": Bars/ResultBuf=nil or NumData invalid: " + std::to_string(n) + std::string(kCrLf));
    return std::nullopt;
  }
  std::string value = common::ReadIniValue(common::DataFilePath(call.env(), common::kRotationFile),
                                           call.tag(), call.code());
  FillResults(req, 0.0f);
  return value;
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

int RaPriceBody(ExportCall& call) {
  const std::optional<std::string> value = ReadParameterValue(call);
  if (!value) return -1;
  const TFormulaRequest& req = call.req();
  const std::int32_t n = req.BarCount;
  PriceParameters p;
  if (!value->empty()) {
    p = ParsePriceParameters(*value, call.env().regional().DecimalSeparator());

    // The direction flag: the formula's constant first parameter, rounded.
    int flag = 0;
    if (req.Param1 != nullptr && req.Param1Start < 0 && n > 0) {
      const float f = req.Param1[0];
      const auto rounded = common::RoundToInt64(f);
      if (!rounded || (*rounded != kUpwardFlag && *rounded != kDownwardFlag)) {
        call.Send(std::string(kFlagRejected) + FlagText(f, rounded));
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

  PutResult(req, 1, LibraryVersionNumber(call.env()));
  if (p.p0 > 0) PutResult(req, 2, p.p0);
  if (p.buy) {
    PutResult(req, 3, 3.0f);
    PutResult(req, 4, p.b1);
    PutResult(req, 5, p.b2);
  }
  if (p.sell) {
    PutResult(req, 6, 9.0f);
    PutResult(req, 7, p.s1);
    PutResult(req, 8, p.s2);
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

// The first step in (lo, hi] at which `reached` holds, for a condition that holds from some
// step on and holds at hi (lo is 0 or a step where it does not hold). Steps are whole numbers
// held in double; past 2^53 the nearest representable ones stand in for them.
template <typename Reached>
double FirstStepReaching(double lo, double hi, Reached reached) {
  for (;;) {
    const double mid = std::floor(lo + (hi - lo) / 2);
    if (mid <= lo || mid >= hi) return hi;
    if (reached(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
}

// The steps of RA_Time's walk at which the level does not follow its neighbours.
//
// Turned by a negative angle, the level grows with each step, except at one angle per turn: for
// a point below 225 degrees, the rest a of the turn puts the point into the next ring when the
// exact sum A0 + a lies below -135, while the angle s = A0 + a, rounded to float, is what is
// wrapped to [0, 360) and measured. Where that sum lies within half an ulp below -135, s rounds
// to -135 itself and wraps to 225: the ray meets the next ring at its largest number, one ring
// further than the angles on either side. Each such angle is reached by a run of steps; the
// first step of the run and the first one after it are returned, in ascending order, up to u_max.
std::vector<double> SeamSteps(float distance, float step, double u_max, double past) {
  std::vector<double> steps;
  const double a0 = LocatePrice(distance).Angle;
  if (!(a0 < 225)) return steps;
  auto angle_at = [&](double u) { return Single(u * step); };
  // Past turn `past` every level lies past the last bar (see ProjectTimeMarks).
  const double turns = std::min(std::ceil(u_max * -static_cast<double>(step) / 360.0), past) + 1;
  for (double k = 0; k <= turns; ++k) {
    // The float rests a of the turn that meet the seam (at most one; its neighbours checked).
    float a = Single(-135.0 - a0);
    for (int i = 0; i < 2; ++i) a = std::nextafter(a, 0.0f);
    for (int i = 0; i < 5; ++i, a = std::nextafter(a, -1000.0f)) {
      const double sum = a0 + static_cast<double>(a);
      if (!(sum < -135 && Single(sum) == -135.0f && a > -360 && a <= 0)) continue;
      const double angle = static_cast<double>(a) - 360.0 * k;
      if (Single(angle) != angle) continue;  // no float angle of this turn has that rest
      if (!(angle_at(u_max) <= angle)) continue;
      steps.push_back(FirstStepReaching(0, u_max, [&](double u) { return angle_at(u) <= angle; }));
      if (angle_at(u_max) < angle) {
        steps.push_back(FirstStepReaching(0, u_max, [&](double u) { return angle_at(u) < angle; }));
      }
    }
  }
  std::sort(steps.begin(), steps.end());
  return steps;
}

}  // namespace

// The walk ends for every turn X > 0, and this loop with it: a turn by a of 0 or less reaches
// ring r - trunc(a / 360) or the next one, at least ring trunc(|a| / 360), and every level of
// ring k is at least (2k - 1)^2. So once |u x X| reaches 360 x `past` degrees, `past` being a
// ring whose smallest level lies beyond the last bar's, the level is past the last bar: the walk
// has ended by step u_max, whatever the rounding of the levels. The steps are counted in double
// (u_max is finite for every finite X > 0, up to about 10^52 for the smallest float), and each
// step moves u up, so the loop ends.
//
// A walk of up to `single_step_walk` steps is taken step by step. A longer one (a tiny turn: many
// steps per element) is taken in strides: from each mark, the next step whose element differs or
// whose level ends the walk is found by doubling the stride and halving back, which holds
// because the levels grow with the steps between the seam steps (see SeamSteps); each seam step,
// and the step after its run, is visited itself. The marks are those of the single steps, at a
// cost of a few dozen levels per element instead of billions of steps.
void ProjectTimeMarks(const TFormulaRequest& req, std::int32_t zi, std::int32_t fi, float turn,
                      double single_step_walk) {
  const float distance = static_cast<float>(fi - zi);
  // A distance off the spiral has level 0 at every turn; the walk would never end.
  if (!PriceOnSpiral(distance)) return;
  const float step = Single(-static_cast<double>(turn));
  const double last_level = static_cast<double>(req.BarCount - 1) - zi + kMarkOffset;
  const double past = std::ceil((std::sqrt(last_level * 1.001 + 2.0) + 1.0) / 2.0) + 1.0;
  const double u_max = std::ceil(360.0 * past / static_cast<double>(turn) * (1.0 + 1e-6)) + 1.0;

  auto level_at = [&](double u) {
    return static_cast<double>(RotatePrice(distance, Single(u * step)).Level);
  };
  // 0 <= level <= last_level keeps the element at or below N-1.
  auto element_of = [&](double level) {
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(zi) + level)) - kMarkOffset;
  };
  const bool strides = u_max > single_step_walk;
  const std::vector<double> seams =
      strides ? SeamSteps(distance, step, u_max, past) : std::vector<double>{};
  auto next_seam = seams.begin();

  double u = 1;
  double level = level_at(u);
  while (level <= last_level) {
    const std::int32_t element = element_of(level);
    PutResult(req, element, kProjectedMark);
    if (u >= u_max) break;
    if (!strides) {
      u += 1;
      level = level_at(u);
      continue;
    }
    // The next step after u that leaves this element or ends the walk, or the next seam step:
    // between u and `limit` the levels grow, so lo never moves, hi does (or is the limit).
    while (next_seam != seams.end() && *next_seam <= u) ++next_seam;
    const double limit = next_seam != seams.end() ? std::min(*next_seam, u_max) : u_max;
    auto moves = [&](double l) { return !(l <= last_level) || element_of(l) != element; };
    double lo = u;
    double hi = u;
    for (double span = 1;; span *= 2) {
      hi = std::min(u + span, limit);
      if (hi <= lo) continue;  // past 2^53 a small span adds nothing
      if (hi >= limit || moves(level_at(hi))) break;
      lo = hi;
    }
    u = FirstStepReaching(lo, hi, [&](double s) { return s >= limit || moves(level_at(s)); });
    level = level_at(u);
  }
}

namespace {

int RaTimeBody(ExportCall& call) {
  const std::optional<std::string> value = ReadParameterValue(call);
  if (!value) return -1;
  const TFormulaRequest& req = call.req();
  platform::Env& env = call.env();
  const std::int32_t n = req.BarCount;
  const bool have_value = !value->empty();
  TimeParameters t;
  if (have_value) {
    t = ParseTimeParameters(*value, env.regional().DecimalSeparator());

    // The zero-point bar: the first bar from bar 20 on at or after D1.
    std::int32_t zi = 0;
    for (std::int32_t i = kMarkOffset; i < n; ++i) {
      if (BarSeconds(req.Bars[i]) >= t.zero_point) {
        PutResult(req, i - kMarkOffset, kZeroPointMark);
        zi = i;
        call.Send("Zero Point NO. is " + std::to_string(zi) + " #" +
                  env.regional().ShortDate(BarTime(req.Bars[i])));
        break;
      }
    }

    // The first-point bar: the first bar from the zero-point bar on at or after D2.
    std::int32_t fi = 0;
    bool first_found = false;
    for (std::int32_t i = zi; i < n; ++i) {
      if (BarSeconds(req.Bars[i]) >= t.first_point) {
        PutResult(req, i - kMarkOffset, kFirstPointMark);
        fi = i;
        first_found = true;
        call.Send("First P_ NO. is " + std::to_string(fi));
        break;
      }
    }

    // The projection needs the first point (its distance from the zero point) and a positive,
    // finite turn; with a turn of 0 or less the levels do not grow and the walk would not end.
    if (first_found && t.turn > 0 && std::isfinite(t.turn)) ProjectTimeMarks(req, zi, fi, t.turn);
  }

  PutResult(req, 1, LibraryVersionNumber(env));
  if (have_value) {
    for (std::int32_t k = 0; k < 4; ++k) PutResult(req, 2 + k, t.header[k]);
    PutResult(req, 6, t.turn);
  } else {
    for (std::int32_t k = 2; k <= 6; ++k) PutResult(req, k, 0.0f);
  }
  return 1;
}

}  // namespace

int RaPrice(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("RA_Price"), RaPriceBody);
}

int RaTime(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("RA_Time"), RaTimeBody);
}

}  // namespace vorlix
