// One identification datagram handled by the centre, from its receive event to the labels set,
// with data files of 10,000 entries each: the zero-point and shift files on the second tab, the
// two day-cut INI files on the first.

#include <benchmark/benchmark.h>

#include <string>

#include "common/contract.h"
#include "common/ini_file.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/editing.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace {

using centre::Ctl;
using centre::Event;

constexpr int kEntries = 10000;

std::string Code(int i) { return std::to_string(600000 + i) + ".SH"; }
std::string ShiftCode(int i) { return std::to_string(600000 + i) + "_6.SH"; }

// Writes a file image of one section with the entries in one go (WriteString saves per call).
void WriteDat(const std::string& path, const char* section, bool shift) {
  TDatSection s{section, {}};
  for (int i = 0; i < kEntries; ++i) {
    s.lines.push_back((shift ? ShiftCode(i) : Code(i)) + "=" +
                      (shift ? std::to_string(i % 50 - 25) : "250314.0930"));
  }
  platform::ReplaceFileAtomically(path, EncodeDatImage({s}));
}

void WriteIni(const std::string& path, bool rate) {
  std::string text = "[DayCutSorvane]\n";
  for (int i = 0; i < kEntries; ++i) {
    text += Code(i) + "=" + (rate ? "0.1,ON,1.1,0.9" : "250314") + "\n";
  }
  platform::ReplaceFileAtomically(path, text);
}

struct Centre {
  Centre() : env("Orvantis.exe"), form(env, view, system) {
    form.FormCreate();
    view.UserFires(Ctl::Form, Event::Show);
    view.UserFires(Ctl::DayCut_Time, Event::Show);
    platform::CreateDirectories(common::ProgramFolder(env) + common::kDataFolderName);
    WriteDat(common::DataFilePath(env, common::kZeroPointFile), common::kZeroPointSection, false);
    WriteDat(common::DataFilePath(env, common::kShiftFile), common::kShiftSection, true);
    WriteIni(common::DataFilePath(env, common::kDayCutDateFile), false);
    WriteIni(common::DataFilePath(env, common::kDayCutRateFile), true);
  }
  void Receive(const std::string& datagram) {
    system.listener.Queue(datagram);
    view.UserFires(Ctl::LUDPComponent1, Event::Receive);
  }
  vx_test::FakeEnv env;
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem system;
  centre::TForm1 form;
};

// The code looked up is the last entry of each file: the lookups scan every entry before it.
void BM_VorlixDatagram(benchmark::State& state) {
  Centre c;
  c.view.SetCurrentTab(centre::Tab::VorlixDLL);
  const std::string datagram = c.form.RunID() + ":VorlixDLL:Pr_ID=" + Code(kEntries - 1) + "_6\r\n";
  for (auto _ : state) {
    c.Receive(datagram);
    benchmark::DoNotOptimize(c.view.Text(Ctl::lblShift));
  }
  if (c.view.Text(Ctl::lbl_ZeroPoint_DT) != "250314.0930" ||
      c.view.Text(Ctl::lblShift) != std::to_string((kEntries - 1) % 50 - 25)) {
    state.SkipWithError("the stored values were not shown");
  }
}
BENCHMARK(BM_VorlixDatagram)->Unit(benchmark::kMicrosecond);

void BM_DayCutDatagram(benchmark::State& state) {
  Centre c;
  const std::string datagram = c.form.RunID() + ":DayCutSorvane:Pr_ID=" + Code(kEntries - 1);
  for (auto _ : state) {
    c.Receive(datagram);
    benchmark::DoNotOptimize(c.view.Text(Ctl::lblShowPrice_SW));
  }
  if (c.view.Text(Ctl::lblZeroPoint1) != "25/03/14" || c.view.Text(Ctl::lbldayCut_Rate) != "0.1") {
    state.SkipWithError("the stored values were not shown");
  }
}
BENCHMARK(BM_DayCutDatagram)->Unit(benchmark::kMicrosecond);

}  // namespace
