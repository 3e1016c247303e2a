// TWLIST_CD_Sorvane3: day-cut price levels.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "formula_library/day_cut.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "formula_library/number_text.h"
#include "geometry/square.h"

namespace vorlix {
namespace {

constexpr float kPriceOnMark = 5.0f;

// Status texts (UTF-8; the colons after 异常 and Exception and the commas of the warnings are
// full-width, the trailing blanks belong to the texts).
constexpr const char* kRateFailureBegin = "异常：dayCut_Rate := strtofloat(lines[0]) ";
constexpr const char* kRateFailureEnd = "异常描述结束---";
constexpr const char* kDateFailure = "Exception：strtodate String Parsing Failed ";
constexpr const char* kFewValues = "Warning:NumData < 5，Param1 not enough";
constexpr const char* kZeroRate = "Warning: dayCut_Rate = 0，skip Price calculation ";

// A Param1 value as the status text shows it.
std::string ParamText(float v) { return SingleText(v, '.', SingleFormat::kShortest); }

}  // namespace

std::vector<std::int32_t> SelectPriceLevels(const std::vector<std::int32_t>& numbers, float rate,
                                            float lo, float hi) {
  const double r = rate;
  const double low = lo;
  const double high = hi;
  std::optional<std::int32_t> below;
  std::optional<std::int32_t> above;
  std::vector<std::int32_t> out;
  std::vector<std::int32_t> inner;
  for (const std::int32_t v : numbers) {
    const double level = static_cast<double>(v) / r;
    if (level <= low) below = v;  // the last one met is the largest
    if (level >= high && !above) above = v;
    if (level > low && level < high) inner.push_back(v);
  }
  if (below) out.push_back(*below);
  out.insert(out.end(), inner.begin(), inner.end());
  if (above) out.push_back(*above);
  return out;
}

namespace {

// The stored rate and price switch (common::DayCutRateText).
struct RateEntry {
  bool present = false;
  float rate = 0.0f;  // 0.0 until item 0 converts
  bool price_on = false;
};

RateEntry ReadRate(ExportCall& call) {
  RateEntry e;
  const std::string value = common::ReadIniValue(
      common::DataFilePath(call.env(), common::kDayCutRateFile), common::kTagDayCut, call.code());
  const auto stored = common::ParseDayCutRate(value, common::RateItems::kCommaList);
  if (!stored) return e;
  e.present = true;
  const auto r = common::ParseDecimal(stored->rate, call.env().regional().DecimalSeparator());
  // A number beyond the range of a 32-bit float does not convert either.
  if (r && std::isfinite(static_cast<float>(*r))) {
    e.rate = static_cast<float>(*r);
  } else {
    call.Send(kRateFailureBegin);
    call.Send(stored->rate);
    call.Send(kRateFailureEnd);
  }
  e.price_on = stored->price_on;
  return e;
}

// The stored zero date: "yymmdd" of the years 2000 to 2099; further characters are ignored.
std::optional<std::chrono::year_month_day> ReadZeroDate(ExportCall& call) {
  const std::string value = common::ReadIniValue(
      common::DataFilePath(call.env(), common::kDayCutDateFile), common::kTagDayCut, call.code());
  if (!value.empty()) call.Send("** " + value + " **");
  if (value.size() < 6) return std::nullopt;
  const common::DayCutDateFields f = common::SplitDayCutDateText(value);
  // "20yy-mm-dd": the century of common::FullYear in front of the stored two-digit year.
  std::string text = std::to_string(common::FullYear(0) / 100);
  text.append(f.year).append("-").append(f.month).append("-").append(f.day);
  const auto date = ParseDashedDate(text);
  if (!date) call.Send(kDateFailure + text);
  return date;
}

// The last four values of Param1: reported, then the base index and the upper and lower bound;
// with fewer than five elements base 0 and both bounds 0.
struct ParamTail {
  std::optional<std::int32_t> base = 0;  // none: no 32-bit integer, no level is placed
  float hi = 0.0f;
  float lo = 0.0f;
};

ParamTail ReadParamTail(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  const std::int32_t n = req.BarCount;
  ParamTail t;
  if (n < 5) {
    call.Send(kFewValues);
    return t;
  }
  const float* p = req.Param1;
  if (p == nullptr) throw EArgumentNilException("Param1 series is nil");
  call.Send(call.run_id() + ":" + common::kTagDayCut + ":PAram1=" + ParamText(p[n - 1]) + "  " +
            ParamText(p[n - 2]) + "  " + ParamText(p[n - 3]) + "  " + ParamText(p[n - 4]) +
            std::string(kCrLf));
  t.base = common::TruncToInt32(p[n - 2]);
  t.hi = p[n - 3];
  t.lo = p[n - 4];
  return t;
}

// The price levels of the zero date, from element base-1 downward while the element lies in
// 6..n-1; none with a rate too small.
void PlaceLevels(ExportCall& call, std::chrono::year_month_day zero_date, float rate,
                 const ParamTail& tail) {
  const TFormulaRequest& req = call.req();
  const std::vector<std::int32_t> numbers =
      DayCutDiagonalNumbers(TCircle::DateToDayNumber(zero_date), DayCutPriceRing);
  if (!(std::fabs(rate) > DayCutRateEpsilon)) {
    call.Send(kZeroRate);
    return;
  }
  if (!tail.base) return;
  std::int64_t index = static_cast<std::int64_t>(*tail.base) - 1;
  for (const std::int32_t v : SelectPriceLevels(numbers, rate, tail.lo, tail.hi)) {
    if (index < LowestLevelIndex || index > static_cast<std::int64_t>(req.BarCount) - 1) break;
    req.Results[index] = static_cast<float>(static_cast<double>(v) / rate);
    --index;
  }
}

// Between the frame's sockets and its identification datagram: rate, zero date, parameter tail,
// levels, heartbeat and header.
int Sorvane3Body(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  const RateEntry rate = ReadRate(call);
  const std::optional<std::chrono::year_month_day> zero_date = ReadZeroDate(call);
  if (req.Results == nullptr) throw EArgumentNilException("Results series is nil");
  FillResults(req, 0.0f);
  const ParamTail tail = ReadParamTail(call);
  if (rate.present && zero_date && rate.price_on) PlaceLevels(call, *zero_date, rate.rate, tail);
  call.TestHeartbeat();

  // The header; a series shorter than six elements gets only the elements it has.
  PutResult(req, 1, LibraryVersionNumber(call.env()));
  PutResult(req, 2, rate.rate);
  if (rate.price_on) PutResult(req, 3, kPriceOnMark);
  PutResult(req, 4, tail.hi);
  PutResult(req, 5, tail.lo);
  return 1;
}

}  // namespace

int TwListCdSorvane3(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("TWLIST_CD_Sorvane3"), Sorvane3Body);
}

}  // namespace vorlix
