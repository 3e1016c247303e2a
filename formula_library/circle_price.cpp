#include "formula_library/circle_price.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/comma_list.h"
#include "common/contract.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"

namespace vorlix {
namespace {

constexpr const char* kIniName = "circleVorlix.ini";
constexpr std::int32_t kMinBars = 10;  // the header reaches element 9

struct LadderSettings {
  float low = 0;   // L
  float high = 0;  // H
  float up = 0;    // Up: the band's top is Up * c
  float down = 0;  // Dn: the band's bottom is Dn * c
  std::int32_t mode = 0;
  std::int32_t n = 1;
  std::int32_t t = 6;
};

float DecimalItem(const std::string& text, char separator) {
  const auto v = common::ParseDecimal(text, separator);
  if (!v) throw EConvertError("\"" + text + "\" is an invalid floating point value");
  return static_cast<float>(*v);
}

LadderSettings ParseSettings(const std::string& value, char separator) {
  const std::vector<std::string> items = common::SplitCommaList(value);
  if (items.size() < 7) {
    throw EConvertError("\"" + value + "\" holds " + std::to_string(items.size()) +
                        " items where L,H,Up,Dn,mode,n,t are needed");
  }
  LadderSettings s;
  s.low = DecimalItem(items[0], separator);
  s.high = DecimalItem(items[1], separator);
  s.up = DecimalItem(items[2], separator);
  s.down = DecimalItem(items[3], separator);
  s.mode = StrToInt(items[4]);
  s.n = StrToInt(items[5]);
  s.t = StrToInt(items[6]);
  return s;
}

// The step count: the host's constant first parameter to the nearest whole number (halves to
// even), 6 without one; nullopt when the constant is NaN or infinite. The whole number is kept
// as a double: a single may hold whole numbers far beyond the 32-bit range.
std::optional<double> StepCount(const TFormulaRequest& req) {
  if (req.Param1 == nullptr || req.Param1Start >= 0) return 6.0;
  const double k = common::RoundHalfEven(static_cast<double>(req.Param1[0]));
  if (!std::isfinite(k)) return std::nullopt;
  return k;
}

// Writes the rungs of one call. Rung h (from 1) goes to element n - h; `h` runs through both
// walks of a mode and never passes n, so every element written lies in 0 .. n-1.
//
// The first rung of a mode, L or H itself, needs no spacing. Every later rung lies one spacing
// k * step further toward the walk's bound; when that spacing is not positive (k = 0, H = L, k
// and H - L of opposite signs, or a NaN step) no later rung moves toward the bound and each
// walk ends at that point. A positive spacing moves every walk; one too fine to change a single
// still ends at the first element.
class Ladder {
 public:
  Ladder(float* results, std::int32_t n, double k, float step)
      : results_(results), n_(n), k_(k), step_(step), moves_(k * static_cast<double>(step) > 0) {}

  // Mode 1: climb from L to the band's top, then descend from L to its bottom.
  void Mode1(float low, double top, double bottom) {
    float g = 0;
    while (g < top && Room() && (h_ == 0 || moves_)) {
      g = Rung(low, h_);
      ++h_;
      if (g >= bottom) Put(g);
    }
    if (low > bottom) {
      g = low;
      for (std::int64_t j = 1; g > bottom && Room() && moves_; ++j) {
        g = Rung(low, -static_cast<double>(j));
        ++h_;
        if (g >= bottom) Put(g);
      }
    }
  }

  // Mode 2: descend from H to the band's bottom, then climb from H to its top.
  void Mode2(float high, double top, double bottom) {
    float g = high;
    while (g > bottom && Room() && (h_ == 0 || moves_)) {
      g = Rung(high, -static_cast<double>(h_));
      ++h_;
      if (g <= top) Put(g);
    }
    if (high < top) {
      g = high;
      for (std::int64_t j = 1; g < top && Room() && moves_; ++j) {
        g = Rung(high, static_cast<double>(j));
        ++h_;
        Put(g);
      }
    }
  }

 private:
  bool Room() const { return h_ < n_; }
  // base + j * k * step in double precision, stored as a single (infinite beyond its range);
  // the rung at j = 0 is the base itself.
  float Rung(float base, double j) const {
    const double jk = j * k_;
    if (jk == 0) return base;
    return static_cast<float>(static_cast<double>(base) + jk * static_cast<double>(step_));
  }
  void Put(float g) { results_[n_ - h_] = g; }

  float* results_;
  std::int32_t n_;
  double k_;
  float step_;
  bool moves_;
  std::int32_t h_ = 0;
};

// The walks and the header, after the identification text.
int Circle24PriceBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  if (!HasBarsAndResults(req, kMinBars)) return -1;

  const std::int32_t n = req.BarCount;
  const std::optional<double> k = StepCount(req);
  FillResults(req, 0.0f);

  // The section is the export's tag.
  const std::string value =
      common::ReadIniValue(common::DataFilePath(call.env(), kIniName), call.tag(), call.code());
  LadderSettings s;
  if (!value.empty()) {
    s = ParseSettings(value, call.env().regional().DecimalSeparator());
    const float c = req.Bars[n - 1].Close;
    const float step =
        static_cast<float>((static_cast<double>(s.high) - static_cast<double>(s.low)) / 24.0);
    // The band's bounds stay in double precision.
    const double top = static_cast<double>(s.up) * static_cast<double>(c);
    const double bottom = static_cast<double>(s.down) * static_cast<double>(c);
    if (k) {
      Ladder ladder(req.Results, n, *k, step);
      if (s.mode == 1) ladder.Mode1(s.low, top, bottom);
      if (s.mode == 2) ladder.Mode2(s.high, top, bottom);
    }
  }

  float* r = req.Results;
  r[1] = LibraryVersionNumber(call.env());
  r[2] = s.low;
  r[3] = s.high;
  r[4] = s.up;
  r[5] = s.down;
  r[6] = static_cast<float>(s.mode);
  r[7] = static_cast<float>(s.n);
  r[8] = static_cast<float>(s.t);
  r[9] = static_cast<float>(n);
  return 1;
}

}  // namespace

int Circle24Price(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("circle24_Price"), Circle24PriceBody);
}

}  // namespace vorlix
