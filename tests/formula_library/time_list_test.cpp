/*
 * Exercises the spiral helpers, the conversion of date and time numbers to a zero point in
 * seconds, and the TwList15 entry point, using a test class that holds 200 daily bars. The test
 * class builds a request with RequestBuilder and points Param3, Param4 and Bars at its own
 * vectors. Those vectors are padded with kUntouched guard elements, and GuardsIntact checks that
 * they stay unwritten. TwList15 takes its zero point from the instrument's INI entry, or else from
 * Param1/Param2, and writes an INI value back into those parameters. It then marks the first bar
 * at or after the zero point and places marks counted by SpiralCounts near the end of Results.
 * Tests compare the whole Results series, the trace lines drained from env and the guards.
 */
#include "formula_library/time_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "common/contract.h"
#include "common/time_text.h"
#include "formula_library/frame.h"
#include "platform/fs.h"
#include "tests/support/request_builder.h"
#include "tests/support/trace_env.h"

namespace vx_test {
namespace {

using vx_test::kGuardElements;
using vx_test::kUntouched;
using vx_test::TimeOfBar;

// Trace line that closes the runs checked in ZeroPointFromTheIniFile,
// MissingSeriesAfterTheWriteBack and ValuesThatGiveNoZeroPoint, where it is compared with the last
// drained line.
const std::string kFinish = "------TW_15 finish -----!!!!\r\n";

// Each civil day counts 86400 seconds, and the hour and minute are added on top, so 9:30 adds
// 9*3600 + 30*60 = 34200; there is no seconds or time-zone part.
std::int64_t Seconds(int y, int mo, int d, int h, int mi) {
  return common::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60;
}

TEST(SpiralRing, RingOfNumber) {
  // Ring k holds the numbers above (2k−1)² up to (2k+1)²: 9 = 3² still lies in ring 1, 10 starts
  // ring 2, and 121 = 11² closes ring 5. The last case checks the top of int32, which 46341² is
  // the first odd square to reach.
  const struct {
    std::int64_t x, ring;
  } cases[] = {{1, 0},  {2, 1},  {9, 1},   {10, 2},  {25, 2},  {26, 3},
               {49, 3}, {50, 4}, {120, 5}, {121, 5}, {122, 6}, {2147483647, 23170}};
  for (const auto& c : cases) EXPECT_EQ(vorlix::SpiralRing(c.x), c.ring) << c.x;
}

TEST(SpiralCounts, WorkedWindow) {
  // Expected counts in the window (50, 120]: every odd number of ring 4 from 51 to 81, then the
  // ring-5 counts listed below.
  std::vector<std::int64_t> want;
  for (std::int64_t e = 51; e <= 81; e += 2) want.push_back(e);  // ring 4
  for (std::int64_t e : {83,  84,  86,  88,  89,  91,  93,  94,  96,  98,  99, 101,
                         103, 104, 106, 108, 109, 111, 113, 114, 116, 118, 119}) {
    want.push_back(e);  // ring 5; 121 is not below 120
  }
  EXPECT_EQ(vorlix::SpiralCounts(50, 120), want);
}

TEST(SpiralCounts, BoundsOfTheWindow) {
  // A half just above a yields a itself, which counts nothing; b is a count when a half lies
  // just below it.
  const auto c = vorlix::SpiralCounts(83, 84);  // ring 5 has 83.5
  EXPECT_EQ(c, (std::vector<std::int64_t>{84}));
  EXPECT_TRUE(vorlix::SpiralCounts(0, 10).empty());
  // Over a wide window every count lies strictly above a and at most at b.
  for (const auto e : vorlix::SpiralCounts(1000, 5000)) {
    EXPECT_GT(e, 1000);
    EXPECT_LE(e, 5000);
  }
}

TEST(ZeroPointSeconds, DateAndTimeNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Dates are YYMMDD or YYYYMMDD and times are HHMM, both rounded to whole numbers first.
  // Six-digit dates with years 1 to 24 land in the 2000s here, while 990101 keeps year 99. Above
  // 2^24 a float steps by 2, which is why 20230815 turns into 20230816.
  const struct {
    float date, time;
    std::optional<std::int64_t> want;  // nullopt: no valid zero point
  } cases[] = {
      {230815, 930, Seconds(2023, 8, 15, 9, 30)},
      {230815, 1500, Seconds(2023, 8, 15, 15, 0)},
      {20230815.0f, 0, Seconds(2023, 8, 16, 0, 0)},  // the float holds 20230816
      {20240228.0f, 2359, Seconds(2024, 2, 28, 23, 59)},
      {10101, 0, Seconds(2001, 1, 1, 0, 0)},
      {990101, 0, Seconds(99, 1, 1, 0, 0)},  // not shifted: year 99
      {240229, 0, Seconds(2024, 2, 29, 0, 0)},
      {230229, 0, std::nullopt},
      {815, 0, std::nullopt},  // 000815: year 0
      {0, 0, std::nullopt},
      {231301, 0, std::nullopt},
      {230800, 0, std::nullopt},
      {230815, 2400, std::nullopt},
      {230815, 960, std::nullopt},
      {230815.4f, 929.6f, Seconds(2023, 8, 15, 9, 30)},  // rounded
      {-1, 0, std::nullopt},                             // 4294967295: year 429496
      {nan, 0, std::nullopt},
      {230815, nan, std::nullopt},
  };
  // The invalid cases cover a non-leap 29th, month 13, day 0, hour 24 and minute 60; each must
  // give nullopt rather than a normalised time.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date << " " << c.time);
    const auto z = vorlix::ZeroPointSeconds(c.date, c.time);
    EXPECT_EQ(z, c.want);
  }
}

// Daily bars at 00:00 from 2023-05-08 on (bar 99 is 2023-08-15), the switch on, lim 50 and no
// zero point in the parameters.
class TimeList : public ::testing::Test {
 protected:
  // Every test starts from 200 bars; a test that needs another count calls Build again, which
  // reassigns all series and points the request at them anew.
  void SetUp() override { Build(200); }
  void Build(int n) {
    rb.SetBarCount(n);
    // kGuardElements extra elements past the last bar stay kUntouched so that GuardsIntact can see
    // writes beyond BarCount; a negative n gets guards only.
    const std::size_t size = static_cast<std::size_t>(n > 0 ? n : 0) + kGuardElements;
    p3.assign(size, kUntouched);
    p4.assign(size, kUntouched);
    bars.assign(size, vorlix::TBar{});
    // Bar i falls at midnight on day first + i, so bar 99 lies 99 days after bar 0 and bar 149
    // lies 149 days after it.
    const std::int64_t first = common::DaysFromCivil(2023, 5, 8);
    for (int i = 0; i < n; ++i) {
      const auto d = common::WallClockFromSeconds((first + i) * 86400);
      bars[static_cast<std::size_t>(i)].Time = TimeOfBar(d.year, d.month, d.day);
    }
    auto& r = rb.req();
    r.Param3 = p3.data();
    r.Param4 = p4.data();
    r.Bars = bars.data();
    // −1 keeps Param1 a single value; MissingSeriesAfterTheWriteBack sets 0 to pass it as a
    // series.
    r.Param1Start = -1;
    // With no bars there is no element 0, so the zero point 0/0, lim 50 in Param3 and the switch
    // 15 in Param4 are set only when n > 0.
    if (n > 0) {
      rb.param1()[0] = 0;
      rb.param2()[0] = 0;
      p3[0] = 50;
      p4[0] = 15;
    }
  }
  // MissingIniFile expects this exact path in the trace.
  std::string IniPath() { return common::DataFilePath(env, "vorlix_15.ini"); }
  // Creates the vorlixDB folder first; because the whole text replaces the file, an empty string
  // leaves an INI file that has no entry.
  void WriteIni(const std::string& text) {
    platform::CreateDirectories(env.Folder() + "vorlixDB");
    platform::ReplaceFileAtomically(IniPath(), text);
  }
  void ZeroPointEntry(const std::string& value) {
    // Stores one [BaseAngleTime] entry for 600000.SH, the instrument these requests carry, with
    // CRLF line ends.
    WriteIni("[BaseAngleTime]\r\n600000.SH=" + value + "\r\n");
  }
  // True only if no element of Results was written, that is, all still equal kUntouched.
  bool Untouched() {
    for (float v : rb.Results())
      if (v != kUntouched) return false;
    return true;
  }
  // The results of the worked example: bar j = 99, n = 100, lim = 50.
  std::vector<float> Worked(int zero_marker_index, float date, float time, float flag) {
    // Count e goes to element N − 1 − b + e = 199 − 120 + e = 79 + e, so count 120 would fall on
    // the last bar, and counts 51 and 119 land on elements 130 and 198.
    std::vector<float> want(200, 0.0f);
    want[static_cast<std::size_t>(zero_marker_index)] = 99.0f;
    for (const auto e : vorlix::SpiralCounts(50, 120)) want[static_cast<std::size_t>(79 + e)] = 12;
    want[1] = 3.8f;
    want[2] = date;
    want[3] = time;
    want[4] = flag;
    return want;
  }
  // Checks the guard tails of Param3 and Param4 here and leaves the other series to
  // RequestBuilder::GuardsIntact.
  bool GuardsIntact() {
    for (std::size_t i = static_cast<std::size_t>(rb.req().BarCount); i < p3.size(); ++i) {
      if (p3[i] != kUntouched || p4[i] != kUntouched) return false;
    }
    return rb.GuardsIntact();
  }

  // Supplies the data folder, the trace lines that Drain returns and counters for sockets and
  // connects.
  vx_test::TraceEnv env;
  vx_test::RequestBuilder rb{200};
  // Backing storage for the request; Build resizes these vectors, so it also refreshes the
  // request's pointers.
  std::vector<float> p3, p4;
  std::vector<vorlix::TBar> bars;
};

TEST_F(TimeList, ZeroPointFromTheIniFile) {
  ZeroPointEntry("230815.0930");
  // With an INI entry the call succeeds and writes the entry back: the date part 230815 goes to
  // Param1, and the time part 0930 goes to Param2 as 930.
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), 1);
  EXPECT_EQ(rb.param1()[0], 230815.0f);
  EXPECT_EQ(rb.param2()[0], 930.0f);
  // 09:30 lies between bar 99 (00:00) and bar 100: the later one gets 99, the earlier is bar j.
  EXPECT_EQ(rb.Results(), Worked(100, 230815, 930, 5));
  EXPECT_EQ(rb.Results()[130], 12.0f);  // count 51
  EXPECT_EQ(rb.Results()[198], 12.0f);  // count 119
  EXPECT_TRUE(GuardsIntact());
  // Five lines in order: the instrument with its raw INI text, the zero-point date, a step line,
  // the header with version, zero point and iniflag True, and the finish line.
  EXPECT_EQ(env.Drain(),
            (std::vector<std::string>{
                "600000.SH 的ini值是：  230815.0930",
                "------zpdate: 230815\r\n",
                "------3 -----!!!!\r\n",
                "--DLL ver: 3.8\r\nZP date: 230815\r\nZP time: 930\r\niniflag: True\r\n",
                kFinish,
            }));
  // One connection to the trace port per call, and every socket that was created is destroyed.
  EXPECT_EQ(env.connects_to_trace_port, 1);
  EXPECT_EQ(env.sockets.created, env.sockets.destroyed);
}

TEST_F(TimeList, ZeroPointFromTheParameters) {
  WriteIni("[BaseAngleTime]\r\n000001.SZ=230815.0930\r\n");  // another instrument
  const struct {
    float date, time, p3;
  } cases[] = {
      {230815, 0, 50},     // exactly on bar 99: it gets 99 and is bar j
      {230815, 0, 20},     // lim raised to 50
      {230815, 0, 49.5f},  // 49.5 rounds to 50 (halves to even)
  };
  // All three cases give the same result: 230815 at 00:00 matches bar 99 exactly, so that bar
  // carries both the 99 marker and j. Then n = 200 − 1 − 99 = 100, and with lim 50 this gives a =
  // 50 and b = 120.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date << " " << c.time << " lim " << c.p3);
    rb.param1()[0] = c.date;
    rb.param2()[0] = c.time;
    p3[0] = c.p3;
    EXPECT_EQ(vorlix::TwList15(env, rb.get()), 1);
    // Element 4 holds flag 0 because the zero point did not come from the INI file.
    EXPECT_EQ(rb.Results(), Worked(99, c.date, c.time, 0));
    EXPECT_EQ(rb.param1()[0], c.date) << "no INI value: parameters unchanged";
    const auto t = env.Drain();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], "600000.SH 的ini值是：  ");
    EXPECT_EQ(t[2], "--DLL ver: 3.8\r\nZP date: 230815\r\nZP time: 0\r\niniflag: false\r\n");
  }
}

TEST_F(TimeList, SwitchInParam4) {
  ZeroPointEntry("230815.0930");
  // Param4 is rounded half to even before it is compared with 15: 14.5 becomes 14 and 15.5 becomes
  // 16, so both are refused, while 14.6 becomes 15 and is accepted. A missing series or NaN is
  // refused too.
  const struct {
    bool present;
    float value;
    int result;
  } cases[] = {{true, 14.5f, -1}, {true, 15.5f, -1},  {true, 14.6f, 1},
               {true, 15.0f, 1},  {false, 15.0f, -1}, {true, std::nanf(""), -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    rb.results().assign(rb.results().size(), kUntouched);
    p4[0] = c.value;
    rb.req().Param4 = c.present ? p4.data() : nullptr;
    EXPECT_EQ(vorlix::TwList15(env, rb.get()), c.result);
    // A refused switch stops the call before any write to Results and before any trace output.
    if (c.result < 0) {
      EXPECT_TRUE(Untouched());
      EXPECT_TRUE(env.trace.Silent());
    } else {
      EXPECT_EQ(env.Drain().size(), 5u);
    }
  }
  // No bar: Param4 has no element 0 to read.
  Build(0);
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
  EXPECT_TRUE(env.trace.Silent());
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(TimeList, MissingIniFile) {
  // No INI file was written, so the call fails at once, and its only trace line names the expected
  // path.
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(env.Drain(), (std::vector<std::string>{"this is vorlix logfile first line!!!\r\n"
                                                   "Param4 is not 15 or not exist ini file:" +
                                                   IniPath() + "\r\n"}));
  // A folder of that name is no INI file either.
  platform::CreateDirectories(IniPath());
  // Still −1 with a single trace line, since the lookup needs a regular file.
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
  EXPECT_EQ(env.Drain().size(), 1u);
}

TEST_F(TimeList, MissingSeriesAfterTheWriteBack) {
  ZeroPointEntry("230815.0930");
  enum Missing { kParam1, kParam1Series, kParam2, kParam3, kResults, kBars };
  // Each run removes one series once an INI entry exists; the call must fail without touching
  // Results, but only after it has written the INI value back.
  for (const Missing m : {kParam1, kParam1Series, kParam2, kParam3, kResults, kBars}) {
    SCOPED_TRACE(static_cast<int>(m));
    // Build(200) restores every pointer that the previous run set to null.
    Build(200);
    rb.results().assign(rb.results().size(), kUntouched);
    auto& r = rb.req();
    if (m == kParam1) r.Param1 = nullptr;
    if (m == kParam1Series) r.Param1Start = 0;
    if (m == kParam2) r.Param2 = nullptr;
    if (m == kParam3) r.Param3 = nullptr;
    if (m == kResults) r.Results = nullptr;
    if (m == kBars) r.Bars = nullptr;
    EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
    EXPECT_TRUE(Untouched());
    // The INI value is written into every series that is present, also for Param1 as a series.
    EXPECT_EQ(rb.param1()[0], m == kParam1 ? 0.0f : 230815.0f);
    EXPECT_EQ(rb.param2()[0], m == kParam2 ? 0.0f : 930.0f);
    const auto t = env.Drain();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), kFinish);
    EXPECT_EQ(t.size(), 3u) << "INI text, zpdate text (also with no Param1), finish";
  }
}

TEST_F(TimeList, ValuesThatGiveNoZeroPoint) {
  const struct {
    // Cases without an INI entry fail on the parameter pair. Cases with one fail on the INI text,
    // which is split at the dot and whose two sides are converted as integers: with no dot, or
    // nothing after it, the time text is empty, and an invalid digit names the side it is in.
    // 230230.0930 converts but has an invalid day.
    const char* ini;  // nullptr: none for this instrument
    float date, time;
    const char* text;
  } cases[] = {
      {nullptr, 0, 0, "TOP Exception: EConvertError - invalid zero point: date 0, time 0\r\n"},
      {nullptr, 815, 930,
       "TOP Exception: EConvertError - invalid zero point: date 815, time 930\r\n"},
      {nullptr, 230815, 2460,
       "TOP Exception: EConvertError - invalid zero point: date 230815, time 2460\r\n"},
      {"230815", 1, 1, "TOP Exception: EConvertError - \"\" is an invalid integer\r\n"},
      {"230815.", 1, 1, "TOP Exception: EConvertError - \"\" is an invalid integer\r\n"},
      {"2308x5.0930", 1, 1, "TOP Exception: EConvertError - \"2308x5\" is an invalid integer\r\n"},
      {"230815.09x0", 1, 1, "TOP Exception: EConvertError - \"09x0\" is an invalid integer\r\n"},
      {"230230.0930", 1, 1,
       "TOP Exception: EConvertError - invalid zero point: date 230230, time 930\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty INI text still creates the file, so these cases get past the missing-file check.
    WriteIni(c.ini ? "[BaseAngleTime]\r\n600000.SH=" + std::string(c.ini) + "\r\n" : "");
    rb.results().assign(rb.results().size(), kUntouched);
    rb.param1()[0] = c.date;
    rb.param2()[0] = c.time;
    EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
    EXPECT_TRUE(Untouched());
    const auto t = env.Drain();
    // The error text is the second to last line, followed by the finish line.
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[t.size() - 2], c.text);
    EXPECT_EQ(t.back(), kFinish);
    if (c.ini && std::string(c.text).find("invalid integer") != std::string::npos) {
      EXPECT_EQ(rb.param1()[0], c.date)
          << "nothing written back from a value that does not convert";
      EXPECT_EQ(rb.param2()[0], c.time);
    }
  }
}

TEST_F(TimeList, TooFewBarsAfterTheZeroPoint) {
  WriteIni("");
  // Zero point on bar 149: n = 50 = lim, a = 0.
  rb.param1()[0] = 231004;  // 2023-05-08 + 149 days
  // n = N − 1 − j = 200 − 1 − 149 = 50, which equals lim, so a = n − lim = 0 and the call refuses.
  // By then Results is already zeroed and marked at 149.
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
  std::vector<float> want(200, 0.0f);
  want[149] = 99.0f;
  EXPECT_EQ(rb.Results(), want);
  EXPECT_EQ(env.Drain(), (std::vector<std::string>{"600000.SH 的ini值是：  "}))
      << "no header and no further text";
  // A zero point after the last bar: no 99.0 at all, n = 0.
  rb.param1()[0] = 240101;
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
  // Results is still zeroed on this failure, even though no bar gets the marker.
  EXPECT_EQ(rb.Results(), std::vector<float>(200, 0.0f));
}

TEST_F(TimeList, ZeroPointBeforeEveryBar) {
  WriteIni("");
  rb.param1()[0] = 230101;  // before bar 0: bar 0 gets 99.0; n counts from bar 1 (N - 2)
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), 1);
  const auto r = rb.Results();
  EXPECT_EQ(r[0], 99.0f);
  // n = 198, a = 148, b = 218: count e marks element 199 - 218 + e.
  std::vector<float> want(200, 0.0f);
  want[0] = 99.0f;
  // e − 19 equals 199 − 218 + e. Every count is above 148, so every index is at least 130 and none
  // reaches elements 0 to 4.
  for (const auto e : vorlix::SpiralCounts(148, 218)) want[static_cast<std::size_t>(e - 19)] = 12;
  want[1] = 3.8f;
  want[2] = 230101;
  // The time stays 0 from Param2, and the flag stays 0 because the zero point came from the
  // parameters.
  want[4] = 0;
  want[3] = 0;
  EXPECT_EQ(r, want);
}

TEST_F(TimeList, MarksBeforeTheFirstBarAreDropped) {
  WriteIni("");
  // With 60 bars, a stays small enough that counts reach below element 0.
  Build(60);
  rb.param1()[0] = 230508;  // bar 0 exactly: j would be 0, so n = N - 2 = 58
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), 1);
  // a = 8, b = 78: count e marks element 59 - 78 + e = e - 19; counts below 19 are dropped.
  std::vector<float> want(60, 0.0f);
  want[0] = 99.0f;
  for (const auto e : vorlix::SpiralCounts(8, 78)) {
    // Counts below 19 would give a negative index; the call drops them instead of writing before
    // Results.
    if (e >= 19) want[static_cast<std::size_t>(e - 19)] = 12;
  }
  // The header elements 1 to 4 are set after the marks, so they replace any mark at those indices.
  want[1] = 3.8f;
  want[2] = 230508;
  want[3] = 0;
  want[4] = 0;
  EXPECT_EQ(rb.Results(), want);
  // The guards after bar 59 must also stay kUntouched.
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(TimeList, SocketClosedOnEveryPathAndConnectFailureChangesNothing) {
  ZeroPointEntry("230815.0930");
  // A trace connection that fails changes neither the result nor Results.
  env.connect_fails = true;
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), Worked(100, 230815, 930, 5));
  // Switch 0 is refused, yet the socket created for that call is still destroyed, which gives two
  // of each.
  p4[0] = 0;
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), -1);
  EXPECT_EQ(env.sockets.created, 2);
  EXPECT_EQ(env.sockets.destroyed, 2);
  EXPECT_EQ(vorlix::TwList15(env, nullptr), -1);
}

TEST_F(TimeList, VersionThatDoesNotConvert) {
  ZeroPointEntry("230815.0930");
  // With a comma as decimal separator the version text 3.8 does not convert, so element 1 becomes
  // 0 while everything else matches the worked example.
  env.regional_.decimal = ',';
  EXPECT_EQ(vorlix::TwList15(env, rb.get()), 1);
  auto want = Worked(100, 230815, 930, 5);
  want[1] = 0.0f;
  EXPECT_EQ(rb.Results(), want);
}

}  // namespace
}  // namespace vx_test
