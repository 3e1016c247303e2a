// Test driver for the control centre's window under Wine: finds Orvantis' main window and reads
// or drives it through the window itself. One command per run; prints UTF-8 lines "key=value".
//
//   centre_driver wait-window MS      waits for the main window; prints hwnd=...
//   centre_driver dump                title, client size, styles, alpha, tabs, every control
//   centre_driver trackbar POS        moves the track bar as a user does; prints alpha=...
//   centre_driver click NAME          clicks a button (posted, so the driver never blocks)
//   centre_driver settext NAME TEXT   sets an edit's text
//   centre_driver dialog MS           waits for a message box; prints its caption, text, place
//   centre_driver dialog-ok           presses the message box's first button
//   centre_driver foreground          prints foreground=1 when the main window is in front
//   centre_driver tab N               clicks the page control's tab N with the mouse
//   centre_driver close               closes the main window as its close button does
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <string>

#include "control_centre/centre_view.h"
#include "control_centre/window_design.h"
#include "platform/win_text.h"
#include "tests/support/centre_window.h"

namespace {

using centre::Ctl;
using vx_test::CentreControl;

std::string Utf8(const std::wstring& w) { return platform::Narrow(w); }

std::wstring TextOf(HWND h) {
  wchar_t buf[4096] = {};
  // WM_GETTEXT works across processes for every window class.
  SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 3000,
                      nullptr);
  return buf;
}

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

int Dump(HWND main) {
  Print("title", Utf8(TextOf(main)));
  RECT rc;
  GetClientRect(main, &rc);
  Print("client", std::to_string(rc.right) + "x" + std::to_string(rc.bottom));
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  if (cmd == "wait-window" || cmd == "dialog") {
    const int ms = argc > 2 ? std::atoi(argv[2]) : 10000;
    for (int waited = 0; waited <= ms; waited += 100) {
      HWND h = cmd == "dialog" ? vx_test::ShownMessageBox() : vx_test::CentreMainWindow();
      if (h && IsWindowVisible(h)) {
        if (cmd == "wait-window") {
          Print("hwnd", std::to_string(reinterpret_cast<std::uintptr_t>(h)));
          return 0;
        }
        Sleep(200);  // let the box reach its place
        RECT r;
        GetWindowRect(h, &r);
        Print("caption", Utf8(TextOf(h)));
        Print("text", Utf8(TextOf(GetDlgItem(h, 0xFFFF))));
        Print("place", std::to_string(r.left) + "," + std::to_string(r.top));
        return 0;
      }
      Sleep(100);
    }
    return 1;
  }
  if (cmd == "dialog-ok") {
    HWND d = vx_test::ShownMessageBox();
    if (!d) return 1;
    PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  HWND main = vx_test::CentreMainWindow();
  if (!main) {
    std::fprintf(stderr, "no main window\n");
    return 1;
  }
  if (cmd == "dump") return Dump(main);
  if (cmd == "foreground") {
    Print("foreground", GetForegroundWindow() == main ? "1" : "0");
    return 0;
  }
  if (cmd == "close") {
    PostMessageW(main, WM_CLOSE, 0, 0);
    return 0;
  }
  if (cmd == "tab" && argc > 2) {
    HWND tab = CentreControl(main, Ctl::VorlixTab);
    if (!tab) return 1;
    RECT r{};
    vx_test::RemoteMemory mem(tab, sizeof r);
    if (!mem) return 1;
    mem.Send(tab, TCM_GETITEMRECT, std::atoi(argv[2]));
    mem.Read(&r, sizeof r);
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &pt);
    SetForegroundWindow(main);
    SetCursorPos(pt.x, pt.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    Sleep(300);
    Print("tab.current", std::to_string(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
    return 0;
  }
  if (cmd == "trackbar" && argc > 2) {
    HWND track = CentreControl(main, Ctl::TrackBar1);
    const int pos = std::atoi(argv[2]);
    SendMessageW(track, TBM_SETPOS, TRUE, pos);
    SendMessageW(GetParent(track), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos),
                 reinterpret_cast<LPARAM>(track));
    BYTE alpha = 0;
    GetLayeredWindowAttributes(main, nullptr, &alpha, nullptr);
    Print("alpha", std::to_string(alpha));
    return 0;
  }
  if (cmd == "click" && argc > 2) {
    HWND h = CentreControl(main, argv[2]);
    if (!h) return 1;
    PostMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED),
                 reinterpret_cast<LPARAM>(h));
    return 0;
  }
  if (cmd == "settext" && argc > 3) {
    HWND h = CentreControl(main, argv[2]);
    if (!h) return 1;
    const std::wstring w = platform::Widen(argv[3]);
    SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()), SMTO_ABORTIFHUNG,
                        3000, nullptr);
    return 0;
  }
  return 2;
}
