// A stand-in for the charting host that checks the two day-cut exports of the real VORLIX.dll:
// loads it by name from the given folder, publishes a running centre in the registry, writes the
// centre's day-cut INI files into the DLL's data folder and calls TWLIST_CD1 and
// TWLIST_CD_Sorvane3 through GetProcAddress with real records, checking results, the records'
// first parameter elements and the datagrams received on 127.0.0.1.
//
//   daycut_host <dll folder>      exit code 0 when every check passed
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/registry.h"
#include "tests/support/test_key.h"
#include "tests/support/udp_receiver.h"
#include "tests/support/vorlix_dll.h"
#include "vx_version.h"

namespace vx_test {
namespace {

using namespace std::chrono;
using vx_test::Check;
using vx_test::CheckText;
using vx_test::Export;
using vx_test::kRunId;
using vx_test::LocalNowSeconds;

const std::string kKey = std::string(kTestKeyPrefix) + VX_FILE_VERSION_TEXT;

std::string Next(vx_test::UdpReceiver& r, int ms = 2000) { return vx_test::ReceiveText(r, ms); }

// One record with three parameter series, each followed by two guard elements.
struct Record : vx_test::HostRecord {
  explicit Record(int n) : HostRecord(n, "600000.SH", 8, 3) {}
};

int Run(const std::string& folder_arg) {
  vx_test::VorlixDll dll;
  if (!dll.Load(folder_arg)) return 1;
  const std::string& folder = dll.folder;
  const Export cd1 = dll.ByName("TWLIST_CD1");
  const Export sorvane3 = dll.ByName("TWLIST_CD_Sorvane3");
  Check(cd1 != nullptr && cd1 == dll.ByOrdinal(14), "TWLIST_CD1 by name and at ordinal 14");
  Check(sorvane3 != nullptr && sorvane3 == dll.ByOrdinal(13),
        "TWLIST_CD_Sorvane3 by name and at ordinal 13");
  if (vx_test::g_failures) return 1;

  vx_test::UdpReceiver status, ident;
  Check(status.Bind("127.0.0.1", 0) && ident.Bind("127.0.0.1", 0), "listeners on 127.0.0.1");
  auto reg = platform::NewSystemRegistry();
  vx_test::WriteCentreValues(*reg, kKey, status.Port(), ident.Port());

  // The day-cut INI files as the control centre writes them.
  const std::string db = folder + "vorlixDB\\";
  platform::CreateDirectories(db);
  platform::ReplaceFileAtomically(db + "vorlix_cd.ini", "[DayCutSorvane]\r\n600000.SH=210506\r\n");
  platform::ReplaceFileAtomically(db + "vorlix_cd_rate.ini",
                                  "[DayCutSorvane]\r\n600000.SH=2,ON,1.1,0.9\r\n");
  const std::string id_datagram = std::string(kRunId) + ":DayCutSorvane:Pr_ID=600000.SH";

  {  // Price levels: zero date 6 May (day 126), rate 2, lo 60, hi 80, base 20.
    Record r(30);
    r.param1()[26] = 60;
    r.param1()[27] = 80;
    r.param1()[28] = 20;
    r.param1()[29] = 7;
    Check(sorvane3(r.get()) == 1, "TWLIST_CD_Sorvane3 returns 1");
    const std::vector<float> head(r.results().begin(), r.results().begin() + 6);
    Check(head == std::vector<float>{0, 3.8f, 2, 5, 80, 60}, "header: version, rate, 5, hi, lo");
    const std::vector<float> levels(r.results().begin() + 15, r.results().begin() + 20);
    Check(levels == std::vector<float>{81.5f, 75.5f, 70, 63, 59},
          "levels from element 19 down: 59, 63, 70, 75.5, 81.5");
    Check(r.results()[14] == 0 && r.results()[20] == 0 && r.GuardsIntact(),
          "nothing else written, nothing past BarCount");
    CheckText(Next(status), "** 210506 **", "zero date text");
    CheckText(Next(status), std::string(kRunId) + ":DayCutSorvane:PAram1=7  20  80  60\r\n",
              "parameter report");
    CheckText(Next(ident), id_datagram, "identification datagram to Pr_ID_Port");
    Check(!status.Receive(100), "no further status text");
  }
  {  // A stale heartbeat.
    reg->WriteString(kKey, "ServiceStatus", std::to_string(LocalNowSeconds() - 1000));
    Record r(30);
    r.param1()[26] = 60;
    r.param1()[27] = 80;
    r.param1()[28] = 20;
    Check(sorvane3(r.get()) == 1, "stale heartbeat: returns 1");
    Check(r.results()[0] == -66.0f && r.results()[19] == -66.0f && r.results()[29] == -66.0f &&
              r.results()[1] == 3.8f && r.results()[3] == 5.0f,
          "stale heartbeat: -66 fill under the header");
    Next(status);
    Next(status);
    CheckText(Next(status), "Orvantis exe is not running!", "heartbeat text");
    CheckText(Next(ident), id_datagram, "identification datagram after a failed heartbeat");
    reg->WriteString(kKey, "ServiceStatus", std::to_string(LocalNowSeconds()));
  }
  {  // Day-cut time list from the formula's parameters.
    Record r(300);
    r.SetWeekdayBars(sys_days{2024y / January / 1});
    r.param1()[0] = 210506;
    r.param2()[0] = 210506;
    Check(cd1(r.get()) == 1, "TWLIST_CD1 returns 1");
    Check(r.results()[0] == 99 && r.results()[1] == 3.8f && r.results()[2] == 210506 &&
              r.results()[4] == 0,
          "TWLIST_CD1: 99 on the first bar, header");
    const int july1 = r.IndexOf(sys_days{2024y / July / 1});
    const int july2 = r.IndexOf(sys_days{2024y / July / 2});
    Check(r.results()[static_cast<size_t>(july1 - 20)] == 68 &&
              r.results()[static_cast<size_t>(july2 - 20)] == 0,
          "30 June 2024 (a Sunday) marks Monday 1 July, 20 elements early");
    Check(r.GuardsIntact(), "TWLIST_CD1 writes nothing past BarCount");
    Check(!status.Receive(100) && !ident.Receive(50), "TWLIST_CD1 sends nothing on success");
  }
  {  // Zero dates from the INI file.
    Record r(40);
    r.SetWeekdayBars(sys_days{2024y / January / 1});
    r.param3()[0] = 24;
    Check(cd1(r.get()) == 1, "TWLIST_CD1 with Param3 24 returns 1");
    Check(r.param1()[0] == 210506 && r.param2()[0] == 210506 && r.results()[4] == 5,
          "zero date of vorlix_cd.ini written to Param1[0], Param2[0]; found marker 5");
    Record other(40);
    other.SetCode("000001.SZ");
    other.param3()[0] = 24;
    Check(cd1(other.get()) == 1 && other.param1()[0] == 101111 && other.results()[4] == 0,
          "no entry: 101111, not found");
  }
  {  // A zero date with too few digits.
    Record r(40);
    r.param1()[0] = 506;
    r.param2()[0] = 506;
    Check(cd1(r.get()) == -1, "zero date 506: TWLIST_CD1 returns -1");
    CheckText(Next(status),
              "--DT1--EConvertError:zero_date1 \xE4\xBD\x8D\xE6\x95\xB0\xE4\xB8\x8D\xE8\xB6\xB3: "
              "506 zerodate1:506***\r\n",
              "DT1 text");
    Check(r.results()[0] == 777.0f, "results untouched");
    Record weekly(40);
    weekly.req().DataType = 9;
    Check(cd1(weekly.get()) == -1 && weekly.results()[0] == 777.0f, "weekly bars refused");
  }
  {  // Failures stay inside the DLL.
    Check(cd1(nullptr) == -1 && sorvane3(nullptr) == -1, "null request returns -1");
    reg->WriteString(kKey, "Pr_ID_Port", "x");
    Record r(30);
    Check(sorvane3(r.get()) == -1, "Pr_ID_Port x: TWLIST_CD_Sorvane3 returns -1");
    CheckText(Next(status), "TOP Exception: EConvertError - \"x\" is an invalid integer",
              "TOP Exception text without line break");
    Check(r.results()[0] == 777.0f && !ident.Receive(100), "results untouched, no identification");
  }
  vx_test::DeleteCentreValues(*reg, kKey);
  return vx_test::ReportFailures();
}

}  // namespace
}  // namespace vx_test

using namespace vx_test;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: daycut_host <dll folder>\n");
    return 2;
  }
  try {
    return Run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}
