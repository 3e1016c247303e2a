#include "formula_library/circle_price.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/formula_library/level_fixture.h"

namespace vx_test {
namespace {

using vx_test::kUntouched;

constexpr const char* kIni = "circleVorlix.ini";
constexpr const char* kSection = "circlePrice24";

class Circle24Price : public vx_test::LevelTest {
 protected:
  // One call with the instrument's value, the last close c and the host's constant first
  // parameter k (none: Param1Start not negative, Param1 holding a series).
  int Call(const std::string& value, float c, std::int32_t n = 20, std::optional<float> k = 6.0f) {
    if (!value.empty()) WriteIni(kIni, kSection, "600000.SH", value);
    Bars(n, {c});
    rb.req().Param1Start = k ? -1 : 0;
    if (n > 0) rb.param1()[0] = k ? *k : 99.0f;
    return vorlix::Circle24Price(env, rb.get());
  }

  // Elements 10 .. N-1 that are not 0 (the header occupies 1..9).
  std::map<int, float> Rungs() {
    std::map<int, float> out;
    const auto r = rb.Results();
    for (std::size_t i = 10; i < r.size(); ++i) {
      if (r[i] != 0.0f) out[static_cast<int>(i)] = r[i];
    }
    return out;
  }

  std::vector<float> Header() {
    const auto r = rb.Results();
    return std::vector<float>(r.begin(), r.begin() + 10);
  }
};

TEST_F(Circle24Price, LadderCases) {
  // L = 10, H = 22: a step of 0.5, and with k = 6 a rung every 3.0.
  const struct {
    const char* what;
    const char* value;
    float c;
    std::optional<float> k;
    std::map<int, float> rungs;
  } cases[] = {
      {"mode 1 inside the band: 10 and 13 computed, not written",
       "10,22,1.1,0.9,1,1,6",
       15,
       6,
       {{17, 16.0f}, {16, 19.0f}}},
      {"mode 1 climbing through the band; the descent's 7 is not written",
       "10,22,1.1,0.9,1,1,6",
       10,
       6,
       {{19, 10.0f}, {18, 13.0f}}},
      {"mode 2 descending: 22, 19, 16, 13 above the band",
       "10,22,1.1,0.9,2,1,6",
       10,
       6,
       {{15, 10.0f}, {14, 7.0f}}},
      {"mode 2 with H below the band: the climb writes every rung",
       "10,22,1.1,0.9,2,1,6",
       25,
       6,
       {{19, 25.0f}, {18, 28.0f}}},
      {"no constant parameter: k = 6",
       "10,22,1.1,0.9,1,1,6",
       10,
       std::nullopt,
       {{19, 10.0f}, {18, 13.0f}}},
      // Up and Dn are singles: the band runs from 0.9f * 10 = 8.99999976 to 1.1f * 10 =
      // 11.0000002, so 11 does not end the climb and the descent's 9 is written.
      {"k = 2.5 rounds to 2: a rung every 1.0",
       "10,22,1.1,0.9,1,1,6",
       10,
       2.5f,
       {{19, 10.0f}, {18, 11.0f}, {17, 12.0f}, {16, 9.0f}}},
      {"mode 1, L exactly at the band's bottom: written, no descent",
       "10,22,0.6,0.5,1,1,6",
       20,
       6,
       {{19, 10.0f}, {18, 13.0f}}},
      {"mode 2, H exactly at the band's top: written, no climb",
       "10,22,2,1,2,1,6",
       11,
       6,
       {{19, 22.0f}, {18, 19.0f}, {17, 16.0f}, {16, 13.0f}, {15, 10.0f}}},
      {"mode 1 with Up = 0: no climb; the descent's first rung takes element N-1",
       "10,22,0,0.5,1,1,6",
       10,
       6,
       {{19, 7.0f}}},
      {"mode 3 writes no rung", "10,22,1.1,0.9,3,1,6", 10, 6, {}},
      {"k not a number: no rung",
       "10,22,1.1,0.9,1,1,6",
       10,
       std::numeric_limits<float>::quiet_NaN(),
       {}},
      {"k infinite: no rung",
       "10,22,1.1,0.9,1,1,6",
       10,
       std::numeric_limits<float>::infinity(),
       {}},
      // H < L and k < 0: a step of -0.5, but a rung spacing of k * step = +3.
      {"mode 2, H < L with k < 0: the spacing is positive",
       "22,10,1.1,0.9,2,1,6",
       10,
       -6.0f,
       {{19, 10.0f}, {18, 7.0f}, {17, 13.0f}}},
      {"mode 1, H < L with k < 0: the spacing is positive",
       "22,10,1.1,0.9,1,1,6",
       15,
       -6.0f,
       {{19, 22.0f}, {18, 19.0f}, {17, 16.0f}}},
      {"blanks and quotes in the list",
       " 10 , \"22\",1.1,0.9, 1,1,6",
       10,
       6,
       {{19, 10.0f}, {18, 13.0f}}},
      {"more than seven items: the rest is ignored",
       "10,22,1.1,0.9,1,1,6,x,y",
       10,
       6,
       {{19, 10.0f}, {18, 13.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Call(c.value, c.c, 20, c.k), 1);
    EXPECT_EQ(Rungs(), c.rungs);
    EXPECT_EQ(rb.Results()[0], 0.0f);
    EXPECT_TRUE(rb.GuardsIntact());
  }
}

// A walk takes its first rung, L or H itself, whatever k is; a later rung needs a rung spacing
// k * step that moves the walk toward its bound, and the walk ends where it does not.
TEST_F(Circle24Price, FirstRungNeedsNoSpacing) {
  constexpr float kNoConstant = std::numeric_limits<float>::lowest();  // Param1 a series: k = 6
  const struct {
    const char* what;
    const char* value;
    float c;
    float k;
    std::map<int, float> rungs;
  } cases[] = {
      // Band 8.99999976 .. 10: L is at or above the top and at the bottom.
      {"mode 1, L ends the climb, k = 0", "10,22,0.9,1,1,1,6", 10, 0, {{19, 10.0f}}},
      {"mode 1, L ends the climb, k < 0", "10,22,0.9,1,1,1,6", 10, -6, {{19, 10.0f}}},
      {"mode 1, L ends the climb, H = L", "10,10,0.9,1,1,1,6", 10, 6, {{19, 10.0f}}},
      {"mode 1, L ends the climb, H = L, no constant",
       "10,10,0.9,1,1,1,6",
       10,
       kNoConstant,
       {{19, 10.0f}}},
      {"mode 1, L ends the climb, H < L", "10,5,0.9,1,1,1,6", 10, 6, {{19, 10.0f}}},
      // k outside the 32-bit range: 10 + 3e9 * 0.5 stored as a single is 1.5e9; the descent's
      // -1.5e9 lies below the band.
      {"mode 1, k = 3e9", "10,22,1.1,0.9,1,1,6", 10, 3e9f, {{19, 10.0f}, {18, 1.5e9f}}},
      {"mode 2, k = 3e9, no descent, the climb's first rung ends it",
       "10,22,1.1,0.9,2,1,6",
       25,
       3e9f,
       {{19, 1.5e9f}}},
      // k * step = 3e39 is beyond the single range: the rung is infinite and ends the climb.
      {"mode 1, a rung beyond the single range",
       "10,250,1.1,0.9,1,1,6",
       10,
       3e38f,
       {{19, 10.0f}, {18, std::numeric_limits<float>::infinity()}}},
      // Inside the band with no usable spacing: the first rung only, then each walk ends.
      {"mode 1 inside the band, k = 0", "10,22,1.1,0.9,1,1,6", 10, 0, {{19, 10.0f}}},
      {"mode 1 inside the band, H = L", "10,10,1.1,0.9,1,1,6", 10, 6, {{19, 10.0f}}},
      {"mode 2 inside the band, k = 0: H, then neither walk moves",
       "10,22,1.1,0.9,2,1,6",
       21,
       0,
       {{19, 22.0f}}},
      {"mode 2 inside the band, H < L", "22,10,1.1,0.9,2,1,6", 10, 6, {{19, 10.0f}}},
      {"mode 2 above the band, k < 0: H computed, not written", "10,22,1.1,0.9,2,1,6", 10, -2, {}},
      {"mode 2 below the band, k = 0: the climb cannot move", "10,22,1.1,0.9,2,1,6", 25, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<float> k = c.k == kNoConstant ? std::nullopt : std::optional<float>(c.k);
    ASSERT_EQ(Call(c.value, c.c, 20, k), 1);
    EXPECT_EQ(Rungs(), c.rungs);
    EXPECT_TRUE(rb.GuardsIntact());
  }
}

// Prices beyond the single range read as infinite; the walks still end inside the series.
TEST_F(Circle24Price, InfiniteRangeEnds) {
  const std::string huge = "1" + std::string(40, '0');  // 1e40: infinite as a single
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::string value;
    std::map<int, float> rungs;
  } cases[] = {
      {huge + ",22,1.1,0.9,1,1,6", {{19, inf}}},                    // L itself; a step of -inf
      {"10," + huge + ",1.1,0.9,1,1,6", {{19, 10.0f}, {18, inf}}},  // a step of +inf
      {huge + "," + huge + ",1.1,0.9,1,1,6", {{19, inf}}},          // a step that is NaN
      {huge + "," + huge + ",1.1,0.9,2,1,6", {}},                   // inf above the band
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(Call(c.value, 10, 20, 6), 1);
    EXPECT_EQ(Rungs(), c.rungs);
    EXPECT_TRUE(rb.GuardsIntact());
  }
}

TEST_F(Circle24Price, HeaderHoldsTheSettingsAndN) {
  ASSERT_EQ(Call("10,22,1.1,0.9,2,3,7", 10, 25), 1);
  EXPECT_EQ(Header(),
            (std::vector<float>{0.0f, 3.8f, 10.0f, 22.0f, 1.1f, 0.9f, 2.0f, 3.0f, 7.0f, 25.0f}));
}

TEST_F(Circle24Price, NoValueGivesOnlyTheDefaultHeader) {
  for (const char* value : {"", "missing section"}) {
    SCOPED_TRACE(value);
    if (std::string(value) == "missing section") WriteIni(kIni, "other", "600000.SH", "1,2,3");
    ASSERT_EQ(Call("", 10, 12), 1);
    EXPECT_EQ(Header(), (std::vector<float>{0, 3.8f, 0, 0, 0, 0, 0, 1, 6, 12}));
    EXPECT_TRUE(Rungs().empty());
  }
}

TEST_F(Circle24Price, RegionalCommaNeedsQuotedDecimals) {
  env.regional_.decimal = ',';
  ASSERT_EQ(Call("\"10,5\",\"22,5\",\"1,1\",\"0,9\",1,1,6", 10.5f), 1);
  // step 0.5, rungs every 3.0 from 10.5; band 9.45 .. 11.55.
  EXPECT_EQ(Rungs(), (std::map<int, float>{{19, 10.5f}, {18, 13.5f}}));
  EXPECT_EQ(rb.Results()[2], 10.5f);
  EXPECT_EQ(rb.Results()[1], 0.0f) << "the version text 3.8 does not read with a comma";
}

TEST_F(Circle24Price, WalksStopAtTheFirstElement) {
  // Step 1.0, k = 1 and a band far above: the climb would go on past element 0.
  ASSERT_EQ(Call("0,24,1000,0,1,1,6", 1, 12, 1), 1);
  const auto r = rb.Results();
  EXPECT_EQ(r[11], 0.0f);  // L itself
  EXPECT_EQ(r[10], 1.0f);
  EXPECT_EQ(r[0], 11.0f);  // the twelfth rung, in the last element left
  EXPECT_EQ(r[9], 12.0f) << "header: N";
  EXPECT_TRUE(rb.GuardsIntact());

  // The same through the descent of mode 2 with a band far below.
  ASSERT_EQ(Call("0,24,1000,-1000,2,1,6", 1, 12, 1), 1);
  EXPECT_EQ(rb.Results()[0], 13.0f);
  EXPECT_TRUE(rb.GuardsIntact());
}

TEST_F(Circle24Price, UnusableClosesEndTheWalks) {
  for (float c : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                  -std::numeric_limits<float>::infinity()}) {
    for (const char* value : {"10,22,1.1,0.9,1,1,6", "10,22,1.1,0.9,2,1,6"}) {
      ASSERT_EQ(Call(value, c, 15), 1);
      EXPECT_TRUE(rb.GuardsIntact());
    }
  }
}

TEST_F(Circle24Price, IdentificationDatagram) {
  ASSERT_EQ(Call("10,22,1.1,0.9,1,1,6", 10), 1);
  EXPECT_EQ(Datagrams(), (std::vector<std::string>{"1741940000:circlePrice24:Pr_ID=600000.SH"}));
  EXPECT_EQ(env.sockets.created, 1);
  EXPECT_EQ(env.sockets.disconnected, 1);
  EXPECT_EQ(env.sockets.destroyed, 1);
}

TEST_F(Circle24Price, NoRegistryKeyStillComputes) {
  env.registry_.Clear();
  env.connect_fails = true;
  ASSERT_EQ(Call("10,22,1.1,0.9,1,1,6", 10), 1);
  EXPECT_EQ(Rungs(), (std::map<int, float>{{19, 10.0f}, {18, 13.0f}}));
  EXPECT_EQ(env.sockets.disconnected, 1) << "disconnected whether or not the connect worked";
}

TEST_F(Circle24Price, RefusedCalls) {
  EXPECT_EQ(vorlix::Circle24Price(env, nullptr), -1);

  // Too few bars for the header, or a series missing: nothing is written.
  ASSERT_EQ(Call("10,22,1.1,0.9,1,1,6", 10, 9), -1);
  EXPECT_EQ(rb.Results(), std::vector<float>(9, kUntouched));
  Bars(20, {10});
  rb.req().Results = nullptr;
  EXPECT_EQ(vorlix::Circle24Price(env, rb.get()), -1);
  Bars(20, {10});
  rb.req().Bars = nullptr;
  EXPECT_EQ(vorlix::Circle24Price(env, rb.get()), -1);
  EXPECT_EQ(rb.Results(), std::vector<float>(20, kUntouched));
  Bars(-1);
  EXPECT_EQ(vorlix::Circle24Price(env, rb.get()), -1);
  EXPECT_TRUE(rb.GuardsIntact());

  // A port that is not a number: nothing is sent, nothing written.
  env.registry_.Set(vx_test::kTestKey, "UDP_Port", "abc");
  ASSERT_EQ(Call("10,22,1.1,0.9,1,1,6", 10), -1);
  EXPECT_EQ(rb.Results(), std::vector<float>(20, kUntouched));
  EXPECT_EQ(env.sockets.created, 4) << "no socket once the port does not convert";
}

TEST_F(Circle24Price, BadValuesLeaveTheSeriesCleared) {
  platform::CreateFileIfMissing(env.Folder() + "error_log.txt");
  for (const char* value : {"10,22,1.1,0.9,1,1", "10,x,1.1,0.9,1,1,6", "10,22,1.1,0.9,1.5,1,6",
                            "10,,1.1,0.9,1,1,6", "10,22,1.1,0.9,1,1,6x"}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(Call(value, 10), -1);
    EXPECT_EQ(rb.Results(), std::vector<float>(20, 0.0f));
  }
  EXPECT_NE(Log().find("circle24_Price TOP Exception: EConvertError - "), std::string::npos);
}

}  // namespace
}  // namespace vx_test
