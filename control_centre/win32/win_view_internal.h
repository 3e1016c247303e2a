#pragma once
// What the parts of the window's Win32 view share: the container window class, the ids of the
// controls and the picker's painting. Included only by win_view*.cpp.

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <string>

#include "control_centre/centre_view.h"

namespace centre::win32 {

inline constexpr wchar_t kContainerClass[] = L"OrvantisContainer";
inline constexpr LONG_PTR kBevelled = 1;  // container user data: draw the panel's bevel

inline UINT_PTR IdOf(Ctl c) { return static_cast<UINT_PTR>(kFirstControlId + static_cast<int>(c)); }

inline std::wstring WindowText(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return s;
}

// The subclass procedure of the date pickers: paints a picker in its own colour (its reference
// data points at that colour).
LRESULT CALLBACK PickerPaintProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data);

}  // namespace centre::win32
