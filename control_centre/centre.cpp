#include "control_centre/centre.h"

#include <exception>
#include <stdexcept>

#include "common/ini_file.h"
#include "common/numbers.h"
#include "control_centre/centre_routines.h"
#include "control_centre/window_design.h"
#include "platform/fs.h"

namespace centre {

TForm1::TForm1(platform::Env& env, CentreView& view, CentreSystem& system)
    : FEnv(env), FView(view), FSystem(system) {
  FView.SetEvents(this);
}

TForm1::~TForm1() { FView.SetEvents(nullptr); }

void TForm1::Fire(Ctl c, Event e) {
  switch (e) {
    case Event::Create:
      if (c == Ctl::Form) FormCreate();
      return;
    case Event::Show:
      if (c == Ctl::Form) FormShow();
      if (c == Ctl::DayCut_Time) DayCut_TimeShow();
      if (c == Ctl::VorlixDLL) VorlixDLLShow();
      return;
    case Event::Close:
      if (c == Ctl::Form) FormClose();
      return;
    case Event::Timer:
      if (c == Ctl::HeartbeatTimer) HeartbeatTimerTick();
      if (c == Ctl::TimerQuit) TimerQuitTimer();
      return;
    case Event::Receive:
      if (c == Ctl::LUDPComponent1) LUDPComponent1Receive();
      return;
    case Event::Error:
      if (c == Ctl::LUDPComponent1) LUDPComponent1Error(std::string());
      return;
    case Event::Exit:
      if (c == Ctl::dayCut_Rate) dayCut_RateExit();
      if (c == Ctl::txtShift) txtShiftExit();
      return;
    case Event::Click:
      switch (c) {
        case Ctl::Label6:
          return Label6Click();
        case Ctl::Label2:
          return Label2Click();
        case Ctl::btnCopyData:
          return btnCopyDataClick();
        case Ctl::DelOnDAYSorvane:
          return DelOnDAYSorvaneClick();
        case Ctl::upDateDAY_SorvaneP:
          return upDateDAY_SorvanePClick();
        case Ctl::showMsgline:
          return showMsglineClick();
        case Ctl::btnZeroPointSave:
          return btnZeroPointSaveClick();
        case Ctl::btnZP_shift_Save:
          return btnZP_shift_SaveClick();
        case Ctl::Config:
          return ConfigClick();
        case Ctl::OnTop:
          return OnTopClick();
        case Ctl::versionInfo:
          return versionInfoClick();
        default:
          return;
      }
    case Event::Change:
      switch (c) {
        case Ctl::txtPr_ID:
          return txtPr_IDChange();
        case Ctl::VorlixTab:
          return VorlixTabChange();
        case Ctl::TrackBar1:
          return TrackBar1Change();
        case Ctl::zeroPoint1:
          return zeroPoint1Change();
        case Ctl::showPrice_SW:
          return showPrice_SWChange();
        case Ctl::dayCut_Rate:
          return dayCut_RateChange();
        default:
          return;
      }
  }
}

bool TForm1::IsAlreadyRunning() {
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
  const PortProbe probe = FSystem.ProbeFreeUdpPort();
  const char* prefix = nullptr;
  switch (probe.failed) {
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
  if (IsAlreadyRunning()) FSystem.EndProgram(0);
  try {
    FHostWnd = 0;
    const std::string folder = ProgramFolder(FEnv);
    FView.SetText(Ctl::StatusBar1, std::string(kStatusPrefix) + folder);
    platform::CreateDirectories(folder + kDataFolderName);  // a failure shows up at the INI write

    FUdpPort.clear();
    FPrIdPort.clear();
    FRunID = CurrentTimeValueText(FEnv);
    WriteRegString(FEnv, "RunID", FRunID);

    const std::string key = RegistryKeyPath(FEnv);
    if (auto v = FEnv.registry().ReadString(key, "UDP_Port")) FUdpPort = *v;
    if (auto v = FEnv.registry().ReadString(key, "Pr_ID_Port")) FPrIdPort = *v;

    if (FUdpPort.empty()) {
      FUdpPort = std::to_string(FindFreeUdpPort());
      WriteRegString(FEnv, "UDP_Port", FUdpPort);
    }
    common::IniFile(DataFilePath(FEnv, kConfigIniName))
        .WriteString(kConfigSection, "UDP_Port", FUdpPort);
    if (FPrIdPort.empty()) {
      FPrIdPort = std::to_string(FindFreeUdpPort());
      WriteRegString(FEnv, "Pr_ID_Port", FPrIdPort);
    }
    WriteRegString(FEnv, "ServiceStatus", CurrentTimeValueText(FEnv));

    const auto port = common::ParseInt32(FPrIdPort);
    if (!port) throw std::runtime_error("\"" + FPrIdPort + "\" is not a valid integer value");
    FSystem.Listener().Listen(kListenHost, *port);

    if (!FSystem.FileInCurrentFolder(kCryptoLibraryName) ||
        !FSystem.FileInCurrentFolder(kSslLibraryName)) {
      FView.ShowMessageAt("libssl-3-x64.dll或者libcrypto-3-x64.dll  缺失！", kSslMessageX,
                          kSslMessageY);
      FSystem.EndProgram(1);
    }

    FView.StartTimer(Ctl::HeartbeatTimer, kHeartbeatIntervalMs);
    FView.SetAlphaBlend(true, 255);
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
  FView.SetText(Ctl::Form, FView.Text(Ctl::Form) + " Preview    Ver " + ReadFileVersion(FEnv));
}

void TForm1::HeartbeatTimerTick() {
  WriteRegString(FEnv, "ServiceStatus", CurrentTimeValueText(FEnv));
}

void TForm1::FormClose() {
  DeleteRegValue(FEnv, "ServiceStatus");
  FSystem.Listener().Disconnect();
  FView.StartTimer(Ctl::TimerQuit, kQuitIntervalMs);
}

void TForm1::TimerQuitTimer() { FView.Close(); }

void TForm1::DayCut_TimeShow() { FCurrentSection = kSectionDayCut; }

void TForm1::VorlixDLLShow() { FCurrentSection = kSectionVorlixDll; }

void TForm1::ZP_RA_Cut_PriceShow() {
  FCurrentSection = "ZP_RA_Cut_Price";
  if (FView.Checked(Ctl::listenUDP)) FView.SetText(Ctl::txtPr_ID, "");
}

void TForm1::ZP_RA_Cut_TimeShow() {
  FCurrentSection = "ZP_RA_Cut_Time";
  if (FView.Checked(Ctl::listenUDP)) FView.SetText(Ctl::txtPr_ID, "");
}

void TForm1::OnTopClick() {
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
  FView.SetText(Ctl::showPrice_SW, FView.Checked(Ctl::showPrice_SW) ? "ON" : "OFF");
}

void TForm1::versionInfoClick() {
  FView.ShowMessage(
      "本软件包括OrvantisV*.exe和vorlixdll_V*.dll系列应用程序和动态库\r\n（*为版本数字）");
}

}  // namespace centre
