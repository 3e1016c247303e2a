#pragma once
// What the control centre asks of the operating system beyond platform::Env: the single-instance
// mutex, the free-port probe, the UDP listener, ending the process, and the desktop through which
// it drives the charting host's window. The Win32 side lives in control_centre/win32/ (its
// sockets are platform::UdpReceiver's); tests use the fakes in tests/support/fake_centre_system.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/udp.h"

namespace centre {

enum class MutexResult { Created, AlreadyExists, Failed };

// The outcome of one free-port probe, a platform::UdpReceiver bound to port 0 of every local
// address: the port it got, or the step that failed with the system's error number.
struct PortProbe : platform::UdpReceiver::Failure {
  int port = 0;
};

// The UDP component of the window. Listen binds to host:port; a failure is not returned but
// reported later as the component's Error event on the UI thread, like every socket error.
// While bound, each pending datagram is reported as one Receive event on the UI thread, one at
// a time; the handler reads it with Read.
class UdpListener {
 public:
  static constexpr std::size_t kMaxDatagram = 262144;
  virtual ~UdpListener() = default;
  virtual void Listen(const std::string& host, int port) = 0;
  // Reads the pending datagram (at most kMaxDatagram bytes); empty when nothing is pending.
  virtual std::string Read() = 0;
  // Closes the socket; no further events. Harmless when not listening.
  virtual void Disconnect() = 0;
};

using WindowId = std::uintptr_t;  // a window handle as a number; 0 is no window

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::string exe_name;  // the executable's file name, UTF-8
};

// The desktop: processes, top-level windows, geometry, cursor and synthetic mouse input.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // The running processes in snapshot order; nullopt when the snapshot fails.
  virtual std::optional<std::vector<ProcessEntry>> Processes() = 0;
  // Calls visit for each top-level window in enumeration order until it returns false.
  virtual void EnumTopLevelWindows(const std::function<bool(WindowId)>& visit) = 0;
  virtual std::uint32_t WindowProcessId(WindowId w) = 0;
  virtual bool IsWindow(WindowId w) = 0;
  virtual bool IsVisible(WindowId w) = 0;
  virtual WindowId Owner(WindowId w) = 0;
  // Width and height of the client area.
  virtual Point ClientSize(WindowId w) = 0;
  // The child of w that contains the point (client coordinates of w): w itself when no child
  // does, 0 when the point lies outside w.
  virtual WindowId ChildWindowFromPoint(WindowId w, Point p) = 0;
  // Maps a point from the client coordinates of `from` to those of `to`.
  virtual Point MapWindowPoint(WindowId from, WindowId to, Point p) = 0;
  virtual Point ClientToScreen(WindowId w, Point p) = 0;
  virtual Point CursorPos() = 0;
  virtual void SetCursorPos(Point p) = 0;
  virtual void SetForegroundWindow(WindowId w) = 0;
  // Sends left-button down and up at the cursor position, `clicks` times, with no pause between.
  virtual void SendLeftClicks(int clicks) = 0;
};

class CentreSystem {
 public:
  virtual ~CentreSystem() = default;
  // Creates the named mutex with initial ownership; the handle stays open until the process ends.
  virtual MutexResult CreateInstanceMutex(const std::string& name) = 0;
  virtual PortProbe ProbeFreeUdpPort() = 0;
  // True when a file of that bare name lies in the process's current folder.
  virtual bool FileInCurrentFolder(const std::string& name) = 0;
  // Ends the process with the exit code at once. Does not return (a test fake throws).
  [[noreturn]] virtual void EndProgram(int exit_code) = 0;
  virtual void Sleep(int ms) = 0;
  virtual UdpListener& Listener() = 0;
  virtual Desktop& GetDesktop() = 0;
};

}  // namespace centre
