#pragma once
// The owners of Windows handles (platform::Owned with one traits type per kind of handle), and the
// one owner of a reference to the socket library. Windows code only: platform/*_win.cpp and
// control_centre/win32/ include it.

// winsock2.h must come before windows.h, ws2tcpip.h and wincrypt.h after it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "platform/owned.h"

namespace platform {

// One traits type per kind of handle: its empty value and how it is closed.
struct KernelTraits {  // events, processes, threads: null when not made
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FileTraits {  // files and snapshots: INVALID_HANDLE_VALUE when not made
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindTraits {  // a directory search of FindFirstFileExW
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};
struct KeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct SocketTraits {
  static SOCKET Invalid() { return INVALID_SOCKET; }
  static void Close(SOCKET s) { closesocket(s); }
};
struct AddressListTraits {  // the answer of GetAddrInfoW
  static addrinfoW* Invalid() { return nullptr; }
  static void Close(addrinfoW* list) { FreeAddrInfoW(list); }
};
struct CertStoreTraits {
  static HCERTSTORE Invalid() { return nullptr; }
  static void Close(HCERTSTORE h) { CertCloseStore(h, 0); }
};
struct GdiTraits {  // pens, brushes, fonts, bitmaps
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct MemoryDcTraits {  // a device context of CreateCompatibleDC
  static HDC Invalid() { return nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};
struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static void Close(HWND h) { DestroyWindow(h); }
};
struct HookTraits {  // a hook of SetWindowsHookExW
  static HHOOK Invalid() { return nullptr; }
  static void Close(HHOOK h) { UnhookWindowsHookEx(h); }
};

using OwnedHandle = Owned<HANDLE, KernelTraits>;
using OwnedFile = Owned<HANDLE, FileTraits>;
using OwnedFind = Owned<HANDLE, FindTraits>;
using OwnedKey = Owned<HKEY, KeyTraits>;
using OwnedSocket = Owned<SOCKET, SocketTraits>;
using OwnedAddressList = Owned<addrinfoW*, AddressListTraits>;
using OwnedCertStore = Owned<HCERTSTORE, CertStoreTraits>;
using OwnedGdi = Owned<HGDIOBJ, GdiTraits>;
using OwnedMemoryDc = Owned<HDC, MemoryDcTraits>;
using OwnedWindow = Owned<HWND, WindowTraits>;
using OwnedHook = Owned<HHOOK, HookTraits>;

// The device context of a window (or of the screen: a null window) from GetDC, given back with
// ReleaseDC, which needs the window too. Held where it is taken, for one piece of drawing or
// measuring.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// One reference to the socket library (WSAStartup 2.2) for the owner's lifetime, released with
// WSACleanup. The library counts the references, so code takes one where it first needs a
// socket and lets it go when that work ends; nothing is started when a module loads.
class WinsockUse {
 public:
  WinsockUse() {
    WSADATA data;
    error_ = WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUse() {
    if (error_ == 0) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  // 0 when the library started, else the error that WSAStartup returned.
  int Error() const { return error_; }
  bool ok() const { return error_ == 0; }

 private:
  int error_ = 0;
};

}  // namespace platform
