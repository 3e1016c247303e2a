#pragma once
// A receiving UDP socket bound to one local address, for tests and test hosts that check the
// datagrams a program sends. On Windows it holds its own reference to the socket library.
//
//   vx_test::UdpReceiver r;
//   if (!r.Bind("127.0.0.1", 0)) ...;      // port 0: the system chooses; r.Port() tells
//   std::optional<std::string> d = r.Receive(2000);
//   std::vector<std::string> rest = r.Drain(2000, 300);  // until 300 ms pass without one

#if defined(_WIN32)
#include <ws2tcpip.h>

#include "platform/win_handle.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx_test {

class UdpReceiver {
 public:
  UdpReceiver() = default;
  ~UdpReceiver() { Close(); }
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // Binds to host:port; port 0 lets the system choose. False on failure or when already bound.
  bool Bind(const std::string& host, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (Bound() || inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return false;
#if defined(_WIN32)
    if (!winsock_.ok()) return false;
#endif
    s_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!Bound()) return false;
    if (::bind(s_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      Close();
      return false;
    }
    socklen_t len = sizeof addr;
    getsockname(s_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    return true;
  }

  // The bound port; 0 before a successful Bind.
  std::uint16_t Port() const { return port_; }

  // Waits up to timeout_ms for one datagram and returns its payload; nullopt on timeout.
  std::optional<std::string> Receive(int timeout_ms) {
    if (!Bound()) return std::nullopt;
#if defined(_WIN32)
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s_, &set);
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) return std::nullopt;
#else
    pollfd p{s_, POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return std::nullopt;
#endif
    std::string buf(65536, '\0');
    const auto n = ::recv(s_, buf.data(), static_cast<int>(buf.size()), 0);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
  }

  // Every datagram that arrives until a quiet time: up to first_ms for the first, then up to
  // quiet_ms after each. With both 0 it empties what is queued already without waiting.
  std::vector<std::string> Drain(int first_ms, int quiet_ms) {
    std::vector<std::string> out;
    while (auto d = Receive(out.empty() ? first_ms : quiet_ms)) out.push_back(std::move(*d));
    return out;
  }

 private:
#if defined(_WIN32)
  using Socket = SOCKET;
  static constexpr Socket kNone = INVALID_SOCKET;
  static void CloseSocket(Socket s) { closesocket(s); }
  platform::WinsockUse winsock_;  // declared first: outlives the socket
#else
  using Socket = int;
  static constexpr Socket kNone = -1;
  static void CloseSocket(Socket s) { ::close(s); }
#endif
  bool Bound() const { return s_ != kNone; }
  void Close() {
    if (Bound()) CloseSocket(s_);
    s_ = kNone;
  }

  Socket s_ = kNone;
  std::uint16_t port_ = 0;
};

}  // namespace vx_test
