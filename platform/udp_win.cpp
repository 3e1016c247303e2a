/*
 * Sends and receives IPv4 UDP datagrams over Winsock. WinUdpSocket and UdpReceiver::Socket each
 * pair an optional WinsockUse with an OwnedSocket. The Winsock reference is taken just before the
 * socket is made and dropped just after it is closed, so an idle or closed object holds no
 * reference. The sender stores its peer on Connect and opens a broadcast-enabled socket at the
 * first Send. The receiver's socket is made non-blocking at Bind. Wait uses select, and Read turns
 * WSAEMSGSIZE into a truncated datagram.
 */
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/udp.h"
#include "platform/win_handle.h"

namespace platform {
namespace {

class WinUdpSocket : public DatagramSocket {
 public:
  bool Connect(const std::string& host, std::uint16_t port) override {
    // Disconnect also drops the Winsock reference, and the next Open takes it again.
    Disconnect();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only an IPv4 literal parses; on failure the object stays disconnected.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return false;
    peer_ = addr;
    connected_ = true;
    return true;
  }
  int Send(std::string_view payload) override {
    if (!connected_ || !Open()) return -1;
    // The payload size is passed to sendto as an int.
    const int n = ::sendto(s_.get(), payload.data(), static_cast<int>(payload.size()), 0,
                           reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
    return n == SOCKET_ERROR ? -1 : n;
  }
  void Disconnect() override {
    // The socket closes before the Winsock reference goes, because closesocket needs Winsock still
    // started.
    s_.Reset();
    winsock_.reset();
    connected_ = false;
  }

 private:
  // The system socket (broadcast allowed) and the socket library's reference are taken at the
  // first datagram: a socket that sends nothing costs no system call.
  bool Open() {
    if (s_) return true;
    if (!winsock_) winsock_.emplace();
    if (!winsock_->ok()) return false;
    OwnedSocket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!s) return false;
    BOOL yes = TRUE;
    if (setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes),
                   sizeof yes) != 0) {
      // Here s goes out of scope and closes the socket, so s_ stays empty.
      return false;
    }
    s_ = std::move(s);
    return true;
  }

  std::optional<WinsockUse> winsock_;  // declared first: outlives the socket
  OwnedSocket s_;
  sockaddr_in peer_{};
  bool connected_ = false;
};

}  // namespace

std::unique_ptr<DatagramSocket> NewUdpSocket() { return std::make_unique<WinUdpSocket>(); }

// ---- receiver ---------------------------------------------------------------------------------

struct UdpReceiver::Socket {
  std::optional<WinsockUse> winsock;  // declared first: outlives the socket
  OwnedSocket s;
};

UdpReceiver::UdpReceiver() : socket_(std::make_unique<Socket>()) {}

UdpReceiver::~UdpReceiver() { Close(); }

bool UdpReceiver::Bind(const std::string& host, std::uint16_t port) {
  Close();
  Socket& d = *socket_;
  // Close has dropped any earlier reference; emplace starts a new one.
  d.winsock.emplace();
  if (!d.winsock->ok()) {
    // The thread's last socket error when it has one, else the one WSAStartup returned.
    const int error = WSAGetLastError();
    // The Close inside Fail releases this reference again.
    return Fail(Failure::Step::Startup, error != 0 ? error : d.winsock->Error());
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    return Fail(Failure::Step::Bind, WSAEINVAL);
  }
  d.s.Reset(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  u_long non_blocking = 1;
  // The socket is made non-blocking so that Read's recv returns WSAEWOULDBLOCK instead of waiting.
  if (!d.s || ioctlsocket(d.s.get(), FIONBIO, &non_blocking) == SOCKET_ERROR) {
    return Fail(Failure::Step::Socket, WSAGetLastError());
  }
  if (::bind(d.s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == SOCKET_ERROR) {
    return Fail(Failure::Step::Bind, WSAGetLastError());
  }
  int len = sizeof addr;
  if (getsockname(d.s.get(), reinterpret_cast<sockaddr*>(&addr), &len) == SOCKET_ERROR) {
    return Fail(Failure::Step::GetName, WSAGetLastError());
  }
  port_ = ntohs(addr.sin_port);
  failure_ = {};
  return true;
}

bool UdpReceiver::Bound() const { return static_cast<bool>(socket_->s); }

bool UdpReceiver::Wait(int timeout_ms) {
  if (!Bound()) return false;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket_->s.get(), &set);
  // For example, 2500 ms becomes 2 s and 500000 µs.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  // Winsock ignores select's first argument. An error from select reads as false.
  return select(0, &set, nullptr, nullptr, &tv) > 0;
}

std::optional<std::string> UdpReceiver::Read(std::size_t max_bytes) {
  if (!Bound()) return std::nullopt;
  // The size is capped at INT_MAX because recv takes an int length.
  buffer_.resize(std::min<std::size_t>(max_bytes, INT_MAX));
  const int n = ::recv(socket_->s.get(), buffer_.data(), static_cast<int>(buffer_.size()), 0);
  if (n == SOCKET_ERROR) {
    // A longer datagram arrives cut to the buffer's length; anything else reads as nothing.
    if (WSAGetLastError() == WSAEMSGSIZE) return std::string(buffer_.data(), buffer_.size());
    // This includes WSAEWOULDBLOCK when nothing is pending.
    return std::nullopt;
  }
  return std::string(buffer_.data(), static_cast<std::size_t>(n));
}

void UdpReceiver::Close() {
  // The socket closes before Winsock's reference is released.
  socket_->s.Reset();
  socket_->winsock.reset();
  port_ = 0;
}

std::uintptr_t UdpReceiver::NativeHandle() const {
  return static_cast<std::uintptr_t>(socket_->s.get());
}

}  // namespace platform
