/*
 * Tests the list exports TwList15New and TwList15Check together with the pieces they use: the
 * marker rule that sets qualifying values to 99, the identification datagram with its period
 * suffix, and the heartbeat window read from the registry. The ListExports fixture points UDP_Port
 * and Pr_ID_Port at listeners inside the test, sets a run id and writes a heartbeat equal to the
 * fake clock's now. Each export call can then be judged by its results buffer, its two datagram
 * streams and the error log. Guard and failure tests build fresh environments so that their log
 * starts empty.
 */
#include "formula_library/list_exports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "common/chart_period.h"
#include "common/time_text.h"
#include "formula_library/frame.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {
namespace {

constexpr const char* kRunId = "1741940000";

// A centre that runs: run id, both ports on listeners inside the test, a fresh heartbeat.
class ListExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // Status texts and identification datagrams go to separate ports, so each listener sees only
    // its own stream.
    env.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    env.registry_.Set(kTestKey, "Pr_ID_Port", ident.PortText());
    env.registry_.Set(kTestKey, "RunID", kRunId);
    SetHeartbeatOffset(0);
  }
  // Heartbeats are wall-clock seconds of the fake clock, so an offset moves the heartbeat relative
  // to the export's own notion of now.
  std::int64_t Now() { return common::WallClockSeconds(env.clock_.now); }
  void SetHeartbeatOffset(std::int64_t offset) {
    env.registry_.Set(kTestKey, "ServiceStatus", std::to_string(Now() + offset));
  }
  std::string Log() { return vx_test::ReadFile(env.Folder() + "error_log.txt"); }
  // The identification datagram carries the run id, the VorlixDLL tag, the code and the period
  // suffix, and ends in CR LF.
  std::string IdDatagram(const std::string& code, const std::string& suffix) {
    return std::string(kRunId) + ":VorlixDLL:Pr_ID=" + code + suffix + "\r\n";
  }

  vx_test::FakeEnv env;
  vx_test::UdpListener status;
  vx_test::UdpListener ident;
  vx_test::RequestBuilder rb{5};
};

TEST(MarkerScan, MarkedValues) {
  const struct {
    std::int32_t v;
    bool marked;
  } cases[] = {{170, false},      {211, true},       {221, true},
               {225, true},       {226, false},      {289, true},
               {169, false},      {10000001, false}, {9991921, true} /* 3161 squared */,
               {10000000, false}, {218, true} /* S - v = 7, one side step */};
  for (const auto& c : cases) EXPECT_EQ(vorlix::IsMarkedValue(c.v), c.marked) << c.v;
}

// The marker rule written out plainly, as a reference for the fast form.
bool ReferenceMarked(std::int64_t v) {
  // The range test comes first so the square root below never sees a negative argument such as 0 -
  // 1.
  if (v < 170 || v > 10000000) return false;
  // x picks an odd number s near the square root of v; for v = 211, x is about 8.25, so k = 8, s =
  // 15 and S = 225.
  const double x = (std::sqrt(static_cast<double>(v - 1)) - 1) * 0.5 + 1.5;
  const std::int64_t k = static_cast<std::int64_t>(std::nearbyint(x));
  const std::int64_t s = 2 * k - 1, S = s * s, h = (s - 1) / 2;
  const std::int64_t q = static_cast<std::int64_t>(std::nearbyint((s - 1) * 0.25));
  // v is marked when S - v, or S - v shifted by q either way, is a multiple of h: for v = 211, h =
  // 7, q = 4 and S - v = 14, so it is marked; for v = 226, x = 8.5 rounds to 8 and -1, -5 and 3
  // are no multiples of 7.
  return (S - v) % h == 0 || (S - v - q) % h == 0 || (S - v + q) % h == 0;
}

TEST(MarkerScan, AgreesWithThePlainRuleOverRanges) {
  // Both ranges run through a bound of the rule and every value near it, so an off-by-one edge in
  // the fast form shows up.
  for (std::int64_t v = 0; v <= 200000; ++v) {
    ASSERT_EQ(vorlix::IsMarkedValue(static_cast<std::int32_t>(v)), ReferenceMarked(v)) << v;
  }
  for (std::int64_t v = 9800000; v <= 10000010; ++v) {
    ASSERT_EQ(vorlix::IsMarkedValue(static_cast<std::int32_t>(v)), ReferenceMarked(v)) << v;
  }
}

TEST(MarkerScan, EndsAtZeroAndSkipsValuesThatAreNoSpiralNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<float> in;
    std::vector<float> out;
  } cases[] = {
      {{5, 0, 211, 211}, {0, 0, 99, 99}},
      {{211, 211, 0.9f, 225.9f}, {0, 0, 0, 99}},  // 0.9 truncates to 0
      {{211, -0.5f, 221}, {0, 0, 99}},
      {{211, nan, inf, -inf, 3e9f, -3e9f, 169.9f, -225, 10000001, 289},
       {99, 0, 0, 0, 0, 0, 0, 0, 0, 99}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<float> results(c.in.size(), 0.0f);
    vorlix::MarkerScan(c.in.data(), results.data(), static_cast<std::int32_t>(c.in.size()));
    EXPECT_EQ(results, c.out);
  }
}

TEST(Identification, DatagramAndSuffixes) {
  // Bar type 8 takes _6 from the period table; types outside 2 to 11, such as 1 and 12, take no
  // suffix.
  EXPECT_EQ(vorlix::TInstrumentIdMessage("R", "VorlixDLL", "600000.SH", 8),
            "R:VorlixDLL:Pr_ID=600000.SH_6\r\n");
  EXPECT_EQ(vorlix::TInstrumentIdMessage("R", "VorlixDLL", "600000.SH", 1),
            "R:VorlixDLL:Pr_ID=600000.SH\r\n");
  EXPECT_EQ(vorlix::TInstrumentIdMessage("R", "VorlixDLL", "600000.SH", 12),
            "R:VorlixDLL:Pr_ID=600000.SH\r\n");
  // Empty run id and code still leave the separators in place, and type 2 maps to _0.
  EXPECT_EQ(vorlix::TInstrumentIdMessage("", "VorlixDLL", "", 2), ":VorlixDLL:Pr_ID=_0\r\n");
  // Under the DayCutSorvane tag the datagram has no period suffix and no CR LF.
  EXPECT_EQ(vorlix::TInstrumentIdMessage("R", "DayCutSorvane", "600000.SH", 8),
            "R:DayCutSorvane:Pr_ID=600000.SH");
  const char* suffixes[] = {"_0", "_1", "_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9"};
  for (int t = 2; t <= 11; ++t) EXPECT_EQ(common::PeriodSuffixTable(t), suffixes[t - 2]);
  for (int t : {-1, 0, 1, 12, 100}) EXPECT_EQ(common::PeriodSuffixTable(t), "");
}

TEST_F(ListExports, HeartbeatWindow) {
  const struct {
    std::string text;
    bool passes;
  } cases[] = {{std::to_string(Now() - 360), true},
               {std::to_string(Now() - 361), false},
               {std::to_string(Now() + 360), true},
               {std::to_string(Now() + 361), false},
               {std::to_string(Now()), true},
               {"abc", false},
               {"", false},
               {"-9223372036854775808", false},
               {"9223372036854775807", false},
               {std::to_string(Now()) + "x", false}};
  // The heartbeat passes within 360 seconds either side of now, bounds included; empty text, text
  // that is not a whole integer and the 64-bit extremes fail.
  for (const auto& c : cases) EXPECT_EQ(vorlix::HeartbeatPasses(env, c.text), c.passes) << c.text;
}

TEST_F(ListExports, NewMarksAndReportsTheInstrument) {
  rb.SetBarCount(7);
  rb.req().DataType = 8;
  const float in[] = {289, 5, 0, 170, 211, 221, 225.9f};
  std::copy(std::begin(in), std::end(in), rb.param1().begin());
  // Scanning from the end: 225.9 truncates to 225, and it, 221 and 211 are marked, 170 is not, and
  // the 0 ends the scan, so 5 and 289 stay 0 although 289 would be marked.
  EXPECT_EQ(vorlix::TwList15New(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 0, 0, 0, 99, 99, 99}));
  EXPECT_TRUE(rb.GuardsIntact());
  EXPECT_EQ(ident.Next(), IdDatagram("600000.SH", "_6"));
  EXPECT_TRUE(status.Silent()) << "no status text on the normal path";
  EXPECT_TRUE(platform::FileExists(env.Folder() + "error_log.txt")) << "created when missing";
  EXPECT_EQ(Log(), "");

  // A second call with the same request gives the same results.
  rb.results().assign(rb.results().size(), kUntouched);
  // The results were reset beforehand, so the 99s must be written again rather than left over.
  EXPECT_EQ(vorlix::TwList15New(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 0, 0, 0, 99, 99, 99}));
  EXPECT_EQ(ident.Next(), IdDatagram("600000.SH", "_6"));
}

TEST_F(ListExports, FailedHeartbeatFillsEveryElement) {
  for (std::int64_t offset : {-361, 361}) {
    SetHeartbeatOffset(offset);
    // Inputs that would be marked show that a failed heartbeat overrides the marker scan.
    std::fill(rb.param1().begin(), rb.param1().begin() + 5, 211.0f);
    for (auto fn : {&vorlix::TwList15New, &vorlix::TwList15Check}) {
      rb.results().assign(rb.results().size(), kUntouched);
      // On a failed heartbeat, both exports return 1, set every result to -66, send the
      // not-running text on the status port and still send identification.
      EXPECT_EQ(fn(env, rb.get()), 1);
      EXPECT_EQ(rb.Results(), std::vector<float>(5, -66.0f)) << "no 99.0 survives";
      EXPECT_TRUE(rb.GuardsIntact());
      EXPECT_EQ(status.Next(), "Orvantis exe is not running!");
      EXPECT_EQ(ident.Next(), IdDatagram("600000.SH", "_6"));
    }
  }
}

TEST_F(ListExports, CheckLeavesResultsAsPassedWhileTheCentreRuns) {
  rb.results()[2] = 7.0f;
  // While the heartbeat passes, Check writes no results: the kUntouched fill and the 7 set by the
  // test come back unchanged.
  EXPECT_EQ(vorlix::TwList15Check(env, rb.get()), 1);
  std::vector<float> expected(5, kUntouched);
  expected[2] = 7.0f;
  EXPECT_EQ(rb.Results(), expected);
  EXPECT_EQ(ident.Next(), IdDatagram("600000.SH", "_6"));
  EXPECT_TRUE(status.Silent());
}

TEST_F(ListExports, GuardsOnBarCount) {
  const struct {
    std::int32_t n;
    bool refused;
  } cases[] = {{-1, true}, {0, false}, {61440, false}, {61441, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    vx_test::FakeEnv fresh;  // fresh log
    fresh.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    fresh.registry_.Set(kTestKey, "Pr_ID_Port", ident.PortText());
    fresh.registry_.Set(kTestKey, "RunID", kRunId);
    fresh.registry_.Set(kTestKey, "ServiceStatus", std::to_string(Now() - 1000));  // fails
    vx_test::RequestBuilder r(c.n);
    EXPECT_EQ(vorlix::TwList15New(fresh, r.get()), 1);
    EXPECT_TRUE(r.GuardsIntact());
    const std::string log = vx_test::ReadFile(fresh.Folder() + "error_log.txt");
    if (c.refused) {
      EXPECT_EQ(log, "2025-03-14 09:30:15:AV-guard: NumData out of range: " + std::to_string(c.n) +
                         "\r\n");
      EXPECT_EQ(status.Next(), "AV:NumData=" + std::to_string(c.n));
      EXPECT_EQ(r.results()[0], kUntouched);
    } else {
      EXPECT_EQ(log, "");
      EXPECT_EQ(status.Next(), "Orvantis exe is not running!") << "the heartbeat still runs";
      EXPECT_EQ(r.Results(), std::vector<float>(static_cast<std::size_t>(c.n), -66.0f));
    }
    // Identification is sent whether or not the guard refuses the call.
    EXPECT_EQ(ident.Next(), IdDatagram("600000.SH", "_6"));
    EXPECT_TRUE(status.Silent(20));
  }
}

TEST_F(ListExports, MissingSeries) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    vx_test::FakeEnv fresh;
    fresh.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    fresh.registry_.Set(kTestKey, "Pr_ID_Port", ident.PortText());
    fresh.registry_.Set(kTestKey, "RunID", kRunId);
    vx_test::RequestBuilder r(5);
    (which == 0 ? r.req().Results : r.req().Param1) = nullptr;
    EXPECT_EQ(vorlix::TwList15New(fresh, r.get()), 1);
    EXPECT_EQ(vx_test::ReadFile(fresh.Folder() + "error_log.txt"),
              "2025-03-14 09:30:15:AV-guard: Param1 or ResultBuf is nil, NumData=5\r\n");
    EXPECT_EQ(status.Next(), "AV:Param1/ResultBuf=nil");
    EXPECT_EQ(ident.Next(), IdDatagram("600000.SH", "_6"));
    EXPECT_TRUE(r.GuardsIntact());
    if (which == 1) {
      // The results can only be checked when the input is the missing buffer, since only then does
      // the results buffer still exist.
      EXPECT_EQ(r.Results(), std::vector<float>(5, kUntouched));
    }
  }
}

TEST_F(ListExports, NullRequestDoesNothing) {
  // A null request returns -1 before the registry, any socket or the log file is touched.
  EXPECT_EQ(vorlix::TwList15New(env, nullptr), -1);
  EXPECT_EQ(vorlix::TwList15Check(env, nullptr), -1);
  EXPECT_FALSE(platform::FileExists(env.Folder() + "error_log.txt"));
  EXPECT_EQ(env.registry_.reads, 0);
  EXPECT_EQ(env.sockets.created, 0);
}

TEST_F(ListExports, NullCodeIsEmptyAndOtherPeriodsHaveNoSuffix) {
  rb.req().Code = nullptr;
  for (int type : {1, 12, 2}) {
    rb.req().DataType = type;
    EXPECT_EQ(vorlix::TwList15Check(env, rb.get()), 1);
    // A null code reads as empty; type 2 keeps its _0 suffix while 1 and 12 get none.
    EXPECT_EQ(ident.Next(), IdDatagram("", type == 2 ? "_0" : ""));
  }
}

TEST_F(ListExports, PortTextThatIsNoIntegerEndsTheCall) {
  for (const char* value : {"UDP_Port", "Pr_ID_Port"}) {
    SCOPED_TRACE(value);
    vx_test::FakeEnv fresh;
    fresh.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    fresh.registry_.Set(kTestKey, "Pr_ID_Port", ident.PortText());
    fresh.registry_.Set(kTestKey, value, "x");
    // A port text that is no integer throws EConvertError inside the export, ending the call with
    // -1 and one TOP Exception log line; no datagram goes out and the results stay untouched.
    EXPECT_EQ(vorlix::TwList15New(fresh, rb.get()), -1);
    EXPECT_EQ(vx_test::ReadFile(fresh.Folder() + "error_log.txt"),
              "2025-03-14 09:30:15:TOP Exception: EConvertError - \"x\" is an invalid integer\r\n");
    EXPECT_EQ(fresh.sockets.created, fresh.sockets.destroyed);
    EXPECT_EQ(rb.Results(), std::vector<float>(5, kUntouched));
  }
  EXPECT_TRUE(status.Silent());
  EXPECT_TRUE(ident.Silent(20));
}

TEST_F(ListExports, RegistryValueThatIsNotTextEndsTheCall) {
  env.registry_.SetNonText(kTestKey, "ServiceStatus");
  // A non-text ServiceStatus raises ERegistryException; the log line starts with that class name,
  // ends in CR LF, and no identification is sent.
  EXPECT_EQ(vorlix::TwList15Check(env, rb.get()), -1);
  EXPECT_EQ(Log().rfind("2025-03-14 09:30:15:TOP Exception: ERegistryException - ", 0), 0u)
      << Log();
  EXPECT_EQ(Log().substr(Log().size() - 2), "\r\n");
  EXPECT_TRUE(ident.Silent());
}

TEST_F(ListExports, PortAboveSixteenBitsUsesItsLowBits) {
  // 65536 + port reaches the same listener.
  env.registry_.Set(kTestKey, "Pr_ID_Port", std::to_string(65536 + ident.Port()));
  EXPECT_EQ(vorlix::TwList15Check(env, rb.get()), 1);
  EXPECT_EQ(ident.Next(), IdDatagram("600000.SH", "_6"));
}

TEST_F(ListExports, SocketsThatDoNotConnectStaySilent) {
  env.connect_fails = true;
  SetHeartbeatOffset(-1000);
  std::fill(rb.param1().begin(), rb.param1().begin() + 5, 211.0f);
  // With both sockets failing to connect, the results are still filled and nothing is sent, and
  // both sockets are destroyed.
  EXPECT_EQ(vorlix::TwList15New(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), std::vector<float>(5, -66.0f));
  EXPECT_TRUE(ident.Silent());
  EXPECT_TRUE(status.Silent(20));
  EXPECT_EQ(env.sockets.created, 2);
  EXPECT_EQ(env.sockets.destroyed, 2);
}

// No registry key at all: status texts go to the trace port, the identification datagram to
// 9000, and the heartbeat fails. Runs only where both default ports are free on this machine.
TEST(ListExportsDefaults, NoRegistryKeyUsesDefaultPorts) {
  vx_test::UdpReceiver status, ident;
  // The test is skipped rather than failed when either default port is taken, since receiving
  // needs the bind.
  if (!status.Bind("127.0.0.1", vorlix::kTracePort) || !ident.Bind("127.0.0.1", 9000)) {
    GTEST_SKIP() << "port " << vorlix::kTracePort << " or 9000 is in use here";
  }
  vx_test::FakeEnv env;
  vx_test::RequestBuilder rb(3);
  // With no key there is no heartbeat, so all three results are -66, and with no run id the
  // datagram starts with a colon.
  EXPECT_EQ(vorlix::TwList15New(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), std::vector<float>(3, -66.0f));
  EXPECT_EQ(status.Receive(2000), "Orvantis exe is not running!");
  EXPECT_EQ(ident.Receive(2000), ":VorlixDLL:Pr_ID=600000.SH_6\r\n");
}

}  // namespace
}  // namespace vx_test
