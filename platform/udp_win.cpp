#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/udp.h"

namespace platform {
namespace {

// One reference to the socket library, taken for the lifetime of a socket object. The library
// counts the references, so repeated start-ups within a process are cheap.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  ~WinsockSession() {
    if (ok_) WSACleanup();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

bool ToAddress(const std::string& host, std::uint16_t port, sockaddr_in& addr) {
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  return inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1;
}

class WinUdpSocket : public DatagramSocket {
 public:
  ~WinUdpSocket() override { Disconnect(); }
  bool Connect(const std::string& host, std::uint16_t port) override {
    Disconnect();
    sockaddr_in addr;
    if (!session_.ok() || !ToAddress(host, port, addr)) return false;
    s_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s_ == INVALID_SOCKET) return false;
    BOOL yes = TRUE;
    if (setsockopt(s_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes), sizeof yes) !=
        0) {
      Disconnect();
      return false;
    }
    peer_ = addr;
    return true;
  }
  int Send(std::string_view payload) override {
    if (s_ == INVALID_SOCKET) return -1;
    const int n = ::sendto(s_, payload.data(), static_cast<int>(payload.size()), 0,
                           reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
    return n == SOCKET_ERROR ? -1 : n;
  }
  void Disconnect() override {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = INVALID_SOCKET;
  }

 private:
  WinsockSession session_;  // declared first: outlives the socket
  SOCKET s_ = INVALID_SOCKET;
  sockaddr_in peer_{};
};

}  // namespace

std::unique_ptr<DatagramSocket> NewUdpSocket() { return std::make_unique<WinUdpSocket>(); }

struct UdpReceiver::Impl {
  WinsockSession session;
  SOCKET s = INVALID_SOCKET;
  std::uint16_t port = 0;
  ~Impl() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};

UdpReceiver::UdpReceiver() : impl_(std::make_unique<Impl>()) {}
UdpReceiver::~UdpReceiver() = default;

bool UdpReceiver::Bind(const std::string& host, std::uint16_t port) {
  sockaddr_in addr;
  if (!impl_->session.ok() || impl_->s != INVALID_SOCKET || !ToAddress(host, port, addr)) {
    return false;
  }
  impl_->s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (impl_->s == INVALID_SOCKET) return false;
  if (::bind(impl_->s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    closesocket(impl_->s);
    impl_->s = INVALID_SOCKET;
    return false;
  }
  int len = sizeof addr;
  getsockname(impl_->s, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  return true;
}

std::uint16_t UdpReceiver::Port() const { return impl_->port; }

std::optional<std::string> UdpReceiver::Receive(int timeout_ms) {
  if (impl_->s == INVALID_SOCKET) return std::nullopt;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(impl_->s, &set);
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  if (select(0, &set, nullptr, nullptr, &tv) <= 0) return std::nullopt;
  std::string buf(65536, '\0');
  const int n = ::recv(impl_->s, buf.data(), static_cast<int>(buf.size()), 0);
  if (n == SOCKET_ERROR) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  return buf;
}

}  // namespace platform
