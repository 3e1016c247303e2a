#pragma once
// Builds calculation records the way the host lays them out: every series holds BarCount
// elements, followed by guard elements that no call may touch. By default Param1 and Param2
// point to a series and every element holds kUntouched; a RecordLayout gives other series, guards
// and fills (the test hosts of the real DLL use the host's own, kHostLayout of vorlix_dll.h).
// Bars can be dated on consecutive weekdays.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formula_library/request.h"
#include "platform/fs.h"

namespace vx_test {

inline constexpr float kUntouched = 12345.0f;  // what the host left in a series
inline constexpr int kGuardElements = 4;

// How a record is laid out and filled before the call.
struct RecordLayout {
  int series = 2;                  // Param1..Param<series> point to a series, the others are null
  int guards = kGuardElements;     // elements past BarCount in every series
  float param_fill = kUntouched;   // what the parameter series hold
  float result_fill = kUntouched;  // what the results and their guards hold
};

class RequestBuilder {
 public:
  explicit RequestBuilder(std::int32_t bar_count = 5, std::string code = "600000.SH",
                          bool with_param3 = false)
      : RequestBuilder(bar_count, std::move(code), RecordLayout{.series = with_param3 ? 3 : 2}) {}
  RequestBuilder(std::int32_t bar_count, std::string code, const RecordLayout& layout)
      : code_(std::move(code)), layout_(layout) {
    SetBarCount(bar_count);
    req_.Code = code_.c_str();
    req_.DataType = 8;
    req_.Param1Start = -1;
  }

  // Sizes every series to n elements (at least 0) plus the guard elements, filled as the layout
  // says.
  void SetBarCount(std::int32_t n) {
    const std::size_t size = static_cast<std::size_t>(n > 0 ? n : 0) + layout_.guards;
    std::vector<float>* const params[] = {&param1_, &param2_, &param3_, &param4_};
    float** const slots[] = {&req_.Param1, &req_.Param2, &req_.Param3, &req_.Param4};
    for (int i = 0; i < 4; ++i) {
      if (i < layout_.series) {
        params[i]->assign(size, layout_.param_fill);
        *slots[i] = params[i]->data();
      } else {
        *slots[i] = nullptr;
      }
    }
    results_.assign(size, layout_.result_fill);
    bars_.assign(size, vorlix::TBar{});
    req_.BarCount = n;
    req_.Bars = bars_.data();
    req_.Results = results_.data();
  }
  void SetCode(const std::string& code) {
    code_ = code;
    req_.Code = code_.c_str();
  }

  vorlix::TFormulaRequest* get() { return &req_; }
  vorlix::TFormulaRequest& req() { return req_; }
  std::vector<float>& param1() { return param1_; }
  std::vector<float>& param2() { return param2_; }
  std::vector<float>& param3() { return param3_; }
  std::vector<float>& param4() { return param4_; }
  std::vector<float>& results() { return results_; }
  const std::vector<float>& results() const { return results_; }
  std::vector<vorlix::TBar>& bars() { return bars_; }
  const std::vector<std::chrono::sys_days>& dates() const { return dates_; }

  // Bars at midnight (UTC+8 wall clock) of consecutive weekdays from the given day on.
  void SetWeekdayBars(std::chrono::sys_days from, std::int64_t offset_seconds = 0) {
    using namespace std::chrono;
    sys_days day = from;
    for (std::int32_t i = 0; i < req_.BarCount; ++i) {
      while (weekday{day} == Saturday || weekday{day} == Sunday) day += days{1};
      dates_.push_back(day);
      bars_[static_cast<std::size_t>(i)].Time = static_cast<std::uint32_t>(
          day.time_since_epoch().count() * 86400LL - 28800 + offset_seconds);
      day += days{1};
    }
  }
  // The bar index of a date, or -1.
  int IndexOf(std::chrono::sys_days d) const {
    for (std::size_t i = 0; i < dates_.size(); ++i) {
      if (dates_[i] == d) return static_cast<int>(i);
    }
    return -1;
  }

  // The first BarCount result elements.
  std::vector<float> Results() const {
    const std::size_t n = static_cast<std::size_t>(req_.BarCount > 0 ? req_.BarCount : 0);
    return std::vector<float>(results_.begin(), results_.begin() + n);
  }
  // True when no element past BarCount was written.
  bool GuardsIntact() const {
    const std::size_t n = static_cast<std::size_t>(req_.BarCount > 0 ? req_.BarCount : 0);
    for (std::size_t i = n; i < results_.size(); ++i) {
      if (results_[i] != layout_.result_fill) return false;
      for (const std::vector<float>* p : {&param1_, &param2_, &param3_, &param4_}) {
        if (i < p->size() && (*p)[i] != layout_.param_fill) return false;
      }
    }
    return true;
  }

 private:
  std::string code_;
  RecordLayout layout_;
  std::vector<float> param1_, param2_, param3_, param4_, results_;
  std::vector<vorlix::TBar> bars_;
  std::vector<std::chrono::sys_days> dates_;
  vorlix::TFormulaRequest req_{};
};

inline std::string ReadFile(const std::string& path) {
  std::string s;
  platform::ReadWholeFile(path, s);
  return s;
}

}  // namespace vx_test
