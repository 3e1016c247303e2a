#include <ws2tcpip.h>

#include <optional>

#include "platform/udp.h"
#include "platform/win_handle.h"

namespace platform {
namespace {

class WinUdpSocket : public DatagramSocket {
 public:
  bool Connect(const std::string& host, std::uint16_t port) override {
    Disconnect();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return false;
    peer_ = addr;
    connected_ = true;
    return true;
  }
  int Send(std::string_view payload) override {
    if (!connected_ || !Open()) return -1;
    const int n = ::sendto(s_.get(), payload.data(), static_cast<int>(payload.size()), 0,
                           reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
    return n == SOCKET_ERROR ? -1 : n;
  }
  void Disconnect() override {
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

}  // namespace platform
