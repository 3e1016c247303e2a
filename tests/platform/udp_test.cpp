/*
 * These tests check UdpReceiver over loopback. Binding to port 0 lets the system choose a free
 * port, which Port() then reports, and SendTo sends datagrams to that port from a socket of its
 * own. Read returns nullopt at once when nothing is pending, Wait(ms) tells whether a datagram
 * came within ms, and failure() holds the step and error of the last Bind. A Wait comes before
 * each Read, since a datagram sent on loopback need not be queued yet when Send returns.
 */
#include "platform/udp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace vx_test {
namespace {

using Step = platform::UdpReceiver::Failure::Step;

// Sends each payload as one datagram to 127.0.0.1:port.
void SendTo(std::uint16_t port, std::initializer_list<std::string> payloads) {
  // The socket closes when SendTo returns, and Connect fixes the peer, so Send takes no address;
  // each Send must count the whole payload as sent.
  const std::unique_ptr<platform::DatagramSocket> s = platform::NewUdpSocket();
  ASSERT_TRUE(s->Connect("127.0.0.1", port));
  for (const std::string& p : payloads) ASSERT_EQ(s->Send(p), static_cast<int>(p.size()));
}

TEST(UdpReceiver, ReadsEachDatagramOnceAndNeverWaits) {
  platform::UdpReceiver r;
  ASSERT_TRUE(r.Bind("127.0.0.1", 0));
  EXPECT_TRUE(r.Bound());
  EXPECT_NE(r.Port(), 0);
  EXPECT_EQ(r.failure().step, Step::None);
  EXPECT_EQ(r.Read(64), std::nullopt) << "nothing pending: a read returns at once";
  EXPECT_FALSE(r.Wait(0));

  // The second payload holds a zero byte, so Read must return all 3 bytes by length and not stop
  // at the zero.
  SendTo(r.Port(), {"one", std::string("t\0o", 3)});
  ASSERT_TRUE(r.Wait(5000));
  EXPECT_EQ(r.Read(64), "one");
  ASSERT_TRUE(r.Wait(5000));
  EXPECT_EQ(r.Read(64), std::string("t\0o", 3));
  // Each datagram is read once, so after the two the queue is empty again.
  EXPECT_EQ(r.Read(64), std::nullopt);
}

TEST(UdpReceiver, CutsALongerDatagramAndDropsItsRest) {
  platform::UdpReceiver r;
  ASSERT_TRUE(r.Bind("127.0.0.1", 0));
  SendTo(r.Port(), {std::string(100, 'x'), "next"});
  ASSERT_TRUE(r.Wait(5000));
  // Read(10) gives the first 10 of the 100 bytes; the other 90 are dropped, so the next Read gives
  // "next" and no leftover bytes.
  EXPECT_EQ(r.Read(10), std::string(10, 'x'));
  ASSERT_TRUE(r.Wait(5000));
  EXPECT_EQ(r.Read(10), "next");
}

TEST(UdpReceiver, AFailedBindNamesItsStepAndLeavesTheReceiverClosed) {
  platform::UdpReceiver taken;
  ASSERT_TRUE(taken.Bind("127.0.0.1", 0));
  struct Case {
    const char* host;
    std::uint16_t port;
  };
  // The cases are a host name instead of a dotted address, an address of three parts, an empty
  // host, and a port another receiver already holds.
  const Case cases[] = {{"localhost", 0}, {"127.0.0", 0}, {"", 0}, {"127.0.0.1", taken.Port()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port));
    platform::UdpReceiver r;
    // Binding first shows that a failed Bind also closes the socket that was already bound.
    ASSERT_TRUE(r.Bind("127.0.0.1", 0));
    EXPECT_FALSE(r.Bind(c.host, c.port));
    EXPECT_EQ(r.failure().step, Step::Bind);
    EXPECT_NE(r.failure().error, 0);
    EXPECT_FALSE(r.Bound());
    EXPECT_EQ(r.Port(), 0);
    EXPECT_EQ(r.Read(64), std::nullopt);
    EXPECT_FALSE(r.Wait(0));
    ASSERT_TRUE(r.Bind("127.0.0.1", 0));  // and binds again
    EXPECT_EQ(r.failure().step, Step::None);
  }
}

TEST(UdpReceiver, CloseAndABindAnewReleaseThePort) {
  platform::UdpReceiver r, other;
  ASSERT_TRUE(r.Bind("127.0.0.1", 0));
  const std::uint16_t first = r.Port();
  // A second Bind closes the first socket, which is why other can then take the first port.
  ASSERT_TRUE(r.Bind("127.0.0.1", 0));
  EXPECT_TRUE(other.Bind("127.0.0.1", first)) << "the first socket is closed";
  const std::uint16_t second = r.Port();
  r.Close();
  r.Close();  // harmless
  EXPECT_FALSE(r.Bound());
  EXPECT_EQ(r.Port(), 0);
  EXPECT_TRUE(other.Bind("127.0.0.1", second));
}

}  // namespace
}  // namespace vx_test
