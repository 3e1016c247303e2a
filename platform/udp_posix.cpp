#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    if (!ToAddress(host, port, peer_)) return false;
    connected_ = true;
    return true;
  }
  int Send(std::string_view payload) override {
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

}  // namespace platform
