// GetGanZhi and GZ_KLine: the 23-byte record, rejected input, dates outside the lunar range and
// the bar series.
#include "formula_library/lunar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/time_text.h"
#include "formula_library/lunar_calendar.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {
namespace {

using Bytes = std::array<std::uint8_t, 23>;
using vorlix::TGanZhiInfo;

// Calls GetGanZhi on a record the host left full of 0xAA and returns its bytes.
Bytes Call(int y, int m, int d, int h, int& status) {
  TGanZhiInfo info;
  std::memset(&info, 0xAA, sizeof info);
  status = vorlix::GetGanZhi(y, m, d, h, &info);
  Bytes b;
  std::memcpy(b.data(), &info, b.size());
  return b;
}

struct RecordCase {
  int y, m, d, h;
  int status;
  Bytes bytes;  // 0-18 as listed, reserved bytes 19-22 always 0
};

TEST(GetGanZhi, CompleteRecords) {
  const RecordCase cases[] = {
      // Lunar new year 2024: year 甲辰, month 丙寅, day 甲辰, hour 甲子.
      {2024, 2, 10, 0, 0, {0, 4, 2, 2, 0, 4, 0, 0, 0xE8, 0x07, 1, 1, 2, 1, 5, 7, 3, 2, 0}},
      // The day before: still year 癸卯 (lunar 2023-12-30); 23:00 keeps the day's stem (壬子).
      {2024, 2, 9, 23, 0, {9, 3, 1, 1, 9, 3, 8, 0, 0xE7, 0x07, 12, 30, 1, 0, 4, 0, 4, 3, 0}},
      // First day of the leap second month: -2, month values 乙卯 like the second month.
      {2023, 3, 22, 12, 0, {9, 3, 1, 3, 5, 3, 6, 6, 0xE7, 0x07, 0xFE, 1, 1, 0, 4, 0, 5, 3, 0}},
      // First day of the leap eleventh month, no hour.
      {2033, 12, 22, -1, 0, {9, 1, 0, 0, 3, 7, 255, 255, 0xF1, 0x07, 0xF5, 1, 1, 0, 2, 2, 5, 5, 0}},
      // Lunar 1999-11-25: 己卯 year, 丙子 month, 戊午 day, 丙辰 hour.
      {2000, 1, 1, 8, 0, {5, 3, 2, 0, 4, 6, 2, 4, 0xCF, 0x07, 11, 25, 2, 0, 4, 3, 5, 9, 0}},
      // Lunar year 1900 from the first days of 1901.
      {1901, 1, 1, -1, 0, {6, 0, 4, 0, 5, 3, 255, 255, 0x6C, 0x07, 11, 11, 3, 1, 1, 6, 5, 3, 0}},
      {1901, 2, 18, -1, 0, {6, 0, 5, 1, 3, 3, 255, 255, 0x6C, 0x07, 12, 30, 3, 1, 1, 4, 5, 3, 0}},
      // Outside 1901-2100: only the day values, the hour bytes 0 rather than 255.
      {1900, 6, 1, 5, 2, {0, 0, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2}},
      {2101, 1, 1, -1, 2, {0, 0, 0, 0, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 2}},
      {1900, 12, 31, 0, 2, {0, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 4, 2}},
      {1, 1, 1, 23, 2, {0, 0, 0, 0, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 3, 2}},
      {9999, 12, 31, 0, 2, {0, 0, 0, 0, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d << " " << c.h);
    int status = -1;
    const Bytes got = Call(c.y, c.m, c.d, c.h, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(got, c.bytes);
  }
}

TEST(GetGanZhi, FieldsSitAtTheirOffsets) {
  TGanZhiInfo info{};
  ASSERT_EQ(vorlix::GetGanZhi(2024, 2, 10, 0, &info), 0);
  EXPECT_EQ(info.LunarYear, 2024);
  EXPECT_EQ(info.LunarMonth, 1);
  EXPECT_EQ(info.Status, vorlix::kGanZhiComplete);
  ASSERT_EQ(vorlix::GetGanZhi(2023, 4, 19, -1, &info), 0);
  EXPECT_EQ(info.LunarMonth, -2);
  EXPECT_EQ(info.LunarDay, 29);
}

TEST(GetGanZhi, RejectedInputZeroesTheRecord) {
  const int cases[][4] = {
      {2024, 13, 1, 0},  {2024, 0, 1, 0},  {2024, 1, 0, 0},
      {2024, 1, 32, 0},  {2024, 1, 1, 24}, {2024, 1, 1, -2},
      {2024, 2, 30, -1}, {2023, 2, 29, 5}, {1900, 2, 29, 0},
      {0, 1, 1, 0},      {10000, 1, 1, 0}, {-5, 6, 1, 0},
      {2024, 4, 31, 0},  {2024, -1, 1, 0}, {2024, 1, 1, std::numeric_limits<int>::min()},
  };
  Bytes rejected{};
  rejected[18] = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << "-" << c[1] << "-" << c[2] << " " << c[3]);
    int status = -1;
    EXPECT_EQ(Call(c[0], c[1], c[2], c[3], status), rejected);
    EXPECT_EQ(status, 1);
  }
  // Leap days of leap years are dates like any other.
  int status = -1;
  Call(2024, 2, 29, -1, status);
  EXPECT_EQ(status, 0);
  Call(1600, 2, 29, -1, status);
  EXPECT_EQ(status, 2);
}

TEST(GetGanZhi, NullRecordReturnsFour) {
  EXPECT_EQ(vorlix::GetGanZhi(2024, 2, 10, 0, nullptr), 4);
  EXPECT_EQ(vorlix::GetGanZhi(2024, 13, 10, 0, nullptr), 4);
}

TEST(GetGanZhi, HoursOfOneDay) {
  // 10 February 2024 is a 甲 day: 甲子 乙丑 丙寅 ... 乙亥, then 子 again at 23:00.
  for (int h = 0; h <= 23; ++h) {
    TGanZhiInfo info{};
    ASSERT_EQ(vorlix::GetGanZhi(2024, 2, 10, h, &info), 0);
    const int branch = ((h + 1) / 2) % 12;
    EXPECT_EQ(info.HourZhi, branch) << h;
    EXPECT_EQ(info.HourGan, branch % 10) << h;
  }
}

// SolarToLunarByYearWalk remembering its last answer, so that the plain records of the hours of
// one day cost one walk.
bool WalkOncePerDay(int year, int month, int day, int& lunar_year, int& lunar_month, int& lunar_day,
                    bool& leap) {
  struct Answer {
    int year = 0, month = 0, day = 0;
    bool ok = false;
    int lunar_year = 0, lunar_month = 0, lunar_day = 0;
    bool leap = false;
  };
  static Answer last;
  if (year != last.year || month != last.month || day != last.day) {
    last = Answer{year, month, day};
    last.ok = vorlix::SolarToLunarByYearWalk(year, month, day, last.lunar_year, last.lunar_month,
                                             last.lunar_day, last.leap);
  }
  if (!last.ok) return false;
  lunar_year = last.lunar_year;
  lunar_month = last.lunar_month;
  lunar_day = last.lunar_day;
  leap = last.leap;
  return true;
}

// The fast lunar conversion fills the same records as walking the years from 1900, on every day
// of the table's range and the days just outside it, with every hour and without one.
TEST(FillGanZhiInfo, MatchesThePlainComputationOnEveryDayAndHour) {
  for (std::int64_t n = common::DaysFromCivil(1899, 12, 31); n <= common::DaysFromCivil(2101, 1, 1);
       ++n) {
    const auto t = common::WallClockFromSeconds(n * 86400);
    for (int h = -1; h <= 23; ++h) {
      TGanZhiInfo fast, plain;
      std::memset(&fast, 0xAA, sizeof fast);
      std::memset(&plain, 0x55, sizeof plain);
      vorlix::FillGanZhiInfo(t.year, t.month, t.day, h, fast);
      vorlix::FillGanZhiInfo(t.year, t.month, t.day, h, plain, WalkOncePerDay);
      ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0)
          << t.year << "-" << t.month << "-" << t.day << " " << h;
    }
  }
}

// --- GZ_KLine ----------------------------------------------------------------------------------

// A bar Time whose bar time (Time + 8 h) is the given wall-clock moment.
std::uint32_t TimeOf(int y, int m, int d, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<std::uint32_t>(common::WallClockSeconds({y, m, d, hour, minute, second, 0}) -
                                    28800);
}

class GzKLine : public testing::Test {
 protected:
  int Run(float selector, const std::vector<std::uint32_t>& times) {
    builder_.SetBarCount(static_cast<std::int32_t>(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i) bars()[i].Time = times[i];
    builder_.param1()[0] = selector;
    return vorlix::GzKLine(env_, builder_.get());
  }
  vorlix::TBar* bars() { return const_cast<vorlix::TBar*>(builder_.req().Bars); }

  vx_test::FakeEnv env_;
  vx_test::RequestBuilder builder_{1};
};

TEST_F(GzKLine, EverySelectorOfTheLunarNewYear2024) {
  // Time 1707494400 is 10 February 2024 00:00 after the 8-hour shift.
  ASSERT_EQ(TimeOf(2024, 2, 10), 1707494400u);
  const float expected[14] = {0, 4, 2, 2, 0, 4, 0, 0, 2, 1, 5, 7, 3, 2};
  for (int s = 1; s <= 14; ++s) {
    EXPECT_EQ(Run(static_cast<float>(s), {1707494400u}), 0) << s;
    EXPECT_EQ(builder_.Results(), std::vector<float>{expected[s - 1]}) << s;
    EXPECT_TRUE(builder_.GuardsIntact());
  }
}

TEST_F(GzKLine, BarTimeIsShiftedByEightHours) {
  const std::vector<std::uint32_t> times = {
      1707494400u,      // 2024-02-10 00:00 (甲辰 year, 甲 day)
      1707494400u - 1,  // 2024-02-09 23:59:59 (癸卯 year, hour 子 of a 癸 day)
      0u,               // 1970-01-01 08:00 (己酉 year, 辛 day, 壬辰 hour)
      0xFFFFFFFFu,      // wraps to 1970-01-01 07:59:59 (still the 壬辰 hour)
  };
  EXPECT_EQ(Run(2, times), 0);  // YearZhi
  EXPECT_EQ(builder_.Results(), (std::vector<float>{4, 3, 9, 9}));
  EXPECT_EQ(Run(7, times), 0);  // HourGan
  EXPECT_EQ(builder_.Results(), (std::vector<float>{0, 8, 8, 8}));
  EXPECT_EQ(Run(8, times), 0);  // HourZhi
  EXPECT_EQ(builder_.Results(), (std::vector<float>{0, 0, 4, 4}));
  EXPECT_TRUE(builder_.GuardsIntact());
}

TEST_F(GzKLine, IntradayBarsGetTheirOwnHoursAndDailyBarsTheHourZi) {
  std::vector<std::uint32_t> hourly;
  for (int h = 9; h <= 15; ++h) hourly.push_back(TimeOf(2025, 3, 14, h, 30));
  EXPECT_EQ(Run(8, hourly), 0);
  EXPECT_EQ(builder_.Results(), (std::vector<float>{5, 5, 6, 6, 7, 7, 8}));
  builder_.req().DataType = 3;  // the data type plays no part
  EXPECT_EQ(Run(8, hourly), 0);
  EXPECT_EQ(builder_.Results(), (std::vector<float>{5, 5, 6, 6, 7, 7, 8}));

  const std::vector<std::uint32_t> daily = {TimeOf(2025, 3, 13), TimeOf(2025, 3, 14)};
  EXPECT_EQ(Run(8, daily), 0);
  EXPECT_EQ(builder_.Results(), (std::vector<float>{0, 0}));
  EXPECT_EQ(Run(6, daily), 0);  // DayZhi: consecutive days
  const std::vector<float> days = builder_.Results();
  EXPECT_EQ(std::fmod(days[0] + 1, 12.0f), days[1]);
}

TEST_F(GzKLine, BarsOutsideTheLunarRange) {
  // 2101 lies inside the 32-bit bar time; such bars get only their day values.
  const std::vector<std::uint32_t> times = {TimeOf(2101, 6, 1, 10), TimeOf(2101, 6, 2, 10),
                                            TimeOf(2024, 2, 10, 10)};
  EXPECT_EQ(Run(1, times), 2);  // YearGan
  EXPECT_EQ(builder_.Results(), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Run(2, times), 2);  // YearZhi
  EXPECT_EQ(builder_.Results(), (std::vector<float>{0, 0, 4}));
  EXPECT_EQ(Run(8, times), 2);  // HourZhi: 0 for the bars without a complete record
  EXPECT_EQ(builder_.Results(), (std::vector<float>{0, 0, 5}));
  int a = 0, b = 0;
  TGanZhiInfo info{};
  vorlix::GetGanZhi(2101, 6, 1, -1, &info);
  a = info.DayGanNumber;
  vorlix::GetGanZhi(2101, 6, 2, -1, &info);
  b = info.DayGanNumber;
  EXPECT_EQ(Run(13, times), 2);  // DayGanNumber is there for every bar
  EXPECT_EQ(builder_.Results(),
            (std::vector<float>{static_cast<float>(a), static_cast<float>(b), 3}));
  // No complete record at all: the values are written and -1 returned.
  EXPECT_EQ(Run(5, {TimeOf(2101, 6, 1), TimeOf(2101, 6, 2)}), -1);
  EXPECT_EQ(builder_.Results().size(), 2u);
  EXPECT_NE(builder_.Results()[0], vx_test::kUntouched);
  EXPECT_TRUE(builder_.GuardsIntact());
}

TEST_F(GzKLine, SelectorIsRoundedHalvesToEven) {
  const std::uint32_t t = 1707494400u;  // 2024-02-10 00:00, values as in the test above
  const struct {
    float param;
    float result;
  } cases[] = {{14.4f, 2}, {14.5f, 2}, {13.5f, 2}, {12.5f, 7}, {1.5f, 4}, {0.6f, 0}, {2.49f, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.param, {t}), 0) << c.param;
    EXPECT_EQ(builder_.Results(), std::vector<float>{c.result}) << c.param;
  }
}

TEST_F(GzKLine, RefusedRequestsLeaveResultsUntouched) {
  const std::uint32_t t = 1707494400u;
  for (float s : {0.4f, 0.5f, 15.0f, 14.6f, -1.0f, std::nanf(""),
                  std::numeric_limits<float>::infinity(), 1e30f}) {
    EXPECT_EQ(Run(s, {t, t}), -1) << s;
    EXPECT_EQ(builder_.Results(), (std::vector<float>{vx_test::kUntouched, vx_test::kUntouched}));
  }
  EXPECT_EQ(vorlix::GzKLine(env_, nullptr), -1);

  const auto refused = [&](auto spoil) {
    vx_test::RequestBuilder b(3);
    b.param1()[0] = 5;
    spoil(b.req());
    const int r = vorlix::GzKLine(env_, b.get());
    for (float v : b.results()) {
      if (v != vx_test::kUntouched) return false;
    }
    return r == -1;
  };
  EXPECT_TRUE(refused([](vorlix::TFormulaRequest& r) { r.BarCount = 0; }));
  EXPECT_TRUE(refused([](vorlix::TFormulaRequest& r) { r.BarCount = -1; }));
  EXPECT_TRUE(refused([](vorlix::TFormulaRequest& r) { r.Param1 = nullptr; }));
  EXPECT_TRUE(refused([](vorlix::TFormulaRequest& r) { r.Param1Start = 0; }));
  EXPECT_TRUE(refused([](vorlix::TFormulaRequest& r) { r.Bars = nullptr; }));
  EXPECT_TRUE(refused([](vorlix::TFormulaRequest& r) { r.Results = nullptr; }));
  // The control case: the same request unspoilt runs.
  EXPECT_FALSE(refused([](vorlix::TFormulaRequest&) {}));
}

// The value a selector takes from a record: the bytes of the selected fields, 255 read as 0.
float PlainSelected(const TGanZhiInfo& r, int selector) {
  static constexpr int kOffsets[14] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17};
  std::uint8_t bytes[sizeof(TGanZhiInfo)];
  std::memcpy(bytes, &r, sizeof bytes);
  const std::uint8_t v = bytes[kOffsets[selector - 1]];
  return v == 255 ? 0.0f : static_cast<float>(v);
}

// Runs GZ_KLine with every selector over bars at the given bar seconds (Time + 8 h) and checks
// each result and the return value against the plain computation: every bar converted on its
// own, its lunar date found by walking the years from 1900.
void ExpectPlainResults(vx_test::FakeEnv& env, const std::vector<std::uint32_t>& seconds) {
  vx_test::RequestBuilder b(static_cast<std::int32_t>(seconds.size()));
  auto* bars = const_cast<vorlix::TBar*>(b.req().Bars);
  std::vector<TGanZhiInfo> plain(seconds.size());
  int plain_first = -1;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    bars[i].Time = seconds[i] - 28800u;
    const auto t = vorlix::BarTime(bars[i]);
    vorlix::FillGanZhiInfo(t.year, t.month, t.day, t.hour, plain[i], WalkOncePerDay);
    if (plain_first < 0 && plain[i].Status == vorlix::kGanZhiComplete) {
      plain_first = static_cast<int>(i);
    }
  }
  for (int selector = 1; selector <= 14; ++selector) {
    b.param1()[0] = static_cast<float>(selector);
    ASSERT_EQ(vorlix::GzKLine(env, b.get()), plain_first) << selector;
    const float* r = b.req().Results;
    std::size_t i = 0;
    while (i < seconds.size() && r[i] == PlainSelected(plain[i], selector)) ++i;
    ASSERT_EQ(i, seconds.size()) << "selector " << selector << ", bar seconds " << seconds[i]
                                 << ": " << r[i] << " instead of "
                                 << PlainSelected(plain[i], selector);
  }
  ASSERT_TRUE(b.GuardsIntact());
}

// Every hour that a bar time can name (1970-01-01 to 2106-02-07), at a minute that moves from
// hour to hour, in calls of the largest series the list exports take.
TEST_F(GzKLine, MatchesThePlainComputationForEveryHour) {
  constexpr std::uint64_t kLastSecond = 0xFFFFFFFFu;
  std::vector<std::uint32_t> seconds;
  for (std::uint64_t h = 0; h * 3600 <= kLastSecond; ++h) {
    seconds.push_back(
        static_cast<std::uint32_t>(std::min(h * 3600 + h * 2459 % 3600, kLastSecond)));
    if (seconds.size() == static_cast<std::size_t>(vorlix::kBarCountLimit)) {
      ExpectPlainResults(env_, seconds);
      seconds.clear();
    }
  }
  ExpectPlainResults(env_, seconds);
}

// Series in the order a chart delivers them and out of it: minute bars of trading days, hours and
// days repeating after others, the ends of the bar time, and bars in no order at all.
TEST_F(GzKLine, MatchesThePlainComputationForMinuteAndScatteredBars) {
  std::vector<std::uint32_t> minutes;
  for (std::uint32_t day = 0; day < 40; ++day) {
    const auto start =
        static_cast<std::uint32_t>(common::WallClockSeconds({2023, 1, 20, 9, 30, 0, 0}));
    for (int k = 0; k < 240; ++k) {
      const int minute = k < 120 ? k : 210 + (k - 120);  // 9:30-11:30 and 13:00-15:00
      minutes.push_back(start + day * 86400u + static_cast<std::uint32_t>(minute) * 60u);
    }
  }
  ExpectPlainResults(env_, minutes);

  const auto at = [](int y, int m, int d, int h, int min = 0, int s = 0) {
    return static_cast<std::uint32_t>(common::WallClockSeconds({y, m, d, h, min, s, 0}));
  };
  ExpectPlainResults(env_, {at(2024, 2, 9, 22, 59, 59),
                            at(2024, 2, 9, 23),
                            at(2024, 2, 10, 0),
                            at(2024, 2, 9, 23, 30),
                            at(2024, 2, 10, 0),
                            at(2024, 2, 10, 1),
                            at(2024, 2, 10, 0, 59, 59),
                            at(2023, 2, 10, 0),
                            at(2024, 2, 10, 0),
                            at(2101, 1, 28, 23),
                            at(2101, 1, 29, 0),
                            at(2100, 12, 31, 23),
                            at(2101, 1, 1, 0),
                            0u,
                            0u,
                            3599u,
                            3600u,
                            86399u,
                            86400u,
                            0xFFFFFFFFu,
                            0xFFFFFFFFu - 3600u,
                            0u});

  std::vector<std::uint32_t> scattered;
  std::uint32_t x = 20240210u;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1664525u + 1013904223u;
    // Now and then the same bar again, or one a few minutes on.
    if (i % 7 == 3) {
      scattered.push_back(scattered.back());
    } else if (i % 7 == 5) {
      scattered.push_back(scattered.back() + (x >> 24));
    } else {
      scattered.push_back(x);
    }
  }
  ExpectPlainResults(env_, scattered);
}

TEST_F(GzKLine, LongSeriesAreComputed) {
  // No bar limit applies to this export: a series longer than the list exports take runs whole.
  std::vector<std::uint32_t> times(vorlix::kBarCountLimit + 1);
  for (std::size_t i = 0; i < times.size(); ++i) {
    times[i] = TimeOf(2020, 1, 1) + static_cast<std::uint32_t>(i) * 3600u;
  }
  EXPECT_EQ(Run(8, times), 0);
  const auto r = builder_.Results();
  ASSERT_EQ(r.size(), times.size());
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 1);
  EXPECT_EQ(r[23], 0);
  EXPECT_TRUE(builder_.GuardsIntact());
}

}  // namespace
}  // namespace vx_test
