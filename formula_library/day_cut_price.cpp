// TWLIST_CD_Sorvane3: day-cut price levels.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/comma_list.h"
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

// Steps 4 to 10: rate, zero date, parameter tail, levels, heartbeat and header, between the
// frame's sockets and its identification datagram.
int Sorvane3Body(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  platform::Env& env = call.env();

  // Rate and price switch: "rate,ON|OFF,..." (a value without a comma is not an entry).
  float rate = 0.0f;
  bool rate_entry = false;
  bool price_on = false;
  const std::string rate_value = common::ReadIniValue(
      common::DataFilePath(env, common::kDayCutRateFile), common::kTagDayCut, call.code());
  if (rate_value.find(',') != std::string::npos) {
    rate_entry = true;
    const std::vector<std::string> items = common::SplitCommaList(rate_value);
    if (!items.empty()) {
      const auto r = common::ParseDecimal(items[0], env.regional().DecimalSeparator());
      // A number beyond the range of a 32-bit float does not convert either.
      if (r && std::isfinite(static_cast<float>(*r))) {
        rate = static_cast<float>(*r);
      } else {
        call.Send(kRateFailureBegin);
        call.Send(items[0]);
        call.Send(kRateFailureEnd);
      }
    }
    if (items.size() >= 2 && items[1] == "ON") price_on = true;
  }

  // Zero date: "yymmdd" of the years 2000 to 2099; further characters are ignored.
  std::optional<std::chrono::year_month_day> zero_date;
  const std::string date_value = common::ReadIniValue(
      common::DataFilePath(env, common::kDayCutDateFile), common::kTagDayCut, call.code());
  if (!date_value.empty()) call.Send("** " + date_value + " **");
  if (date_value.size() >= 6) {
    const std::string text = "20" + date_value.substr(0, 2) + "-" + date_value.substr(2, 2) + "-" +
                             date_value.substr(4, 2);
    zero_date = ParseDashedDate(text);
    if (!zero_date) call.Send(kDateFailure + text);
  }

  if (req.Results == nullptr) throw EArgumentNilException("Results series is nil");
  const std::int32_t n = req.BarCount;
  FillResults(req, 0.0f);

  // The last four values of Param1: report, base index, upper and lower bound.
  std::optional<std::int32_t> base = 0;
  float hi = 0.0f;
  float lo = 0.0f;
  if (n >= 5) {
    const float* p = req.Param1;
    if (p == nullptr) throw EArgumentNilException("Param1 series is nil");
    call.Send(call.run_id() + ":" + common::kTagDayCut + ":PAram1=" + ParamText(p[n - 1]) + "  " +
              ParamText(p[n - 2]) + "  " + ParamText(p[n - 3]) + "  " + ParamText(p[n - 4]) +
              std::string(kCrLf));
    // A base index that is no 32-bit integer (not a number, infinite, huge) places no level.
    base = common::TruncToInt32(p[n - 2]);
    hi = p[n - 3];
    lo = p[n - 4];
  } else {
    call.Send(kFewValues);
  }

  if (rate_entry && zero_date && price_on) {
    const std::vector<std::int32_t> numbers =
        DayCutDiagonalNumbers(TCircle::DateToDayNumber(*zero_date), DayCutPriceRing);
    if (!(std::fabs(rate) > DayCutRateEpsilon)) {
      call.Send(kZeroRate);
    } else if (base) {
      // From element base-1 downward, while the element lies in 6..n-1.
      std::int64_t index = static_cast<std::int64_t>(*base) - 1;
      for (const std::int32_t v : SelectPriceLevels(numbers, rate, lo, hi)) {
        if (index < LowestLevelIndex || index > static_cast<std::int64_t>(n) - 1) break;
        req.Results[index] = static_cast<float>(static_cast<double>(v) / rate);
        --index;
      }
    }
  }

  call.TestHeartbeat();

  // The header; a series shorter than six elements gets only the elements it has.
  PutResult(req, 1, LibraryVersionNumber(env));
  PutResult(req, 2, rate);
  if (price_on) PutResult(req, 3, kPriceOnMark);
  PutResult(req, 4, hi);
  PutResult(req, 5, lo);
  return 1;
}

}  // namespace

int TwListCdSorvane3(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("TWLIST_CD_Sorvane3"), Sorvane3Body);
}

}  // namespace vorlix
