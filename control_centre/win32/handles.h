#pragma once
// Move-only owners of the Windows handles the window and its helpers keep.

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <utility>

namespace centre::win32 {

template <typename T, typename Traits>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T h) : h_(h) {}
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, Traits::Invalid());
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { Reset(); }

  T get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  void Reset(T h = Traits::Invalid()) {
    if (h_ != Traits::Invalid()) Traits::Close(h_);
    h_ = h;
  }

 private:
  T h_ = Traits::Invalid();
};

struct GdiTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct SocketTraits {
  static SOCKET Invalid() { return INVALID_SOCKET; }
  static void Close(SOCKET s) { closesocket(s); }
};
struct KernelTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct SnapshotTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};

using OwnedGdi = Owned<HGDIOBJ, GdiTraits>;
using OwnedSocket = Owned<SOCKET, SocketTraits>;
using OwnedHandle = Owned<HANDLE, KernelTraits>;
using OwnedSnapshot = Owned<HANDLE, SnapshotTraits>;

// One reference to the socket library for the owner's lifetime.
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

 private:
  int error_ = 0;
};

}  // namespace centre::win32
