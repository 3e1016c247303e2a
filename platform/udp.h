#pragma once
// UDP datagrams: a sending socket (platform::DatagramSocket of platform/env.h) and a receiving
// one. On Windows each socket object takes a reference to the socket library (WSAStartup) with
// its system socket, and releases it (WSACleanup) when it is closed or destroyed: the library is
// started where code first needs a socket and cleaned up as that work ends; nothing happens when
// a module is loaded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

// A sending socket: unbound, connected to one peer (see DatagramSocket). Its system socket and
// the library's reference are taken at its first datagram.
std::unique_ptr<DatagramSocket> NewUdpSocket();

// A receiving socket bound to one local IPv4 address and port, whose reads never block: the
// control centre's listener and its free-port probe, and the receivers of the tests.
//
//   platform::UdpReceiver r;
//   if (!r.Bind("127.0.0.1", 0)) ... r.failure().step ...;  // port 0: the system chooses
//   std::uint16_t port = r.Port();
//   if (r.Wait(2000)) std::optional<std::string> d = r.Read(65536);
class UdpReceiver {
 public:
  // How the last Bind ended: Step::None when it bound, else the step that failed with the
  // system's error number for it (WSAGetLastError, errno). Startup is the start of the socket
  // library (Windows only).
  struct Failure {
    enum class Step { None, Startup, Socket, Bind, GetName };
    Step step = Step::None;
    int error = 0;
  };

  UdpReceiver();
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // Closes the socket when bound, then binds a new one to host:port; port 0 lets the system
  // choose. False when a step fails (a host that is no IPv4 address fails as Step::Bind): the
  // receiver is closed then and failure() tells the step.
  bool Bind(const std::string& host, std::uint16_t port);
  const Failure& failure() const { return failure_; }
  bool Bound() const;
  // The bound port; 0 when not bound.
  std::uint16_t Port() const { return port_; }

  // Waits up to timeout_ms for a datagram; true when one is pending.
  bool Wait(int timeout_ms);
  // The pending datagram, cut to max_bytes when longer; nullopt when none is pending, the
  // receiver is not bound or the read fails. Never waits.
  std::optional<std::string> Read(std::size_t max_bytes);

  // Closes the socket; harmless when not bound.
  void Close();

  // The system socket (a SOCKET on Windows, a file descriptor elsewhere) for a wait in the
  // system's own manner, such as WSAAsyncSelect; the system's invalid socket when not bound.
  std::uintptr_t NativeHandle() const;

 private:
  // Closes the socket and records the step that failed; false.
  bool Fail(Failure::Step step, int error) {
    Close();
    failure_ = {step, error};
    return false;
  }

  struct Socket;  // the system socket and, on Windows, the socket library's reference
  std::unique_ptr<Socket> socket_;
  std::uint16_t port_ = 0;
  Failure failure_;
  std::vector<char> buffer_;  // kept from one read to the next
};

}  // namespace platform
