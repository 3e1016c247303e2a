// An instrument code with bytes above 127 through the real VORLIX.dll and the centre's logic,
// under the ANSI code page that Wine gives this process:
//
//   codepage_host <dll folder> <code page> <characters>
//
// <code page> is the ANSI code page the run must have (1252, 936); <characters> is the UTF-8 text,
// in hex, of the code's bytes D6 D0 in that code page. The folder holds data\<characters>.SH.csv
// with values for 14 and 15 August 2023. The host checks:
//   - ExtData_IMPORT2 with the code D6 D0 2E 53 48 reads that file;
//   - setZeroP then getZeroP with the code: the zero point comes back, stored under the code's
//     bytes in vorlixDB\vorlix_15.dat;
//   - the centre (TForm1 on a stand-in window, its data folder the DLL's) shows the code of a
//     datagram as <characters>.SH and the zero point that setZeroP stored; a zero point and a
//     shift saved in its window are what getZeroP and getZeroP_shift read; its day-cut save
//     writes the code's bytes as the key of vorlix_cd.ini.
// Exit code 0 when every check passed.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/time_text.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/editing.h"
#include "control_centre/listener.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "platform/win_text.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"
#include "tests/support/vorlix_dll.h"

namespace vx_test {
namespace {

using vx_test::Check;
using vx_test::CheckText;
using Record = vx_test::HostRecord;

const std::string kCode = "\xD6\xD0.SH";  // the bytes the host gives

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return out;
}

std::string Join(const std::vector<float>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%g", i ? "," : "", static_cast<double>(v[i]));
    s += b;
  }
  return s;
}

// A Time whose bar time (Time + 8 hours) is 00:00 of the date.
std::uint32_t TimeOfDay(int y, int m, int d) {
  return static_cast<std::uint32_t>(common::DaysFromCivil(y, m, d) * 86400 - 28800);
}

void Library(const vx_test::VorlixDll& lib, const std::string& shown) {
  const auto import = lib.ByName("ExtData_IMPORT2");
  Record csv(3, kCode.c_str(), 8, 0);
  csv.bars()[0].Time = TimeOfDay(2023, 8, 14);
  csv.bars()[1].Time = TimeOfDay(2023, 8, 15);
  csv.bars()[2].Time = TimeOfDay(2023, 8, 16);
  CheckText(std::to_string(import(csv.get())), "1",
            "ExtData_IMPORT2 finds data\\" + shown + ".csv");
  CheckText(Join(csv.Results()), "1.5,2.5,2.5", "ExtData_IMPORT2 values by date");

  Record set(3, kCode.c_str());
  set.param1()[0] = 250314;
  set.param2()[0] = 930;
  lib.ByName("setZeroP")(set.get());
  Record get(3, kCode.c_str());
  CheckText(std::to_string(lib.ByName("getZeroP")(get.get())), "1", "getZeroP returns 1");
  CheckText(Join(get.Results()), "0,250314,930", "getZeroP reads what setZeroP stored");
  const std::string dat = lib.folder + "vorlixDB\\vorlix_15.dat";
  CheckText(TDatFile(dat).ReadString("BaseAngleTime", kCode, "<none>"), "250314.930",
            "vorlix_15.dat keeps the entry under the code's bytes");
}

// The stand-in window keeps each text as a Win32 control does: as UTF-16, converted from and to
// the program's UTF-8 as the centre's window converts it.
class Utf16View : public vx_test::FakeCentreView {
 public:
  void SetText(centre::Ctl c, const std::string& utf8) override {
    FakeCentreView::SetText(c, platform::Narrow(platform::Widen(utf8)));
  }
};

void Centre(const vx_test::VorlixDll& lib, const std::string& chars) {
  const std::string shown = chars + ".SH";
  // The centre's data folder is the DLL's: "vorlixDB" beside the program.
  vx_test::FakeEnv env("Orvantis.exe");
  env.module_path = lib.folder + "Orvantis.exe";
  env.module_folder = lib.folder;
  Utf16View view;
  vx_test::FakeCentreSystem system;
  centre::TForm1 form(env, view, system);
  view.Start(form);
  auto arrive = [&](const std::string& datagram) {
    system.listener.Queue(form.RunID() + datagram);
    view.UserFires(centre::Ctl::LUDPComponent1, centre::Event::Receive);
  };

  view.SetCurrentTab(centre::Tab::VorlixDLL);
  arrive(":VorlixDLL:Pr_ID=" + kCode + "_6\r\n");
  CheckText(view.Text(centre::Ctl::txtPr_ID), shown, "the centre shows the datagram's code");
  CheckText(view.Text(centre::Ctl::lbl_ZeroPoint_DT), "250314.930",
            "the centre shows the zero point that setZeroP stored");

  view.SetDateTime(centre::Ctl::zpDateTime_dll, {2024, 12, 31, 23, 59});
  view.UserFires(centre::Ctl::btnZeroPointSave, centre::Event::Click);
  CheckText(view.Text(centre::Ctl::msg10), "原点保存成功！", "the centre saves the zero point");
  view.SetText(centre::Ctl::txtShift, "5");
  view.UserFires(centre::Ctl::btnZP_shift_Save, centre::Event::Click);
  Record get(3, kCode.c_str());
  lib.ByName("getZeroP")(get.get());
  CheckText(Join(get.Results()), "0,241231,2359", "getZeroP reads the zero point the centre saved");
  Record shift(3, kCode.c_str(), 8);
  CheckText(std::to_string(lib.ByName("getZeroP_shift")(shift.get())), "1",
            "getZeroP_shift finds the shift the centre saved");
  CheckText(Join(shift.Results()), "0,5,0", "getZeroP_shift reads the shift the centre saved");

  view.SetCurrentTab(centre::Tab::DayCut_Time);
  arrive(":DayCutSorvane:Pr_ID=" + kCode);
  CheckText(view.Text(centre::Ctl::txtPr_ID), shown, "the day-cut tab shows the code");
  view.SetText(centre::Ctl::dayCut_Rate, "0.5");
  view.SetDateTime(centre::Ctl::zeroPoint1, {2025, 3, 14});
  view.UserFires(centre::Ctl::upDateDAY_SorvaneP, centre::Event::Click);
  std::string ini;
  platform::ReadWholeFile(common::DataFilePath(env, common::kDayCutDateFile), ini);
  CheckText(common::FindIniValue(ini, "DayCutSorvane", kCode).value_or("<none>"), "250314",
            "vorlix_cd.ini keeps the day-cut date under the code's bytes");
}

}  // namespace
}  // namespace vx_test

using namespace vx_test;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: codepage_host <dll folder> <code page> <characters in hex>\n");
    return 2;
  }
  const std::string chars = FromHex(argv[3]);
  CheckText(std::to_string(GetACP()), argv[2], "the process's ANSI code page");
  vx_test::VorlixDll lib;
  if (!lib.Load(argv[1])) return 1;
  Library(lib, chars + ".SH");
  Centre(lib, chars);
  return vx_test::ReportFailures();
}
