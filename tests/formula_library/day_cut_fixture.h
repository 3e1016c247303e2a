#pragma once
// Shared pieces of the day-cut tests: a calculation record with bars and three parameter
// series (each followed by guard elements that no call may touch), a context whose registry
// points at two listeners inside the test, and the day-cut INI files in its data folder.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/time_text.h"
#include "formula_library/day_cut.h"
#include "formula_library/request.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {

inline constexpr const char* kRunId = "1741940000";

// A calculation record with the third parameter series that the day-cut exports read.
class Record : public vx_test::RequestBuilder {
 public:
  explicit Record(std::int32_t n) : RequestBuilder(n, "600000.SH", /*with_param3=*/true) {}
  // Weekday bars from `first` (at `seconds` past midnight), the zero dates of Param1 and Param2 and
  // the file selector Param3 in their first elements.
  void SetZeroDates(std::chrono::sys_days first, float z1, float z2, float p3,
                    std::int64_t seconds = 0) {
    SetWeekdayBars(first, seconds);
    param1()[0] = z1;
    param2()[0] = z2;
    param3()[0] = p3;
  }
};

// A centre that runs: run id, both ports on listeners of the test, a fresh heartbeat.
class DayCutEnv {
 public:
  DayCutEnv() {
    env.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    env.registry_.Set(kTestKey, "Pr_ID_Port", ident.PortText());
    env.registry_.Set(kTestKey, "RunID", kRunId);
    SetHeartbeatOffset(0);
  }
  void SetHeartbeatOffset(std::int64_t offset) {
    env.registry_.Set(kTestKey, "ServiceStatus",
                      std::to_string(common::WallClockSeconds(env.clock_.now) + offset));
  }
  std::string DataFolder() { return env.Folder() + "vorlixDB" + platform::PathSeparator(); }
  void WriteIni(const char* file, const std::string& code, const std::string& value) {
    platform::CreateDirectories(DataFolder());
    common::IniFile(DataFolder() + file).WriteString(common::kTagDayCut, code, value);
  }
  // Every datagram waiting on a listener. The exports send before they return, so what they sent
  // is queued on the loopback socket already; the waits only cover a slow scheduler.
  static std::vector<std::string> Drain(vx_test::UdpListener& l, int first_ms = 150) {
    return l.Drain(first_ms, 30);
  }

  vx_test::FakeEnv env;
  vx_test::UdpListener status;
  vx_test::UdpListener ident;
};

}  // namespace vx_test
