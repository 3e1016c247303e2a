// Painting and colours: the controls' own colours through WM_CTLCOLOR*, the date pickers'
// field background, and the page and panel containers (their bevel, and the messages they pass
// on to the window).
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "control_centre/win32/win_view.h"
#include "control_centre/win32/win_view_internal.h"
#include "control_centre/window_design.h"

namespace centre::win32 {
namespace {

COLORREF Ref(Color c) { return static_cast<COLORREF>(c & 0x00FFFFFFu); }

LRESULT OnContainerPaint(HWND h, WPARAM wp, LPARAM lp) {
  if (GetWindowLongPtrW(h, GWLP_USERDATA) != kBevelled) return DefWindowProcW(h, WM_PAINT, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  DrawEdge(dc, &rc, BDR_RAISEDINNER | BDR_SUNKENOUTER, BF_RECT);
  EndPaint(h, &ps);
  return 0;
}

}  // namespace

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
  const platform::OwnedMemoryDc mem(CreateCompatibleDC(dc));
  OwnedGdi bmp(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (mem && bmp && bits && w > 0 && hgt > 0) {
    HGDIOBJ old = SelectObject(mem.get(), bmp.get());
    OwnedGdi brush(CreateSolidBrush(Ref(color)));
    FillRect(mem.get(), &rc, static_cast<HBRUSH>(brush.get()));
    DefSubclassProc(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.get()), PRF_CLIENT);
    GdiFlush();
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const DWORD from = (GetRValue(window) << 16) | (GetGValue(window) << 8) | GetBValue(window);
    const COLORREF c = Ref(color);
    const DWORD to = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    auto* px = static_cast<DWORD*>(bits);
    for (int i = 0; i < w * hgt; ++i) {
      if ((px[i] & 0x00FFFFFFu) == from) px[i] = to;
    }
    BitBlt(dc, 0, 0, w, hgt, mem.get(), 0, 0, SRCCOPY);
    SelectObject(mem.get(), old);
  }
  EndPaint(h, &ps);
  return 0;
}

// A container passes its controls' notifications and colour requests on to the window, and a
// panel draws its bevel.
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
      return OnContainerPaint(h, wp, lp);
    default:
      return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT Win32View::OnCtlColor(UINT msg, WPARAM wp, LPARAM lp) {
  const Ctl c = CtlOf(reinterpret_cast<HWND>(lp));
  if (c == Ctl::kCount) return Default(msg, wp, lp);
  HDC dc = reinterpret_cast<HDC>(wp);
  const auto& d = DesignOf(c);
  if (d.text_color != kDefaultColor) SetTextColor(dc, Ref(d.text_color));
  const Color back = colors_[Index(c)];
  if (back == kDefaultColor || d.kind == Kind::DateTimePicker) {
    if (d.text_color == kDefaultColor) return Default(msg, wp, lp);
    SetBkColor(dc, GetSysColor(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(
        GetSysColorBrush(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  SetBkColor(dc, Ref(back));
  if (!brushes_[Index(c)]) brushes_[Index(c)].Reset(CreateSolidBrush(Ref(back)));
  return reinterpret_cast<LRESULT>(brushes_[Index(c)].get());
}

void Win32View::SetColor(Ctl c, Color color) {
  colors_[Index(c)] = color;
  brushes_[Index(c)].Reset();
  if (hwnds_[Index(c)]) InvalidateRect(hwnds_[Index(c)], nullptr, TRUE);
}

void Win32View::SetAlphaBlend(bool on, int alpha) {
  alpha_blend_ = on;
  alpha_ = alpha;
  LONG_PTR ex = GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE);
  if (on) {
    SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(Hwnd(), 0, static_cast<BYTE>(alpha), LWA_ALPHA);
  } else {
    SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
}

}  // namespace centre::win32
