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
    : env_(env), view_(view), system_(system) {
  view_.SetEvents(this);
}

TForm1::~TForm1() { view_.SetEvents(nullptr); }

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
  switch (system_.CreateInstanceMutex(kInstanceMutexName)) {
    case MutexResult::Failed:
      return true;
    case MutexResult::AlreadyExists:
      view_.ShowMessage("一次只允许运行一个 orvantis.exe.");
      return true;
    case MutexResult::Created:
      break;
  }
  return false;
}

int TForm1::FindFreeUdpPort() {
  const PortProbe probe = system_.ProbeFreeUdpPort();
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
  view_.ShowMessage(prefix + std::to_string(probe.error));
  system_.EndProgram(1);
  return 0;  // not reached
}

void TForm1::FormCreate() {
  if (IsAlreadyRunning()) system_.EndProgram(0);
  try {
    FHostWnd = 0;
    const std::string folder = ProgramFolder(env_);
    view_.SetText(Ctl::StatusBar1, std::string(kStatusPrefix) + folder);
    platform::CreateDirectories(folder + kDataFolderName);  // a failure shows up at the INI write

    FUdpPort.clear();
    FPrIdPort.clear();
    FRunID = CurrentTimeValueText(env_);
    WriteRegString(env_, "RunID", FRunID);

    const std::string key = RegistryKeyPath(env_);
    if (auto v = env_.registry().ReadString(key, "UDP_Port")) FUdpPort = *v;
    if (auto v = env_.registry().ReadString(key, "Pr_ID_Port")) FPrIdPort = *v;

    if (FUdpPort.empty()) {
      FUdpPort = std::to_string(FindFreeUdpPort());
      WriteRegString(env_, "UDP_Port", FUdpPort);
    }
    vx::IniFile(DataFilePath(env_, kConfigIniName))
        .WriteString(kConfigSection, "UDP_Port", FUdpPort);
    if (FPrIdPort.empty()) {
      FPrIdPort = std::to_string(FindFreeUdpPort());
      WriteRegString(env_, "Pr_ID_Port", FPrIdPort);
    }
    WriteRegString(env_, "ServiceStatus", CurrentTimeValueText(env_));

    const auto port = vx::ParseInt32(FPrIdPort);
    if (!port) throw std::runtime_error("\"" + FPrIdPort + "\" is not a valid integer value");
    system_.Listener().Listen(kListenHost, *port);

    if (!system_.FileInCurrentFolder(kCryptoLibraryName) ||
        !system_.FileInCurrentFolder(kSslLibraryName)) {
      view_.ShowMessageAt("libssl-3-x64.dll或者libcrypto-3-x64.dll  缺失！", kSslMessageX,
                          kSslMessageY);
      system_.EndProgram(1);
    }

    view_.StartTimer(Ctl::HeartbeatTimer, kHeartbeatIntervalMs);
    view_.SetAlphaBlend(true, 255);
    view_.SetPosition(Ctl::TrackBar1, view_.Alpha());
  } catch (const std::exception& e) {
    // A step that fails in a way nothing above handles (a stored port that is not a number, an
    // INI file that cannot be written) leaves the centre unable to serve the library: say why
    // and end as the other fatal start-up failures do.
    view_.ShowError(e.what());
    system_.EndProgram(1);
  }
}

void TForm1::FormShow() {
  view_.SetText(Ctl::Form, view_.Text(Ctl::Form) + " Preview    Ver " + ReadFileVersion(env_));
}

void TForm1::HeartbeatTimerTick() {
  WriteRegString(env_, "ServiceStatus", CurrentTimeValueText(env_));
}

void TForm1::FormClose() {
  DeleteRegValue(env_, "ServiceStatus");
  system_.Listener().Disconnect();
  view_.StartTimer(Ctl::TimerQuit, kQuitIntervalMs);
}

void TForm1::TimerQuitTimer() { view_.Close(); }

void TForm1::DayCut_TimeShow() { FCurrentSection = kSectionDayCut; }

void TForm1::VorlixDLLShow() { FCurrentSection = kSectionVorlixDll; }

void TForm1::ZP_RA_Cut_PriceShow() {
  FCurrentSection = "ZP_RA_Cut_Price";
  if (view_.Checked(Ctl::listenUDP)) view_.SetText(Ctl::txtPr_ID, "");
}

void TForm1::ZP_RA_Cut_TimeShow() {
  FCurrentSection = "ZP_RA_Cut_Time";
  if (view_.Checked(Ctl::listenUDP)) view_.SetText(Ctl::txtPr_ID, "");
}

void TForm1::OnTopClick() {
  if (view_.Checked(Ctl::OnTop)) {
    view_.SetStyle(FormStyle::StayOnTop);
    view_.SetChecked(Ctl::OnTop, false);
  } else {
    view_.SetStyle(FormStyle::SystemStayOnTop);
    view_.SetChecked(Ctl::OnTop, true);
  }
}

void TForm1::TrackBar1Change() { view_.SetAlphaBlend(true, view_.Position(Ctl::TrackBar1)); }

void TForm1::showPrice_SWChange() {
  view_.SetText(Ctl::showPrice_SW, view_.Checked(Ctl::showPrice_SW) ? "ON" : "OFF");
}

void TForm1::versionInfoClick() {
  view_.ShowMessage(
      "本软件包括OrvantisV*.exe和vorlixdll_V*.dll系列应用程序和动态库\r\n（*为版本数字）");
}

}  // namespace centre
