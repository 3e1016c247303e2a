// Arbitrary bytes as what the centre's listener reads from outside: a datagram, and a day-cut
// INI file. The one-pass INI lookup must find exactly what the INI reader finds, no datagram may
// take the texts outside their bounds, and TForm1.LUDPComponent1Receive itself, on a fake window
// and system over a program folder with zero points for "600000.SH" and "600000", shifts and
// day-cut entries for "600000.SH", must take every datagram without an error escaping.
//
// The first input byte picks the section and key that are looked up; the rest is the input. As a
// datagram, bit 6 of the first byte picks the tab shown (VorlixDLL or DayCutSorvane), bit 7 whether
// the run's own "<RunID>:<tab>:Pr_ID=" is put before the rest, and the listening switch is on
// unless the rest is exactly one byte.
#include <SimpleIni.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/chart_period.h"
#include "common/contract.h"
#include "common/ini_file.h"
#include "common/shift_key.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/day_cut_date_caption.h"
#include "control_centre/editing.h"
#include "control_centre/listener.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace {

// One started centre for the whole run, as the program is after its start-up.
struct Centre {
  Centre() : env("Orvantis.exe") {
    const std::string zero = common::DataFilePath(env, common::kZeroPointFile);
    platform::CreateDirectories(platform::FolderOf(zero));
    TDatFile points(zero);
    points.WriteString(common::kZeroPointSection, "600000.SH", "250314.0930");
    points.WriteString(common::kZeroPointSection, "600000", "250314.0930");  // a code without "."
    TDatFile shifts(common::DataFilePath(env, common::kShiftFile));
    shifts.WriteString(common::kShiftSection, common::ShiftKey("600000.SH", ""), "12");
    shifts.WriteString(common::kShiftSection, common::ShiftKey("600000.SH", "_6"), "-3");
    platform::ReplaceFileAtomically(common::DataFilePath(env, common::kDayCutDateFile),
                                    "[DayCutSorvane]\r\n600000.SH=250314\r\n");
    platform::ReplaceFileAtomically(common::DataFilePath(env, common::kDayCutRateFile),
                                    "[DayCutSorvane]\r\n600000.SH=1.5,ON,1.1,0.9\r\n");
    form = std::make_unique<centre::TForm1>(env, view, system);
    view.SetEvents(form.get());
    form->FormCreate();
    view.UserFires(centre::Ctl::Form, centre::Event::Show);
    view.UserFires(centre::Ctl::DayCut_Time, centre::Event::Show);
  }
  vx_test::FakeEnv env;
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem system;
  std::unique_ptr<centre::TForm1> form;
};

// The datagram through the form: queued on the listener, then the receive event of the window.
void Receive(const std::uint8_t* data, std::size_t size) {
  static Centre centre_object;  // its program folder is removed at exit
  Centre* const c = &centre_object;
  const bool vorlix = (data[0] & 0x40) != 0;
  c->view.SetCurrentTab(vorlix ? centre::Tab::VorlixDLL : centre::Tab::DayCut_Time);
  c->view.SetChecked(centre::Ctl::listenUDP, size != 2);
  std::string datagram;
  if (data[0] & 0x80) {
    datagram = c->form->RunID() + ":" + c->form->CurrentSection() + ":Pr_ID=";
  }
  datagram.append(reinterpret_cast<const char*>(data + 1), size - 1);
  c->system.listener.Queue(datagram);
  c->view.UserFires(centre::Ctl::LUDPComponent1, centre::Event::Receive);
  if (c->system.listener.Pending() != 0) std::abort();  // every datagram is read, kept or not
  c->view.ClearBoxes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"DayCutSorvane", "daycutsorvane", "", "a", "A",
                                       "600000.SH",     "a b",           "x"};
  const char* section = kNames[data[0] & 7];
  const char* key = kNames[(data[0] >> 3) & 7];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  CSimpleIniA ini(false, false, false);
  ini.LoadData(text.data(), text.size());
  const char* want = ini.GetValue(section, key, nullptr);
  const auto got = common::FindIniValue(text, section, key);
  if (got.has_value() != (want != nullptr)) std::abort();
  if (want && *got != want) std::abort();

  // The same bytes as a datagram of run "1" on either tab.
  for (const char* tab : {"VorlixDLL", "DayCutSorvane"}) {
    if (const auto id = common::ParseIdentification(text, "1", tab)) {
      const std::string rest = id->code + id->suffix;
      if (rest != common::TrimControls(rest)) std::abort();
      if (id->suffix.size() > 2) std::abort();
      (void)common::PeriodName(id->suffix);
      const centre::RateCaptions r = centre::RateCaptionsOf(rest);
      if (rest.find(',') != std::string::npos && r.rate.size() >= rest.size()) std::abort();
      (void)centre::DayCutDateCaption(rest);
    }
  }
  Receive(data, size);
  return 0;
}
