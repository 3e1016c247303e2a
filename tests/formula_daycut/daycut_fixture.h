#pragma once
// Shared pieces of the day-cut tests: a calculation record with bars and three parameter
// series (each followed by guard elements that no call may touch), a context whose registry
// points at two listeners inside the test, and the day-cut INI files in its data folder.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/time_text.h"
#include "formula_library/day_cut.h"
#include "formula_library/request.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"

namespace vx_daycut {

inline constexpr float kUntouched = 12345.0f;
inline constexpr int kGuard = 4;
inline constexpr const char* kKey = "\\SOFTWARE\\Zentavo\\Version\\3.8.1.30";
inline constexpr const char* kRunId = "1741940000";

class Record {
 public:
  explicit Record(std::int32_t n, std::string code = "600000.SH") : code_(std::move(code)) {
    Resize(n);
    req_.Code = code_.c_str();
    req_.DataType = 8;
    req_.Param1Start = -1;
  }
  Record(const Record&) = delete;  // the record points into its own series
  Record& operator=(const Record&) = delete;
  void Resize(std::int32_t n) {
    const std::size_t size = static_cast<std::size_t>(n > 0 ? n : 0) + kGuard;
    p1.assign(size, kUntouched);
    p2.assign(size, kUntouched);
    p3.assign(size, kUntouched);
    results.assign(size, kUntouched);
    bars.assign(size, vorlix::TBar{});
    req_.BarCount = n;
    req_.Bars = bars.data();
    req_.Param1 = p1.data();
    req_.Param2 = p2.data();
    req_.Param3 = p3.data();
    req_.Results = results.data();
  }
  vorlix::TFormulaRequest* get() { return &req_; }
  vorlix::TFormulaRequest& req() { return req_; }
  std::int32_t n() const { return req_.BarCount; }

  // Bars at midnight (UTC+8 wall clock) of consecutive weekdays from the given day on.
  void SetWeekdayBars(std::chrono::sys_days from, std::int64_t offset_seconds = 0) {
    using namespace std::chrono;
    sys_days day = from;
    for (std::int32_t i = 0; i < n(); ++i) {
      while (weekday{day} == Saturday || weekday{day} == Sunday) day += days{1};
      dates.push_back(day);
      bars[static_cast<std::size_t>(i)].Time = static_cast<std::uint32_t>(
          day.time_since_epoch().count() * 86400LL - 28800 + offset_seconds);
      day += days{1};
    }
  }
  // The bar index of a date, or -1.
  int IndexOf(std::chrono::sys_days d) const {
    for (std::size_t i = 0; i < dates.size(); ++i) {
      if (dates[i] == d) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<float> Out() const {
    return std::vector<float>(results.begin(), results.begin() + (n() > 0 ? n() : 0));
  }
  bool GuardsIntact() const {
    for (std::size_t i = static_cast<std::size_t>(n() > 0 ? n() : 0); i < results.size(); ++i) {
      if (results[i] != kUntouched || p1[i] != kUntouched || p2[i] != kUntouched ||
          p3[i] != kUntouched) {
        return false;
      }
    }
    return true;
  }

  std::vector<float> p1, p2, p3, results;
  std::vector<vorlix::TBar> bars;
  std::vector<std::chrono::sys_days> dates;

 private:
  std::string code_;
  vorlix::TFormulaRequest req_{};
};

// A centre that runs: run id, both ports on listeners of the test, a fresh heartbeat.
class DayCutEnv {
 public:
  DayCutEnv() {
    env.registry_.Set(kKey, "UDP_Port", status.PortText());
    env.registry_.Set(kKey, "Pr_ID_Port", ident.PortText());
    env.registry_.Set(kKey, "RunID", kRunId);
    SetHeartbeatOffset(0);
  }
  void SetHeartbeatOffset(std::int64_t offset) {
    env.registry_.Set(kKey, "ServiceStatus",
                      std::to_string(vx::WallClockSeconds(env.clock_.now) + offset));
  }
  std::string DataFolder() { return env.Folder() + "vorlixDB" + platform::PathSeparator(); }
  void WriteIni(const char* file, const std::string& code, const std::string& value) {
    platform::CreateDirectories(DataFolder());
    vx::IniFile(DataFolder() + file).WriteString(vorlix::kDayCutSection, code, value);
  }
  // Every datagram waiting on a listener. The exports send before they return, so what they sent
  // is queued on the loopback socket already; the waits only cover a slow scheduler.
  static std::vector<std::string> Drain(vx_test::UdpListener& l, int first_ms = 150) {
    std::vector<std::string> out;
    int wait = first_ms;
    while (auto d = l.Next(wait)) {
      out.push_back(*d);
      wait = 30;
    }
    return out;
  }

  vx_test::FakeEnv env;
  vx_test::UdpListener status;
  vx_test::UdpListener ident;
};

}  // namespace vx_daycut
