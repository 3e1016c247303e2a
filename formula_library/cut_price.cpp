#include "formula_library/cut_price.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "formula_library/number_text.h"
#include "geometry/square.h"

namespace vorlix {
namespace {

constexpr std::int32_t kCutMinBars = 10;   // bar N-10 is read
constexpr std::int32_t kRingMinBars = 53;  // element N-53 is written
// The trace text of a cut-short bar: counted from the end, the ...th one.
constexpr std::string_view kFromEnd = "倒数第";
constexpr std::string_view kOne = "个";

struct Zoom {
  float rate = 0;       // Z
  float source = 1.0f;  // 5.0 from the file, 1.0 automatic
};

// What both exports do after the request check: the zoom text (in the section named by the
// export's tag) is read and reported, and Z chosen. Throws EConvertError for a zoom text that is
// not a number.
Zoom ChooseZoom(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  const std::string text = common::ReadIniValue(
      common::DataFilePath(call.env(), common::kRotationFile), call.tag(), call.code());
  call.Send("zoomRate=" + text);
  Zoom z;
  if (!text.empty()) {
    const auto v = common::ParseDecimal(text, call.env().regional().DecimalSeparator());
    if (!v) throw EConvertError("\"" + text + "\" is an invalid floating point value");
    z.rate = static_cast<float>(*v);
  }
  if (z.rate == 0) {
    z.rate = AutoZoomRate(req.Bars[req.BarCount - 1].Close);
    z.source = 1.0f;
  } else {
    z.source = 5.0f;
  }
  return z;
}

void WriteHeader(platform::Env& env, const TFormulaRequest& req, const Zoom& z) {
  req.Results[1] = LibraryVersionNumber(env);
  req.Results[2] = z.rate;
  req.Results[3] = z.source;
}

// A zoomed value as a spiral number: truncated toward zero (S_CutPrice) or rounded with halves
// to even (BA_Price) to a 32-bit integer; nullopt when it is no number in that range.
std::optional<std::int32_t> TruncatedNumber(double v) { return common::TruncToInt32(v); }
std::optional<std::int32_t> RoundedNumber(double v) {
  const auto r = common::RoundToInt64(v);
  if (!r || *r < INT32_MIN || *r > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*r);
}

std::string CutText(int i, float close, char separator) {
  std::string t(kFromEnd);
  t += std::to_string(i);
  t += kOne;
  t += SingleText(close, separator);
  t += ":canShortCut-------";
  return t;
}

// The eight cross levels around the most recent cut-short close among bars N-2 .. N-10, or all 0
// when none can be cut short.
TCircle CrossLevels(ExportCall& call, float zoom, float last) {
  const TFormulaRequest& req = call.req();
  const char separator = call.env().regional().DecimalSeparator();
  TCircle circle;
  const std::int32_t n = req.BarCount;
  const double z = zoom;
  const double p = last;
  for (int i = 2; i <= 10; ++i) {
    const float b = req.Bars[n - i].Close;
    const auto c = TruncatedNumber(z * static_cast<double>(b));
    if (!c || !circle.CanCutShort(*c)) continue;
    circle.SetCrossLevels(*c);
    const double low = static_cast<double>(circle.LowMirror) / z;
    const double high = static_cast<double>(circle.HighMirror) / z;
    if (low < p && p < high) {
      call.Send(CutText(i, b, separator));
    } else {
      // Re-centre once on the mirror beyond which the last close lies. A mirror past the 32-bit
      // range (numbers near 2^31) has no cell to re-centre on: the levels then stay.
      std::optional<std::int32_t> centre;
      if (p < low) {
        centre = TruncatedNumber(circle.LowMirror);
      } else if (p > high) {
        centre = TruncatedNumber(circle.HighMirror);
      }
      if (centre) circle.SetCrossLevels(*centre);
      call.Send(CutText(i, b, separator) + std::string(kCrLf) + "continue shortcut----");
    }
    return circle;
  }
  call.Send("10 record not canShortCut!!!");
  circle.Reset();
  return circle;
}

}  // namespace

float AutoZoomRate(float close) {
  const auto c = common::RoundToInt64(close);
  if (!c || *c < 0 || *c >= 10000) return 0.01f;
  if (*c == 0) return 1000.0f;
  if (*c <= 9) return 100.0f;
  if (*c <= 99) return 10.0f;
  if (*c <= 999) return 1.0f;
  return 0.1f;
}

namespace {

int SCutPriceBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  if (!HasBarsAndResults(req, kCutMinBars)) return -1;

  const Zoom z = ChooseZoom(call);
  const std::int32_t n = req.BarCount;
  FillResults(req, 0.0f);

  const float last = req.Bars[n - 1].Close;
  const TCircle circle = CrossLevels(call, z.rate, last);
  const float levels[8] = {circle.LowMirror,     circle.LowMirrorMid, circle.LowCorner,
                           circle.LowMid,        circle.HighMid,      circle.HighCorner,
                           circle.HighMirrorMid, circle.HighMirror};
  for (int q = 0; q < 8; ++q) {
    req.Results[n - 8 + q] =
        static_cast<float>(static_cast<double>(levels[q]) / static_cast<double>(z.rate));
  }
  WriteHeader(call.env(), req, z);
  return 1;
}

int BAPriceBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  if (!HasBarsAndResults(req, kRingMinBars)) return -1;

  const Zoom z = ChooseZoom(call);
  call.Send("22----");
  const std::int32_t n = req.BarCount;
  FillResults(req, 0.0f);

  std::string trace = "22----";
  const auto x =
      RoundedNumber(static_cast<double>(z.rate) * static_cast<double>(req.Bars[n - 1].Close));
  if (x && *x >= 0) {
    // The ring of X as the spiral places it: the ceiling of the single-precision estimate of
    // (sqrt(X) - 1) / 2, taken exactly (X = 0 and X = 1 give ring 0).
    TCircle circle;
    circle.SetNumber(*x);
    const std::int64_t k = circle.Ring;
    const char separator = call.env().regional().DecimalSeparator();
    std::int32_t element = n - 53;
    for (std::int64_t j = k - 1; j <= k + 1; ++j) {
      const std::int64_t s = 2 * j + 1;
      const double top = static_cast<double>(s * s);
      for (int m = 15; m >= 0; --m) {
        const double level =
            (top - static_cast<double>(s - 1) * m * 0.25) / static_cast<double>(z.rate);
        req.Results[element++] = static_cast<float>(level);
        trace += ' ';
        trace += GeneralNumberText(level, 15, separator);
      }
    }
  }
  call.Send(trace);
  WriteHeader(call.env(), req, z);
  return 1;
}

}  // namespace

int SCutPrice(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("S_CutPrice"), SCutPriceBody);
}

int BAPrice(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("BA_Price"), BAPriceBody);
}

}  // namespace vorlix
