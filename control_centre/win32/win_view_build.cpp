// Building the window from its design: the window classes, fonts and menu, then one control per
// entry of the window's design, in the design's order.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "control_centre/win32/win_view.h"
#include "control_centre/win32/win_view_internal.h"
#include "control_centre/window_design.h"
#include "platform/win_text.h"

namespace centre::win32 {
namespace {

constexpr wchar_t kMainClass[] = L"OrvantisMainWindow";

using platform::Widen;

}  // namespace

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

  dpi_ = GetDeviceCaps(platform::WindowDc(nullptr).get(), LOGPIXELSY);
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
  // MainProc takes the window into window_ as it is being made (WM_NCCREATE).
  if (!CreateWindowExW(0, kMainClass, Widen(kDesignCaption).c_str(), style, x, y, w, h, nullptr,
                       menu_, instance, this)) {
    // A window that could not be made has been destroyed by the system: nothing to close.
    static_cast<void>(window_.Release());
    return false;
  }
  // The menu bar may wrap differently than AdjustWindowRectEx assumed: make the client area exact.
  RECT cr;
  GetClientRect(Hwnd(), &cr);
  const int dh = Scale(kClientHeight) - (cr.bottom - cr.top);
  const int dw = Scale(kClientWidth) - (cr.right - cr.left);
  if (dh != 0 || dw != 0) {
    SetWindowPos(Hwnd(), nullptr, x, y - dh / 2, w + dw, h + dh, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CreateControls(instance);
  return true;
}

HWND Win32View::ParentWindow(Ctl parent) {
  if (parent == Ctl::Form) return Hwnd();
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
      MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&tr), 2);
      TabCtrl_AdjustRect(tab, FALSE, &tr);
      x = tr.left, y = tr.top, w = tr.right - tr.left, h = tr.bottom - tr.top;
      parent = Hwnd();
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
  SIZE sz{};
  {
    const platform::WindowDc dc(hw);
    HGDIOBJ old = SelectObject(dc.get(), d.bold ? bold_font_.get() : font_.get());
    GetTextExtentPoint32W(dc.get(), text.empty() ? L" " : text.c_str(),
                          text.empty() ? 1 : static_cast<int>(text.size()), &sz);
    SelectObject(dc.get(), old);
  }
  if (text.empty()) sz.cx = 1;
  SetWindowPos(hw, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hw, nullptr, TRUE);
}

}  // namespace centre::win32
