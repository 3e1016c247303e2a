/*
 * Holds the window's design as one constant table with a row per component, in Ctl order and with
 * the window itself first. WindowDesign hands out the whole table, and the Win32 view walks it in
 * that order to create its controls. DesignOf looks up a single row by the Ctl value, and CtlName
 * gives each component's name from a parallel list. DesignDateTime supplies the pickers' starting
 * values, which the view sets after creating each picker. Rows leave trailing fields out, so
 * checked, bold, color and text_color keep the defaults from ControlDesign.
 */
#include "control_centre/window_design.h"

#include <array>
#include <stdexcept>

#include "control_centre/day_cut_date_caption.h"

namespace centre {
namespace {

// Background and text colours for Label26 and the background of showMsgline, used in the rows'
// color and text_color slots.
constexpr Color kLabel26Back = Rgb(255, 255, 255);
constexpr Color kLabel26Text = Rgb(127, 127, 127);
constexpr Color kMsgLineBack = Rgb(49, 255, 255);
constexpr Color kBlack = Rgb(0, 0, 0);

using K = Kind;
using C = Ctl;

// clang-format off
constexpr std::array<ControlDesign, kCtlCount> kDesign{{
  {C::Form, K::Window, C::Form, 0, 0, kClientWidth, kClientHeight, kDesignCaption},
  {C::listenUDP, K::CheckBox, C::Form, 24, 8, 90, 21, "与Brellvox同步", true, false, kDefaultColor, kBlack},
  {C::Label6, K::Label, C::Form, 160, 12, 0, 0, "品种（Pr_ID）："},
  {C::txtPr_ID, K::Edit, C::Form, 256, 8, 80, 25, "txtPr_ID"},
  {C::VorlixTab, K::PageControl, C::Form, 13, 56, 557, 326, ""},
  {C::Label13, K::Label, C::Form, 24, 384, 0, 0, "透明度："},
  {C::TrackBar1, K::TrackBar, C::Form, 88, 384, 100, 17, ""},
  {C::StatusBar1, K::StatusBar, C::Form, 0, kClientHeight - 22, kClientWidth, 22, kStatusPrefix},

  {C::DayCut_Time, K::Page, C::VorlixTab, 0, 0, 549, 296, "DAY_Sorvane"},
  {C::Label2, K::Label, C::DayCut_Time, 128, 24, 0, 0, "原参数"},
  {C::Label1, K::Label, C::DayCut_Time, 288, 24, 0, 0, "新参数"},
  {C::Label3, K::Label, C::DayCut_Time, 64, 64, 0, 0, "原点日期："},
  {C::lblZeroPoint1, K::Label, C::DayCut_Time, 128, 64, 0, 0, kDayCutDateNotShown, false, true},
  {C::Label4, K::Label, C::DayCut_Time, 128, 80, 0, 0, "——————"},
  {C::zeroPoint1, K::DatePicker, C::DayCut_Time, 288, 64, 91, 25, ""},
  {C::Label22, K::Label, C::DayCut_Time, 19, 122, 0, 0, "线上价格ON/OFF："},
  {C::lblShowPrice_SW, K::Label, C::DayCut_Time, 128, 121, 0, 0, "-"},
  {C::btnCopyData, K::Button, C::DayCut_Time, 216, 116, 59, 25, "复制=>"},
  {C::showPrice_SW, K::ToggleButton, C::DayCut_Time, 288, 116, 43, 25, "ON", true},
  {C::DelOnDAYSorvane, K::Button, C::DayCut_Time, 480, 112, 37, 17, "删除"},
  {C::Label21, K::Label, C::DayCut_Time, 42, 166, 0, 0, "价格缩放倍数："},
  {C::lbldayCut_Rate, K::Label, C::DayCut_Time, 128, 164, 0, 0, "-", false, true},
  {C::Label5, K::Label, C::DayCut_Time, 129, 176, 0, 0, "——————"},
  {C::dayCut_Rate, K::Edit, C::DayCut_Time, 288, 161, 86, 25, "1"},
  {C::upDateDAY_SorvaneP, K::Button, C::DayCut_Time, 392, 161, 75, 25, "更新数据"},
  {C::Label26, K::Label, C::DayCut_Time, 40, 200, 376, 17,
   "表示把 当前价格 X 缩放倍数 放到九方图中，常用0.01、0.1、10、100", false, false, kLabel26Back,
   kLabel26Text},
  {C::showMsgline, K::Label, C::DayCut_Time, 42, 256, 0, 0, "_", false, false, kMsgLineBack},

  {C::VorlixDLL, K::Page, C::VorlixTab, 0, 0, 549, 296, "VorlixDLL"},
  {C::Label8, K::Label, C::VorlixDLL, 152, 48, 0, 0, "原参数"},
  {C::Label10, K::Label, C::VorlixDLL, 278, 45, 0, 0, "新参数"},
  {C::Panel1, K::Panel, C::VorlixDLL, 44, 80, 476, 54, ""},
  {C::Label7, K::Label, C::Panel1, 20, 21, 0, 0, "原点位置："},
  {C::lbl_ZeroPoint_DT, K::Label, C::Panel1, 106, 22, 0, 0, ""},
  {C::zpDateTime_dll, K::DateTimePicker, C::VorlixDLL, 272, 96, 136, 25, "", false, false,
   kZeroPointHighlight},
  {C::btnZeroPointSave, K::Button, C::VorlixDLL, 440, 96, 64, 25, "保存原点"},
  {C::Panel2, K::Panel, C::VorlixDLL, 45, 144, 475, 48, ""},
  {C::Label12, K::Label, C::Panel2, 32, 16, 0, 0, "偏移值："},
  {C::lblShift, K::Label, C::Panel2, 102, 15, 0, 0, ""},
  {C::txtShift, K::Edit, C::VorlixDLL, 272, 152, 131, 25, ""},
  {C::btnZP_shift_Save, K::Button, C::VorlixDLL, 438, 152, 66, 25, "保存偏移"},
  {C::Label14, K::Label, C::VorlixDLL, 64, 208, 0, 0, "当前周期："},
  {C::Label15, K::Label, C::VorlixDLL, 144, 208, 0, 0, ""},
  {C::msg10, K::Label, C::VorlixDLL, 52, 243, 0, 0, " "},

  {C::Config, K::MenuItem, C::Form, 0, 0, 0, 0, "设置"},
  {C::OnTop, K::MenuItem, C::Config, 0, 0, 0, 0, "置顶显示"},
  {C::versionInfo, K::MenuItem, C::Config, 0, 0, 0, 0, "About"},

  {C::LUDPComponent1, K::Udp, C::Form, 0, 0, 0, 0, ""},
  {C::TimerQuit, K::Timer, C::Form, 0, 0, 0, 0, ""},
  {C::HeartbeatTimer, K::Timer, C::Form, 0, 0, 0, 0, ""},
}};
// clang-format on

constexpr bool InCtlOrder() {
  // Row i must carry the Ctl whose value is i, because lookups index the table by Ctl value. A
  // forgotten row leaves a value-initialised entry at the end whose id is Ctl value 0, so the
  // check fails there as well.
  for (int i = 0; i < kCtlCount; ++i) {
    if (static_cast<int>(kDesign[i].id) != i) return false;
  }
  return true;
}
// Runs at compile time, so a table out of order stops the build.
static_assert(InCtlOrder(), "the design table must list every component in Ctl order");

}  // namespace

// The span covers the static table, so it stays valid for the whole run; CreateControls relies on
// parents such as VorlixTab and Panel1 coming before their children.
std::span<const ControlDesign> WindowDesign() { return kDesign; }

// The Ctl value is the row index, so Ctl::Panel1 (value 30) gives kDesign[30]. Values outside 0 ..
// kCtlCount-1, Ctl::kCount among them, throw std::out_of_range; OnCtlColor tests for kCount before
// calling this.
const ControlDesign& DesignOf(Ctl c) {
  const int i = static_cast<int>(c);
  if (i < 0 || i >= kCtlCount) throw std::out_of_range("no such component");
  return kDesign[i];
}

platform::LocalTime DesignDateTime(Ctl picker) {
  platform::LocalTime t;
  // Only zpDateTime_dll, a DateTimePicker, gets hours and minutes.
  if (picker == Ctl::zpDateTime_dll) {
    t.year = 2026, t.month = 5, t.day = 9, t.hour = 14, t.minute = 13;
  } else {
    // Every other picker, that is zeroPoint1 in this table, gets a date only; the hour and minute
    // stay as LocalTime's default leaves them.
    t.year = 2020, t.month = 9, t.day = 16;
  }
  return t;
}

const char* CtlName(Ctl c) {
  // The names in rows of four, as the table reads best.
  // clang-format off
  static constexpr const char* kNames[kCtlCount] = {
      "Form",          "listenUDP",        "Label6",          "txtPr_ID",
      "VorlixTab",     "Label13",          "TrackBar1",       "StatusBar1",
      "DayCut_Time",   "Label2",           "Label1",          "Label3",
      "lblZeroPoint1", "Label4",           "zeroPoint1",      "Label22",
      "lblShowPrice_SW", "btnCopyData",    "showPrice_SW",    "DelOnDAYSorvane",
      "Label21",       "lbldayCut_Rate",   "Label5",          "dayCut_Rate",
      "upDateDAY_SorvaneP", "Label26",     "showMsgline",     "VorlixDLL",
      "Label8",        "Label10",          "Panel1",          "Label7",
      "lbl_ZeroPoint_DT", "zpDateTime_dll", "btnZeroPointSave", "Panel2",
      "Label12",       "lblShift",         "txtShift",        "btnZP_shift_Save",
      "Label14",       "Label15",          "msg10",           "Config",
      "OnTop",         "versionInfo",      "LUDPComponent1",  "TimerQuit",
      "HeartbeatTimer"};
  // clang-format on
  const int i = static_cast<int>(c);
  // Unlike DesignOf, an out-of-range value gives "?" instead of throwing, so it can be used on any
  // value.
  return (i >= 0 && i < kCtlCount) ? kNames[i] : "?";
}

}  // namespace centre
