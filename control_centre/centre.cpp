/*
 * Runs the control centre's main window through a CentreView and a CentreSystem. The view reports
 * each (component, event) pair to Fire, which finds the pair in a fixed wiring table and calls its
 * handler. At creation the centre refuses a second instance and records its run id, its ports and
 * a first heartbeat in the registry. It also copies the status port into the config file and
 * starts listening for identification datagrams. A timer then refreshes the heartbeat; closing
 * deletes it, disconnects the listener and ends the window on a second timer.
 */
#include "control_centre/centre.h"

#include <cstddef>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "control_centre/centre_routines.h"
#include "control_centre/window_design.h"
#include "platform/fs.h"

namespace centre {

TForm1::TForm1(platform::Env& env, CentreView& view, CentreSystem& system)
    : FEnv(env), FView(view), FSystem(system) {
  // Makes this form the receiver of the view's events; the destructor clears it again, so no event
  // reaches a destroyed form.
  FView.SetEvents(this);
}

TForm1::~TForm1() { FView.SetEvents(nullptr); }

namespace {

// The window's wiring: the handler that runs for each (component, event) pair. A pair that is
// not listed is ignored.
struct Wire {
  Ctl control;
  Event event;
  // A TForm1 member that takes no arguments, called on the form for which Fire runs.
  void (TForm1::*handler)();
};

// A handler runs through Fire only when a row here names it.
constexpr Wire kWiring[] = {
    {Ctl::Form, Event::Create, &TForm1::FormCreate},
    {Ctl::Form, Event::Show, &TForm1::FormShow},
    {Ctl::Form, Event::Close, &TForm1::FormClose},
    {Ctl::DayCut_Time, Event::Show, &TForm1::DayCut_TimeShow},
    {Ctl::VorlixDLL, Event::Show, &TForm1::VorlixDLLShow},
    {Ctl::HeartbeatTimer, Event::Timer, &TForm1::HeartbeatTimerTick},
    {Ctl::TimerQuit, Event::Timer, &TForm1::TimerQuitTimer},
    {Ctl::LUDPComponent1, Event::Receive, &TForm1::LUDPComponent1Receive},
    {Ctl::LUDPComponent1, Event::Error, &TForm1::LUDPComponent1Error},
    {Ctl::dayCut_Rate, Event::Exit, &TForm1::dayCut_RateExit},
    {Ctl::txtShift, Event::Exit, &TForm1::txtShiftExit},
    {Ctl::Label6, Event::Click, &TForm1::Label6Click},
    {Ctl::Label2, Event::Click, &TForm1::Label2Click},
    {Ctl::btnCopyData, Event::Click, &TForm1::btnCopyDataClick},
    {Ctl::DelOnDAYSorvane, Event::Click, &TForm1::DelOnDAYSorvaneClick},
    {Ctl::upDateDAY_SorvaneP, Event::Click, &TForm1::upDateDAY_SorvanePClick},
    {Ctl::showMsgline, Event::Click, &TForm1::showMsglineClick},
    {Ctl::btnZeroPointSave, Event::Click, &TForm1::btnZeroPointSaveClick},
    {Ctl::btnZP_shift_Save, Event::Click, &TForm1::btnZP_shift_SaveClick},
    {Ctl::Config, Event::Click, &TForm1::ConfigClick},
    {Ctl::OnTop, Event::Click, &TForm1::OnTopClick},
    {Ctl::versionInfo, Event::Click, &TForm1::versionInfoClick},
    {Ctl::txtPr_ID, Event::Change, &TForm1::txtPr_IDChange},
    {Ctl::VorlixTab, Event::Change, &TForm1::VorlixTabChange},
    {Ctl::TrackBar1, Event::Change, &TForm1::TrackBar1Change},
    {Ctl::zeroPoint1, Event::Change, &TForm1::zeroPoint1Change},
    {Ctl::showPrice_SW, Event::Change, &TForm1::showPrice_SWChange},
    {Ctl::dayCut_Rate, Event::Change, &TForm1::dayCut_RateChange},
};

// Each pair has one handler: a second row for a pair would never run.
constexpr bool EachPairOnce() {
  for (std::size_t i = 0; i < std::size(kWiring); ++i) {
    for (std::size_t j = i + 1; j < std::size(kWiring); ++j) {
      if (kWiring[i].control == kWiring[j].control && kWiring[i].event == kWiring[j].event) {
        return false;
      }
    }
  }
  return true;
}
static_assert(EachPairOnce(), "a (component, event) pair is wired twice");

}  // namespace

void TForm1::Fire(Ctl c, Event e) {
  for (const Wire& w : kWiring) {
    // The first matching row runs; the static_assert above ensures there is at most one.
    if (w.control == c && w.event == e) return (this->*w.handler)();
  }
}

bool TForm1::IsAlreadyRunning() {
  // A mutex that could not be created counts as a running instance, but no message is shown.
  switch (FSystem.CreateInstanceMutex(kInstanceMutexName)) {
    case MutexResult::Failed:
      return true;
    case MutexResult::AlreadyExists:
      FView.ShowMessage("一次只允许运行一个 orvantis.exe.");
      return true;
    case MutexResult::Created:
      break;
  }
  return false;
}

int TForm1::FindFreeUdpPort() {
  // Asks the system for a free UDP port; when a step fails, it shows that step's message with the
  // error number and ends the program.
  const PortProbe probe = FSystem.ProbeFreeUdpPort();
  const char* prefix = nullptr;
  switch (probe.step) {
    case PortProbe::Step::None:
      return probe.port;
    case PortProbe::Step::Startup:
      prefix = "WSAStartup 失败: ";
      break;
    case PortProbe::Step::Socket:
      prefix = "创建套接字失败: ";
      break;
    case PortProbe::Step::Bind:
      prefix = "绑定失败: ";
      break;
    case PortProbe::Step::GetName:
      prefix = "获取端口失败: ";
      break;
  }
  FView.ShowMessage(prefix + std::to_string(probe.error));
  FSystem.EndProgram(1);
  return 0;  // not reached
}

void TForm1::FormCreate() {
  // This ends the program before any registry write, so a second instance leaves the running
  // centre's RunID and ports as they are.
  if (IsAlreadyRunning()) FSystem.EndProgram(0);
  try {
    FHostWnd = 0;
    const std::string folder = common::ProgramFolder(FEnv);
    FView.SetText(Ctl::StatusBar1, std::string(kStatusPrefix) + folder);
    platform::CreateDirectories(folder +
                                common::kDataFolderName);  // a failure shows up at the INI write

    FUdpPort.clear();
    FPrIdPort.clear();
    // A new run id each start; datagrams begin with the run id, and ParseIdentification matches
    // them only against this run's.
    FRunID = CurrentTimeValueText(FEnv);
    WriteRegString(FEnv, common::kRegRunId, FRunID);

    const std::string key = common::RegistryKeyPath(FEnv);
    // Stored ports are reused, so they stay the same across starts; only a missing port is probed
    // and stored.
    if (auto v = FEnv.registry().ReadString(key, common::kRegUdpPort)) FUdpPort = *v;
    if (auto v = FEnv.registry().ReadString(key, common::kRegPrIdPort)) FPrIdPort = *v;

    if (FUdpPort.empty()) {
      // The config copy below is rewritten on every start, whether the port was stored or newly
      // found.
      FUdpPort = std::to_string(FindFreeUdpPort());
      WriteRegString(FEnv, common::kRegUdpPort, FUdpPort);
    }
    // The config file keeps a copy of the port under the registry value's name.
    common::IniFile(common::DataFilePath(FEnv, kConfigIniName))
        .WriteString(kConfigSection, common::kRegUdpPort, FUdpPort);
    if (FPrIdPort.empty()) {
      FPrIdPort = std::to_string(FindFreeUdpPort());
      WriteRegString(FEnv, common::kRegPrIdPort, FPrIdPort);
    }
    // The first heartbeat is written after the run id and ports, so they are already in place when
    // it appears.
    WriteRegString(FEnv, common::kRegServiceStatus, CurrentTimeValueText(FEnv));

    const auto port = common::ParseInt32(FPrIdPort);
    // A stored port such as "abc" or " 80" fails ParseInt32 and ends start-up through the catch
    // below.
    if (!port) throw std::runtime_error("\"" + FPrIdPort + "\" is not a valid integer value");
    FSystem.Listener().Listen(kListenHost, *port);

    // If either library is missing, the message shows at a fixed position and the program ends
    // with code 1.
    if (!FSystem.FileInCurrentFolder(kCryptoLibraryName) ||
        !FSystem.FileInCurrentFolder(kSslLibraryName)) {
      FView.ShowMessageAt("libssl-3-x64.dll或者libcrypto-3-x64.dll  缺失！", kSslMessageX,
                          kSslMessageY);
      FSystem.EndProgram(1);
    }

    FView.StartTimer(Ctl::HeartbeatTimer, kHeartbeatIntervalMs);
    FView.SetAlphaBlend(true, 255);
    // The slider starts at the current opacity, which was just set to 255 (fully opaque).
    FView.SetPosition(Ctl::TrackBar1, FView.Alpha());
  } catch (const std::exception& e) {
    // A step that fails in a way nothing above handles (a stored port that is not a number, an
    // INI file that cannot be written) leaves the centre unable to serve the library: say why
    // and end as the other fatal start-up failures do.
    FView.ShowError(e.what());
    FSystem.EndProgram(1);
  }
}

void TForm1::FormShow() {
  // The version is appended to the title the window already has; it is empty when the program has
  // no version resource.
  FView.SetText(Ctl::Form,
                FView.Text(Ctl::Form) + " Preview    Ver " + common::ReadFileVersion(FEnv));
}

void TForm1::HeartbeatTimerTick() {
  // Each tick rewrites ServiceStatus with the current time, which the library reads as when the
  // centre last beat.
  WriteRegString(FEnv, common::kRegServiceStatus, CurrentTimeValueText(FEnv));
}

void TForm1::FormClose() {
  // The heartbeat value is deleted rather than left in place, and the window closes only when
  // TimerQuit fires after kQuitIntervalMs.
  DeleteRegValue(FEnv, common::kRegServiceStatus);
  FSystem.Listener().Disconnect();
  FView.StartTimer(Ctl::TimerQuit, kQuitIntervalMs);
}

void TForm1::TimerQuitTimer() { FView.Close(); }

void TForm1::DayCut_TimeShow() { FCurrentSection = common::kTagDayCut; }

void TForm1::VorlixDLLShow() { FCurrentSection = common::kTagVorlixDll; }

void TForm1::ZP_RA_Cut_PriceShow() {
  FCurrentSection = common::kTagCutPrice;
  // While listenUDP is checked, the code box is cleared on entering this tab.
  if (FView.Checked(Ctl::listenUDP)) FView.SetText(Ctl::txtPr_ID, "");
}

void TForm1::ZP_RA_Cut_TimeShow() {
  FCurrentSection = common::kTagCutTime;
  if (FView.Checked(Ctl::listenUDP)) FView.SetText(Ctl::txtPr_ID, "");
}

void TForm1::OnTopClick() {
  // The handler sets the box itself, choosing the style from the box's state before the click.
  if (FView.Checked(Ctl::OnTop)) {
    FView.SetStyle(FormStyle::StayOnTop);
    FView.SetChecked(Ctl::OnTop, false);
  } else {
    FView.SetStyle(FormStyle::SystemStayOnTop);
    FView.SetChecked(Ctl::OnTop, true);
  }
}

void TForm1::TrackBar1Change() { FView.SetAlphaBlend(true, FView.Position(Ctl::TrackBar1)); }

void TForm1::showPrice_SWChange() {
  // The caption shows the switch as "ON" or "OFF", the same words the day-cut rate file stores.
  FView.SetText(Ctl::showPrice_SW, FView.Checked(Ctl::showPrice_SW) ? "ON" : "OFF");
}

void TForm1::versionInfoClick() {
  FView.ShowMessage(
      "本软件包括OrvantisV*.exe和vorlixdll_V*.dll系列应用程序和动态库\r\n（*为版本数字）");
}

}  // namespace centre
