// TWLIST_CD_Sorvane3: day-cut price levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formula_library/day_cut.h"
#include "tests/formula_library/day_cut_fixture.h"

namespace vx_test {
namespace {

using vx_test::DayCutEnv;
using vx_test::kRunId;
using vx_test::kUntouched;
using vx_test::Record;
using Texts = std::vector<std::string>;

constexpr float kVersion = 3.8f;
// NaN makes every comparison false, which the level and base cases below rely on.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The status texts, byte for byte (full-width colons and commas).
const std::string kRateFailure1 =
    "\xE5\xBC\x82\xE5\xB8\xB8\xEF\xBC\x9A"
    "dayCut_Rate := strtofloat(lines[0]) ";
// The rate failure arrives as three texts: this line, the offending value, then kRateFailure3.
const std::string kRateFailure3 =
    "\xE5\xBC\x82\xE5\xB8\xB8\xE6\x8F\x8F\xE8\xBF\xB0\xE7\xBB\x93\xE6\x9D\x9F---";
const std::string kDateFailure = "Exception\xEF\xBC\x9Astrtodate String Parsing Failed ";
const std::string kFewValues = "Warning:NumData < 5\xEF\xBC\x8CParam1 not enough";
const std::string kZeroRate = "Warning: dayCut_Rate = 0\xEF\xBC\x8Cskip Price calculation ";
// Every call that gets past the port checks sends this identity datagram exactly once to the ident
// listener.
const std::string kIdDatagram = std::string(kRunId) + ":DayCutSorvane:Pr_ID=600000.SH";

// Each level is number divided by rate. The cases pin the rule: first the largest number whose
// level is at most lo, then, in number order, those whose level lies strictly between lo and hi,
// then the smallest number whose level is at least hi. With rate -2, 205 (level -102.5) is the
// largest number at or under -60, 118 (level -59) is inner, and 110 (level -55) is the smallest
// number at or over -55.
TEST(SelectPriceLevels, BelowInnerAbove) {
  const std::vector<std::int32_t> numbers = {110, 118, 120, 150, 190, 200, 205};
  const struct {
    float rate, lo, hi;
    std::vector<std::int32_t> expected;
  } cases[] = {
      // Levels 55, 59, 60, 75, 95, 100, 102.5: the bounds themselves are below and above.
      {2.0f, 60, 100, {120, 150, 190, 200}},
      {2.0f, 61, 99, {120, 150, 190, 200}},
      {2.0f, 100, 60, {200, 120}},                           // lo above hi: no inner numbers
      {2.0f, 50, 200, {110, 118, 120, 150, 190, 200, 205}},  // no below, no above
      {2.0f, 10, 20, {110}},                                 // everything above
      {2.0f, 300, 400, {205}},                               // everything below
      {2.0f, kNaN, 100, {200}},
      {2.0f, 60, kNaN, {120}},
      {-2.0f, -60, -55, {205, 118, 110}},  // negative rate: the levels fall as v rises
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorlix::SelectPriceLevels(numbers, c.rate, c.lo, c.hi), c.expected)
        << c.rate << " " << c.lo << " " << c.hi;
  }
  // Quotients in double precision: 1/3 as a float lies a little above 1/3, so 1 divided by it
  // lies a little below 3 (in single precision it would be 3 exactly and reach the bound).
  EXPECT_EQ(vorlix::SelectPriceLevels({1, 2}, 1.0f / 3.0f, 0.0f, 3.0f),
            (std::vector<std::int32_t>{1, 2}));
}

// The result must be ascending with no repeats, and 1089 (33 squared) is its upper bound.
TEST(DayCutDiagonalNumbers, SquareOfRingSixteen) {
  // Day 126 (6 May) lies at (-6, -1): diagonals y - x = 5 and x + y = -7.
  const auto v = vorlix::DayCutDiagonalNumbers(126, vorlix::DayCutPriceRing);
  std::vector<std::int32_t> window;
  for (const auto n : v) {
    // Only the numbers 101 to 199 are pinned, as a sample slice.
    if (n > 100 && n < 200) window.push_back(n);
  }
  EXPECT_EQ(window,
            (std::vector<std::int32_t>{107, 115, 118, 126, 140, 151, 163, 164, 174, 176, 192}));
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  EXPECT_TRUE(std::adjacent_find(v.begin(), v.end()) == v.end());
  EXPECT_LE(v.back(), 1089);
}

class TwListCdSorvane3 : public ::testing::Test, public DayCutEnv {
 protected:
  // Param1 ends in lo, hi, B, last.
  static void Tail(Record& r, float lo, float hi, float base, float last = 7) {
    const std::int32_t n = r.req().BarCount;
    if (n >= 4) {
      r.param1()[static_cast<std::size_t>(n - 4)] = lo;
      r.param1()[static_cast<std::size_t>(n - 3)] = hi;
      r.param1()[static_cast<std::size_t>(n - 2)] = base;
      r.param1()[static_cast<std::size_t>(n - 1)] = last;
    }
  }
  // An empty argument leaves that file as it is.
  void Store(const std::string& rate, const std::string& date) {
    if (!rate.empty()) WriteIni("vorlix_cd_rate.ini", "600000.SH", rate);
    if (!date.empty()) WriteIni("vorlix_cd.ini", "600000.SH", date);
  }
  int Call(Record& r) { return vorlix::TwListCdSorvane3(env, r.get()); }
};

// The levels are written downward from element base - 1, in ascending level order, and stop above
// the header in elements 0 to 5. With base 20 they fill elements 19 to 15, and with base 8 they
// fill only 7 and 6. A fractional base is truncated, and a base whose element would reach N, the
// header or a non-finite value writes no level.
TEST_F(TwListCdSorvane3, LevelsBelowBetweenAndAbove) {
  // Zero date 6 May: day 126; its numbers near 120 to 165 are 118, 126, 140, 151 and 163, which
  // at rate 2 are the levels 59, 63, 70, 75.5 and 81.5.
  Store("2,ON,1.1,0.9", "210506");
  const struct {
    float base;
    std::vector<std::pair<int, float>> levels;  // element, level
  } cases[] = {
      {20, {{19, 59}, {18, 63}, {17, 70}, {16, 75.5f}, {15, 81.5f}}},
      {8, {{7, 59}, {6, 63}}},  // stops at element 6
      {30, {{29, 59}, {28, 63}, {27, 70}, {26, 75.5f}, {25, 81.5f}}},
      {20.9f, {{19, 59}, {18, 63}, {17, 70}, {16, 75.5f}, {15, 81.5f}}},  // truncated
      {31, {}},                                                           // B - 1 is not below N
      {6, {}},
      {-5, {}},
      {kNaN, {}},
      {3e9f, {}},
  };
  for (const auto& c : cases) {
    Record r(30);
    Tail(r, 60, 80, c.base);
    ASSERT_EQ(Call(r), 1) << c.base;
    std::vector<float> expected(30, 0.0f);
    expected[1] = kVersion;
    expected[2] = 2;
    // Element 3 holds 5 when the switch is ON; elements 4 and 5 hold hi and lo.
    expected[3] = 5;
    expected[4] = 80;
    expected[5] = 60;
    for (const auto& [i, v] : c.levels) expected[static_cast<std::size_t>(i)] = v;
    EXPECT_EQ(r.Results(), expected) << c.base;
    EXPECT_TRUE(r.GuardsIntact());
    // The report lists the last value, the base, hi and lo, in that order.
    char report[128];
    std::snprintf(report, sizeof report, "%s:DayCutSorvane:PAram1=7  %g  80  60\r\n", kRunId,
                  static_cast<double>(c.base));
    const Texts sent = Drain(status);
    ASSERT_EQ(sent.size(), 2u) << c.base;
    // The first status text echoes the stored zero-date string.
    EXPECT_EQ(sent[0], "** 210506 **");
    // For NaN and 3e9 only the count of texts is checked, not how the base is printed.
    if (std::isfinite(c.base) && c.base != 3e9f) {
      EXPECT_EQ(sent[1], report);
    }
    EXPECT_EQ(Drain(ident), Texts{kIdDatagram});
  }
}

// Elements from 6 on must stay 0 in every case. The switch is case-sensitive, a rate needs a comma
// before the switch, and a rate as small as 1e-10 is stored but still treated as zero.
TEST_F(TwListCdSorvane3, NoComputationWithoutEntries) {
  const struct {
    const char* what;
    std::string rate, date;
    Texts texts;
    float rate_element, switch_element;
  } cases[] = {
      {"nothing stored", "", "", {}, 0, 0},
      {"switch off", "2,OFF,1.1,0.9", "210506", {"** 210506 **"}, 2, 0},
      {"switch in lower case", "2,on,1.1,0.9", "210506", {"** 210506 **"}, 2, 0},
      {"rate without a comma", "2", "210506", {"** 210506 **"}, 0, 0},
      {"no zero date", "2,ON,1.1,0.9", "", {}, 2, 5},
      {"short zero date", "2,ON,1.1,0.9", "2105", {"** 2105 **"}, 2, 5},
      {"month 13", "2,ON,1.1,0.9", "211306", {"** 211306 **", kDateFailure + "2021-13-06"}, 2, 5},
      {"29 February 2023", "2,ON", "230229", {"** 230229 **", kDateFailure + "2023-02-29"}, 2, 5},
      {"rate not a number",
       "abc,ON,1.1,0.9",
       "210506",
       {kRateFailure1, "abc", kRateFailure3, "** 210506 **", kZeroRate},
       0,
       5},
      {"rate zero", "0,ON", "210506", {"** 210506 **", kZeroRate}, 0, 5},
      {"rate 1e-10", "0.0000000001,ON", "210506", {"** 210506 **", kZeroRate}, 1e-10f, 5},
  };
  for (const auto& c : cases) {
    platform::RemoveFile(DataFolder() + "vorlix_cd_rate.ini");
    platform::RemoveFile(DataFolder() + "vorlix_cd.ini");
    Store(c.rate, c.date);
    Record r(30);
    // lo 0 and hi 1000 would make every level inner, so all-zero elements prove that no
    // computation ran.
    Tail(r, 0, 1000, 29);  // every level would be inner
    ASSERT_EQ(Call(r), 1) << c.what;
    Texts sent = Drain(status);
    ASSERT_GE(sent.size(), 1u) << c.what;
    // The parameter report goes out after the texts of the two files, before the computation's.
    const auto report = std::find_if(sent.begin(), sent.end(), [](const std::string& s) {
      return s.find(":PAram1=") != std::string::npos;
    });
    ASSERT_TRUE(report != sent.end()) << c.what;
    // The report follows all texts except the zero-rate warning, which comes after it; for "rate
    // zero" the report therefore sits at index 1.
    const bool after_files = c.texts.empty() || c.texts.back() != kZeroRate;
    EXPECT_EQ(report - sent.begin(), static_cast<long>(c.texts.size()) - (after_files ? 0 : 1))
        << c.what;
    sent.erase(report);
    EXPECT_EQ(sent, c.texts) << c.what;
    const auto out = r.Results();
    EXPECT_EQ(out[2], c.rate_element) << c.what;
    EXPECT_EQ(out[3], c.switch_element) << c.what;
    EXPECT_TRUE(std::all_of(out.begin() + 6, out.end(), [](float v) { return v == 0; })) << c.what;
    EXPECT_EQ(Drain(ident), Texts{kIdDatagram}) << c.what;
  }
  // The seventh character of a zero date is ignored; a lower-case key finds the entry; quoted
  // items and blanks between items.
  platform::RemoveFile(DataFolder() + "vorlix_cd.ini");
  platform::RemoveFile(DataFolder() + "vorlix_cd_rate.ini");
  WriteIni("vorlix_cd_rate.ini", "600000.sh", "\"2\", \"ON\"");
  WriteIni("vorlix_cd.ini", "600000.SH", "2105061");
  Record r(30);
  Tail(r, 60, 80, 20);
  ASSERT_EQ(Call(r), 1);
  // Element 19 holds 59, as in the base-20 case, so the quoted items parsed as rate 2 with the
  // switch ON.
  EXPECT_EQ(r.results()[19], 59.0f);
  EXPECT_EQ(Drain(status)[0], "** 2105061 **");
}

// With N below 6, results are cut to N elements. With fewer than 5 bars, the warning replaces the
// report and Param1 is not read. The call returns 1 in every case.
TEST_F(TwListCdSorvane3, ShortSeries) {
  Store("2,ON,1.1,0.9", "210506");
  const struct {
    std::int32_t n;
    bool report;
    std::vector<float> expected;
  } cases[] = {
      {6, true, {0, kVersion, 2, 5, 0.5f, 0.25f}},  // Param1 = 0.25, 0.5, 20, 7
      {5, true, {0, kVersion, 2, 5, 0.5f}},         // lo is read but has no element
      {4, false, {0, kVersion, 2, 5}},
      {1, false, {0}},
      {0, false, {}},
      {-3, false, {}},
  };
  for (const auto& c : cases) {
    Record r(c.n);
    Tail(r, 0.25f, 0.5f, 20);
    ASSERT_EQ(Call(r), 1) << c.n;
    EXPECT_EQ(r.Results(), c.expected) << c.n;
    EXPECT_TRUE(r.GuardsIntact()) << c.n;
    const Texts sent = Drain(status);
    ASSERT_EQ(sent.size(), 2u) << c.n;
    EXPECT_EQ(sent[1], c.report ? std::string(kRunId) + ":DayCutSorvane:PAram1=7  20  0.5  0.25\r\n"
                                : kFewValues)
        << c.n;
    EXPECT_EQ(Drain(ident), Texts{kIdDatagram});
  }
}

TEST_F(TwListCdSorvane3, HeartbeatFailure) {
  const struct {
    const char* what;
    std::string rate;
    std::vector<std::pair<int, float>> header;  // elements that hold no -66
  } cases[] = {
      {"switch off", "2,OFF,1.1,0.9", {{1, kVersion}, {2, 2}, {4, 80}, {5, 60}}},
      {"switch on", "2,ON,1.1,0.9", {{1, kVersion}, {2, 2}, {3, 5}, {4, 80}, {5, 60}}},
  };
  // ServiceStatus holds wall-clock seconds plus the offset, and 361 seconds either way counts as
  // stale.
  for (const std::int64_t offset : {-361, 361}) {
    SetHeartbeatOffset(offset);
    for (const auto& c : cases) {
      Store(c.rate, "210506");
      Record r(30);
      Tail(r, 60, 80, 20);
      ASSERT_EQ(Call(r), 1) << c.what;
      // On a stale heartbeat, everything except the written header becomes -66; with the switch
      // OFF, element 3 is not written, so it is -66 as well.
      std::vector<float> expected(30, -66.0f);
      for (const auto& [i, v] : c.header) expected[static_cast<std::size_t>(i)] = v;
      EXPECT_EQ(r.Results(), expected) << c.what;
      const Texts sent = Drain(status);
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.back(), "Orvantis exe is not running!") << c.what;
      EXPECT_EQ(Drain(ident), Texts{kIdDatagram}) << c.what;
    }
  }
  // A missing heartbeat fails too; 360 seconds either way passes.
  env.registry_.Set(vx_test::kTestKey, "ServiceStatus", "");
  Record r(30);
  Tail(r, 60, 80, 20);
  ASSERT_EQ(Call(r), 1);
  EXPECT_EQ(r.results()[0], -66.0f);
  for (const std::int64_t offset : {-360, 360}) {
    SetHeartbeatOffset(offset);
    Record ok(30);
    Tail(ok, 60, 80, 20);
    ASSERT_EQ(Call(ok), 1);
    EXPECT_EQ(ok.results()[0], 0.0f) << offset;
  }
}

TEST_F(TwListCdSorvane3, Failures) {
  Store("2,ON,1.1,0.9", "210506");
  // Pr_ID_Port missing, empty or not an integer: one status text, nothing else.
  for (const char* port : {"<missing>", "", "x"}) {
    if (std::string(port) == "<missing>") {
      // Clear removes every value, so UDP_Port is restored to keep the status text observable.
      env.registry_.Clear();
      env.registry_.Set(vx_test::kTestKey, "UDP_Port", status.PortText());
    } else {
      env.registry_.Set(vx_test::kTestKey, "Pr_ID_Port", port);
    }
    Record r(30);
    Tail(r, 60, 80, 20);
    EXPECT_EQ(Call(r), -1) << port;
    const std::string text = std::string(port) == "<missing>" ? "" : port;
    EXPECT_EQ(Drain(status),
              Texts{"TOP Exception: EConvertError - \"" + text + "\" is an invalid integer"})
        << port;
    EXPECT_TRUE(std::all_of(r.results().begin(), r.results().end(),
                            [](float v) { return v == kUntouched; }));
  }
  EXPECT_TRUE(Drain(ident, 100).empty());
  // The values wiped by Clear are restored for the remaining calls.
  env.registry_.Set(vx_test::kTestKey, "Pr_ID_Port", ident.PortText());
  env.registry_.Set(vx_test::kTestKey, "RunID", kRunId);
  SetHeartbeatOffset(0);

  // Absent series.
  Record no_results(30);
  Tail(no_results, 60, 80, 20);
  no_results.req().Results = nullptr;
  EXPECT_EQ(Call(no_results), -1);
  EXPECT_EQ(Drain(status).back(), "TOP Exception: EArgumentNilException - Results series is nil");
  Record no_param1(30);
  Tail(no_param1, 60, 80, 20);
  no_param1.req().Param1 = nullptr;
  EXPECT_EQ(Call(no_param1), -1);
  EXPECT_EQ(Drain(status).back(), "TOP Exception: EArgumentNilException - Param1 series is nil");
  Record short_no_param1(4);
  Tail(short_no_param1, 60, 80, 20);
  short_no_param1.req().Param1 = nullptr;
  // With only 4 bars, Param1 is never read, so its absence does not matter.
  EXPECT_EQ(Call(short_no_param1), 1);  // Param1 is not read with fewer than 5 bars
  // The longer wait gives the single identity datagram time to arrive.
  EXPECT_EQ(Drain(ident, 500).size(), 1u);

  // UDP_Port not an integer: nothing is sent at all.
  env.registry_.Set(vx_test::kTestKey, "UDP_Port", "x");
  Record r(30);
  Tail(r, 60, 80, 20);
  const int sockets = env.sockets.created;
  EXPECT_EQ(Call(r), -1);
  EXPECT_EQ(env.sockets.created, sockets);
  EXPECT_EQ(r.results()[0], kUntouched);
  EXPECT_TRUE(Drain(ident, 100).empty());

  EXPECT_EQ(vorlix::TwListCdSorvane3(env, nullptr), -1);
  // Every socket created in this test must also have been destroyed.
  EXPECT_EQ(env.sockets.created, env.sockets.destroyed);
}

TEST_F(TwListCdSorvane3, RegistryValueThatIsNotText) {
  // A RunID that is not text fails the call before any socket is created.
  env.registry_.SetNonText(vx_test::kTestKey, "RunID");
  Record r(30);
  Tail(r, 60, 80, 20);
  EXPECT_EQ(Call(r), -1);
  EXPECT_EQ(env.sockets.created, 0);
  EXPECT_EQ(r.results()[0], kUntouched);
}

}  // namespace
}  // namespace vx_test
