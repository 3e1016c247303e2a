/*
 * Sends and receives IPv4 UDP datagrams over BSD sockets. PosixUdpSocket only records the peer
 * when Connect is called, and it creates its broadcast-enabled descriptor at the first Send, so
 * every datagram goes out through sendto to the stored address. UdpReceiver keeps its descriptor
 * in the private Socket struct. Bind closes any earlier socket, binds a new one and reads back the
 * port. Wait polls for readability, and Read takes one datagram without blocking. Close clears the
 * descriptor and the port together, so Bound and Port always agree.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/udp.h"

namespace platform {
namespace {

// Only IPv4 literals parse, so a name such as "localhost" fails. The port is stored in network
// byte order, so 8080 becomes the bytes 0x1f 0x90.
bool ToAddress(const std::string& host, std::uint16_t port, sockaddr_in& addr) {
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  return inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1;
}

class PosixUdpSocket : public DatagramSocket {
 public:
  ~PosixUdpSocket() override { Disconnect(); }
  bool Connect(const std::string& host, std::uint16_t port) override {
    // Disconnecting first means a failed Connect leaves the socket unconnected rather than still
    // aimed at the old peer.
    Disconnect();
    if (!ToAddress(host, port, peer_)) return false;
    connected_ = true;
    return true;
  }
  int Send(std::string_view payload) override {
    // If Open fails, fd_ stays -1, so the next Send tries to open again.
    if (!connected_ || !Open()) return -1;
    const ssize_t n = ::sendto(fd_, payload.data(), payload.size(), 0,
                               reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
    return n < 0 ? -1 : static_cast<int>(n);
  }
  void Disconnect() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connected_ = false;
  }

 private:
  // The system socket (broadcast allowed) is made at the first datagram: a socket that sends
  // nothing costs no system call.
  bool Open() {
    if (fd_ >= 0) return true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    int yes = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }

  int fd_ = -1;
  sockaddr_in peer_{};
  bool connected_ = false;
};

}  // namespace

std::unique_ptr<DatagramSocket> NewUdpSocket() { return std::make_unique<PosixUdpSocket>(); }

// ---- receiver ---------------------------------------------------------------------------------

struct UdpReceiver::Socket {
  int fd = -1;
};

UdpReceiver::UdpReceiver() : socket_(std::make_unique<Socket>()) {}

UdpReceiver::~UdpReceiver() { Close(); }

bool UdpReceiver::Bind(const std::string& host, std::uint16_t port) {
  Close();
  // This is a reference, so the stored descriptor changes here and the Close inside Fail closes
  // it.
  int& fd = socket_->fd;
  sockaddr_in addr{};
  // A host that does not parse is reported as Step::Bind with EINVAL, before any socket exists.
  if (!ToAddress(host, port, addr)) return Fail(Failure::Step::Bind, EINVAL);
  fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return Fail(Failure::Step::Socket, errno);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return Fail(Failure::Step::Bind, errno);
  }
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return Fail(Failure::Step::GetName, errno);
  }
  // When port 0 was asked for, getsockname returns the port the system assigned.
  port_ = ntohs(addr.sin_port);
  failure_ = {};
  return true;
}

bool UdpReceiver::Bound() const { return socket_->fd >= 0; }

bool UdpReceiver::Wait(int timeout_ms) {
  if (!Bound()) return false;
  pollfd p{socket_->fd, POLLIN, 0};
  int r;
  do {
    // Each retry after EINTR waits the full timeout_ms again, and a negative timeout waits without
    // limit.
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

std::optional<std::string> UdpReceiver::Read(std::size_t max_bytes) {
  if (!Bound()) return std::nullopt;
  buffer_.resize(max_bytes);
  // A longer datagram arrives cut to the buffer's length.
  const ssize_t n = ::recv(socket_->fd, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
  // This also covers EAGAIN when no datagram is pending.
  if (n < 0) return std::nullopt;
  // An empty datagram gives an empty string, which is not the same as nullopt.
  return std::string(buffer_.data(), static_cast<std::size_t>(n));
}

void UdpReceiver::Close() {
  if (socket_->fd >= 0) ::close(socket_->fd);
  socket_->fd = -1;
  port_ = 0;
}

std::uintptr_t UdpReceiver::NativeHandle() const {
  // Going through intptr_t turns the unbound -1 into the largest uintptr_t value.
  return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(socket_->fd));
}

}  // namespace platform
