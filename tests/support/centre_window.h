#pragma once
// Support for the test drivers that reach the running control centre's window from another
// process under Wine: the main window by its class, a control by its name or its Ctl, the shown
// message box, messages whose LPARAM must point at memory in the centre's own process, and real
// input as a user gives it (SendInput clicks at a window's visible centre, keys, typed text),
// with waits on conditions. Windows builds only.
//
//   HWND main = vx_test::CentreMainWindow();
//   HWND tab = vx_test::CentreControl(main, centre::Ctl::VorlixTab);
//   RECT r{};
//   vx_test::SendRemote(tab, TCM_GETITEMRECT, 1, &r, sizeof r);

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "control_centre/centre_view.h"

namespace vx_test {

inline HWND CentreMainWindow() { return FindWindowW(L"OrvantisMainWindow", nullptr); }

namespace detail {

struct ChildSearch {
  int id;
  HWND found;
};
inline BOOL CALLBACK FindChild(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<ChildSearch*>(p);
  if (GetDlgCtrlID(h) == s->id) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

inline BOOL CALLBACK FindMessageBox(HWND h, LPARAM p) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (std::wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h)) {
    *reinterpret_cast<HWND*>(p) = h;
    return FALSE;
  }
  return TRUE;
}

}  // namespace detail

// The control's window among the main window's children (found by its control id), or null.
inline HWND CentreControl(HWND main, centre::Ctl c) {
  detail::ChildSearch s{centre::kFirstControlId + static_cast<int>(c), nullptr};
  EnumChildWindows(main, detail::FindChild, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The Ctl of that name, or Ctl::kCount when no control has it.
inline centre::Ctl CtlByName(const char* name) {
  for (int i = 0; i < centre::kCtlCount; ++i) {
    const auto c = static_cast<centre::Ctl>(i);
    if (std::strcmp(centre::CtlName(c), name) == 0) return c;
  }
  return centre::Ctl::kCount;
}

// The control of that name, or null when the name is unknown or the control is not there.
inline HWND CentreControl(HWND main, const char* name) {
  const centre::Ctl c = CtlByName(name);
  return c == centre::Ctl::kCount ? nullptr : CentreControl(main, c);
}

// The first visible message box (dialog class "#32770") on the desktop, or null.
inline HWND ShownMessageBox() {
  HWND found = nullptr;
  EnumWindows(detail::FindMessageBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A block of memory in the process that owns a window, for messages whose LPARAM points at a
// buffer: common controls read and write it in their own process. Freed on destruction.
class RemoteMemory {
 public:
  RemoteMemory(HWND owner, SIZE_T bytes) {
    DWORD pid = 0;
    GetWindowThreadProcessId(owner, &pid);
    proc_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (proc_) {
      remote_ = static_cast<char*>(
          VirtualAllocEx(proc_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
  }
  ~RemoteMemory() {
    if (remote_) VirtualFreeEx(proc_, remote_, 0, MEM_RELEASE);
    if (proc_) CloseHandle(proc_);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  explicit operator bool() const { return remote_ != nullptr; }
  // The address, in the owner's process, `offset` bytes into the block.
  char* At(SIZE_T offset = 0) const { return remote_ + offset; }
  void Write(const void* data, SIZE_T bytes, SIZE_T offset = 0) const {
    WriteProcessMemory(proc_, remote_ + offset, data, bytes, nullptr);
  }
  void Read(void* data, SIZE_T bytes, SIZE_T offset = 0) const {
    ReadProcessMemory(proc_, remote_ + offset, data, bytes, nullptr);
  }
  // Sends the message with LPARAM = the block's address; false when it failed or timed out.
  bool Send(HWND h, UINT msg, WPARAM wp) const {
    return SendMessageTimeoutW(h, msg, wp, reinterpret_cast<LPARAM>(remote_), SMTO_ABORTIFHUNG,
                               3000, nullptr) != 0;
  }

 private:
  HANDLE proc_ = nullptr;
  char* remote_ = nullptr;
};

// Sends a message whose LPARAM points at `bytes` bytes placed in the window's own process:
// `data` is copied there first and read back afterwards.
inline bool SendRemote(HWND h, UINT msg, WPARAM wp, void* data, SIZE_T bytes) {
  RemoteMemory mem(h, bytes);
  if (!mem) return false;
  mem.Write(data, bytes);
  const bool ok = mem.Send(h, msg, wp);
  mem.Read(data, bytes);
  return ok;
}

// ---- waiting ---------------------------------------------------------------------------------

// The deadline of every wait on the centre: generous, since a loaded machine answers slowly and a
// wait ends as soon as its condition holds.
inline constexpr DWORD kDeadlineMs = 20000;

// Polls `done` until it holds or `ms` milliseconds have passed; true when it held.
template <class Done>
bool WaitUntil(Done done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

// ---- real input ------------------------------------------------------------------------------

inline void SendMouse(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}

// Moves the mouse pointer and waits until it is there.
inline bool MoveCursor(POINT p) {
  SetCursorPos(p.x, p.y);
  return WaitUntil(
      [&] {
        POINT now{};
        return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
      },
      kDeadlineMs);
}

// A left click at a screen point.
inline bool ClickAt(POINT p) {
  if (!MoveCursor(p)) return false;
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  return true;
}

// Presses the left button at `from`, moves the pointer to `to` in steps, and releases it there.
inline bool Drag(POINT from, POINT to) {
  if (!MoveCursor(from)) return false;
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    MoveCursor(POINT{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
  }
  SendMouse(MOUSEEVENTF_LEFTUP);
  return true;
}

inline void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_DELETE:
    case VK_PRIOR:
    case VK_NEXT:
      in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  SendInput(1, &in, sizeof in);
}

// A key pressed and released, with the modifier keys held down around it (VK_SHIFT, VK_MENU...).
inline void PressKey(WORD vk, std::initializer_list<WORD> modifiers = {}) {
  for (WORD m : modifiers) SendKey(m, false);
  SendKey(vk, false);
  SendKey(vk, true);
  for (auto it = modifiers.end(); it != modifiers.begin();) SendKey(*--it, true);
}

// Types text as keyboard input, one character at a time (KEYEVENTF_UNICODE).
inline void TypeText(const std::wstring& text) {
  for (wchar_t ch : text) {
    INPUT in[2] = {};
    for (int i = 0; i < 2; ++i) {
      in[i].type = INPUT_KEYBOARD;
      in[i].ki.wScan = ch;
      in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, in, sizeof(INPUT));
  }
}

// The centre of a window's visible rectangle, in screen coordinates.
inline POINT CentreOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// True when a mouse event at the point reaches the control: the window under the point is the
// control itself or one of its children (a picker's edit, say).
inline bool TakesPoint(HWND control, POINT screen) {
  const HWND hit = WindowFromPoint(screen);
  return hit && (hit == control || IsChild(control, hit));
}

// The window that holds the keyboard focus in the thread of `any`, or null.
inline HWND FocusOf(HWND any) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(any, nullptr), &gti)) return nullptr;
  return gti.hwndFocus;
}

// The thread of `main` is the foreground thread: its window or one of its boxes is in front.
inline bool InFront(HWND main) {
  const HWND fg = GetForegroundWindow();
  return fg && GetWindowThreadProcessId(fg, nullptr) == GetWindowThreadProcessId(main, nullptr);
}

// Brings the window to the foreground as a user does before typing: asks for it, and when the
// system refuses, clicks its caption. True when it is in front.
inline bool BringToFront(HWND main) {
  if (GetForegroundWindow() == main) return true;
  SetForegroundWindow(main);
  if (WaitUntil([&] { return GetForegroundWindow() == main; }, 5000)) return true;
  RECT r{};
  GetWindowRect(main, &r);
  const int caption_y =
      r.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  ClickAt(POINT{(r.left + r.right) / 2, caption_y});
  return WaitUntil([&] { return GetForegroundWindow() == main; }, kDeadlineMs);
}

// Clicks a control at its visible centre, with its top-level window brought to the front first.
// False when the pointer could not be placed.
inline bool ClickControl(HWND main, HWND control) {
  BringToFront(main);
  return ClickAt(CentreOf(control));
}

// The text of a window of any process (WM_GETTEXT is marshalled for every class).
inline std::wstring TextOf(HWND h) {
  wchar_t buf[4096] = {};
  SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 3000,
                      nullptr);
  return buf;
}

// ---- key sequences confirmed by their effect -------------------------------------------------
//
// A key can be lost on its way (the window was not in front when it came, a modifier's state was
// not yet the window's) or come late on a loaded machine. So each step of a sequence is confirmed
// by what it does to the window before the next is sent, and sent again when its effect has not
// come within kStepMs. A step sent again is harmless when the first one only came late: input
// reaches the window's thread in the order it was sent, and every sequence sent again starts
// from its first step.

// How long a step's effect is awaited before the step is sent again.
inline constexpr DWORD kStepMs = 2000;

// An edit control's selection (EM_GETSEL; -1, -1 when the control does not answer).
struct Selection {
  long start;
  long end;
  bool operator==(const Selection&) const = default;
};
inline Selection SelectionOf(HWND edit) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 3000, &r)) return {-1, -1};
  return {static_cast<long>(LOWORD(r)), static_cast<long>(HIWORD(r))};
}

// Replaces the text of an edit control by typing, as a user does: Home, Shift+End (the selection
// spans the text), Delete (the edit is empty), the text (the edit holds exactly it). Each step is
// confirmed by that effect; when one does not come within kStepMs, the sequence starts again from
// Home. `focus` gives the edit the keyboard focus with its window in front (a click, say) and
// returns whether it has it; it is called first and whenever the edit has lost the focus. False
// when the edit does not hold the text within kDeadlineMs.
template <class Focus>
bool TypeOver(HWND edit, const std::wstring& text, Focus focus) {
  const HWND top = GetAncestor(edit, GA_ROOT);
  const ULONGLONG end = GetTickCount64() + kDeadlineMs;
  auto step = [](auto&& press, auto&& done) {
    press();
    return WaitUntil(done, kStepMs);
  };
  auto length = [&] { return static_cast<long>(TextOf(edit).size()); };
  while (GetTickCount64() < end) {
    if (FocusOf(top) != edit || GetForegroundWindow() != top) {
      if (!focus()) continue;
    }
    if (!step([] { PressKey(VK_HOME); }, [&] { return SelectionOf(edit) == Selection{0, 0}; })) {
      continue;
    }
    if (!step([] { PressKey(VK_END, {VK_SHIFT}); },
              [&] {
                return SelectionOf(edit) == Selection{0, length()};
              })) {
      continue;
    }
    if (length() > 0 && !step([] { PressKey(VK_DELETE); }, [&] { return length() == 0; })) {
      continue;
    }
    if (step([&] { TypeText(text); }, [&] { return TextOf(edit) == text; })) return true;
  }
  return TextOf(edit) == text;
}

// Closes the window with Alt+F4, sent again while it is still there after kStepMs (and brought to
// the front before each). True once the window is gone, within kDeadlineMs.
inline bool CloseByKeys(HWND main) {
  const ULONGLONG end = GetTickCount64() + kDeadlineMs;
  while (IsWindow(main) && GetTickCount64() < end) {
    if (!BringToFront(main)) continue;
    PressKey(VK_F4, {VK_MENU});
    WaitUntil([&] { return !IsWindow(main); }, kStepMs);
  }
  return !IsWindow(main);
}

}  // namespace vx_test
