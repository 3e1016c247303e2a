#include "formula_library/circle_price.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/comma_list.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "formula_library/list_exports.h"

namespace vorlix {
namespace {

constexpr std::string_view kTag = "circlePrice24";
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

// The step count: the host's constant first parameter rounded (halves to even), 6 without one;
// nullopt when the constant is no whole number in the 32-bit range.
std::optional<std::int32_t> StepCount(const TFormulaRequest& req) {
  if (req.Param1 == nullptr || req.Param1Start >= 0) return 6;
  const auto k = common::RoundToInt64(req.Param1[0]);
  if (!k || *k < INT32_MIN || *k > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*k);
}

// Writes the rungs of one call. Rung h (from 1) goes to element n - h; `h` runs through both
// walks of a mode and never passes n, so every element written lies in 0 .. n-1.
class Ladder {
 public:
  Ladder(float* results, std::int32_t n, std::int32_t k, float step)
      : results_(results), n_(n), k_(k), step_(step) {}

  // Mode 1: climb from L to the band's top, then descend from L to its bottom.
  void Mode1(float low, double top, double bottom) {
    float g = 0;
    while (g < top && Room()) {
      g = Rung(low, h_);
      ++h_;
      if (g >= bottom) Put(g);
    }
    if (low > bottom) {
      g = low;
      for (std::int64_t j = 1; g > bottom && Room(); ++j) {
        g = Rung(low, -j);
        ++h_;
        if (g >= bottom) Put(g);
      }
    }
  }

  // Mode 2: descend from H to the band's bottom, then climb from H to its top.
  void Mode2(float high, double top, double bottom) {
    float g = high;
    while (g > bottom && Room()) {
      g = Rung(high, -static_cast<std::int64_t>(h_));
      ++h_;
      if (g <= top) Put(g);
    }
    if (high < top) {
      g = high;
      for (std::int64_t j = 1; g < top && Room(); ++j) {
        g = Rung(high, j);
        ++h_;
        Put(g);
      }
    }
  }

 private:
  bool Room() const { return h_ < n_; }
  // base + j * k * step, stored in single precision.
  float Rung(float base, std::int64_t j) const {
    const double product = static_cast<double>(j * static_cast<std::int64_t>(k_));
    return static_cast<float>(static_cast<double>(base) + product * static_cast<double>(step_));
  }
  void Put(float g) { results_[n_ - h_] = g; }

  float* results_;
  std::int32_t n_;
  std::int32_t k_;
  float step_;
  std::int32_t h_ = 0;
};

}  // namespace

int Circle24Price(platform::Env& env, const TFormulaRequest* req) {
  if (req == nullptr) return -1;
  try {
    const StatusSettings settings = ReadStatusSettings(env);
    CallSocket status(env, settings.port, SendPolicy::kAlways);
    status.Send(TInstrumentIdMessage(settings.run_id, kTag, CodeOf(*req), req->DataType));
    if (!HasBarsAndResults(*req, kMinBars)) return -1;

    const std::int32_t n = req->BarCount;
    const std::optional<std::int32_t> k = StepCount(*req);
    FillResults(*req, 0.0f);

    const std::string value = common::ReadIniValue(DataFilePath(env, kIniName), kTag, CodeOf(*req));
    LadderSettings s;
    if (!value.empty()) {
      s = ParseSettings(value, env.regional().DecimalSeparator());
      const float c = req->Bars[n - 1].Close;
      const float step =
          static_cast<float>((static_cast<double>(s.high) - static_cast<double>(s.low)) / 24.0);
      // The band's bounds stay in double precision.
      const double top = static_cast<double>(s.up) * static_cast<double>(c);
      const double bottom = static_cast<double>(s.down) * static_cast<double>(c);
      // Only a positive rung spacing k * step lets a walk reach its bound; k and step may both
      // be negative (H below L with a negative step count).
      if (k && static_cast<double>(*k) * static_cast<double>(step) > 0) {
        Ladder ladder(req->Results, n, *k, step);
        if (s.mode == 1) ladder.Mode1(s.low, top, bottom);
        if (s.mode == 2) ladder.Mode2(s.high, top, bottom);
      }
    }

    float* r = req->Results;
    r[1] = LibraryVersionNumber(env);
    r[2] = s.low;
    r[3] = s.high;
    r[4] = s.up;
    r[5] = s.down;
    r[6] = static_cast<float>(s.mode);
    r[7] = static_cast<float>(s.n);
    r[8] = static_cast<float>(s.t);
    r[9] = static_cast<float>(n);
    return 1;
  } catch (const std::exception& e) {
    LogFailure(env, "circle24_Price", e);
    return -1;
  }
}

}  // namespace vorlix
