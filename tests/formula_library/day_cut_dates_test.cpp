// TWLIST_CD1 and the day-cut dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "formula_library/day_cut.h"
#include "geometry/square.h"
#include "tests/formula_library/day_cut_fixture.h"

namespace vx_test {
namespace {

using namespace std::chrono;
using vx_test::DayCutEnv;
using vx_test::kUntouched;
using vx_test::Record;

constexpr float kVersion = 3.8f;

// Reduces each date to its month and day so the expected tables need no year, and keeps the list's
// order so the comparison also checks ordering; for example, 6 May 2021 becomes {5, 6}.
std::vector<std::pair<unsigned, unsigned>> MonthDays(const vorlix::arryDatelist& list) {
  std::vector<std::pair<unsigned, unsigned>> out;
  for (const sys_days d : list) {
    const year_month_day ymd{d};
    out.emplace_back(static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  }
  return out;
}

// The whole list is pinned for the anchor 6 May: 68 dates, including {5, 6}, the anchor's own day.
TEST(BuildDayCutDates, SixthOfMay) {
  const std::vector<std::pair<unsigned, unsigned>> expected = {
      {1, 1},   {1, 9},   {1, 30},  {1, 31},  {2, 1},   {2, 9},   {2, 11},  {2, 12},  {2, 19},
      {2, 23},  {3, 1},   {3, 4},   {3, 11},  {3, 12},  {3, 16},  {3, 21},  {3, 22},  {3, 25},
      {3, 27},  {4, 1},   {4, 6},   {4, 17},  {4, 24},  {4, 25},  {4, 28},  {5, 6},   {5, 20},
      {5, 29},  {5, 31},  {6, 7},   {6, 12},  {6, 13},  {6, 18},  {6, 23},  {6, 25},  {6, 30},
      {7, 11},  {7, 22},  {7, 23},  {7, 26},  {8, 6},   {8, 7},   {8, 8},   {8, 18},  {8, 22},
      {8, 31},  {9, 9},   {9, 11},  {9, 14},  {9, 20},  {9, 22},  {10, 6},  {10, 7},  {10, 10},
      {10, 21}, {10, 27}, {10, 29}, {11, 3},  {11, 14}, {11, 16}, {11, 18}, {11, 19}, {11, 23},
      {11, 27}, {12, 11}, {12, 16}, {12, 21}, {12, 24}};
  EXPECT_EQ(MonthDays(vorlix::BuildDayCutDates(2021y / May / 6)), expected);

  // For 11 November only the count and the two ends are checked.
  const auto nov = MonthDays(vorlix::BuildDayCutDates(2021y / November / 11));
  ASSERT_EQ(nov.size(), 61u);
  EXPECT_EQ(nov.front(), std::make_pair(1u, 6u));
  EXPECT_EQ(nov.back(), std::make_pair(12u, 27u));
}

// Every anchor of 2021 is checked against invariants rather than exact lists.
TEST(BuildDayCutDates, EveryAnchorOfTheYear) {
  // 31 December reaches day number 730, outside ring 13: still no failure.
  for (sys_days a = sys_days{2021y / January / 1}; a <= sys_days{2021y / December / 31};
       a += days{1}) {
    const auto list = vorlix::BuildDayCutDates(year_month_day{a});
    ASSERT_FALSE(list.empty());
    EXPECT_LE(list.size(), 108u);
    // adjacent_find with greater_equal stops at the first pair whose earlier date is not below the
    // later one, so reaching end() rules out both disorder and duplicates.
    EXPECT_TRUE(std::adjacent_find(list.begin(), list.end(), std::greater_equal<>()) == list.end())
        << "not strictly ascending";
    // The anchors are 2021 dates, yet every listed date must fall within 2001.
    EXPECT_GE(list.front(), sys_days{2001y / January / 1});
    EXPECT_LE(list.back(), sys_days{2001y / December / 31});
    // The anchor's own day lies on its diagonals.
    const sys_days own = TCircle::DayNumberToDate(TCircle::DateToDayNumber(a));
    EXPECT_TRUE(std::binary_search(list.begin(), list.end(), own));
  }
}

// The table shows the rule of ZeroDateNumber: numbers from 10101 to 990100 gain 20000000 (210506
// becomes 20210506, 10101 becomes 20010101), and others pass unchanged (10100, 990101, 506,
// negatives). Values with no integer form give nullopt.
TEST(DayCutHelpers, ZeroDateNumberAndDateText) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float in;
    std::optional<std::int64_t> out;
  } numbers[] = {{210506, 20210506},
                 {20210506, 20210506},
                 {10101, 20010101},
                 {10100, 10100},
                 {990101, 990101},
                 {990100, 20990100},
                 {506, 506},
                 {210506.5f, 20210506} /* half to even */,
                 {-210506, -210506},
                 {nan, std::nullopt},
                 {INFINITY, std::nullopt},
                 {1e30f, std::nullopt}};
  for (const auto& c : numbers) EXPECT_EQ(vorlix::ZeroDateNumber(c.in), c.out) << c.in;

  // Only an exact four-digit year, dash, two-digit month, dash and two-digit day naming a real
  // calendar date is accepted: 2024-02-29 passes as a leap day, 2021-02-29 does not, and year
  // 0000, a one-digit month, slashes and a trailing blank are refused.
  const struct {
    const char* text;
    bool ok;
  } dates[] = {{"2021-05-06", true},  {"2024-02-29", true},  {"2021-02-29", false},
               {"2021-13-06", false}, {"2021-00-06", false}, {"2021-04-31", false},
               {"2021-04-00", false}, {"-202-10-50", false}, {"2021-5-06", false},
               {"2021/05/06", false}, {"0000-01-01", false}, {"2021-05-06 ", false}};
  for (const auto& c : dates)
    EXPECT_EQ(vorlix::ParseDashedDate(c.text).has_value(), c.ok) << c.text;
  // On success the value is the parsed date itself, not merely a present optional.
  EXPECT_EQ(vorlix::ParseDashedDate("2021-05-06"), year_month_day{2021y / May / 6});
}

// Each test gets a fresh DayCutEnv, with its own fake environment, registry and two listeners.
class TwListCd1 : public ::testing::Test, public DayCutEnv {
 protected:
  // The export returns 1 for an accepted call and -1 for a refused or failed one, as the tests
  // below expect.
  int Call(Record& r) { return vorlix::TwListCd1(env, r.get()); }
  // The element that a day-cut bar of this date is marked in.
  float MarkOf(const Record& r, sys_days d) {
    // A day-cut mark lands 20 elements before its bar; for example, the bar at index 150 is marked
    // in element 130, so bars 20 and below can carry no mark.
    const int i = r.IndexOf(d);
    EXPECT_GT(i, 20) << "no bar for the date, or too early";
    // -1 is returned when there is no bar; it equals no mark value, so the calling EXPECT also
    // fails.
    return i > 20 ? r.results()[static_cast<std::size_t>(i - 20)] : -1.0f;
  }
};

// Each case differs from an accepted request in a single field.
TEST_F(TwListCd1, RefusedRequestsTouchNothing) {
  const struct {
    const char* what;
    int data_type;
    int bars;
    bool null_bars;
    bool null_results;
  } cases[] = {{"weekly bars", 9, 40, false, false},
               {"29 bars", 8, 29, false, false},
               {"no bars", 8, 40, true, false},
               {"no result series", 8, 40, false, true},
               {"negative count", 8, -5, false, false}};
  for (const auto& c : cases) {
    Record r(c.bars);
    r.req().DataType = c.data_type;
    r.param1()[0] = 210506;
    r.param2()[0] = 210506;
    // Param3 is 24, which would select the INI file and, without it, send a not-found text; the
    // empty drain at the end shows that these refusals come before that lookup.
    r.param3()[0] = 24;
    if (c.null_bars) r.req().Bars = nullptr;
    if (c.null_results) r.req().Results = nullptr;
    EXPECT_EQ(Call(r), -1) << c.what;
    EXPECT_TRUE(std::all_of(r.results().begin(), r.results().end(), [](float v) {
      return v == kUntouched;
    })) << c.what;
    // Param1 keeps its six-digit form, so a refusal also leaves the zero date unexpanded.
    EXPECT_EQ(r.param1()[0], 210506.0f) << c.what;
  }
  EXPECT_EQ(vorlix::TwListCd1(env, nullptr), -1);
  // None of the refused calls, including the one with a null record, sent a status datagram.
  EXPECT_TRUE(Drain(status).empty());
}

// Zero date 1 is marked 99 and zero date 2 is marked 98, in the element whose index equals the
// bar's own index, unlike the day-cut marks read by MarkOf. A date before the first bar is marked
// in element 0.
TEST_F(TwListCd1, ZeroDateMarkers) {
  // Weekday bars from Monday 1 January 2024: 10 Jan is bar 7, 15 Jan bar 10. (Eight-digit dates
  // with an odd day are no 32-bit floats; the six-digit forms are.)
  const struct {
    float z1, z2;
    std::vector<std::pair<int, float>> expected;  // element, value
    int count98;
  } cases[] = {
      {240110, 240115, {{7, 99}, {10, 98}}, 1},
      {240110, 240110, {{7, 99}}, 0},                 // the same day: no 98 at all
      {240106, 240107, {{5, 99}}, 0},                 // Saturday, Sunday: Monday's bar
      {231201, 240102, {{0, 99}, {1, kVersion}}, 0},  // 98 in element 1 gives way
      {240110, 230101, {{0, 98}, {7, 99}}, 1},
  };
  for (const auto& c : cases) {
    Record r(40);
    // The last argument, Param3, is 0, so the INI file is not consulted.
    r.SetZeroDates(sys_days{2024y / January / 1}, c.z1, c.z2, 0);
    ASSERT_EQ(Call(r), 1) << c.z1;
    // Here the element index equals the bar index.
    for (const auto& [i, v] : c.expected) EXPECT_EQ(r.results()[i], v) << c.z1 << " element " << i;
    const auto out = r.Results();
    // The counts prove that no other element received 99 or 98.
    EXPECT_EQ(std::count(out.begin(), out.end(), 99.0f), 1) << c.z1;
    EXPECT_EQ(std::count(out.begin(), out.end(), 98.0f), c.count98) << c.z1;
    EXPECT_EQ(out[1], kVersion);
    // The header keeps the zero dates as passed, in their six-digit form, not expanded.
    EXPECT_EQ(out[2], c.z1);
    EXPECT_EQ(out[3], c.z2);
    // Element 4 is 0 here; it holds 5 only when an INI entry is found.
    EXPECT_EQ(out[4], 0.0f);
    // The guard elements after each series must be unchanged.
    EXPECT_TRUE(r.GuardsIntact());
  }
}

// The moves follow one rule: a Saturday date goes back to Friday's bar and a Sunday date goes
// forward to Monday's, so 11 February (Sunday) shares the bar of 12 February.
TEST_F(TwListCd1, DayCutBarsMovedOffTheWeekend) {
  // Zero date 6 May; weekday bars of 2024 (1 January is a Monday).
  Record r(300);
  // Both forms name the same date, so only 99 is written, and it goes to element 0 because 2021
  // precedes every bar.
  r.SetZeroDates(sys_days{2024y / January / 1}, 210506, 20210506, 0);
  ASSERT_EQ(Call(r), 1);
  EXPECT_EQ(r.results()[0], 99.0f);
  EXPECT_EQ(MarkOf(r, sys_days{2024y / July / 1}), 68.0f);       // 30 June, a Sunday
  EXPECT_EQ(MarkOf(r, sys_days{2024y / March / 15}), 68.0f);     // 16 March, a Saturday
  EXPECT_EQ(MarkOf(r, sys_days{2024y / February / 12}), 68.0f);  // 11 (Sunday) and 12 February
  // June 2024 as a whole: the day-cut dates 7, 12, 13, 18, 23 (Sunday), 25 and 30 (Sunday).
  const std::set<unsigned> june = {7, 12, 13, 18, 24, 25};
  for (sys_days d = sys_days{2024y / June / 1}; d <= sys_days{2024y / June / 30}; d += days{1}) {
    // Weekend days have no bar.
    if (r.IndexOf(d) < 0) continue;
    const unsigned day = static_cast<unsigned>(year_month_day{d}.day());
    // Both directions are checked: every day-cut weekday carries 68, and no other June bar does.
    EXPECT_EQ(MarkOf(r, d) == 68.0f, june.count(day) == 1) << "June " << day;
  }
  const auto out = r.Results();
  // Because marks sit 20 elements before their bars, no 68 can fall in the last 20 elements.
  EXPECT_TRUE(std::find(out.end() - 20, out.end(), 68.0f) == out.end()) << "68 in the last 20";
  // Apart from marks, only the header values may appear: the version and the two zero dates as
  // passed.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) {
    return v == 0 || v == 68 || v == 99 || v == kVersion || v == 210506 || v == 20210506;
  }));
  EXPECT_TRUE(r.GuardsIntact());

  // The same bars an hour after midnight: no day-cut bar at all, the zero date still marked.
  Record late(300);
  // The added 3600 puts every bar one hour past midnight.
  late.SetZeroDates(sys_days{2024y / January / 1}, 210506, 210506, 0, 3600);
  ASSERT_EQ(Call(late), 1);
  const auto late_out = late.Results();
  // Element 0 still gets 99 because the zero date precedes all bars.
  EXPECT_EQ(late_out[0], 99.0f);
  EXPECT_EQ(std::count(late_out.begin(), late_out.end(), 68.0f), 0);
}

TEST_F(TwListCd1, DatesMovedAcrossTheTurnOfTheYearMarkNothing) {
  // Zero date 29 January: 31 December is a day-cut date, 1 January is not. 31 December 2017 is a
  // Sunday and moves to 1 January 2018; 31 December 2018 is a Monday.
  Record a(320);
  // The bars start in November so that the December and January dates checked lie beyond index 20,
  // where MarkOf can read them.
  a.SetZeroDates(sys_days{2017y / November / 1}, 170129, 170129, 0);
  ASSERT_EQ(Call(a), 1);
  // Friday 29 December is unmarked, so Sunday 31 December does not fall back onto it either.
  EXPECT_EQ(MarkOf(a, sys_days{2017y / December / 29}), 0.0f);
  EXPECT_EQ(MarkOf(a, sys_days{2018y / January / 1}), 0.0f);
  EXPECT_EQ(MarkOf(a, sys_days{2018y / December / 31}), 68.0f);

  // Zero date 1 January: 1 January is a day-cut date, 31 December is not. 1 January 2022 is a
  // Saturday and moves to Friday 31 December 2021.
  Record b(320);
  b.SetZeroDates(sys_days{2020y / November / 2}, 210101, 210101, 0);
  ASSERT_EQ(Call(b), 1);
  // The bars start 2 November 2020, so this date has a bar index above 20.
  EXPECT_EQ(MarkOf(b, sys_days{2021y / January / 1}), 68.0f);
  EXPECT_EQ(MarkOf(b, sys_days{2021y / December / 30}), 68.0f);
  // The move of Saturday 1 January 2022 would cross into the previous year, so Friday 31 December
  // 2021 is left unmarked.
  EXPECT_EQ(MarkOf(b, sys_days{2021y / December / 31}), 0.0f);
  EXPECT_EQ(MarkOf(b, sys_days{2022y / January / 3}), 68.0f);  // 3 January, a Monday
}

TEST_F(TwListCd1, ZeroDatesFromTheIniFile) {
  const std::string path = DataFolder() + "vorlix_cd.ini";
  // Param3 selects the file when it rounds to 24; without the file that is a failure.
  const struct {
    float p3;
    bool selects;
  } rounding[] = {{24.0f, true},  {24.4f, true},  {23.5f, true}, {24.5f, true},
                  {25.5f, false}, {23.4f, false}, {NAN, false}};
  for (const auto& c : rounding) {
    Record r(40);
    r.SetZeroDates(sys_days{2024y / January / 1}, 20240110, 20240110, c.p3);
    // With Param3 selecting the file and no file present, the call fails; otherwise it is an
    // ordinary accepted call.
    EXPECT_EQ(Call(r), c.selects ? -1 : 1) << c.p3;
    const auto sent = Drain(status);
    if (c.selects) {
      ASSERT_EQ(sent.size(), 1u) << c.p3;
      EXPECT_EQ(sent[0], "\r\nParam3 is 24 but CD_ini file not found: " + path + "\r\n");
      // On the not-found failure, element 0 and Param1 stay as they were.
      EXPECT_EQ(r.results()[0], kUntouched);
      EXPECT_EQ(r.param1()[0], 20240110.0f);
    } else {
      EXPECT_TRUE(sent.empty()) << c.p3;
    }
  }

  // File present, no key for the instrument: 11 November 2010, not counted as found.
  WriteIni("vorlix_cd.ini", "000001.SZ", "210506");
  Record none(40);
  none.SetWeekdayBars(sys_days{2024y / January / 1});
  none.param3()[0] = 24;
  ASSERT_EQ(Call(none), 1);
  // Param1 and Param2 are overwritten with the fallback date.
  EXPECT_EQ(none.param1()[0], 101111.0f);
  EXPECT_EQ(none.param2()[0], 101111.0f);
  // 2010 precedes every bar, so the 99 lands in element 0.
  EXPECT_EQ(none.Results()[0], 99.0f);
  // Element 4 stays 0 when no entry was found, although Param3 is 24.
  EXPECT_EQ((std::vector<float>(none.results().begin() + 1, none.results().begin() + 5)),
            (std::vector<float>{kVersion, 101111, 101111, 0}));

  // Key present (matched without regard to case): 6 May 2021, found.
  WriteIni("vorlix_cd.ini", "600000.sh", "210506");
  Record found(40);
  // The values 1 and 2 in Param1 and Param2 are discarded because the file's entry replaces both.
  found.SetZeroDates(sys_days{2024y / January / 1}, 1, 2, 24);
  ASSERT_EQ(Call(found), 1);
  EXPECT_EQ(found.param1()[0], 210506.0f);
  EXPECT_EQ(found.param2()[0], 210506.0f);
  const auto out = found.Results();
  EXPECT_EQ((std::vector<float>(out.begin(), out.begin() + 5)),
            (std::vector<float>{99, kVersion, 210506, 210506, 5}));
  // Both zero dates come from the one entry, so they share a bar and no 98 is written.
  EXPECT_EQ(std::count(out.begin(), out.end(), 98.0f), 0);

  // A value that is not a number.
  WriteIni("vorlix_cd.ini", "600000.SH", "abcdef");
  Record bad(40);
  bad.param3()[0] = 24;
  // A non-numeric entry fails the call; the status text comes from the catch-all handler, and
  // nothing reaches the ident listener.
  EXPECT_EQ(Call(bad), -1);
  EXPECT_EQ(Drain(status), std::vector<std::string>{
                               "TOP Exception: EConvertError - \"abcdef\" is an invalid integer"});
  EXPECT_EQ(bad.results()[0], kUntouched);
  EXPECT_EQ(bad.results()[1], kUntouched);
  EXPECT_TRUE(Drain(ident).empty());
}

TEST_F(TwListCd1, UnusableZeroDates) {
  // zero_date1 位数不足 / zero_date2 位数不足
  const std::string short1 = "zero_date1 \xE4\xBD\x8D\xE6\x95\xB0\xE4\xB8\x8D\xE8\xB6\xB3: ";
  const std::string short2 = "zero_date2 \xE4\xBD\x8D\xE6\x95\xB0\xE4\xB8\x8D\xE8\xB6\xB3: ";
  const struct {
    float z1, z2;
    std::string datagram;
  } cases[] = {
      {506, 210506, "--DT1--EConvertError:" + short1 + "506 zerodate1:506***\r\n"},
      {990101, 210506, "--DT1--EConvertError:" + short1 + "990101 zerodate1:990101***\r\n"},
      {240229, 210506,
       "--DT1--EConvertError:\"2021-02-29\" is not a valid date zerodate1:20240229***\r\n"},
      {211306, 210506,
       "--DT1--EConvertError:\"2021-13-06\" is not a valid date zerodate1:20211306***\r\n"},
      {210431, 210506,
       "--DT1--EConvertError:\"2021-04-31\" is not a valid date zerodate1:20210431***\r\n"},
      {210506, 506, "-DT2:EConvertError:" + short2 + "506 zerodate2:506***\r\n"},
      {210506, 230229,
       "-DT2:EConvertError:\"2023-02-29\" is not a valid date zerodate2:20230229***\r\n"},
  };
  for (const auto& c : cases) {
    Record r(40);
    r.SetZeroDates(sys_days{2024y / January / 1}, c.z1, c.z2, 0);
    EXPECT_EQ(Call(r), -1) << c.z1 << " " << c.z2;
    EXPECT_EQ(Drain(status), std::vector<std::string>{c.datagram});
    EXPECT_TRUE(std::all_of(r.results().begin(), r.results().end(),
                            [](float v) { return v == kUntouched; }))
        << c.z1 << " " << c.z2;
  }
  // 29 February as zero date 2 is a date of its own (only zero date 1 forms a 2021 day).
  Record leap(40);
  // 2024-02-29 is a real date, so zero date 2 passes.
  leap.SetZeroDates(sys_days{2024y / January / 1}, 210506, 240229, 0);
  EXPECT_EQ(Call(leap), 1);
  EXPECT_TRUE(Drain(status).empty());
  // A zero date that is no number at all.
  Record nan(40);
  // A NaN zero date draws the invalid-operation text, not a date-format one.
  nan.param1()[0] = NAN;
  nan.param2()[0] = 210506;
  nan.param3()[0] = 0;
  EXPECT_EQ(Call(nan), -1);
  EXPECT_EQ(Drain(status), std::vector<std::string>{
                               "TOP Exception: EInvalidOp - Invalid floating point operation"});
  EXPECT_EQ(nan.results()[0], kUntouched);
}

// Missing Param1 or Param2 fails before anything is written; Param1Start must be negative, and a
// non-negative Param1Start or a missing Param3 fails only after header elements 1 to 4 are
// written.
TEST_F(TwListCd1, MissingParametersAndSettings) {
  const struct {
    const char* what;
    bool p1, p2, p3;
    int p1start;
    bool header;
  } cases[] = {
      {"Param1 absent", false, true, true, -1, false},
      {"Param2 absent", true, false, true, -1, false},
      {"Param1Start not negative", true, true, true, 0, true},
      {"Param3 absent", true, true, false, -1, true},
  };
  for (const auto& c : cases) {
    Record r(40);
    r.SetZeroDates(sys_days{2024y / January / 1}, 210506, 210506, 0);
    if (!c.p1) r.req().Param1 = nullptr;
    if (!c.p2) r.req().Param2 = nullptr;
    if (!c.p3) r.req().Param3 = nullptr;
    r.req().Param1Start = c.p1start;
    EXPECT_EQ(Call(r), -1) << c.what;
    std::vector<float> expected(40, kUntouched);
    if (c.header) {
      expected[1] = kVersion;
      expected[2] = 210506;
      expected[3] = 210506;
      expected[4] = 0;
    }
    EXPECT_EQ(r.Results(), expected) << c.what;
    EXPECT_TRUE(r.GuardsIntact());
  }
  // None of these failures send a status text.
  EXPECT_TRUE(Drain(status).empty());

  // UDP_Port not an integer: fails before the status socket exists.
  env.registry_.Set(vx_test::kTestKey, "UDP_Port", "x");
  Record r(40);
  r.param1()[0] = 210506;
  r.param2()[0] = 210506;
  r.param3()[0] = 0;
  const int sockets = env.sockets.created;
  EXPECT_EQ(Call(r), -1);
  EXPECT_EQ(r.results()[0], kUntouched);
  EXPECT_EQ(env.sockets.created, sockets);
}

}  // namespace
}  // namespace vx_test
