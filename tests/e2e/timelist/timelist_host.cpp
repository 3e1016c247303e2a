// TWLIST_15 and ExtData_IMPORT2 through the real VORLIX.dll: loads it by name from a given
// folder, lays the INI and CSV files beside it, calls both exports through GetProcAddress with
// real records and checks the results, the parameters written back and the trace datagrams on
// 127.0.0.1:8180.
//
//   timelist_host <dll folder>      exit code 0 when every check passed
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/time_text.h"
#include "platform/fs.h"
#include "tests/support/udp_receiver.h"
#include "tests/support/vorlix_dll.h"

namespace vx_test {
namespace {

using vx_test::Check;
using vx_test::Escape;
using vx_test::Export;

constexpr float kHostValue = 777.0f;  // what the host left in its series

// One record with four parameter series, each followed by two guard elements.
struct Record : vx_test::HostRecord {
  Record(int n, const char* code, int data_type) : HostRecord(n, code, data_type, 4) {}
  // Daily bars whose bar time is 00:00, from the given date on.
  void DailyBars(int y, int m, int d) {
    const std::int64_t first = common::DaysFromCivil(y, m, d);
    for (int i = 0; i < req().BarCount; ++i) {
      bars()[static_cast<size_t>(i)].Time = static_cast<std::uint32_t>((first + i) * 86400 - 28800);
    }
  }
};

// The datagrams that arrive within a short wait: up to 2 s for the first, then until 300 ms pass
// without one, and never more than kDrainLimit of them, so that a program elsewhere that sends to
// the fixed trace port without pause cannot keep the host reading until its runner's time limit.
// The trace port is fixed; the test runs in a network of its own where its runner gives it one
// (scripts/wine-isolated sets VX_WINE_OWN_NETWORK), yet checks look for the expected texts in
// order among whatever arrived, so that a stray datagram cannot fail them.
constexpr size_t kDrainLimit = 2000;

std::vector<std::string> Drain(vx_test::UdpReceiver* r) {
  std::vector<std::string> out;
  if (!r) return out;
  while (out.size() < kDrainLimit) {
    auto d = r->Receive(out.empty() ? 2000 : 300);
    if (!d) break;
    out.push_back(std::move(*d));
  }
  return out;
}

void CheckTraces(vx_test::UdpReceiver* r, const std::vector<std::string>& want,
                 const std::string& what) {
  const auto got = Drain(r);
  if (!r) {
    std::printf("skip %s (port 8180 taken)\n", what.c_str());
    return;
  }
  size_t next = 0;
  for (const auto& d : got) {
    if (next < want.size() && d == want[next]) ++next;
  }
  std::string missing = next < want.size() ? ": missing \"" + Escape(want[next]) + "\"" : "";
  Check(next == want.size(), what + missing);
  if (next < want.size()) {
    if (got.size() >= kDrainLimit) {
      std::printf(
          "     received %zu datagrams or more without a pause: another program sends to "
          "port 8180\n",
          got.size());
    }
    for (size_t i = 0; i < got.size() && i < 20; ++i) {
      std::printf("     received \"%s\"\n", Escape(got[i]).c_str());
    }
    if (got.size() > 20) std::printf("     ... and %zu more\n", got.size() - 20);
  }
}

}  // namespace
}  // namespace vx_test

using namespace vx_test;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: timelist_host <dll folder>\n");
    return 2;
  }
  vx_test::VorlixDll lib;
  if (!lib.Load(argv[1])) return 1;
  const std::string& folder = lib.folder;
  const Export twlist15 = lib.ByName("TWLIST_15");
  const Export import2 = lib.ByName("ExtData_IMPORT2");
  Check(twlist15 != nullptr && lib.ByOrdinal(17) == twlist15, "TWLIST_15 at ordinal 17");
  Check(import2 != nullptr && lib.ByOrdinal(8) == import2, "ExtData_IMPORT2 at ordinal 8");
  if (vx_test::g_failures) return 1;

  vx_test::UdpReceiver receiver;
  vx_test::UdpReceiver* trace = receiver.Bind("127.0.0.1", 8180) ? &receiver : nullptr;
  // In a network of its own the port is free for certain; elsewhere another program may hold it.
  if (!trace && std::getenv("VX_WINE_OWN_NETWORK")) {
    Check(false, "port 8180 free in the test's own network");
  }

  // --- TWLIST_15 -------------------------------------------------------------------------------
  platform::CreateDirectories(folder + "vorlixDB");
  platform::ReplaceFileAtomically(folder + "vorlixDB\\vorlix_15.ini",
                                  "[BaseAngleTime]\r\n600000.SH=230815.0930\r\n");
  {
    Record r(200, "600000.SH", 8);
    r.DailyBars(2023, 5, 8);  // bar 99 is 2023-08-15
    r.param3()[0] = 50;
    r.param4()[0] = 15;
    Check(twlist15(r.get()) == 1, "TWLIST_15 returns 1");
    Check(r.param1()[0] == 230815.0f && r.param2()[0] == 930.0f,
          "zero point written into Param1, Param2");
    Check(r.results()[100] == 99.0f, "zero-point marker on the first bar after 09:30");
    Check(r.results()[130] == 12.0f && r.results()[198] == 12.0f && r.results()[131] == 0.0f,
          "spiral count marks (51 on element 130, 119 on element 198)");
    Check(r.results()[1] == 3.8f && r.results()[2] == 230815.0f && r.results()[3] == 930.0f &&
              r.results()[4] == 5.0f,
          "header: version 3.8, date, time, INI flag");
    Check(r.GuardsIntact(), "nothing written past BarCount");
    CheckTraces(
        trace,
        {"600000.SH 的ini值是：  230815.0930", "------zpdate: 230815\r\n", "------3 -----!!!!\r\n",
         "--DLL ver: 3.8\r\nZP date: 230815\r\nZP time: 930\r\niniflag: True\r\n",
         "------TW_15 finish -----!!!!\r\n"},
        "TWLIST_15 trace texts on port 8180");

    Record off(200, "600000.SH", 8);
    off.param4()[0] = 14.5f;
    Check(lib.ByOrdinal(17)(off.get()) == -1 && off.results()[0] == kHostValue,
          "switch 14.5 (rounds to 14): -1, results untouched");
    Check(twlist15(nullptr) == -1, "TWLIST_15 with a null request returns -1");
  }

  // --- ExtData_IMPORT2 -------------------------------------------------------------------------
  platform::CreateDirectories(folder + "data");
  platform::ReplaceFileAtomically(folder + "data\\600000.SH_3.csv",
                                  "date,close\r\n2023/08/14,1.5\r\n2023/08/15,2.5\r\n");
  platform::ReplaceFileAtomically(folder + "secret.csv", "date,close\r\n2023/08/14,66\r\n");
  Drain(trace);
  {
    Record r(3, "600000.SH", 8);
    r.DailyBars(2023, 8, 14);
    r.param1()[0] = 3;
    Check(import2(r.get()) == 1, "ExtData_IMPORT2 returns 1");
    Check(r.results()[0] == 1.5f && r.results()[1] == 2.5f && r.results()[2] == 2.5f,
          "values by date from data\\600000.SH_3.csv, the last bar carried");
    Check(r.GuardsIntact(), "nothing written past BarCount");
    CheckTraces(trace,
                {"this is trend msgIformation first line!!!",
                 "@@@@@@ String is coming!!!!2023/08/14  ---\r\n"},
                "ExtData_IMPORT2 trace texts on port 8180");

    Record missing(3, "600000.SH", 8);
    missing.DailyBars(2023, 8, 14);
    missing.req().Param1 = nullptr;  // no file number
    Check(lib.ByOrdinal(8)(missing.get()) == -1 && missing.results()[0] == 0.0f,
          "missing data\\600000.SH.csv: -1, results 0");
    CheckTraces(trace,
                {"this is trend msgIformation first line!!!",
                 folder + "data\\600000.SH.csv NNNNNNOOOOTTTT found\r\n"},
                "not-found text with the file's path");

    for (const char* code : {"..\\secret", "../secret", "C:secret"}) {
      Record escape(3, code, 8);
      escape.DailyBars(2023, 8, 14);
      Check(import2(escape.get()) == -1 && escape.results()[0] == 0.0f,
            std::string("code ") + code + " refused: -1, results 0");
    }
    Drain(trace);

    Record minute(3, "600000.SH", 5);
    Check(import2(minute.get()) == -1 && minute.results()[0] == kHostValue,
          "data type 5: -1, results untouched");
    Check(import2(nullptr) == -1, "ExtData_IMPORT2 with a null request returns -1");
  }

  FreeLibrary(lib.module);
  return vx_test::ReportFailures();
}
