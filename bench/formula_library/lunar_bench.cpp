// GZ_KLine over minute bars (240 a trading day) and daily bars, against the plain computation
// that converts every bar on its own and finds its lunar year by walking the years from 1900;
// and one Gregorian-to-lunar conversion both ways.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/time_text.h"
#include "formula_library/lunar.h"
#include "formula_library/lunar_calendar.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace {

constexpr int kSelector = 8;  // HourZhi: depends on the day's record and the bar's hour

std::uint32_t BarTimeOf(int y, int m, int d, int hour = 0, int minute = 0) {
  return static_cast<std::uint32_t>(common::WallClockSeconds({y, m, d, hour, minute, 0, 0}) -
                                    28800);
}

bool Weekday(std::int64_t days_since_1970) { return (days_since_1970 + 3) % 7 < 5; }  // Mon-Fri

// 256 trading days of 240 minute bars (9:30-11:30, 13:00-15:00) from 3 January 2023: 61,440.
std::vector<std::uint32_t> MinuteBars() {
  std::vector<std::uint32_t> times;
  for (std::int64_t day = common::DaysFromCivil(2023, 1, 3); times.size() < 61440; ++day) {
    if (!Weekday(day)) continue;
    const auto t = common::WallClockFromSeconds(day * 86400);
    for (int k = 0; k < 240; ++k) {
      const int minute = k < 120 ? 9 * 60 + 31 + k : 13 * 60 + 1 + (k - 120);
      times.push_back(BarTimeOf(t.year, t.month, t.day, minute / 60, minute % 60));
    }
  }
  return times;
}

// 5,000 daily bars (midnight, Monday to Friday, about 19 years) from 2 January of a year.
std::vector<std::uint32_t> DailyBars(int first_year) {
  std::vector<std::uint32_t> times;
  for (std::int64_t day = common::DaysFromCivil(first_year, 1, 2); times.size() < 5000; ++day) {
    if (!Weekday(day)) continue;
    times.push_back(static_cast<std::uint32_t>(day * 86400 - 28800));
  }
  return times;
}

struct Series {
  explicit Series(const std::vector<std::uint32_t>& times)
      : builder(static_cast<std::int32_t>(times.size())) {
    auto* bars = const_cast<vorlix::TBar*>(builder.req().Bars);
    for (std::size_t i = 0; i < times.size(); ++i) bars[i].Time = times[i];
    builder.param1()[0] = kSelector;
  }
  vx_test::RequestBuilder builder;
  vx_test::FakeEnv env;
};

// GZ_KLine the plain way: every bar's record on its own, its lunar date by the year walk.
int PlainGzKLine(const vorlix::TFormulaRequest& req) {
  static constexpr int kOffsets[14] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17};
  const int selector = static_cast<int>(req.Param1[0]);
  int first = -1;
  vorlix::TGanZhiInfo record{};
  for (std::int32_t i = 0; i < req.BarCount; ++i) {
    const platform::LocalTime t = vorlix::BarTime(req.Bars[i]);
    vorlix::FillGanZhiInfo(t.year, t.month, t.day, t.hour, record, vorlix::SolarToLunarByYearWalk);
    std::uint8_t bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof bytes);
    const std::uint8_t v = bytes[kOffsets[selector - 1]];
    req.Results[i] = v == vorlix::kNoHour ? 0.0f : static_cast<float>(v);
    if (first < 0 && record.Status == vorlix::kGanZhiComplete) first = i;
  }
  return first;
}

void RunFast(benchmark::State& state, const std::vector<std::uint32_t>& times) {
  Series s(times);
  for (auto _ : state) benchmark::DoNotOptimize(vorlix::GzKLine(s.env, s.builder.get()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(times.size()));
}

void RunPlain(benchmark::State& state, const std::vector<std::uint32_t>& times) {
  Series s(times);
  for (auto _ : state) benchmark::DoNotOptimize(PlainGzKLine(s.builder.req()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(times.size()));
}

// Items are bars: items_per_second is bars per second.
void BM_GzKLine_Minute(benchmark::State& state) { RunFast(state, MinuteBars()); }
void BM_GzKLinePlain_Minute(benchmark::State& state) { RunPlain(state, MinuteBars()); }
void BM_GzKLine_Daily(benchmark::State& state) {
  RunFast(state, DailyBars(static_cast<int>(state.range(0))));
}
void BM_GzKLinePlain_Daily(benchmark::State& state) {
  RunPlain(state, DailyBars(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GzKLine_Minute);
BENCHMARK(BM_GzKLinePlain_Minute);
BENCHMARK(BM_GzKLine_Daily)->Arg(1971)->Arg(2000)->Arg(2024)->Arg(2080);
BENCHMARK(BM_GzKLinePlain_Daily)->Arg(1971)->Arg(2000)->Arg(2024)->Arg(2080);

// One conversion for each of the 73,049 days 1901-2100; items are dates.
template <vorlix::SolarToLunarFunction Convert>
void BM_Convert(benchmark::State& state) {
  std::vector<platform::LocalTime> dates;
  for (std::int64_t n = common::DaysFromCivil(1901, 1, 1); n <= common::DaysFromCivil(2100, 12, 31);
       ++n) {
    dates.push_back(common::WallClockFromSeconds(n * 86400));
  }
  for (auto _ : state) {
    for (const auto& t : dates) {
      int y = 0, m = 0, d = 0;
      bool leap = false;
      benchmark::DoNotOptimize(Convert(t.year, t.month, t.day, y, m, d, leap));
      benchmark::DoNotOptimize(y + m + d + leap);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(dates.size()));
}
BENCHMARK(BM_Convert<vorlix::SolarToLunar>)->Name("BM_SolarToLunar");
BENCHMARK(BM_Convert<vorlix::SolarToLunarByYearWalk>)->Name("BM_SolarToLunarByYearWalk");

}  // namespace
