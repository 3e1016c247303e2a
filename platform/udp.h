#pragma once
// UDP datagrams. On Windows every socket object holds a reference to the socket library
// (WSAStartup) for its own lifetime and releases it (WSACleanup) when it is destroyed, so the
// library is started where a call first needs a socket and cleaned up as that call ends; nothing
// happens when a module is loaded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"

namespace platform {

// A sending socket: unbound, connected to one peer (see DatagramSocket).
std::unique_ptr<DatagramSocket> NewUdpSocket();

// A receiving socket bound to one local address, for listeners and tests.
class UdpReceiver {
 public:
  UdpReceiver();
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // Binds to host:port; port 0 lets the system choose. False on failure.
  bool Bind(const std::string& host, std::uint16_t port);
  // The bound port; 0 before a successful Bind.
  std::uint16_t Port() const;
  // Waits up to timeout_ms for one datagram and returns its payload; nullopt on timeout.
  std::optional<std::string> Receive(int timeout_ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
