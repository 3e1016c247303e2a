#pragma once
// The control centre's operating-system side on Windows: the single-instance mutex, the free-port
// probe, the UDP listener that reports through window messages, and the desktop. The probe and
// the listener receive through platform::UdpReceiver.

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <vector>

#include "control_centre/centre_system.h"
#include "platform/udp.h"
#include "platform/win_handle.h"

namespace centre::win32 {

using platform::OwnedFile;

// The window message that carries the listener's socket events (WSAAsyncSelect) and its own
// error reports.
inline constexpr UINT kUdpMessage = WM_APP + 1;

// The window's UDP component: a platform::UdpReceiver whose socket events come to the window as
// kUdpMessage, each pending datagram as one message.
class Win32Listener : public UdpListener {
 public:
  explicit Win32Listener(HWND window) : window_(window) {}
  ~Win32Listener() override { Disconnect(); }

  void Listen(const std::string& host, int port) override;
  std::string Read() override;
  void Disconnect() override;

  enum class Note { Ignore, Receive, Error };
  // What a kUdpMessage means: a pending datagram, a socket error, or a left-over of a socket that
  // is closed by now.
  Note Classify(WPARAM wparam, LPARAM lparam) const;

 private:
  void ReportError(int error);

  HWND window_;
  platform::UdpReceiver receiver_;
  // Errors found while binding are posted with this tag instead of a socket.
  static constexpr WPARAM kBindErrorTag = static_cast<WPARAM>(-2);
  bool bind_error_pending_ = false;
};

class Win32Desktop : public Desktop {
 public:
  std::optional<std::vector<ProcessEntry>> Processes() override;
  void EnumTopLevelWindows(const std::function<bool(WindowId)>& visit) override;
  std::uint32_t WindowProcessId(WindowId w) override;
  bool IsWindow(WindowId w) override;
  bool IsVisible(WindowId w) override;
  WindowId Owner(WindowId w) override;
  Point ClientSize(WindowId w) override;
  WindowId ChildWindowFromPoint(WindowId w, Point p) override;
  Point MapWindowPoint(WindowId from, WindowId to, Point p) override;
  Point ClientToScreen(WindowId w, Point p) override;
  Point CursorPos() override;
  void SetCursorPos(Point p) override;
  void SetForegroundWindow(WindowId w) override;
  void SendLeftClicks(int clicks) override;
};

class Win32System : public CentreSystem {
 public:
  explicit Win32System(HWND window) : listener_(window) {}
  MutexResult CreateInstanceMutex(const std::string& name) override;
  PortProbe ProbeFreeUdpPort() override;
  bool FileInCurrentFolder(const std::string& name) override;
  [[noreturn]] void EndProgram(int exit_code) override;
  void Sleep(int ms) override;
  UdpListener& Listener() override { return listener_; }
  Desktop& GetDesktop() override { return desktop_; }
  Win32Listener& Win32UdpListener() { return listener_; }

 private:
  Win32Listener listener_;
  Win32Desktop desktop_;
};

}  // namespace centre::win32
