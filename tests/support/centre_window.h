#pragma once
// Support for the test drivers that reach the running control centre's window from another
// process under Wine: the main window by its class, a control by its name or its Ctl, the shown
// message box, and messages whose LPARAM must point at memory in the centre's own process.
// Windows builds only.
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

#include "control_centre/centre_view.h"

namespace vx_test {

inline HWND CentreMainWindow() { return FindWindowW(L"OrvantisMainWindow", nullptr); }

namespace centre_window_detail {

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

}  // namespace centre_window_detail

// The control's window among the main window's children (found by its control id), or null.
inline HWND CentreControl(HWND main, centre::Ctl c) {
  centre_window_detail::ChildSearch s{centre::kFirstControlId + static_cast<int>(c), nullptr};
  EnumChildWindows(main, centre_window_detail::FindChild, reinterpret_cast<LPARAM>(&s));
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
  EnumWindows(centre_window_detail::FindMessageBox, reinterpret_cast<LPARAM>(&found));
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

}  // namespace vx_test
