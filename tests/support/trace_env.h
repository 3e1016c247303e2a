#pragma once
// A test context for exports whose trace texts go to the trace port (vorlix::kTracePort): every
// socket the logic creates is connected to a listener inside the test instead, so that tests
// running side by side never share a port and every datagram can be checked.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/time_text.h"
#include "formula_library/frame.h"
#include "formula_library/request.h"
#include "platform/fs.h"
#include "platform/udp.h"
#include "tests/support/fake_env.h"

namespace vx_test {

class TraceEnv : public FakeEnv {
 public:
  std::pair<std::string, std::uint16_t> PeerFor(const std::string& host,
                                                std::uint16_t port) override {
    if (host == "127.0.0.1" && port == vorlix::kTracePort) ++connects_to_trace_port;
    return {"127.0.0.1", trace.Port()};
  }

  UdpListener trace;               // receives what was sent to 127.0.0.1:kTracePort
  int connects_to_trace_port = 0;  // how many sockets asked for that peer

  // Every datagram that arrives within a short wait, in order.
  std::vector<std::string> Drain() { return trace.Drain(500, 100); }
};

// A Time whose bar time (Time + 8 hours) is the given date and time.
inline std::uint32_t TimeOfBar(int year, int month, int day, int hour = 0, int minute = 0) {
  const std::int64_t s =
      common::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 - 28800;
  return static_cast<std::uint32_t>(s);
}

}  // namespace vx_test
