#pragma once
// A receiving UDP socket for tests and test hosts that check the datagrams a program sends: the
// product's platform::UdpReceiver with a receive that waits and a drain.
//
//   vx_test::UdpReceiver r;
//   if (!r.Bind("127.0.0.1", 0)) ...;      // port 0: the system chooses; r.Port() tells
//   std::optional<std::string> d = r.Receive(2000);
//   std::vector<std::string> rest = r.Drain(2000, 300);  // until 300 ms pass without one

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/udp.h"

namespace vx_test {

class UdpReceiver : public platform::UdpReceiver {
 public:
  // The longest datagram that Receive returns whole.
  static constexpr std::size_t kMaxBytes = 65536;

  // Waits up to timeout_ms for one datagram and returns its payload; nullopt on timeout.
  std::optional<std::string> Receive(int timeout_ms) {
    if (!Wait(timeout_ms)) return std::nullopt;
    return Read(kMaxBytes);
  }

  // Every datagram that arrives until a quiet time: up to first_ms for the first, then up to
  // quiet_ms after each. With both 0 it empties what is queued already without waiting.
  std::vector<std::string> Drain(int first_ms, int quiet_ms) {
    std::vector<std::string> out;
    while (auto d = Receive(out.empty() ? first_ms : quiet_ms)) out.push_back(std::move(*d));
    return out;
  }
};

}  // namespace vx_test
