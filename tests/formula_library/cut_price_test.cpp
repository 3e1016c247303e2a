/*
 * Tests of three level exports. AutoZoomRate picks a zoom factor Z from the rounded close.
 * SCutPrice finds the most recent of the nine bars before the last whose zoomed close lies in a
 * spiral cell, then writes that cell's eight levels. BAPrice writes 48 levels of three rings
 * around the last close. The LevelTest fixture writes the INI value, builds bars ending with the
 * given closes and collects the datagrams: an identification text, "zoomRate=" with the text read,
 * then the export's own texts. The result header is 0, 3.8, Z and a source flag: 1 when Z came
 * from AutoZoomRate, 5 when it came from the file.
 */
#include "formula_library/cut_price.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/formula_library/level_fixture.h"

namespace vx_test {
namespace {

using vx_test::kUntouched;

constexpr const char* kIni = "Orvantis_Data.ini";
const std::string kFromEnd = "\xE5\x80\x92\xE6\x95\xB0\xE7\xAC\xAC";  // 倒数第
const std::string kOne = "\xE4\xB8\xAA";                              // 个
// Sent after the cut text when the last close lies at or beyond a mirror, including exactly on
// LowMirror or HighMirror.
const std::string kContinue = "\r\ncontinue shortcut----";

// The last count elements of r; count must not exceed r.size().
std::vector<float> Tail(const std::vector<float>& r, std::size_t count) {
  return std::vector<float>(r.end() - static_cast<std::ptrdiff_t>(count), r.end());
}

// The close is rounded first. A rounded 0 gives 1000, 1..9 give 100, 10..99 give 10, 100..999 give
// 1, 1000..9999 give 0.1, and anything larger gives 0.01. Negatives after rounding, NaN and
// infinity also give 0.01, but -0.5 rounds to 0 and gets 1000.
TEST(AutoZoomRate, ByTheRoundedClose) {
  const struct {
    float close;
    float zoom;
  } cases[] = {{0.5f, 1000.0f},
               {0.0f, 1000.0f},
               {1.5f, 100.0f},
               {2.5f, 100.0f},
               {9.4f, 100.0f},
               {9.5f, 10.0f},
               {99.4f, 10.0f},
               {99.5f, 1.0f},
               {999.4f, 1.0f},
               {999.5f, 0.1f},
               {9999.4f, 0.1f},
               {9999.5f, 0.01f},
               {1e9f, 0.01f},
               {-0.5f, 1000.0f} /* rounds to 0 */,
               {-0.6f, 0.01f},
               {-3.0f, 0.01f},
               {std::numeric_limits<float>::quiet_NaN(), 0.01f},
               {std::numeric_limits<float>::infinity(), 0.01f}};
  for (const auto& c : cases) EXPECT_EQ(vorlix::AutoZoomRate(c.close), c.zoom) << c.close;
}

// --- S_CutPrice --------------------------------------------------------------------------------

class SCutPrice : public vx_test::LevelTest {
 protected:
  // Closes of bars N-10 .. N-1 (last element last); the zoom text when given.
  int Call(const std::vector<float>& closes, const char* zoom = "1", std::int32_t n = 20) {
    // With a null zoom no file is written, so an earlier file may remain.
    if (zoom) WriteIni(kIni, "ShortCutPrice", "600000.SH", zoom);
    Bars(n, closes);
    return vorlix::SCutPrice(env, rb.get());
  }
  // Nine closes before the last one: `at` (2..10 bars from the end) holds v, the others 50.
  static std::vector<float> Closes(int at, float v, float last) {
    // Ten closes, last element last: at 2 puts v at index 8 (bar N-2), and at 10 at index 0 (bar
    // N-10, the earliest one tested).
    std::vector<float> c(10, 50.0f);
    c[static_cast<std::size_t>(10 - at)] = v;
    c[9] = last;
    return c;
  }
  // The cut text: "倒数第", the distance from the end, "个", the close as text, then
  // ":canShortCut-------".
  std::string CutText(int i, const std::string& close) {
    return kFromEnd + std::to_string(i) + kOne + close + ":canShortCut-------";
  }
};

// Levels of the spiral numbers used below, in the order of the result series: LowMirror,
// LowMirrorMid, LowCorner, LowMid, HighMid, HighCorner, HighMirrorMid, HighMirror.
const std::vector<float> kLevels60 = {54, 55.5f, 57, 58.5f, 62.5f, 65, 67.5f, 70};  // top side
// kLevels54 centres on 54, the LowMirror of kLevels60, and kLevels70 on 70, its HighMirror. A last
// close strictly beyond a mirror selects them.
const std::vector<float> kLevels54 = {46, 47.5f, 49, 51.5f, 55.5f, 57, 58.5f, 60};  // left side
const std::vector<float> kLevels70 = {60, 62.5f, 65, 67.5f, 71.5f, 73, 74.5f, 76};  // right side

// With N = 20, elements 0..3 hold the header (Z 1 from the file, source 5), the last eight hold
// the levels and everything between stays 0. The third datagram is the cut text, or "10 record not
// canShortCut!!!" when no bar qualifies. A corner value, its neighbour, a negative close or a
// close beyond the 32-bit range finds no cut.
TEST_F(SCutPrice, LevelsAndTexts) {
  const struct {
    const char* what;
    std::vector<float> closes;
    std::vector<float> levels;
    std::string text;
  } cases[] = {
      {"bar N-2, last close between the mirrors", Closes(2, 60, 60), kLevels60, CutText(2, "60")},
      {"last close below LowMirror: re-centred on 54", Closes(2, 60, 50), kLevels54,
       CutText(2, "60") + kContinue},
      {"last close above HighMirror: re-centred on 70", Closes(2, 60, 80), kLevels70,
       CutText(2, "60") + kContinue},
      {"last close exactly at LowMirror: no re-centring", Closes(2, 60, 54), kLevels60,
       CutText(2, "60") + kContinue},
      {"last close exactly at HighMirror: no re-centring", Closes(2, 60, 70), kLevels60,
       CutText(2, "60") + kContinue},
      {"only bar N-10 can be cut short", Closes(10, 60, 60), kLevels60, CutText(10, "60")},
      {"bar N-5 can be cut short", Closes(5, 60.9f, 60), kLevels60, CutText(5, "60.9")},
      {"no bar can be cut short (every zoomed close 50 or less)", Closes(2, 50, 60),
       std::vector<float>(8, 0.0f), "10 record not canShortCut!!!"},
      {"a corner (65) and its neighbour (64) are not cut short",
       {50, 50, 50, 50, 50, 50, 50, 64, 65, 60},
       std::vector<float>(8, 0.0f),
       "10 record not canShortCut!!!"},
      {"a negative close has no cell", Closes(2, -60, 60), std::vector<float>(8, 0.0f),
       "10 record not canShortCut!!!"},
      {"a close beyond the 32-bit range has no cell", Closes(2, 3e9f, 60),
       std::vector<float>(8, 0.0f), "10 record not canShortCut!!!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Call(c.closes), 1);
    const auto r = rb.Results();
    EXPECT_EQ(Tail(r, 8), c.levels);
    EXPECT_EQ((std::vector<float>(r.begin(), r.begin() + 4)),
              (std::vector<float>{0, 3.8f, 1.0f, 5.0f}));
    EXPECT_EQ(std::vector<float>(r.begin() + 4, r.end() - 8), std::vector<float>(8, 0.0f));
    EXPECT_EQ(Datagrams(), (std::vector<std::string>{"1741940000:ShortCutPrice:Pr_ID=600000.SH",
                                                     "zoomRate=1", c.text}));
    EXPECT_TRUE(rb.GuardsIntact());
  }
}

TEST_F(SCutPrice, MostRecentBarWins) {
  // Bars N-3 (70) and N-2 (60) can both be cut short; N-2 is taken and not tested again.
  std::vector<float> closes(10, 50.0f);
  closes[7] = 70;
  closes[8] = 60;
  closes[9] = 60;
  ASSERT_EQ(Call(closes), 1);
  EXPECT_EQ(Tail(rb.Results(), 8), kLevels60);
}

TEST_F(SCutPrice, ZoomedClosesAndCloseText) {
  // Z = 10 from the file: 6.05 becomes 60.5..., truncated to 60; levels are divided by Z.
  ASSERT_EQ(Call(Closes(2, 6.05f, 6.0f), "10"), 1);
  const auto r = rb.Results();
  std::vector<float> expected;
  // Each expected level is divided by 10 in double and stored as a single.
  for (float v : kLevels60) expected.push_back(static_cast<float>(static_cast<double>(v) / 10.0));
  EXPECT_EQ(Tail(r, 8), expected);
  EXPECT_EQ(r[2], 10.0f);
  EXPECT_EQ(r[3], 5.0f);
  const auto d = Datagrams();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1], "zoomRate=10");
  // The close text shows the unzoomed close, 6.05.
  EXPECT_EQ(d[2], CutText(2, "6.05"));

  // The same with a comma as the regional decimal separator (zoom text "10" needs none).
  env.regional_.decimal = ',';
  ASSERT_EQ(Call(Closes(2, 6.05f, 6.0f), "10"), 1);
  // The close text follows the regional decimal separator.
  EXPECT_EQ(Datagrams().at(2), CutText(2, "6,05"));
}

// No file, an empty text, "0" or "0.0" all fall back to AutoZoomRate of the last close (60 gives
// 10, 0.5 gives 1000) with source 1. Any other number, even negative or fractional, is used as it
// stands with source 5. The reported text is the file's text with its blanks trimmed.
TEST_F(SCutPrice, ZoomTextChoices) {
  const struct {
    const char* zoom;  // nullptr: no file at all
    float last;
    float z;
    float source;
    std::string reported;
  } cases[] = {
      {nullptr, 60, 10.0f, 1.0f, ""}, {"", 60, 10.0f, 1.0f, ""},
      {"0", 60, 10.0f, 1.0f, "0"},    {"0.0", 0.5f, 1000.0f, 1.0f, "0.0"},
      {"2", 60, 2.0f, 5.0f, "2"},     {"0.5", 60, 0.5f, 5.0f, "0.5"},
      {"-1", 60, -1.0f, 5.0f, "-1"},  {"  3  ", 60, 3.0f, 5.0f, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom ? c.zoom : "(no file)");
    // Removing the INI file keeps the previous case's zoom out of the no-file case.
    platform::RemoveFile(env.Folder() + "vorlixDB" + platform::PathSeparator() + kIni);
    // All closes before the last are 0, so no cut is found and only the header and zoom datagram
    // matter.
    std::vector<float> closes(10, 0.0f);
    closes[9] = c.last;
    ASSERT_EQ(Call(closes, c.zoom), 1);
    EXPECT_EQ(rb.Results()[2], c.z);
    EXPECT_EQ(rb.Results()[3], c.source);
    const auto d = Datagrams();
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(d[1], "zoomRate=" + c.reported);
  }
}

// The levels are written to elements N-8..N-1 and the header over elements 0..3. With N = 10 this
// replaces LowMirror and LowMirrorMid with Z and the source flag; with N = 11 only LowMirror is
// replaced.
TEST_F(SCutPrice, FewBarsLetTheHeaderReplaceLowLevels) {
  ASSERT_EQ(Call(Closes(2, 60, 60), "1", 10), 1);
  EXPECT_EQ(rb.Results(),
            (std::vector<float>{0, 3.8f, 1.0f, 5.0f, 57, 58.5f, 62.5f, 65, 67.5f, 70}));
  ASSERT_EQ(Call(Closes(2, 60, 60), "1", 11), 1);
  EXPECT_EQ(rb.Results(),
            (std::vector<float>{0, 3.8f, 1.0f, 5.0f, 55.5f, 57, 58.5f, 62.5f, 65, 67.5f, 70}));
  EXPECT_TRUE(rb.GuardsIntact());
}

// A null request, fewer than ten bars, a null Bars pointer or a null result series each return -1
// without writing anything.
TEST_F(SCutPrice, RefusedCalls) {
  EXPECT_EQ(vorlix::SCutPrice(env, nullptr), -1);
  ASSERT_EQ(Call(Closes(2, 60, 60), "1", 9), -1);
  EXPECT_EQ(rb.Results(), std::vector<float>(9, kUntouched));
  Bars(20, {60});
  rb.req().Bars = nullptr;
  EXPECT_EQ(vorlix::SCutPrice(env, rb.get()), -1);
  Bars(20, {60});
  rb.req().Results = nullptr;
  EXPECT_EQ(vorlix::SCutPrice(env, rb.get()), -1);

  // A zoom text that is not a number: logged when the log exists, nothing written.
  platform::CreateFileIfMissing(env.Folder() + "error_log.txt");
  // A zoom text that does not convert returns -1 with the results untouched. Every socket created
  // is still disconnected and destroyed.
  ASSERT_EQ(Call(Closes(2, 60, 60), "abc"), -1);
  EXPECT_EQ(rb.Results(), std::vector<float>(20, kUntouched));
  EXPECT_NE(Log().find("S_CutPrice TOP Exception: EConvertError - \"abc\""), std::string::npos);
  EXPECT_EQ(env.sockets.created, env.sockets.disconnected);
  EXPECT_EQ(env.sockets.created, env.sockets.destroyed);
}

// --- BA_Price ----------------------------------------------------------------------------------

class BAPrice : public vx_test::LevelTest {
 protected:
  // 60 bars by default, so the levels occupy elements 7..54, with five zeros after them.
  int Call(float last, const char* zoom, std::int32_t n = 60) {
    if (zoom) WriteIni(kIni, "BA_Price", "600000.SH", zoom);
    Bars(n, {last});
    return vorlix::BAPrice(env, rb.get());
  }
};

// The 48 levels of the rings k-1, k, k+1 in hundredths of a price unit for Z = 10 (exact:
// 10 T - 5 j m), and as the trace shows them.
std::vector<long> Hundredths(long k) {
  std::vector<long> out;
  for (long j = k - 1; j <= k + 1; ++j) {
    const long s = 2 * j + 1;
    for (long m = 15; m >= 0; --m) out.push_back(10 * s * s - 5 * j * m);
  }
  return out;
}
// Integer part, then at most two decimals without trailing zeros: 835 gives "8.35", 1210 gives
// "12.1" and 1300 gives "13". Only used for non-negative values.
std::string HundredthsText(long v) {
  std::string t = std::to_string(v / 100);
  const long frac = v % 100;
  if (frac != 0) {
    t += '.';
    t += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) t += static_cast<char>('0' + frac % 10);
  }
  return t;
}

// Ring j covers zoomed closes from (2j−1)²+1 to (2j+1)², and 121 < 123 ≤ 169. The fourth datagram
// is "22----" followed by each level, separated by blanks.
TEST_F(BAPrice, RingsAroundTheLastClose) {
  // Z = 10, P = 12.3: X = 123 lies on ring 6, so the rings are 5, 6 and 7.
  ASSERT_EQ(Call(12.3f, "10"), 1);
  const auto r = rb.Results();
  const auto h = Hundredths(6);
  std::string trace = "22----";
  for (std::size_t c = 0; c < 48; ++c) {
    EXPECT_EQ(r[60 - 53 + c], static_cast<float>(static_cast<double>(h[c]) / 100.0)) << c;
    trace += ' ';
    trace += HundredthsText(h[c]);
  }
  // First level (ring 5, m 15), last of ring 5, first of ring 6, first of ring 7, and the last
  // level (ring 7, m 0).
  EXPECT_EQ(r[7], 8.35f);
  EXPECT_EQ(r[22], 12.1f);
  EXPECT_EQ(r[23], 12.4f);
  EXPECT_EQ(r[39], 17.25f);
  EXPECT_EQ(r[54], 22.5f);
  // The 48 levels never decrease from element 7 to element 54.
  for (std::size_t c = 1; c < 48; ++c) EXPECT_LE(r[6 + c], r[7 + c]) << c;
  EXPECT_EQ(Tail(r, 5), std::vector<float>(5, 0.0f));
  EXPECT_EQ((std::vector<float>(r.begin(), r.begin() + 7)),
            (std::vector<float>{0, 3.8f, 10.0f, 5.0f, 0, 0, 0}));
  EXPECT_EQ(Datagrams(), (std::vector<std::string>{"1741940000:BA_Price:Pr_ID=600000.SH",
                                                   "zoomRate=10", "22----", trace}));
  EXPECT_TRUE(rb.GuardsIntact());
}

TEST_F(BAPrice, RingOfTheZoomedClose) {
  // X = 1: ring 0, so the rings -1, 0 and 1 (Z = 100).
  ASSERT_EQ(Call(0.01f, "100"), 1);
  auto r = rb.Results();
  EXPECT_EQ(r[7], static_cast<float>(8.5 / 100));
  EXPECT_EQ(r[22], static_cast<float>(1.0 / 100));
  for (int c = 16; c < 32; ++c) EXPECT_EQ(r[7 + c], static_cast<float>(1.0 / 100)) << c;
  EXPECT_EQ(r[39], static_cast<float>(1.5 / 100));
  EXPECT_EQ(r[54], static_cast<float>(9.0 / 100));

  // Ring boundaries with Z = 1: 9 is the top of ring 1, 10 the first number of ring 2, 25 and 26
  // the same for rings 2 and 3; 0 lies on ring 0 like 1; 0.5 rounds to 0, 1.5 and 2.5 to 2.
  const struct {
    float p;
    float first;  // level of element N-53: ring k-1 at m = 15
    float last;   // element N-6: the top of ring k+1
  } cases[] = {{9, 1, 25},    {10, 1.5f, 49}, {0, 8.5f, 9},   {0.5f, 8.5f, 9},
               {1.5f, 1, 25}, {2.5f, 1, 25},  {25, 1.5f, 49}, {26, 10, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    ASSERT_EQ(Call(c.p, "1"), 1);
    r = rb.Results();
    EXPECT_EQ(r[7], c.first);
    EXPECT_EQ(r[54], c.last);
  }
}

TEST_F(BAPrice, HeaderReplacesTheLowestLevelsWithFewBars) {
  // With N = 53 the levels start at element 0. The header then overwrites only elements 1..3, so
  // element 0 keeps 8.35 and element 4 keeps 9.35 (m = 11).
  ASSERT_EQ(Call(12.3f, "10", 53), 1);
  const auto r = rb.Results();
  EXPECT_EQ(r[0], 8.35f);
  EXPECT_EQ((std::vector<float>(r.begin() + 1, r.begin() + 4)),
            (std::vector<float>{3.8f, 10.0f, 5.0f}));
  EXPECT_EQ(r[4], 9.35f);
  EXPECT_EQ(r[47], 22.5f);
  EXPECT_EQ(Tail(r, 5), std::vector<float>(5, 0.0f));

  // With N = 57 the levels start at element 4: 8.35, then 8.6 (m = 14).
  ASSERT_EQ(Call(12.3f, "10", 57), 1);
  EXPECT_EQ(rb.Results()[4], 8.35f);
  EXPECT_EQ(rb.Results()[5], 8.6f);
  EXPECT_TRUE(rb.GuardsIntact());
}

TEST_F(BAPrice, AutomaticZoom) {
  // AutoZoomRate of 12.3 (rounded 12) is 10, so the levels match the file's Z = 10, with source 1.
  ASSERT_EQ(Call(12.3f, nullptr), 1);
  EXPECT_EQ(rb.Results()[2], 10.0f);
  EXPECT_EQ(rb.Results()[3], 1.0f);
  EXPECT_EQ(rb.Results()[7], 8.35f);
  ASSERT_EQ(Call(12.3f, "0"), 1);
  EXPECT_EQ(rb.Results()[3], 1.0f);
  EXPECT_EQ(Datagrams().at(1), "zoomRate=");  // the first call: no file
}

// A negative close, one beyond the 32-bit range or NaN lies on no ring. Elements from 4 on stay 0,
// Z is still written, and the last datagram is the bare "22----".
TEST_F(BAPrice, NoCellGivesNoLevels) {
  for (float p : {-12.3f, 3e9f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(p);
    ASSERT_EQ(Call(p, "10"), 1);
    const auto r = rb.Results();
    EXPECT_EQ(std::vector<float>(r.begin() + 4, r.end()), std::vector<float>(56, 0.0f));
    EXPECT_EQ(r[2], 10.0f);
    EXPECT_EQ(Datagrams().back(), "22----");
  }
}

TEST_F(BAPrice, RefusedCalls) {
  EXPECT_EQ(vorlix::BAPrice(env, nullptr), -1);
  // Fewer than 53 bars, a zoom text "1,5" that does not convert, or a port text that does not
  // convert are all refused; the first two leave every element at kUntouched.
  ASSERT_EQ(Call(12.3f, "10", 52), -1);
  EXPECT_EQ(rb.Results(), std::vector<float>(52, kUntouched));
  ASSERT_EQ(Call(12.3f, "1,5"), -1);
  EXPECT_EQ(rb.Results(), std::vector<float>(60, kUntouched));
  env.registry_.Set(vx_test::kTestKey, "UDP_Port", "70000x");
  EXPECT_EQ(Call(12.3f, "10"), -1);
  EXPECT_TRUE(rb.GuardsIntact());
}

}  // namespace
}  // namespace vx_test
