#pragma once
// The main window of the control centre as the centre's logic sees it: every component under its
// own name, read and written as UTF-8 text, and every event of the window reported back as one
// (component, event) pair. The Win32 window (control_centre/win32/) and the test fake
// (tests/support/fake_centre_view.h) implement it; the logic (TForm1) never sees a handle.

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace centre {

// Every component of the window, the window itself, its menu items, its timers and the UDP
// component. The order is fixed: the Win32 window derives each control's id from it
// (kFirstControlId + index), and the e2e test driver finds the controls by those ids.
enum class Ctl : int {
  Form,  // the main window: its caption is the window title
  // Outside the tabs.
  listenUDP,  // check box "与Brellvox同步"
  Label6,
  txtPr_ID,   // edit
  VorlixTab,  // page control
  Label13,
  TrackBar1,   // track bar 190..255, the window's alpha value
  StatusBar1,  // status bar with one simple text
  // Tab DayCut_Time ("DAY_Sorvane").
  DayCut_Time,  // the page itself; its text is the tab caption
  Label2,
  Label1,
  Label3,
  lblZeroPoint1,
  Label4,
  zeroPoint1,  // date picker, date only
  Label22,
  lblShowPrice_SW,
  btnCopyData,
  showPrice_SW,  // toggle button
  DelOnDAYSorvane,
  Label21,
  lbldayCut_Rate,
  Label5,
  dayCut_Rate,  // edit
  upDateDAY_SorvaneP,
  Label26,
  showMsgline,
  // Tab VorlixDLL.
  VorlixDLL,  // the page itself
  Label8,
  Label10,
  Panel1,
  Label7,
  lbl_ZeroPoint_DT,
  zpDateTime_dll,  // date and time picker
  btnZeroPointSave,
  Panel2,
  Label12,
  lblShift,
  txtShift,  // edit
  btnZP_shift_Save,
  Label14,
  Label15,
  msg10,
  // Main menu.
  Config,  // top item "设置"
  OnTop,   // "置顶显示", checkable
  versionInfo,
  // Components that are not visible.
  LUDPComponent1,  // the UDP listener
  TimerQuit,
  HeartbeatTimer,  // created by start-up, owned by the window
  kCount
};

inline constexpr int kCtlCount = static_cast<int>(Ctl::kCount);
inline constexpr int kFirstControlId = 1000;

// The component's name as it stands in the enum ("txtPr_ID"), for messages and test output.
const char* CtlName(Ctl c);

// What happened to a component. The logic's routing table (TForm1::Fire) maps each pair that
// the window has wired to its handler; other pairs are ignored.
enum class Event {
  Create,   // Form
  Show,     // Form shown the first time; a tab page became the shown page
  Close,    // Form
  Click,    // buttons, labels, menu items
  Change,   // edits' text, check and toggle state, track bar position, page control, pickers
  Exit,     // an edit lost the focus
  Timer,    // a timer's tick
  Receive,  // LUDPComponent1: a datagram is pending
  Error,    // LUDPComponent1: the socket reported an error
};

// Where the window stays in the z-order: the platform's form styles.
enum class FormStyle {
  Normal,
  StayOnTop,        // above the program's own windows only (fsStayOnTop)
  SystemStayOnTop,  // above every window of the desktop (fsSystemStayOnTop)
};

// The two pages of VorlixTab, in their order.
enum class Tab { DayCut_Time, VorlixDLL };

// A colour as 0x00BBGGRR, or kDefaultColor for the control's default colour.
using Color = std::uint32_t;
inline constexpr Color kDefaultColor = 0xFF000000u;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}

// Receives the window's events. TForm1 implements it.
class CentreEvents {
 public:
  virtual ~CentreEvents() = default;
  virtual void Fire(Ctl c, Event e) = 0;
};

class CentreView {
 public:
  virtual ~CentreView() = default;

  // Where the events go. The window reports every wired event there, and so do the setters
  // below where the platform raises the event for a change made by the program: SetChecked
  // (Change, only when the state changes) and SetPosition (Change, only when the position
  // changes).
  virtual void SetEvents(CentreEvents* events) = 0;

  // The text of a component: the caption of the window, a label, button, check box, toggle,
  // page, panel or menu item; the text of an edit; the simple text of the status bar.
  virtual std::string Text(Ctl c) = 0;
  virtual void SetText(Ctl c, const std::string& utf8) = 0;

  // Check state of listenUDP, showPrice_SW (pressed) and the menu item OnTop.
  virtual bool Checked(Ctl c) = 0;
  virtual void SetChecked(Ctl c, bool checked) = 0;

  // Gives the component the keyboard focus. When called from the handler of an Exit event, the
  // focus returns to the component after the platform has finished moving it away.
  virtual void SetFocus(Ctl c) = 0;

  // The date and time of a picker (zeroPoint1, zpDateTime_dll). Seconds and milliseconds are
  // kept as set; zeroPoint1 shows the date only and keeps its time part.
  virtual platform::LocalTime DateTime(Ctl c) = 0;
  virtual void SetDateTime(Ctl c, const platform::LocalTime& t) = 0;

  // Background colour of a control (the pickers, the message lines).
  virtual void SetColor(Ctl c, Color color) = 0;

  // Position of the track bar TrackBar1.
  virtual int Position(Ctl c) = 0;
  virtual void SetPosition(Ctl c, int position) = 0;

  // The window's alpha blending: on or off, and the alpha value (255 = opaque).
  virtual void SetAlphaBlend(bool on, int alpha) = 0;
  virtual int Alpha() = 0;

  virtual FormStyle Style() = 0;
  virtual void SetStyle(FormStyle style) = 0;

  // Timers of the window (TimerQuit, HeartbeatTimer): each tick is reported as (timer, Timer).
  virtual void StartTimer(Ctl timer, unsigned interval_ms) = 0;

  // Modal message boxes with the application title as their caption. ShowMessageAt places the
  // box with its top-left corner at the given screen position. AskYesNo shows a question icon
  // and the buttons Yes and No; true for Yes. ShowError is the application's default report of
  // an error that escaped a handler.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowMessageAt(const std::string& text, int x, int y) = 0;
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;

  // Lets the application handle its pending messages once (the platform's ProcessMessages).
  virtual void ProcessMessages() = 0;

  // The window's own handle as a number, for bringing it to the foreground; 0 when none.
  virtual std::uintptr_t WindowHandle() = 0;

  // Closes the window as its close button does: the Close event runs, then the event loop ends.
  virtual void Close() = 0;
};

}  // namespace centre
