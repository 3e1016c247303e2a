// Test driver for the control centre's window under Wine: finds Orvantis' main window, reads it
// through the window itself, and drives it as a user does: real mouse clicks (SendInput) at a
// control's visible centre, keys and typed text. One command per run; prints UTF-8 lines
// "key=value". Every wait polls a condition up to a deadline.
//
//   centre_driver wait-window MS      waits for the main window; prints hwnd=...
//   centre_driver dump                title, client size, styles, alpha, tabs, every control
//   centre_driver hittest             for every visible, enabled control and tab header: is the
//                                     window under its centre the control (or a child of it)?
//                                     prints hit.NAME=ok or what covers it, hit.count, hit.failed
//   centre_driver front               brings the main window to the foreground; prints front=1
//   centre_driver tab N               clicks the header of tab N; prints tab.current=...
//   centre_driver trackbar POS        drags the track bar's thumb there (arrow keys for the last
//                                     pixels); prints pos=... alpha=...
//   centre_driver click NAME          clicks a control at its centre; prints hit=ok or what lies
//                                     above it there
//   centre_driver type NAME TEXT      clicks into an edit, replaces its text by typing TEXT
//   centre_driver picker NAME Y M D H MIN
//                                     clicks a date picker's first field and types each field
//   centre_driver menu N              clicks the menu bar's item and then its N-th entry
//   centre_driver dialog MS           waits for a message box; prints its caption, text, place
//   centre_driver dialog-ok           clicks the message box's OK button
//   centre_driver answer yes|no       clicks Yes or No in the shown message box
//   centre_driver foreground          prints foreground=1 when the main window is in front
//   centre_driver above               above=1 when the middle of the centre's client area shows
//                                     the centre (no other window covers it); topmost=0|1
//   centre_driver clickat X Y         a left click at a screen point
//   centre_driver close               closes the main window with Alt+F4; waits until it is gone
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "control_centre/centre_view.h"
#include "control_centre/window_design.h"
#include "platform/win_text.h"
#include "tests/support/centre_window.h"

namespace vx_test {
namespace {

using centre::Ctl;
using vx_test::CentreControl;
using vx_test::TextOf;
using vx_test::WaitUntil;

std::string Utf8(const std::wstring& w) { return platform::Narrow(w); }

// A message whose LPARAM points at a text buffer, sent across processes with the buffer placed
// in the target process.
std::wstring RemoteText(HWND h, UINT msg, WPARAM wp) {
  wchar_t text[1024] = {};
  vx_test::RemoteMemory mem(h, sizeof text);
  if (mem) {
    mem.Write(text, sizeof text);
    mem.Send(h, msg, wp);
    mem.Read(text, sizeof text - sizeof(wchar_t));
  }
  return text;
}

void Print(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
}

// Why a command failed, as an "error=..." line that the test shows in its failure text.
void Fail(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  Print("error", line);
  std::fflush(stdout);
}

int Dump(HWND main) {
  Print("title", Utf8(TextOf(main)));
  RECT rc;
  GetClientRect(main, &rc);
  Print("client", std::to_string(rc.right) + "x" + std::to_string(rc.bottom));
  RECT wr;
  GetWindowRect(main, &wr);
  Print("window", std::to_string(wr.left) + "," + std::to_string(wr.top) + "," +
                      std::to_string(wr.right - wr.left) + "," +
                      std::to_string(wr.bottom - wr.top));
  const LONG style = GetWindowLongW(main, GWL_STYLE);
  const LONG ex = GetWindowLongW(main, GWL_EXSTYLE);
  Print("maximizebox", (style & WS_MAXIMIZEBOX) ? "1" : "0");
  Print("minimizebox", (style & WS_MINIMIZEBOX) ? "1" : "0");
  Print("sizing", (style & WS_THICKFRAME) ? "1" : "0");
  Print("topmost", (ex & WS_EX_TOPMOST) ? "1" : "0");
  BYTE alpha = 0;
  DWORD flags = 0;
  if ((ex & WS_EX_LAYERED) && GetLayeredWindowAttributes(main, nullptr, &alpha, &flags)) {
    Print("alpha", std::to_string(alpha));
  } else {
    Print("alpha", "none");
  }
  HMENU menu = GetMenu(main);
  wchar_t buf[256] = {};
  GetMenuStringW(menu, 0, buf, 256, MF_BYPOSITION);
  Print("menu", Utf8(buf));
  HMENU sub = GetSubMenu(menu, 0);
  for (int i = 0; sub && i < GetMenuItemCount(sub); ++i) {
    GetMenuStringW(sub, static_cast<UINT>(i), buf, 256, MF_BYPOSITION);
    const UINT state = GetMenuState(sub, static_cast<UINT>(i), MF_BYPOSITION);
    Print("menu." + std::to_string(i), Utf8(buf) + ((state & MF_CHECKED) ? " [checked]" : ""));
  }
  // Tab captions: the tab control's items, read through its window.
  HWND tab = CentreControl(main, Ctl::VorlixTab);
  if (tab) {
    const int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    Print("tabs", std::to_string(n));
    Print("tab.current", std::to_string(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
    // The item texts need memory in the centre's process: the record and its text buffer
    // both live there.
    vx_test::RemoteMemory mem(tab, sizeof(TCITEMW) + 512 * sizeof(wchar_t));
    for (int i = 0; mem && i < n; ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = reinterpret_cast<wchar_t*>(mem.At(sizeof(TCITEMW)));
      item.cchTextMax = 512;
      mem.Write(&item, sizeof item);
      mem.Send(tab, TCM_GETITEMW, i);
      wchar_t text[512] = {};
      mem.Read(text, sizeof text - sizeof(wchar_t), sizeof(TCITEMW));
      Print("tab." + std::to_string(i), Utf8(text));
    }
  }
  for (int i = 0; i < centre::kCtlCount; ++i) {
    const Ctl c = static_cast<Ctl>(i);
    HWND h = CentreControl(main, c);
    if (!h) continue;
    const std::string name = centre::CtlName(c);
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    Print("rect." + name, std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                              std::to_string(r.right - r.left) + "," +
                              std::to_string(r.bottom - r.top));
    Print("visible." + name, IsWindowVisible(h) ? "1" : "0");
    const auto kind = centre::DesignOf(c).kind;
    if (kind == centre::Kind::TrackBar) {
      Print("pos." + name, std::to_string(SendMessageW(h, TBM_GETPOS, 0, 0)));
      Print("min." + name, std::to_string(SendMessageW(h, TBM_GETRANGEMIN, 0, 0)));
      Print("max." + name, std::to_string(SendMessageW(h, TBM_GETRANGEMAX, 0, 0)));
    } else if (kind == centre::Kind::CheckBox || kind == centre::Kind::ToggleButton) {
      Print("checked." + name, SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? "1" : "0");
    }
    if (kind == centre::Kind::StatusBar) {
      // The simple text: asked for by its own id, or as the first part where the control keeps
      // it there.
      std::wstring text = RemoteText(h, SB_GETTEXTW, SB_SIMPLEID);
      if (text.empty()) text = RemoteText(h, SB_GETTEXTW, 0);
      Print("text." + name, Utf8(text));
    } else if (kind != centre::Kind::DatePicker && kind != centre::Kind::DateTimePicker) {
      Print("text." + name, Utf8(TextOf(h)));
    }
  }
  return 0;
}

// The name of a window for a failure text: the control's name when it is one of the centre's,
// else its class.
std::string NameOf(HWND main, HWND h) {
  if (!h) return "nothing";
  const int index = GetDlgCtrlID(h) - centre::kFirstControlId;
  if (GetAncestor(h, GA_ROOT) == main && index >= 0 && index < centre::kCtlCount &&
      CentreControl(main, static_cast<Ctl>(index)) == h) {
    return centre::CtlName(static_cast<Ctl>(index));
  }
  wchar_t cls[128] = {};
  GetClassNameW(h, cls, 128);
  return "window of class " + Utf8(cls);
}

std::string At(POINT p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// What a click at the point reaches: "ok" when it is the control, else what lies above it.
std::string HitText(HWND main, HWND control, POINT p) {
  if (vx_test::TakesPoint(control, p)) return "ok";
  return "covered by " + NameOf(main, WindowFromPoint(p)) + " at " + At(p);
}

// The screen rectangle of a tab's header.
bool TabHeader(HWND tab, int i, RECT* out) {
  RECT r{};
  if (!vx_test::SendRemote(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), &r, sizeof r))
    return false;
  MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
  *out = r;
  return true;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Every control that a user points at: the kinds that take the mouse, as the design lists them.
bool PointedAt(centre::Kind k) {
  switch (k) {
    case centre::Kind::CheckBox:
    case centre::Kind::Label:
    case centre::Kind::Edit:
    case centre::Kind::TrackBar:
    case centre::Kind::StatusBar:
    case centre::Kind::Button:
    case centre::Kind::ToggleButton:
    case centre::Kind::DatePicker:
    case centre::Kind::DateTimePicker:
      return true;
    default:
      return false;  // the window, pages and panels (frames), menu items, invisible components
  }
}

// The hit-test table: each visible, enabled control of the shown tab and of the window around it,
// and each tab header. Asked from this process, as the system asks for a real click: the window
// under the centre (WindowFromPoint), and the child of the control's parent there
// (ChildWindowFromPointEx, skipping hidden and disabled ones).
int HitTest(HWND main) {
  vx_test::BringToFront(main);
  int count = 0, failed = 0;
  auto report = [&](const std::string& name, const std::string& result) {
    ++count;
    if (result != "ok") ++failed;
    Print("hit." + name, result);
  };
  for (const auto& d : centre::WindowDesign()) {
    if (!PointedAt(d.kind)) continue;
    HWND h = CentreControl(main, d.id);
    if (!h || !IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    const POINT p = vx_test::CentreOf(h);
    std::string result = HitText(main, h, p);
    if (result == "ok") {
      HWND parent = GetParent(h);
      POINT local = p;
      ScreenToClient(parent, &local);
      HWND child = ChildWindowFromPointEx(parent, local, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
      if (child != h) {
        result = "child of its parent there is " + NameOf(main, child) + " at " + At(p);
      }
    }
    report(centre::CtlName(d.id), result);
  }
  HWND tab = CentreControl(main, Ctl::VorlixTab);
  const int n = tab ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < n; ++i) {
    RECT r{};
    report("VorlixTab.header" + std::to_string(i),
           TabHeader(tab, i, &r) ? HitText(main, tab, Centre(r)) : "no header rectangle");
  }
  Print("hit.count", std::to_string(count));
  Print("hit.failed", std::to_string(failed));
  return 0;
}

int ClickTab(HWND main, int want) {
  HWND tab = CentreControl(main, Ctl::VorlixTab);
  RECT r{};
  if (!tab || !TabHeader(tab, want, &r)) {
    Fail("no header of tab %d\n", want);
    return 1;
  }
  vx_test::BringToFront(main);
  Print("hit", HitText(main, tab, Centre(r)));
  vx_test::ClickAt(Centre(r));
  HWND page = CentreControl(main, want == 0 ? Ctl::DayCut_Time : Ctl::VorlixDLL);
  const bool shown = WaitUntil(
      [&] { return SendMessageW(tab, TCM_GETCURSEL, 0, 0) == want && IsWindowVisible(page); },
      10000);
  Print("tab.current", std::to_string(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
  if (!shown) Fail("tab %d was clicked but its page is not shown\n", want);
  return shown ? 0 : 1;
}

int Alpha(HWND main) {
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(main, nullptr, &alpha, &flags)) return -1;
  return alpha;
}

// Drags the thumb to the pixel of the position, then moves it the rest of the way with the arrow
// keys (the thumb has the focus after the press), as a user aiming at a value does. Positions
// outside the range end at its end.
int Trackbar(HWND main, int want) {
  HWND track = CentreControl(main, Ctl::TrackBar1);
  if (!track) return 1;
  RECT thumb{}, channel{};
  vx_test::SendRemote(track, TBM_GETTHUMBRECT, 0, &thumb, sizeof thumb);
  vx_test::SendRemote(track, TBM_GETCHANNELRECT, 0, &channel, sizeof channel);
  const int lo = static_cast<int>(SendMessageW(track, TBM_GETRANGEMIN, 0, 0));
  const int hi = static_cast<int>(SendMessageW(track, TBM_GETRANGEMAX, 0, 0));
  const int half = (thumb.right - thumb.left) / 2;
  const int left = channel.left + half, right = channel.right - half;
  int x = left + (want - lo) * (right - left) / (hi > lo ? hi - lo : 1);
  if (want < lo) x = channel.left - 40;
  if (want > hi) x = channel.right + 40;
  POINT from = Centre(thumb), to{x, from.y};
  ClientToScreen(track, &from);
  ClientToScreen(track, &to);
  vx_test::BringToFront(main);
  Print("hit", HitText(main, track, from));
  vx_test::Drag(from, to);
  auto pos = [&] { return static_cast<int>(SendMessageW(track, TBM_GETPOS, 0, 0)); };
  const int target = want < lo ? lo : want > hi ? hi : want;
  WaitUntil([&] { return vx_test::FocusOf(main) == track; }, vx_test::kDeadlineMs);
  for (int i = 0; i < 20 && pos() != target; ++i) {
    const int before = pos();
    vx_test::PressKey(before < target ? VK_RIGHT : VK_LEFT);
    WaitUntil([&] { return pos() != before; }, vx_test::kDeadlineMs);
  }
  // The window's alpha follows the position once the centre has handled the scroll message.
  WaitUntil([&] { return Alpha(main) == pos(); }, vx_test::kDeadlineMs);
  Print("pos", std::to_string(pos()));
  Print("alpha", std::to_string(Alpha(main)));
  return 0;
}

// The named control, with the main window brought to the front for the user's input; null (with
// the failure printed) when the window has no such control.
HWND ControlInFront(HWND main, const char* name) {
  HWND h = CentreControl(main, name);
  if (!h) {
    Fail("no control %s\n", name);
    return nullptr;
  }
  vx_test::BringToFront(main);
  return h;
}

// A click at the point of the control, with what takes the mouse there printed; true once the
// control has the focus (else the failure is printed).
bool ClickForFocus(HWND main, HWND h, const char* name, POINT p) {
  Print("hit", HitText(main, h, p));
  vx_test::ClickAt(p);
  if (!WaitUntil([&] { return vx_test::FocusOf(main) == h; }, vx_test::kDeadlineMs)) {
    Print("focus", NameOf(main, vx_test::FocusOf(main)));
    Fail("a click on %s did not give it the focus\n", name);
    return false;
  }
  return true;
}

int Click(HWND main, const char* name) {
  HWND h = ControlInFront(main, name);
  if (!h) return 1;
  const POINT p = vx_test::CentreOf(h);
  Print("hit", HitText(main, h, p));
  return vx_test::ClickAt(p) ? 0 : 1;
}

// Clicks into the edit, selects its text with the keys and types the new text over it, each
// step confirmed by its effect (vx_test::TypeOver); the edit is clicked again whenever it does
// not have the focus.
int Type(HWND main, const char* name, const std::wstring& text) {
  HWND h = ControlInFront(main, name);
  if (!h) return 1;
  bool clicked = false;
  const bool ok = vx_test::TypeOver(h, text, [&] {
    vx_test::BringToFront(main);
    const POINT p = vx_test::CentreOf(h);
    if (!clicked) Print("hit", HitText(main, h, p));
    clicked = true;
    vx_test::ClickAt(p);
    return WaitUntil([&] { return vx_test::FocusOf(main) == h; }, vx_test::kStepMs);
  });
  Print("text", Utf8(TextOf(h)));
  if (!ok) {
    Print("focus", NameOf(main, vx_test::FocusOf(main)));
    Fail("%s does not hold the typed text\n", name);
  }
  return ok ? 0 : 1;
}

bool PickerTime(HWND h, SYSTEMTIME* st) {
  *st = SYSTEMTIME{};
  return vx_test::SendRemote(h, DTM_GETSYSTEMTIME, 0, st, sizeof *st);
}

// Clicks the picker's first field (the year) and types every field, moving on with the Right
// key. The picker shows year/month/day (and hours:minutes for the date-and-time picker).
int Picker(HWND main, const char* name, const int (&want)[5]) {
  HWND h = ControlInFront(main, name);
  if (!h) return 1;
  const bool with_time =
      centre::DesignOf(vx_test::CtlByName(name)).kind == centre::Kind::DateTimePicker;
  RECT r{};
  GetWindowRect(h, &r);
  const POINT year{r.left + GetSystemMetrics(SM_CXEDGE) + 10, (r.top + r.bottom) / 2};
  if (!ClickForFocus(main, h, name, year)) return 1;
  const int fields = with_time ? 5 : 3;
  for (int i = 0; i < fields; ++i) {
    if (i > 0) vx_test::PressKey(VK_RIGHT);
    wchar_t digits[8];
    std::swprintf(digits, 8, i == 0 ? L"%04d" : L"%02d", want[i]);
    vx_test::TypeText(digits);
  }
  auto matches = [&] {
    SYSTEMTIME st;
    if (!PickerTime(h, &st)) return false;
    const int got[5] = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute};
    for (int i = 0; i < fields; ++i) {
      if (got[i] != want[i]) return false;
    }
    return true;
  };
  const bool ok = WaitUntil(matches, vx_test::kDeadlineMs);
  SYSTEMTIME st;
  PickerTime(h, &st);
  char got[64];
  std::snprintf(got, sizeof got, "%04d-%02d-%02d %02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute);
  Print("picked", got);
  return ok ? 0 : 1;
}

// The shown popup menu (class "#32768"), or null.
HWND ShownPopupMenu() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        if (std::wcscmp(cls, L"#32768") == 0 && IsWindowVisible(h)) {
          *reinterpret_cast<HWND*>(p) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Opens the menu bar's one item "设置" with a click and clicks its entry `item` (0: 置顶显示,
// 1: About). The menu handles of another process cannot be read here, so the places come from
// the windows: the bar lies right above the client area and its first item starts at the left;
// the entries share the popup's height equally.
int Menu(HWND main, int item) {
  constexpr int kEntries = 2;
  vx_test::BringToFront(main);
  POINT client{0, 0};
  ClientToScreen(main, &client);
  const POINT bar{client.x + 14, client.y - GetSystemMetrics(SM_CYMENU) / 2};
  Print("bar.hit", WindowFromPoint(bar) == main ? "ok" : NameOf(main, WindowFromPoint(bar)));
  // A click that lands while the window is still taking the foreground can see its menu closed
  // again by the activation: then the bar is clicked once more, with no menu open.
  HWND popup = nullptr;
  for (int attempt = 0; attempt < 3 && !popup; ++attempt) {
    vx_test::BringToFront(main);
    vx_test::ClickAt(bar);
    WaitUntil([&] { return (popup = ShownPopupMenu()) != nullptr; }, vx_test::kDeadlineMs / 3);
  }
  if (!popup) {
    Fail("three clicks on the menu bar at %s opened no menu\n", At(bar).c_str());
    return 1;
  }
  RECT r{};
  GetClientRect(popup, &r);
  POINT entry{(r.left + r.right) / 2, r.top + (2 * item + 1) * (r.bottom - r.top) / (2 * kEntries)};
  ClientToScreen(popup, &entry);
  vx_test::ClickAt(entry);
  if (!WaitUntil([&] { return ShownPopupMenu() == nullptr; }, vx_test::kDeadlineMs)) {
    Fail("the menu stayed open after a click on its entry %d\n", item);
    return 1;
  }
  return 0;
}

// Clicks a button of the shown message box.
int PressBoxButton(int id) {
  HWND box = vx_test::ShownMessageBox();
  HWND button = box ? GetDlgItem(box, id) : nullptr;
  if (!button) {
    Fail("no message box with button %d\n", id);
    return 1;
  }
  vx_test::BringToFront(box);
  vx_test::ClickAt(vx_test::CentreOf(button));
  if (!WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, vx_test::kDeadlineMs)) {
    Fail("the message box stayed open after a click on its button\n");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace vx_test

using namespace vx_test;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  if (cmd == "wait-window" || cmd == "dialog") {
    const int ms = argc > 2 ? std::atoi(argv[2]) : 10000;
    HWND h = nullptr;
    const bool box = cmd == "dialog";
    const bool up = WaitUntil(
        [&] {
          h = box ? vx_test::ShownMessageBox() : vx_test::CentreMainWindow();
          return h && IsWindowVisible(h);
        },
        static_cast<DWORD>(ms));
    if (!up) {
      Fail(box ? "no message box within %d ms\n" : "no main window within %d ms\n", ms);
      return 1;
    }
    if (!box) {
      Print("hwnd", std::to_string(reinterpret_cast<std::uintptr_t>(h)));
      return 0;
    }
    // The box is placed as it is activated: read its place once it is the active window.
    WaitUntil([&] { return GetForegroundWindow() == h; }, vx_test::kDeadlineMs);
    RECT r;
    GetWindowRect(h, &r);
    Print("caption", Utf8(TextOf(h)));
    Print("text", Utf8(TextOf(GetDlgItem(h, 0xFFFF))));
    Print("place", std::to_string(r.left) + "," + std::to_string(r.top));
    return 0;
  }
  if (cmd == "dialog-ok") return PressBoxButton(IDOK);
  if (cmd == "answer" && argc > 2) {
    return PressBoxButton(std::strcmp(argv[2], "yes") == 0 ? IDYES : IDNO);
  }
  HWND main = vx_test::CentreMainWindow();
  if (!main) {
    Fail("no main window\n");
    return 1;
  }
  if (cmd == "dump") return Dump(main);
  if (cmd == "hittest") return HitTest(main);
  if (cmd == "foreground") {
    Print("foreground", GetForegroundWindow() == main ? "1" : "0");
    return 0;
  }
  if (cmd == "front") {
    Print("front", vx_test::BringToFront(main) ? "1" : "0");
    return 0;
  }
  if (cmd == "close") {
    if (!vx_test::BringToFront(main)) {
      Fail("the main window could not be brought to the front\n");
      return 1;
    }
    if (!vx_test::CloseByKeys(main)) {
      Fail("the main window is still there after Alt+F4\n");
      return 1;
    }
    return 0;
  }
  if (cmd == "above") {
    // Whether the centre's window is the one seen at the middle of its client area.
    RECT rc;
    GetClientRect(main, &rc);
    POINT p{rc.right / 2, rc.bottom / 2};
    ClientToScreen(main, &p);
    const HWND hit = WindowFromPoint(p);
    Print("above", hit && GetAncestor(hit, GA_ROOT) == main ? "1" : "0");
    Print("topmost", (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) ? "1" : "0");
    return 0;
  }
  if (cmd == "clickat" && argc > 3) {
    return vx_test::ClickAt(POINT{std::atoi(argv[2]), std::atoi(argv[3])}) ? 0 : 1;
  }
  if (cmd == "tab" && argc > 2) return ClickTab(main, std::atoi(argv[2]));
  if (cmd == "trackbar" && argc > 2) return Trackbar(main, std::atoi(argv[2]));
  if (cmd == "click" && argc > 2) return Click(main, argv[2]);
  if (cmd == "type" && argc > 3) return Type(main, argv[2], platform::Widen(argv[3]));
  if (cmd == "picker" && argc > 7) {
    const int want[5] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                         std::atoi(argv[6]), std::atoi(argv[7])};
    return Picker(main, argv[2], want);
  }
  if (cmd == "menu" && argc > 2) return Menu(main, std::atoi(argv[2]));
  return 2;
}
