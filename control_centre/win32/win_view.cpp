#include "control_centre/win32/win_view.h"

#include <commctrl.h>

#include <exception>
#include <vector>

#include "control_centre/win32/win_system.h"
#include "control_centre/window_design.h"
#include "platform/win_text.h"
#include "platform/win_time.h"

namespace centre::win32 {
namespace {

constexpr wchar_t kMainClass[] = L"OrvantisMainWindow";
constexpr wchar_t kContainerClass[] = L"OrvantisContainer";
constexpr UINT kFocusMessage = WM_APP + 2;
constexpr LONG_PTR kBevelled = 1;  // container user data: draw the panel's bevel

using platform::Narrow;
using platform::Widen;

UINT_PTR IdOf(Ctl c) { return static_cast<UINT_PTR>(kFirstControlId + static_cast<int>(c)); }

std::wstring WindowText(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return s;
}

COLORREF Ref(Color c) { return static_cast<COLORREF>(c & 0x00FFFFFFu); }

// The date pickers draw their field background in the window colour; a picker with a colour of
// its own gets it by painting into memory and filling the background first.
LRESULT CALLBACK PickerPaintProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  const Color color = *reinterpret_cast<const Color*>(data);
  if (color == kDefaultColor || (msg != WM_PAINT && msg != WM_ERASEBKGND)) {
    return DefSubclassProc(h, msg, wp, lp);
  }
  if (msg == WM_ERASEBKGND) return 1;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  const int w = rc.right, hgt = rc.bottom;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -hgt;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(dc);
  OwnedGdi bmp(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (mem && bmp && bits && w > 0 && hgt > 0) {
    HGDIOBJ old = SelectObject(mem, bmp.get());
    OwnedGdi brush(CreateSolidBrush(Ref(color)));
    FillRect(mem, &rc, static_cast<HBRUSH>(brush.get()));
    DefSubclassProc(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
    GdiFlush();
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const DWORD from = (GetRValue(window) << 16) | (GetGValue(window) << 8) | GetBValue(window);
    const COLORREF c = Ref(color);
    const DWORD to = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    auto* px = static_cast<DWORD*>(bits);
    for (int i = 0; i < w * hgt; ++i) {
      if ((px[i] & 0x00FFFFFFu) == from) px[i] = to;
    }
    BitBlt(dc, 0, 0, w, hgt, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  }
  if (mem) DeleteDC(mem);
  EndPaint(h, &ps);
  return 0;
}

// Moves the next message box of this thread to a given place as it is activated.
thread_local HHOOK t_box_hook = nullptr;
thread_local POINT t_box_place{};
LRESULT CALLBACK PlaceBoxHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE) {
    SetWindowPos(reinterpret_cast<HWND>(wp), nullptr, t_box_place.x, t_box_place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HHOOK hook = t_box_hook;
    t_box_hook = nullptr;
    UnhookWindowsHookEx(hook);
    return 0;
  }
  return CallNextHookEx(t_box_hook, code, wp, lp);
}

}  // namespace

Win32View::~Win32View() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

bool Win32View::Create(HINSTANCE instance) {
  colors_.fill(kDefaultColor);
  for (const auto& d : WindowDesign()) colors_[Index(d.id)] = d.color;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainClass;
  RegisterClassExW(&wc);
  WNDCLASSEXW cc = wc;
  cc.lpfnWndProc = ContainerProc;
  cc.hIcon = nullptr;
  cc.lpszClassName = kContainerClass;
  RegisterClassExW(&cc);

  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;

  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  font_.Reset(CreateFontIndirectW(&ncm.lfMessageFont));
  LOGFONTW bold = ncm.lfMessageFont;
  bold.lfWeight = FW_BOLD;
  bold_font_.Reset(CreateFontIndirectW(&bold));

  menu_ = CreateMenu();
  config_menu_ = CreatePopupMenu();
  AppendMenuW(config_menu_, MF_STRING, IdOf(Ctl::OnTop), Widen(DesignOf(Ctl::OnTop).text).c_str());
  AppendMenuW(config_menu_, MF_STRING, IdOf(Ctl::versionInfo),
              Widen(DesignOf(Ctl::versionInfo).text).c_str());
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(config_menu_),
              Widen(DesignOf(Ctl::Config).text).c_str());

  // A single fixed border: system menu and minimise, no maximise, no sizing.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT r{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  AdjustWindowRectEx(&r, style, TRUE, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  hwnd_ = CreateWindowExW(0, kMainClass, Widen(kDesignCaption).c_str(), style, x, y, w, h, nullptr,
                          menu_, instance, this);
  if (!hwnd_) return false;
  // The menu bar may wrap differently than AdjustWindowRectEx assumed: make the client area exact.
  RECT cr;
  GetClientRect(hwnd_, &cr);
  const int dh = Scale(kClientHeight) - (cr.bottom - cr.top);
  const int dw = Scale(kClientWidth) - (cr.right - cr.left);
  if (dh != 0 || dw != 0) {
    SetWindowPos(hwnd_, nullptr, x, y - dh / 2, w + dw, h + dh, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CreateControls(instance);
  return true;
}

HWND Win32View::ParentWindow(Ctl parent) {
  if (parent == Ctl::Form) return hwnd_;
  return hwnds_[Index(parent)];
}

void Win32View::CreateControls(HINSTANCE instance) {
  for (const auto& d : WindowDesign()) {
    const wchar_t* cls = nullptr;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD ex = 0;
    switch (d.kind) {
      case Kind::CheckBox:
        cls = L"BUTTON";
        style |= BS_AUTOCHECKBOX | WS_TABSTOP;
        break;
      case Kind::Label:
        cls = L"STATIC";
        style |= SS_LEFT | SS_NOTIFY | SS_NOPREFIX;
        break;
      case Kind::Edit:
        cls = L"EDIT";
        style |= ES_AUTOHSCROLL | WS_TABSTOP;
        ex = WS_EX_CLIENTEDGE;
        break;
      case Kind::PageControl:
        cls = WC_TABCONTROLW;
        style |= WS_CLIPSIBLINGS | WS_TABSTOP;
        break;
      case Kind::Page:
      case Kind::Panel:
        cls = kContainerClass;
        style |= WS_CLIPCHILDREN;
        // A panel frames controls that lie on its page above it: it paints around them.
        if (d.kind == Kind::Panel) style |= WS_CLIPSIBLINGS;
        ex = WS_EX_CONTROLPARENT;
        break;
      case Kind::TrackBar:
        cls = TRACKBAR_CLASSW;
        style |= TBS_HORZ | TBS_NOTICKS | WS_TABSTOP;
        break;
      case Kind::StatusBar:
        cls = STATUSCLASSNAMEW;
        style |= CCS_BOTTOM;
        break;
      case Kind::Button:
        cls = L"BUTTON";
        style |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
      case Kind::ToggleButton:
        cls = L"BUTTON";
        style |= BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP;
        break;
      case Kind::DatePicker:
      case Kind::DateTimePicker:
        cls = DATETIMEPICK_CLASSW;
        style |= WS_TABSTOP;
        break;
      default:
        continue;  // the window, menu items, timers and the UDP component
    }
    if (d.kind == Kind::Page && d.id != Ctl::DayCut_Time) style &= ~WS_VISIBLE;
    HWND parent = ParentWindow(d.parent);
    int x = Scale(d.x), y = Scale(d.y), w = Scale(d.w), h = Scale(d.h);
    if (d.kind == Kind::Page) {
      // Pages fill the page control's display area and lie above it.
      HWND tab = hwnds_[Index(Ctl::VorlixTab)];
      RECT tr;
      GetWindowRect(tab, &tr);
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&tr), 2);
      TabCtrl_AdjustRect(tab, FALSE, &tr);
      x = tr.left, y = tr.top, w = tr.right - tr.left, h = tr.bottom - tr.top;
      parent = hwnd_;
    }
    const std::wstring text = d.kind == Kind::Page ? L"" : Widen(d.text);
    HWND hw = CreateWindowExW(ex, cls, text.c_str(), style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(IdOf(d.id)), instance, nullptr);
    hwnds_[Index(d.id)] = hw;
    if (!hw) continue;
    SendMessageW(hw, WM_SETFONT, reinterpret_cast<WPARAM>(d.bold ? bold_font_.get() : font_.get()),
                 FALSE);
    switch (d.kind) {
      case Kind::Panel:
        SetWindowLongPtrW(hw, GWLP_USERDATA, kBevelled);
        break;
      case Kind::Page:
        SetWindowPos(hw, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        break;
      case Kind::PageControl:
        for (Ctl page : {Ctl::DayCut_Time, Ctl::VorlixDLL}) {
          std::wstring caption = Widen(DesignOf(page).text);
          TCITEMW item{};
          item.mask = TCIF_TEXT;
          item.pszText = caption.data();
          SendMessageW(hw, TCM_INSERTITEMW, page == Ctl::DayCut_Time ? 0 : 1,
                       reinterpret_cast<LPARAM>(&item));
        }
        break;
      case Kind::CheckBox:
      case Kind::ToggleButton:
        SendMessageW(hw, BM_SETCHECK, d.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case Kind::TrackBar:
        SendMessageW(hw, TBM_SETRANGE, TRUE, MAKELPARAM(kTrackMin, kTrackMax));
        SendMessageW(hw, TBM_SETPOS, TRUE, kTrackDesignPosition);
        track_position_ = kTrackDesignPosition;
        break;
      case Kind::StatusBar:
        SendMessageW(hw, SB_SIMPLE, TRUE, 0);
        SetText(d.id, d.text);
        break;
      case Kind::DatePicker:
      case Kind::DateTimePicker:
        SendMessageW(hw, DTM_SETFORMATW, 0,
                     reinterpret_cast<LPARAM>(d.kind == Kind::DatePicker ? L"yyyy/MM/dd"
                                                                         : L"yyyy/MM/dd HH:mm"));
        SetDateTime(d.id, DesignDateTime(d.id));
        SetWindowSubclass(hw, PickerPaintProc, 1,
                          reinterpret_cast<DWORD_PTR>(&colors_[Index(d.id)]));
        break;
      case Kind::Label:
        if (d.w == 0 && d.h == 0) AutoSize(d.id);
        break;
      default:
        break;
    }
  }
  // The design puts the new-value controls of the second page (picker, edit, buttons) on the
  // panels' area as siblings created after them. A new child window goes below its older
  // siblings, so a panel would take their mouse input: each panel goes to the bottom of its
  // page, where it only frames them.
  for (const auto& d : WindowDesign()) {
    if (d.kind == Kind::Panel && hwnds_[Index(d.id)]) {
      SetWindowPos(hwnds_[Index(d.id)], HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

void Win32View::AutoSize(Ctl c) {
  const auto& d = DesignOf(c);
  if (d.kind != Kind::Label || d.w != 0 || d.h != 0) return;
  HWND hw = hwnds_[Index(c)];
  if (!hw) return;
  const std::wstring text = WindowText(hw);
  HDC dc = GetDC(hw);
  HGDIOBJ old = SelectObject(dc, d.bold ? bold_font_.get() : font_.get());
  SIZE sz{};
  GetTextExtentPoint32W(dc, text.empty() ? L" " : text.c_str(),
                        text.empty() ? 1 : static_cast<int>(text.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(hw, dc);
  if (text.empty()) sz.cx = 1;
  SetWindowPos(hw, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hw, nullptr, TRUE);
}

Ctl Win32View::CtlOf(HWND h) const {
  for (int i = 0; i < kCtlCount; ++i) {
    if (hwnds_[i] == h && h) return static_cast<Ctl>(i);
  }
  return Ctl::kCount;
}

void Win32View::ShowFirstTime() {
  Dispatch(Ctl::Form, Event::Show);
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
  Dispatch(tab_ == Tab::DayCut_Time ? Ctl::DayCut_Time : Ctl::VorlixDLL, Event::Show);
}

int Win32View::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (hwnd_ && IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void Win32View::Dispatch(Ctl c, Event e) {
  if (!events_) return;
  try {
    events_->Fire(c, e);
  } catch (const std::exception& ex) {
    ShowError(ex.what());
  } catch (...) {
    ShowError("unknown error");
  }
}

LRESULT CALLBACK Win32View::MainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32View*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (self && self->hwnd_ == h) return self->Handle(msg, wp, lp);
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK Win32View::ContainerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetAncestor(h, GA_ROOT), msg, wp, lp);
    case WM_PAINT:
      if (GetWindowLongPtrW(h, GWLP_USERDATA) == kBevelled) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        DrawEdge(dc, &rc, BDR_RAISEDINNER | BDR_SUNKENOUTER, BF_RECT);
        EndPaint(h, &ps);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT Win32View::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const int index = id - kFirstControlId;
      if (index < 0 || index >= kCtlCount) break;
      const Ctl c = static_cast<Ctl>(index);
      const Kind kind = DesignOf(c).kind;
      const int code = HIWORD(wp);
      if (lp == 0) {
        if (kind == Kind::MenuItem) Dispatch(c, Event::Click);
        return 0;
      }
      switch (kind) {
        case Kind::Button:
          if (code == BN_CLICKED) Dispatch(c, Event::Click);
          break;
        case Kind::CheckBox:
        case Kind::ToggleButton:
          if (code == BN_CLICKED) Dispatch(c, Event::Change);
          break;
        case Kind::Label:
          if (code == STN_CLICKED) Dispatch(c, Event::Click);
          break;
        case Kind::Edit:
          if (code == EN_CHANGE) Dispatch(c, Event::Change);
          if (code == EN_KILLFOCUS) Dispatch(c, Event::Exit);
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_INITMENUPOPUP:
      if (reinterpret_cast<HMENU>(wp) == config_menu_) Dispatch(Ctl::Config, Event::Click);
      return 0;
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lp);
      const Ctl c = CtlOf(nm->hwndFrom);
      if (c == Ctl::VorlixTab && nm->code == TCN_SELCHANGE) {
        const int sel = static_cast<int>(SendMessageW(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
        const Tab tab = sel == 1 ? Tab::VorlixDLL : Tab::DayCut_Time;
        ShowPage(tab);
        Dispatch(tab == Tab::DayCut_Time ? Ctl::DayCut_Time : Ctl::VorlixDLL, Event::Show);
        Dispatch(Ctl::VorlixTab, Event::Change);
      } else if ((c == Ctl::zeroPoint1 || c == Ctl::zpDateTime_dll) &&
                 nm->code == DTN_DATETIMECHANGE) {
        Dispatch(c, Event::Change);
      }
      return 0;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lp) == hwnds_[Index(Ctl::TrackBar1)] && lp != 0) {
        const int pos =
            static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lp), TBM_GETPOS, 0, 0));
        if (pos != track_position_) {
          track_position_ = pos;
          Dispatch(Ctl::TrackBar1, Event::Change);
        }
      }
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      const Ctl c = CtlOf(reinterpret_cast<HWND>(lp));
      if (c == Ctl::kCount) break;
      HDC dc = reinterpret_cast<HDC>(wp);
      const auto& d = DesignOf(c);
      if (d.text_color != kDefaultColor) SetTextColor(dc, Ref(d.text_color));
      const Color back = colors_[Index(c)];
      if (back == kDefaultColor || d.kind == Kind::DateTimePicker) {
        if (d.text_color == kDefaultColor) break;
        SetBkColor(dc, GetSysColor(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(
            GetSysColorBrush(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
      }
      SetBkColor(dc, Ref(back));
      if (!brushes_[Index(c)]) brushes_[Index(c)].Reset(CreateSolidBrush(Ref(back)));
      return reinterpret_cast<LRESULT>(brushes_[Index(c)].get());
    }
    case WM_TIMER: {
      const int index = static_cast<int>(wp) - kFirstControlId;
      if (index >= 0 && index < kCtlCount) Dispatch(static_cast<Ctl>(index), Event::Timer);
      return 0;
    }
    case kUdpMessage:
      if (listener_) {
        switch (listener_->Classify(wp, lp)) {
          case Win32Listener::Note::Receive:
            Dispatch(Ctl::LUDPComponent1, Event::Receive);
            break;
          case Win32Listener::Note::Error:
            Dispatch(Ctl::LUDPComponent1, Event::Error);
            break;
          case Win32Listener::Note::Ignore:
            break;
        }
      }
      return 0;
    case kFocusMessage: {
      const int index = static_cast<int>(wp);
      if (index >= 0 && index < kCtlCount && hwnds_[index]) ::SetFocus(hwnds_[index]);
      return 0;
    }
    case WM_ACTIVATEAPP:
      app_active_ = wp != FALSE;
      ApplyTopmost();
      break;
    case WM_CLOSE:
      Dispatch(Ctl::Form, Event::Close);
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      for (int i = 0; i < kCtlCount; ++i) {
        if (timers_on_[i]) KillTimer(hwnd_, IdOf(static_cast<Ctl>(i)));
      }
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void Win32View::ShowPage(Tab tab) {
  tab_ = tab;
  HWND first = hwnds_[Index(Ctl::DayCut_Time)], second = hwnds_[Index(Ctl::VorlixDLL)];
  ShowWindow(tab == Tab::DayCut_Time ? second : first, SW_HIDE);
  ShowWindow(tab == Tab::DayCut_Time ? first : second, SW_SHOW);
}

std::string Win32View::Text(Ctl c) {
  const auto& d = DesignOf(c);
  switch (d.kind) {
    case Kind::Window:
      return Narrow(WindowText(hwnd_));
    case Kind::StatusBar:
      return status_text_;
    case Kind::Page:
      return d.text;
    case Kind::MenuItem: {
      wchar_t buf[256] = {};
      if (c == Ctl::Config) {
        GetMenuStringW(menu_, 0, buf, 256, MF_BYPOSITION);
      } else {
        GetMenuStringW(config_menu_, static_cast<UINT>(IdOf(c)), buf, 256, MF_BYCOMMAND);
      }
      return Narrow(buf);
    }
    case Kind::Timer:
    case Kind::Udp:
      return {};
    default:
      return hwnds_[Index(c)] ? Narrow(WindowText(hwnds_[Index(c)])) : std::string();
  }
}

void Win32View::SetText(Ctl c, const std::string& utf8) {
  const auto& d = DesignOf(c);
  const std::wstring w = Widen(utf8);
  switch (d.kind) {
    case Kind::Window:
      SetWindowTextW(hwnd_, w.c_str());
      return;
    case Kind::StatusBar:
      status_text_ = utf8;
      if (hwnds_[Index(c)]) {
        SendMessageW(hwnds_[Index(c)], SB_SETTEXTW, SB_SIMPLEID | SBT_NOBORDERS,
                     reinterpret_cast<LPARAM>(w.c_str()));
      }
      return;
    case Kind::MenuItem:
      if (c == Ctl::Config) {
        ModifyMenuW(menu_, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(config_menu_),
                    w.c_str());
        DrawMenuBar(hwnd_);
      } else {
        ModifyMenuW(config_menu_, static_cast<UINT>(IdOf(c)), MF_BYCOMMAND | MF_STRING, IdOf(c),
                    w.c_str());
      }
      return;
    case Kind::Page:
    case Kind::Timer:
    case Kind::Udp:
      return;
    default:
      if (!hwnds_[Index(c)]) return;
      SetWindowTextW(hwnds_[Index(c)], w.c_str());
      AutoSize(c);
  }
}

bool Win32View::Checked(Ctl c) {
  if (c == Ctl::OnTop)
    return (GetMenuState(config_menu_, static_cast<UINT>(IdOf(c)), MF_BYCOMMAND) & MF_CHECKED) != 0;
  HWND hw = hwnds_[Index(c)];
  return hw && SendMessageW(hw, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32View::SetChecked(Ctl c, bool checked) {
  if (c == Ctl::OnTop) {
    CheckMenuItem(config_menu_, static_cast<UINT>(IdOf(c)),
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  HWND hw = hwnds_[Index(c)];
  if (!hw || Checked(c) == checked) return;
  SendMessageW(hw, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  Dispatch(c, Event::Change);
}

bool Win32View::Enabled(Ctl c) {
  if (DesignOf(c).kind == Kind::MenuItem) {
    return (GetMenuState(config_menu_, static_cast<UINT>(IdOf(c)), MF_BYCOMMAND) & MF_GRAYED) == 0;
  }
  HWND hw = c == Ctl::Form ? hwnd_ : hwnds_[Index(c)];
  return hw && IsWindowEnabled(hw);
}

void Win32View::SetEnabled(Ctl c, bool enabled) {
  if (DesignOf(c).kind == Kind::MenuItem) {
    EnableMenuItem(config_menu_, static_cast<UINT>(IdOf(c)),
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    return;
  }
  HWND hw = c == Ctl::Form ? hwnd_ : hwnds_[Index(c)];
  if (hw) EnableWindow(hw, enabled);
}

bool Win32View::Visible(Ctl c) {
  HWND hw = c == Ctl::Form ? hwnd_ : hwnds_[Index(c)];
  return hw && (GetWindowLongW(hw, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32View::SetVisible(Ctl c, bool visible) {
  HWND hw = c == Ctl::Form ? hwnd_ : hwnds_[Index(c)];
  if (hw) ShowWindow(hw, visible ? SW_SHOW : SW_HIDE);
}

void Win32View::SetFocus(Ctl c) {
  // Posted, so that a focus given back from an Exit handler lands after the focus has moved.
  PostMessageW(hwnd_, kFocusMessage, static_cast<WPARAM>(Index(c)), 0);
}

platform::LocalTime Win32View::DateTime(Ctl c) {
  SYSTEMTIME st{};
  if (hwnds_[Index(c)])
    SendMessageW(hwnds_[Index(c)], DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return platform::FromSystemTime(st);
}

void Win32View::SetDateTime(Ctl c, const platform::LocalTime& t) {
  SYSTEMTIME st = platform::ToSystemTime(t);
  if (hwnds_[Index(c)])
    SendMessageW(hwnds_[Index(c)], DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

Color Win32View::ColorOf(Ctl c) { return colors_[Index(c)]; }

void Win32View::SetColor(Ctl c, Color color) {
  colors_[Index(c)] = color;
  brushes_[Index(c)].Reset();
  if (hwnds_[Index(c)]) InvalidateRect(hwnds_[Index(c)], nullptr, TRUE);
}

int Win32View::Position(Ctl c) {
  HWND hw = hwnds_[Index(c)];
  return hw ? static_cast<int>(SendMessageW(hw, TBM_GETPOS, 0, 0)) : 0;
}

void Win32View::SetPosition(Ctl c, int position) {
  HWND hw = hwnds_[Index(c)];
  if (!hw) return;
  SendMessageW(hw, TBM_SETPOS, TRUE, position);
  const int now = static_cast<int>(SendMessageW(hw, TBM_GETPOS, 0, 0));
  if (c == Ctl::TrackBar1 && now != track_position_) {
    track_position_ = now;
    Dispatch(c, Event::Change);
  }
}

Tab Win32View::CurrentTab() { return tab_; }

void Win32View::SetCurrentTab(Tab tab) {
  if (tab == tab_) return;
  SendMessageW(hwnds_[Index(Ctl::VorlixTab)], TCM_SETCURSEL, tab == Tab::DayCut_Time ? 0 : 1, 0);
  ShowPage(tab);
  Dispatch(tab == Tab::DayCut_Time ? Ctl::DayCut_Time : Ctl::VorlixDLL, Event::Show);
  Dispatch(Ctl::VorlixTab, Event::Change);
}

void Win32View::SetAlphaBlend(bool on, int alpha) {
  alpha_blend_ = on;
  alpha_ = alpha;
  LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  if (on) {
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
  } else {
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
}

void Win32View::SetStyle(FormStyle style) {
  style_ = style;
  ApplyTopmost();
}

void Win32View::ApplyTopmost() {
  // System-wide: always above every window. Program-wide: above other programs' windows only
  // while this program is the active one, so another program brought to the front covers it.
  const bool topmost =
      style_ == FormStyle::SystemStayOnTop || (style_ == FormStyle::StayOnTop && app_active_);
  const HWND after = topmost ? HWND_TOPMOST : HWND_NOTOPMOST;
  constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(hwnd_, after, 0, 0, 0, 0, kFlags);
  if (((GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) == topmost) return;
  // The window owns hidden popups (the pickers' drop-down calendars). Wine moves a window's
  // owned popups up first and then links the window right behind the last of them, where it
  // counts as topmost only when the window after it is: the call succeeds and the window is not
  // topmost. Without owned popups the window moves alone, so they are released for the move and
  // owned again after it; a calendar that drops down later still rises above its owner.
  struct Owned {
    HWND owner;
    std::vector<HWND> popups;
  } owned{hwnd_, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM param) -> BOOL {
        auto* o = reinterpret_cast<Owned*>(param);
        if (GetWindow(h, GW_OWNER) == o->owner && !IsWindowVisible(h)) o->popups.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&owned));
  const std::vector<HWND>& popups = owned.popups;
  for (HWND p : popups) SetWindowLongPtrW(p, GWLP_HWNDPARENT, 0);
  SetWindowPos(hwnd_, after, 0, 0, 0, 0, kFlags);
  for (HWND p : popups) SetWindowLongPtrW(p, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd_));
}

void Win32View::StartTimer(Ctl timer, unsigned interval_ms) {
  SetTimer(hwnd_, IdOf(timer), interval_ms, nullptr);
  timers_on_[Index(timer)] = true;
}

void Win32View::StopTimer(Ctl timer) {
  KillTimer(hwnd_, IdOf(timer));
  timers_on_[Index(timer)] = false;
}

bool Win32View::TimerEnabled(Ctl timer) { return timers_on_[Index(timer)]; }

void Win32View::ShowMessage(const std::string& text) {
  MessageBoxW(hwnd_, Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK);
}

void Win32View::ShowMessageAt(const std::string& text, int x, int y) {
  t_box_place = POINT{x, y};
  t_box_hook = SetWindowsHookExW(WH_CBT, PlaceBoxHook, nullptr, GetCurrentThreadId());
  MessageBoxW(hwnd_, Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK);
  if (t_box_hook) {
    UnhookWindowsHookEx(t_box_hook);
    t_box_hook = nullptr;
  }
}

bool Win32View::AskYesNo(const std::string& caption, const std::string& text) {
  return MessageBoxW(hwnd_, Widen(text).c_str(), Widen(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32View::ShowError(const std::string& text) {
  MessageBoxW(hwnd_, Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

void Win32View::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (hwnd_ && IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32View::Close() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

}  // namespace centre::win32
