// RA_Price and RA_Time: parameters from "Orvantis_Data.ini", walks on the spiral, header, marks,
// datagrams and failure paths.
#include "formula_library/rotation_exports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/time_text.h"
#include "formula_library/frame.h"
#include "formula_library/rotation_spiral.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {
namespace {

using vx_test::kUntouched;

constexpr const char* kRunId = "1741940000";
constexpr const char* kCode = "600000.SH";
constexpr float kVersion = 3.8f;
const std::string kFlagText =
    "\xE5\xA4\x9A\xE7\xA9\xBA\xE5\x8F\x82\xE6\x95\xB0\xE6\x9C\xAA\xE8\xBE\x93\xE5\x85\xA5"
    ", buySell_flag is :";

// A level of the spiral divided by the scale, as the walks store it.
float Scaled(float level, float p0) { return static_cast<float>(static_cast<double>(level) / p0); }

// n zeros with the given elements set.
std::vector<float> Expect(int n, const std::map<int, float>& set) {
  std::vector<float> v(static_cast<size_t>(n), 0.0f);
  for (const auto& [i, x] : set) v[static_cast<size_t>(i)] = x;
  return v;
}

class Rotation : public ::testing::Test {
 protected:
  void SetUp() override {
    env.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    env.registry_.Set(kTestKey, "RunID", kRunId);
  }

  void SetParameter(const std::string& section, const std::string& value,
                    const std::string& code = kCode) {
    const std::string path = common::DataFilePath(env, "Orvantis_Data.ini");
    platform::CreateDirectories(platform::FolderOf(path));
    common::IniFile(path).WriteString(section, code, value);
  }

  // n bars; the last one closes at `close`; bar i falls at 00:00 of 2025-01-01 plus i days
  // (bar time, that is Time + 8 hours).
  void UseBars(int n, float close = 1.0f) {
    rb.SetBarCount(n);
    bars.assign(static_cast<size_t>(n > 0 ? n : 0), vorlix::TBar{});
    const std::int64_t day0 = common::WallClockSeconds({2025, 1, 1, 0, 0, 0, 0}) - 28800;
    for (int i = 0; i < n; ++i) {
      bars[static_cast<size_t>(i)].Time = static_cast<std::uint32_t>(day0 + i * 86400LL);
      bars[static_cast<size_t>(i)].Close = 0.5f;
    }
    if (n > 0) bars.back().Close = close;
    rb.req().Bars = bars.data();
  }

  // The constant first parameter (the direction flag of RA_Price).
  void SetFlag(float flag) {
    rb.req().Param1Start = -1;
    rb.param1()[0] = flag;
  }

  std::vector<std::string> Datagrams() { return status.Drain(100, 100); }

  std::string LogPath() { return env.Folder() + "error_log.txt"; }

  vx_test::FakeEnv env;
  vx_test::UdpListener status;
  vx_test::RequestBuilder rb{5};
  std::vector<vorlix::TBar> bars;
};

// --- RA_Price ----------------------------------------------------------------------------------

TEST_F(Rotation, PriceWalks) {
  const std::string buy = "10,1.1,0.9,buy,1.2,45";
  const std::string sell = "10,1.1,0.9,sell,1.2,45";
  const std::string both = "10,1.1,0.9,buy,1.2,45,sell,1.2,45";
  const float up[] = {1.2f, Scaled(14.333f, 10), 1.6f, Scaled(18.333f, 10),
                      2.0f, Scaled(22.333f, 10)};
  const std::map<int, float> buy_header = {{1, kVersion}, {2, 10}, {3, 3}, {4, 1.2f}, {5, 45}};
  const std::map<int, float> sell_header = {{1, kVersion}, {2, 10}, {6, 9}, {7, 1.2f}, {8, 45}};
  std::map<int, float> both_header = buy_header;
  both_header.insert(sell_header.begin(), sell_header.end());
  auto with = [](std::map<int, float> m, const std::map<int, float>& more) {
    for (const auto& [i, x] : more) m[i] = x;
    return m;
  };
  // The upward walk from 12 by -45 degrees per step ends at the first level at or beyond 2.2.
  const std::map<int, float> up_walk = {{19, up[0]}, {18, up[1]}, {17, up[2]},
                                        {16, up[3]}, {15, up[4]}, {14, up[5]}};
  // The downward walk tests 1.2 first, then writes 1.2, 1.0333 and 0.85 (at or below 0.9).
  const std::map<int, float> down_walk = {
      {19, 1.2f}, {18, Scaled(10.333f, 10)}, {17, Scaled(8.5f, 10)}};

  const struct {
    const char* what;
    std::string value;
    float flag;
    float close;
    std::map<int, float> expected;
  } cases[] = {
      {"buy, flag 30", buy, 30, 2.0f, with(buy_header, up_walk)},
      {"buy, flag 90: no walk", buy, 90, 2.0f, buy_header},
      {"sell, flag 90", sell, 90, 1.0f, with(sell_header, down_walk)},
      {"sell, first level already at the bound", sell, 90, 2.0f, sell_header},
      {"sell, flag 30: no walk", sell, 30, 1.0f, sell_header},
      {"nine items, flag 90", both, 90, 1.0f, with(both_header, down_walk)},
      {"nine items, flag 30", both, 30, 2.0f, with(both_header, up_walk)},
      {"Sell is not sell", "10,1.1,0.9,buy,1.2,45,Sell,1.2,45", 90, 1.0f, buy_header},
      {"sell in item 6 only with exactly nine items", both + ",1", 90, 1.0f, buy_header},
      {"another word", "10,1.1,0.9,hold,1.2,45", 30, 2.0f, {{1, kVersion}, {2, 10}}},
      {"scale 0: no walk, no element 2",
       "0,1.1,0.9,buy,1.2,45",
       30,
       2.0f,
       {{1, kVersion}, {3, 3}, {4, 1.2f}, {5, 45}}},
      {"negative scale",
       "-10,1.1,0.9,buy,1.2,45",
       30,
       2.0f,
       {{1, kVersion}, {3, 3}, {4, 1.2f}, {5, 45}}},
      {"blanks and quotes", " 10 , \"1.1\",0.9 ,buy, 1.2,45", 30, 2.0f, with(buy_header, up_walk)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetParameter("ZP_RA_Cut_Price", c.value);
    UseBars(20, c.close);
    SetFlag(c.flag);
    EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
    EXPECT_EQ(rb.Results(), Expect(20, c.expected));
    EXPECT_TRUE(rb.GuardsIntact());
    EXPECT_EQ(Datagrams(), std::vector<std::string>{"1741940000:ZP_RA_Cut_Price:Pr_ID=600000.SH"});
  }
}

TEST_F(Rotation, PriceWalkEndsAtElementZero) {
  // A turn of 0 never leaves the start level: the walk fills the series and stops.
  SetParameter("ZP_RA_Cut_Price", "10,100,0.9,buy,1.2,0");
  UseBars(12, 1.0f);
  SetFlag(30);
  EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
  std::map<int, float> m;
  for (int i = 0; i < 12; ++i) m[i] = 1.2f;
  m[1] = kVersion;
  m[2] = 10;
  m[3] = 3;
  m[4] = 1.2f;
  m[5] = 0;
  EXPECT_EQ(rb.Results(), Expect(12, m));
  EXPECT_TRUE(rb.GuardsIntact());

  // A start price below 0 gives level 0 at every step: the same end.
  SetParameter("ZP_RA_Cut_Price", "10,100,0.9,buy,-1,45");
  UseBars(12, 1.0f);
  SetFlag(30);
  EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
  EXPECT_EQ(rb.Results()[0], 0.0f);
  EXPECT_TRUE(rb.GuardsIntact());
}

TEST_F(Rotation, PriceShortSeriesGetOnlyTheirElements) {
  SetParameter("ZP_RA_Cut_Price", "10,1.1,0.9,buy,1.2,45,sell,1.2,45");
  for (const int n : {0, 1, 2, 3, 8}) {
    SCOPED_TRACE(n);
    UseBars(n, 2.0f);
    if (n > 0) SetFlag(30);
    EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
    EXPECT_TRUE(rb.GuardsIntact());
    if (n == 3) {
      EXPECT_EQ(rb.Results(), (std::vector<float>{1.6f, kVersion, 10}));
    }
    if (n == 8) {
      EXPECT_EQ(rb.Results()[7], 1.2f);  // no element 8 for the header
    }
  }
}

TEST_F(Rotation, PriceDirectionFlag) {
  SetParameter("ZP_RA_Cut_Price", "10,1.1,0.9,buy,1.2,45");
  const struct {
    float flag;
    int result;
    const char* shown;  // the flag in the refusal text; nullptr: accepted
  } cases[] = {
      {30, 1, nullptr},
      {29.5f, 1, nullptr},
      {30.5f, 1, nullptr},
      {89.5f, 1, nullptr},
      {90.5f, 1, nullptr},
      {30.4f, 1, nullptr},
      {45, -1, "45"},
      {31, -1, "31"},
      {0, -1, "0"},
      {-30, -1, "-30"},
      {28.5f, -1, "28"},
      {std::numeric_limits<float>::quiet_NaN(), -1, "NAN"},
      {std::numeric_limits<float>::infinity(), -1, "INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    UseBars(20, 2.0f);
    SetFlag(c.flag);
    EXPECT_EQ(vorlix::RaPrice(env, rb.get()), c.result);
    std::vector<std::string> sent = {"1741940000:ZP_RA_Cut_Price:Pr_ID=600000.SH"};
    if (c.shown) {
      sent.push_back(kFlagText + c.shown);
      EXPECT_EQ(rb.Results(), Expect(20, {}));
    } else {
      // 30 walks upward; 90 would walk downward, but this value has no sell part.
      const bool upward = std::fabs(c.flag - 30) <= 0.5f;
      EXPECT_EQ(rb.Results()[19], upward ? 1.2f : 0.0f);
      EXPECT_EQ(rb.Results()[1], kVersion);
    }
    EXPECT_EQ(Datagrams(), sent);
  }
  // Without a constant first parameter no walk runs and the call succeeds.
  for (const bool no_series : {false, true}) {
    UseBars(20, 2.0f);
    SetFlag(45);
    if (no_series) {
      rb.req().Param1 = nullptr;
    } else {
      rb.req().Param1Start = 0;
    }
    EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
    EXPECT_EQ(rb.Results(), Expect(20, {{1, kVersion}, {2, 10}, {3, 3}, {4, 1.2f}, {5, 45}}));
    Datagrams();
  }
  // With no parameter value the flag is not looked at.
  SetParameter("ZP_RA_Cut_Price", "");
  UseBars(20, 2.0f);
  SetFlag(45);
  EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), Expect(20, {{1, kVersion}}));
}

TEST_F(Rotation, PriceWithoutParameters) {
  // No file, then a file without the section, then another instrument's key.
  for (int step = 0; step < 3; ++step) {
    if (step == 1) SetParameter("ZP_RA_Cut_Time", "10,1.1,0.9,buy,1.2,45");
    if (step == 2) SetParameter("ZP_RA_Cut_Price", "10,1.1,0.9,buy,1.2,45", "000001.SZ");
    UseBars(10, 2.0f);
    SetFlag(30);
    EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
    EXPECT_EQ(rb.Results(), Expect(10, {{1, kVersion}}));
    EXPECT_EQ(Datagrams(), std::vector<std::string>{"1741940000:ZP_RA_Cut_Price:Pr_ID=600000.SH"});
  }
}

TEST_F(Rotation, PriceWithTheRegionalDecimalComma) {
  env.regional_.decimal = ',';
  SetParameter("ZP_RA_Cut_Price", "10,\"1,1\",\"0,9\",buy,\"1,2\",45");
  UseBars(20, 2.0f);
  SetFlag(30);
  EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
  const auto r = rb.Results();
  EXPECT_EQ(r[1], 0.0f);  // "3.8" is no number with a decimal comma
  EXPECT_EQ(r[4], 1.2f);
  EXPECT_EQ(r[19], 1.2f);
  EXPECT_EQ(r[14], Scaled(22.333f, 10));
  EXPECT_EQ(r[13], 0.0f);
}

TEST_F(Rotation, IdentificationWithoutRegistryValues) {
  env.registry_.Clear();
  SetParameter("ZP_RA_Cut_Price", "10,1.1,0.9,buy,1.2,45");
  UseBars(20, 2.0f);
  SetFlag(30);
  EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);  // sent to the trace port, where nobody listens
  EXPECT_EQ(rb.Results()[19], 1.2f);
  EXPECT_EQ(env.sockets.created, 1);
  EXPECT_EQ(env.sockets.disconnected, 1);
}

TEST_F(Rotation, SocketIsUsedAndClosedWhateverItsConnectReported) {
  env.connect_fails = true;
  SetParameter("ZP_RA_Cut_Time", "202501300930,202502050000,90");
  UseBars(60);
  EXPECT_EQ(vorlix::RaTime(env, rb.get()), 1);
  EXPECT_EQ(rb.Results()[10], 99.0f);
  EXPECT_EQ(env.sockets.created, 1);
  EXPECT_EQ(env.sockets.disconnected, 1);
  EXPECT_EQ(env.sockets.destroyed, 1);
}

// --- failure paths of both -----------------------------------------------------------------------

TEST_F(Rotation, ParameterValuesThatDoNotConvert) {
  platform::CreateFileIfMissing(LogPath());
  const struct {
    bool time;
    const char* value;
    const char* error;
  } cases[] = {
      {false, "10,1.1", "EStringListError - List index out of bounds (2)"},
      {false, "10,1.1,0.9", "EStringListError - List index out of bounds (3)"},
      {false, "10,1.1,0.9,buy,1.2", "EStringListError - List index out of bounds (5)"},
      {false, "x,1.1,0.9,buy,1.2,45", "EConvertError - \"x\" is an invalid number"},
      {false, "10,,0.9,buy,1.2,45", "EConvertError - \"\" is an invalid number"},
      {false, "10,1.1,0.9,sell,1.2,4x5", "EConvertError - \"4x5\" is an invalid number"},
      {false, "10,1.1,0.9,buy,1e3,45", "EConvertError - \"1e3\" is an invalid number"},
      {true, "202501010930,202501020000", "EStringListError - List index out of bounds (2)"},
      {true, "202501010930,202501020000,abc", "EConvertError - \"abc\" is an invalid number"},
      {true, "202502300930,202503010000,90",
       "EConvertError - \"202502300930\" is not a valid date and time"},
      {true, "202501012400,202503010000,90",
       "EConvertError - \"202501012400\" is not a valid date and time"},
      {true, "202501010960,202503010000,90",
       "EConvertError - \"202501010960\" is not a valid date and time"},
      {true, "202501010930,202513010000,90",
       "EConvertError - \"202513010000\" is not a valid date and time"},
      {true, "2025010109,202501020000,90", "EConvertError - \"\" is an invalid integer"},
      {true, "20250101093x,202501020000,90", "EConvertError - \"3x\" is an invalid integer"},
      {true, ",202501020000,90", "EConvertError - \"\" is an invalid integer"},
      {true, "202501010930x,202501020000,90", "EConvertError - \"0930x\" is an invalid integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const char* tag = c.time ? "ZP_RA_Cut_Time" : "ZP_RA_Cut_Price";
    SetParameter(tag, c.value);
    UseBars(30, 2.0f);
    SetFlag(30);
    const int result = c.time ? vorlix::RaTime(env, rb.get()) : vorlix::RaPrice(env, rb.get());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(rb.Results(), Expect(30, {}));
    EXPECT_TRUE(rb.GuardsIntact());
    const std::string error = std::string("TOP Exception: ") + c.error;
    EXPECT_EQ(Datagrams(), (std::vector<std::string>{
                               std::string(kRunId) + ":" + tag + ":Pr_ID=600000.SH", error}));
    const std::string log = vx_test::ReadFile(LogPath());
    const std::string line = std::string(c.time ? "RA_Time " : "RA_Price ") + error + "\r\n";
    EXPECT_TRUE(log.size() >= line.size() &&
                log.compare(log.size() - line.size(), line.size(), line) == 0)
        << log;
  }
}

TEST_F(Rotation, RecordsThatAreRefused) {
  SetParameter("ZP_RA_Cut_Price", "10,1.1,0.9,buy,1.2,45");
  SetParameter("ZP_RA_Cut_Time", "202501260930,202502010000,90");
  for (const bool time : {false, true}) {
    auto call = [&] {
      return time ? vorlix::RaTime(env, rb.get()) : vorlix::RaPrice(env, rb.get());
    };
    EXPECT_EQ(time ? vorlix::RaTime(env, nullptr) : vorlix::RaPrice(env, nullptr), -1);
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(variant);
      UseBars(30, 2.0f);
      if (variant == 0) rb.req().Results = nullptr;
      if (variant == 1) rb.req().BarCount = -1;
      if (variant == 2) rb.req().Bars = nullptr;
      EXPECT_EQ(call(), -1);
      EXPECT_EQ(rb.results()[0], kUntouched);
      EXPECT_TRUE(rb.GuardsIntact());
      Datagrams();
    }
    // Port texts and registry values.
    UseBars(30, 2.0f);
    env.registry_.Set(kTestKey, "UDP_Port", "abc");
    EXPECT_EQ(call(), -1);
    EXPECT_EQ(rb.results()[0], kUntouched);
    env.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    env.registry_.SetNonText(kTestKey, "RunID");
    EXPECT_EQ(call(), -1);
    EXPECT_EQ(rb.results()[0], kUntouched);
    env.registry_.Set(kTestKey, "RunID", kRunId);
    EXPECT_TRUE(status.Silent());
    EXPECT_EQ(env.sockets.created, env.sockets.destroyed);
  }
  // The log file is written to when it exists, never created.
  EXPECT_FALSE(platform::FileExists(LogPath()));
  platform::CreateFileIfMissing(LogPath());
  UseBars(30, 2.0f);
  env.registry_.Set(kTestKey, "UDP_Port", "abc");
  EXPECT_EQ(vorlix::RaTime(env, rb.get()), -1);
  EXPECT_NE(vx_test::ReadFile(LogPath()).find(
                "RA_Time TOP Exception: EConvertError - \"abc\" is an invalid integer\r\n"),
            std::string::npos);
}

TEST_F(Rotation, LongSeriesAreComputed) {
  // No upper bound on the number of bars: a long series is walked and marked like a short one.
  SetParameter("ZP_RA_Cut_Price", "10,1.1,0.9,buy,1.2,45");
  SetParameter("ZP_RA_Cut_Time", "202501300930,202502050000,90");
  const int n = 61441;
  UseBars(n, 2.0f);
  SetFlag(30);
  EXPECT_EQ(vorlix::RaPrice(env, rb.get()), 1);
  auto r = rb.Results();
  EXPECT_EQ(r[n - 1], 1.2f);
  EXPECT_EQ(r[n - 6], Scaled(22.333f, 10));
  EXPECT_EQ(r[n - 7], 0.0f);
  EXPECT_EQ(r[1], kVersion);
  EXPECT_TRUE(rb.GuardsIntact());

  UseBars(n);
  EXPECT_EQ(vorlix::RaTime(env, rb.get()), 1);
  r = rb.Results();
  EXPECT_EQ(r[10], 99.0f);
  EXPECT_EQ(r[15], 98.0f);
  EXPECT_EQ(r[17], 80.0f);
  int marks = 0;
  for (int i = 16; i < n; ++i) marks += r[static_cast<size_t>(i)] == 80.0f;
  EXPECT_GT(marks, 100);  // the walk goes on far past the first bars
  EXPECT_TRUE(rb.GuardsIntact());
  Datagrams();
}

// --- RA_Time -------------------------------------------------------------------------------------

TEST_F(Rotation, TimeMarks) {
  auto marks = [](std::map<int, float> m, std::initializer_list<int> at) {
    for (int i : at) m[i] = 80;
    return m;
  };
  const std::vector<std::string> both_texts = {"Zero Point NO. is 30 #2025-01-31",
                                               "First P_ NO. is 35"};
  const struct {
    const char* what;
    const char* value;
    int bars;
    std::map<int, float> expected;   // element 1 (the version) is added below
    std::vector<std::string> texts;  // after the identification
  } cases[] = {
      // Zero point 2025-01-30 09:30: bar 30 (00:00 of the 31st) is the first at or after it;
      // first point bar 35; d = 5, whose levels turned by -90, -180, ... are 7, 9, 13, ..., 49,
      // then 57, beyond 59 - 30 + 20. Each mark lies 20 elements before bar 30 + level.
      {"both points", "202501300930,202502050000,90", 60,
       marks({{2, 250130}, {3, 930}, {4, 250205}, {6, 90}, {10, 99}, {15, 98}},
             {17, 19, 23, 27, 31, 35, 41, 47, 53, 59}),
       both_texts},
      // The first point not later than the zero-point bar: fi = zi and 98 replaces 99; d = 0.
      {"first point before the zero point",
       "202501300930,202501100000,90",
       60,
       marks({{2, 250130}, {3, 930}, {4, 250110}, {6, 90}, {10, 98}},
             {18, 21, 25, 29, 33, 38, 44, 50, 56}),
       {"Zero Point NO. is 30 #2025-01-31", "First P_ NO. is 30"}},
      // No bar at or after the zero point: the first point is searched from bar 0; d = 30.
      {"zero point after every bar",
       "202601010000,202501310000,90",
       60,
       marks({{2, 260101}, {3, 0}, {4, 250131}, {6, 90}, {10, 98}}, {16, 22, 28, 35, 43, 51}),
       {"First P_ NO. is 30"}},
      // Fewer than 21 bars: no zero point; the 98 of bar 5 and marks before element 0 are left
      // out, and the header replaces the marks at 1 and 5.
      {"twenty bars",
       "202501010000,202501060000,90",
       20,
       marks({{2, 250101}, {4, 250106}, {6, 90}}, {11, 17}),
       {"First P_ NO. is 5"}},
      {"turn 0: no projection",
       "202501300930,202502050000,0",
       60,
       {{2, 250130}, {3, 930}, {4, 250205}, {10, 99}, {15, 98}},
       both_texts},
      {"negative turn: no projection",
       "202501300930,202502050000,-90",
       60,
       {{2, 250130}, {3, 930}, {4, 250205}, {6, -90}, {10, 99}, {15, 98}},
       both_texts},
      {"first point after every bar: no projection",
       "202501300930,202601010000,90",
       60,
       {{2, 250130}, {3, 930}, {4, 260101}, {6, 90}, {10, 99}},
       {"Zero Point NO. is 30 #2025-01-31"}},
      {"no value", "", 60, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetParameter("ZP_RA_Cut_Time", c.value);
    UseBars(c.bars);
    EXPECT_EQ(vorlix::RaTime(env, rb.get()), 1);
    std::map<int, float> expected = c.expected;
    expected[1] = kVersion;
    EXPECT_EQ(rb.Results(), Expect(c.bars, expected));
    EXPECT_TRUE(rb.GuardsIntact());
    std::vector<std::string> sent = {"1741940000:ZP_RA_Cut_Time:Pr_ID=600000.SH"};
    sent.insert(sent.end(), c.texts.begin(), c.texts.end());
    EXPECT_EQ(Datagrams(), sent);
  }
}

TEST_F(Rotation, TimeZeroPointTextUsesTheRegionalShortDate) {
  env.regional_.short_date = [](const platform::LocalTime& t) {
    return std::to_string(t.day) + "/" + std::to_string(t.month) + "/" + std::to_string(t.year);
  };
  SetParameter("ZP_RA_Cut_Time", "202501260000,202502010000,90");
  UseBars(60);
  EXPECT_EQ(vorlix::RaTime(env, rb.get()), 1);
  const auto sent = Datagrams();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[1], "Zero Point NO. is 25 #26/1/2025");
}

// The marks of RA_Time's walk taken one step at a time, as the formula reads: the distance
// d = fi - zi turned by u x -X for u = 1, 2, ..., each level marking element zi + level - 20,
// until the first level past (N - 1) - zi + 20.
std::vector<float> SteppedMarks(int n, int zi, int fi, float x) {
  std::vector<float> marks(static_cast<size_t>(n), 0.0f);
  const float a = -x;
  const double last = (n - 1) - zi + 20.0;
  for (double u = 1;; ++u) {
    const double level =
        vorlix::RotatePrice(static_cast<float>(fi - zi), static_cast<float>(u * a)).Level;
    if (!(level <= last)) break;
    const int element = static_cast<int>(std::trunc(zi + level)) - 20;
    if (element >= 0) marks[static_cast<size_t>(element)] = 80.0f;
  }
  return marks;
}

// Only the 80 marks of a result series.
std::vector<float> MarksOf(const std::vector<float>& r) {
  std::vector<float> marks(r.size(), 0.0f);
  for (size_t i = 0; i < r.size(); ++i) marks[i] = r[i] == 80.0f ? 80.0f : 0.0f;
  return marks;
}

TEST_F(Rotation, TimeWalkReachesTheLastBarForEveryPositiveTurn) {
  // 61,440 hourly bars from 2020-01-01 00:00 (bar time): the zero point is bar 24 and the first
  // point bar 48, so d = 24 and the walk must reach level 61439 - 24 + 20 = 61435, about 124
  // rings out: some 2.2 million steps with a turn of 0.02 degrees.
  const int n = 61440;
  rb.SetBarCount(n);
  bars.assign(n, vorlix::TBar{});
  const std::int64_t hour0 = common::WallClockSeconds({2020, 1, 1, 0, 0, 0, 0}) - 28800;
  for (int i = 0; i < n; ++i) bars[static_cast<size_t>(i)].Time = std::uint32_t(hour0 + i * 3600LL);
  rb.req().Bars = bars.data();
  for (const char* x : {"0.05", "0.03", "0.02"}) {
    SCOPED_TRACE(x);
    SetParameter("ZP_RA_Cut_Time", std::string("202001020000,202001030000,") + x);
    ASSERT_EQ(vorlix::RaTime(env, rb.get()), 1);
    const auto r = rb.Results();
    int last = 0;
    for (int i = 0; i < n; ++i) {
      if (r[static_cast<size_t>(i)] == 80.0f) last = i;
    }
    EXPECT_EQ(last, 61438);
    EXPECT_EQ(MarksOf(r), SteppedMarks(n, 24, 48, std::stof(x)));
    EXPECT_TRUE(rb.GuardsIntact());
    Datagrams();
  }
}

TEST_F(Rotation, TimeWalkWithATinyTurnIsTakenInStrides) {
  // 0.0002 degrees a step: about four million steps to the last bar, taken in strides by the
  // export; the marks are those of the single steps: every element from d's up to the last bar.
  SetParameter("ZP_RA_Cut_Time", "202501300930,202502050000,0.0002");
  UseBars(50);
  EXPECT_EQ(vorlix::RaTime(env, rb.get()), 1);
  const auto r = rb.Results();
  const auto stepped = SteppedMarks(50, 30, 35, 0.0002f);
  EXPECT_EQ(MarksOf(r), stepped);
  for (int i = 15; i < 50; ++i) EXPECT_EQ(stepped[static_cast<size_t>(i)], 80.0f) << i;
  EXPECT_TRUE(rb.GuardsIntact());
}

TEST_F(Rotation, TimeWalkStopsAtTheSeamOfTheNextRing) {
  // Daily bars from 2024-12-31 16:00 (bar time): the zero point 2025-01-20 16:00 is bar 20, the
  // first point 2025-02-22 16:00 bar 53, so d = 33 and the walk ends past level 60. Turned by
  // -243.434952 degrees, 33 meets the next ring's largest number, 81, where the angles on either
  // side give 49: the single steps end there, after the marks of the levels 33 to 49. The
  // smaller turns are taken in strides, the largest one step by step.
  const int n = 61;
  UseBars(n);
  for (int i = 0; i < n; ++i) bars[static_cast<size_t>(i)].Time = 1735632000u + 86400u * i;
  for (const char* x : {"0.0000152587890625", "0.000001", "0.000640609883703291416168212890625"}) {
    SCOPED_TRACE(x);
    SetParameter("ZP_RA_Cut_Time", std::string("202501201600,202502221600,") + x);
    ASSERT_EQ(vorlix::RaTime(env, rb.get()), 1);
    std::map<int, float> expected = {{0, 99},     {1, kVersion}, {2, 250120},      {3, 1600},
                                     {4, 250222}, {5, 1600},     {6, std::stof(x)}};
    for (int i = 33; i <= 49; ++i) expected[i] = 80;  // the mark of level 33 replaces the 98
    EXPECT_EQ(rb.Results(), Expect(n, expected));
    EXPECT_TRUE(rb.GuardsIntact());
    Datagrams();
  }
}

// A float angle of RA_Time's walk near -135 - A0 - 360 k (A0 the angle of the distance) whose
// level lies above the levels of the float angles on either side of it, if there is one.
std::optional<float> SeamAngle(float d, int k) {
  auto level = [&](float a) { return vorlix::RotatePrice(d, a).Level; };
  float a = static_cast<float>(-135.0 - vorlix::LocatePrice(d).Angle - 360.0 * k);
  for (int i = 0; i < 8; ++i) a = std::nextafter(a, 0.0f);
  for (int i = 0; i < 16; ++i, a = std::nextafter(a, -1e9f)) {
    if (level(a) > level(std::nextafter(a, 0.0f)) && level(a) > level(std::nextafter(a, -1e9f))) {
      return a;
    }
  }
  return std::nullopt;
}

TEST(TimeMarks, StridesGiveTheMarksOfTheSingleStepsAcrossRingSeams) {
  // Walks of one to three million steps of about 2 x 10^-4 degrees up to a seam angle of the
  // first or second turn, each taken both ways: in strides, and step by step as the formula
  // reads. A step lands exactly on the seam angle, and the steps just before it already give the
  // level of the ring's largest number, as the steps after it do. The last bar lies between the
  // level of the seam and the levels beside it, so that the walk ends at the seam; for the first
  // seam also past the seam's level. The seams are the first four of the first two turns from
  // d = 2 on: that of d = 33 at -243.434952 (level 81 between levels 49), then d = 35 twice, 36.
  struct Seam {
    int d;
    int k;
    float angle;
  };
  std::vector<Seam> seams;
  const std::size_t kSeams = 4;
  for (int d = 2; d < 400 && seams.size() < kSeams; ++d) {
    for (int k : {0, 1}) {
      if (const auto a = SeamAngle(static_cast<float>(d), k)) seams.push_back({d, k, *a});
    }
  }
  ASSERT_GE(seams.size(), kSeams);
  seams.resize(kSeams);
  const int zi = 20;
  for (const auto& [d, k, seam] : seams) {
    // A turn X near 2 x 10^-4 degrees whose step u0 x -X, in float, is the seam angle.
    float x = 0;
    for (double u0 = std::round(-seam / 2e-4); x == 0 && u0 < -seam / 2e-4 + 100; ++u0) {
      float c = static_cast<float>(-seam / u0);
      for (int i = 0; i < 64 && x == 0; ++i, c = std::nextafter(c, 1e9f)) {
        if (static_cast<float>(u0 * -c) == seam) x = c;
      }
    }
    ASSERT_GT(x, 0) << d << " " << k;
    const float at_seam = vorlix::RotatePrice(static_cast<float>(d), seam).Level;
    std::vector<int> lasts = {static_cast<int>(at_seam) - 1};
    if (d == seams.front().d && k == seams.front().k)
      lasts.push_back(static_cast<int>(at_seam) + 30);
    for (int last : lasts) {
      SCOPED_TRACE(testing::Message() << "d " << d << " turn " << k << " seam " << seam << " level "
                                      << at_seam << " last " << last);
      const int n = last + 1;  // zi = 20: the walk ends past level n - 1
      vx_test::RequestBuilder rb(n);
      vorlix::ProjectTimeMarks(rb.req(), zi, zi + d, x, 0);
      std::vector<float> strides(rb.Results());
      for (float& v : strides) v = v == 80.0f ? 80.0f : 0.0f;
      EXPECT_EQ(strides, SteppedMarks(n, zi, zi + d, x));
      EXPECT_TRUE(rb.GuardsIntact());
    }
  }
}

TEST_F(Rotation, TimeWalkEndsForExtremeTurns) {
  // d = 5 from bar 30 of 50: the walk ends past level 49 - 30 + 20 = 39. The smallest float
  // turns (up to 10^52 steps), whole rings per step, and turns so large that the first level
  // lies past every bar; a number that does not fit a float.
  auto range = [](int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  };
  const struct {
    const char* x;
    std::vector<int> marks;
  } cases[] = {
      {"0.0000000000000000000000000000000000000000000014", range(15, 49)},  // 1.4e-45
      {"0.000000000000000000000000000001", range(15, 49)},                  // 1e-30
      {"0.000000001", range(15, 49)},
      {"360", {27, 47}},  // one ring out per step: levels 17, 37, then 65
      {"100000000000000000000000000000000000000", {}},   // 1e38: the first level is past
      {"1000000000000000000000000000000000000000", {}},  // 1e39: not a float, no walk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    SetParameter("ZP_RA_Cut_Time", std::string("202501300930,202502050000,") + c.x);
    UseBars(50);
    EXPECT_EQ(vorlix::RaTime(env, rb.get()), 1);
    const auto r = rb.Results();
    std::vector<int> marks;
    for (int i = 7; i < 50; ++i) {
      if (r[static_cast<size_t>(i)] == 80.0f) marks.push_back(i);
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_TRUE(rb.GuardsIntact());
    Datagrams();
  }
}

}  // namespace
}  // namespace vx_test
