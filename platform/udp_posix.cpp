#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/udp.h"

namespace platform {
namespace {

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
    Disconnect();
    sockaddr_in addr;
    if (!ToAddress(host, port, addr)) return false;
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0) return false;
    int yes = 1;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0) {
      Disconnect();
      return false;
    }
    peer_ = addr;
    return true;
  }
  int Send(std::string_view payload) override {
    if (fd_ < 0) return -1;
    const ssize_t n = ::sendto(fd_, payload.data(), payload.size(), 0,
                               reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
    return n < 0 ? -1 : static_cast<int>(n);
  }
  void Disconnect() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  sockaddr_in peer_{};
};

}  // namespace

std::unique_ptr<DatagramSocket> NewUdpSocket() { return std::make_unique<PosixUdpSocket>(); }

struct UdpReceiver::Impl {
  int fd = -1;
  std::uint16_t port = 0;
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
};

UdpReceiver::UdpReceiver() : impl_(std::make_unique<Impl>()) {}
UdpReceiver::~UdpReceiver() = default;

bool UdpReceiver::Bind(const std::string& host, std::uint16_t port) {
  sockaddr_in addr;
  if (impl_->fd >= 0 || !ToAddress(host, port, addr)) return false;
  impl_->fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (impl_->fd < 0) return false;
  if (::bind(impl_->fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(impl_->fd);
    impl_->fd = -1;
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(impl_->fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  return true;
}

std::uint16_t UdpReceiver::Port() const { return impl_->port; }

std::optional<std::string> UdpReceiver::Receive(int timeout_ms) {
  if (impl_->fd < 0) return std::nullopt;
  pollfd p{impl_->fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return std::nullopt;
  std::string buf(65536, '\0');
  const ssize_t n = ::recv(impl_->fd, buf.data(), buf.size(), 0);
  if (n < 0) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  return buf;
}

}  // namespace platform
