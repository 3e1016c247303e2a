#pragma once
// TForm1: the control centre's main window as logic. It owns no OS object: it reads and writes
// the window through CentreView, the registry, clock and own module through platform::Env, and
// the mutex, port probe, listener and desktop through CentreSystem. The Win32 window forwards
// every event to Fire(), which routes it to the handler named after the component and event.
//
// Files of this class:
//   centre.cpp        start-up, heartbeat, close, the window's own small handlers, routing
//   host_window.cpp   driving the charting host's window (FindHostWindow, ClickHostChart)
//   listener.cpp      the UDP listener's receive and error handlers
//   editing.cpp       the save, copy, delete and exit-check handlers of the two tabs

#include <cstdint>
#include <memory>
#include <string>

#include "control_centre/centre_system.h"
#include "control_centre/centre_view.h"
#include "platform/env.h"

namespace centre {

inline constexpr char kInstanceMutexName[] = "vorlixvorlixvorlix";
inline constexpr char kHostExeName[] = "Brellvox.exe";
inline constexpr char kListenHost[] = "127.0.0.1";
inline constexpr unsigned kHeartbeatIntervalMs = 300000;
inline constexpr unsigned kQuitIntervalMs = 200;
inline constexpr int kSslMessageX = 811;
inline constexpr int kSslMessageY = 414;

// The callback of the top-level window enumeration: stores the first visible, ownerless window of
// the process `host_process_id` through `found` and returns false to end the enumeration; true
// otherwise.
bool EnumHostWindowsProc(Desktop& desktop, WindowId window, std::uint32_t host_process_id,
                         WindowId* found);

class TForm1 : public CentreEvents {
 public:
  TForm1(platform::Env& env, CentreView& view, CentreSystem& system);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Routes one event of the window to its handler through the wiring table (kWiring in
  // centre.cpp); a pair that the table does not list is ignored. An exception that escapes the
  // handler is passed on; the window reports it with ShowError and carries on.
  //
  // Eight handlers below are wired to no component, so no event of the window runs them:
  // ZP_RA_Cut_PriceShow, ZP_RA_Cut_TimeShow, AsynSendMailClick, DeLClick, Button7Click,
  // Button9Click, Button1Click and Button3Click. Tests call them directly.
  void Fire(Ctl c, Event e) override;

  // Start-up, once per run, before the window is shown. Every end of the program that start-up
  // decides (another instance, a failed port probe, missing OpenSSL files, an unexpected error)
  // goes through CentreSystem::EndProgram and so does not return.
  void FormCreate();
  void FormShow();
  void FormClose();
  void HeartbeatTimerTick();
  void TimerQuitTimer();

  // The single-instance test: true when this instance must end (with exit code 0).
  bool IsAlreadyRunning();
  // A free UDP port; on a failing step it shows the step's message and ends with exit code 1.
  int FindFreeUdpPort();

  // The window's own small handlers.
  void DayCut_TimeShow();
  void VorlixDLLShow();
  void OnTopClick();
  void TrackBar1Change();
  void showPrice_SWChange();
  void versionInfoClick();
  // Wired, and doing nothing.
  void Label6Click() {}
  void txtPr_IDChange() {}
  void VorlixTabChange() {}
  void Label2Click() {}
  void zeroPoint1Change() {}
  void dayCut_RateChange() {}
  void showMsglineClick() {}
  void ConfigClick() {}
  // Make a rotation file's section current; while synchronised they empty the shown code.
  void ZP_RA_Cut_PriceShow();
  void ZP_RA_Cut_TimeShow();
  // The test mail (mail/mail_form.cpp): starts one; records its outcome on the UI thread.
  void AsynSendMailClick();
  void MailSendComplete(bool success, const std::string& text);

  // Driving the charting host's window (host_window.cpp).
  WindowId FindHostWindow();
  void ClickHostChart();

  // The UDP listener (listener.cpp).
  void LUDPComponent1Receive();
  void LUDPComponent1Error();

  // Editing and saving (editing.cpp).
  void upDateDAY_SorvanePClick();
  void btnZeroPointSaveClick();
  void btnZP_shift_SaveClick();
  void btnCopyDataClick();
  void dayCut_RateExit();
  void txtShiftExit();
  void DelOnDAYSorvaneClick();
  void DeLClick();
  void Button7Click();
  void Button9Click();
  void Button1Click();
  void Button3Click();

  // Read access for tests and the window.
  const std::string& RunID() const { return FRunID; }
  const std::string& UdpPort() const { return FUdpPort; }
  const std::string& PrIdPort() const { return FPrIdPort; }
  const std::string& CurrentSection() const { return FCurrentSection; }
  const std::string& PeriodSuffix() const { return FPeriodSuffix; }
  WindowId HostWnd() const { return FHostWnd; }
  std::uint32_t HostProcessId() const { return FHostProcessId; }

 private:
  platform::Env& FEnv;
  CentreView& FView;
  CentreSystem& FSystem;

  std::string FPeriodSuffix;
  std::string FRunID;
  std::string FUdpPort;
  std::string FPrIdPort;
  std::string FCurrentSection;
  WindowId FHostWnd = 0;
  // The process id of the host found by the last lookup; the window enumeration that follows it
  // looks for that process's main window.
  std::uint32_t FHostProcessId = 0;
  // Expires with the window: work that ends later (a test mail's completion) finds it gone.
  std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);
};

}  // namespace centre
