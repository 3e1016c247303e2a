#pragma once
// The charting host's calculation record and bar record. The host owns both and every series
// they point to; the library reads the record, writes only into the series, and keeps no pointer
// after a call. In the 32-bit DLL the layout below is the host's, byte for byte; 64-bit builds
// (tests, the Windows test build) use the same declaration with 8-byte pointers.

#include <cstddef>
#include <cstdint>

#include "common/time_text.h"

namespace vorlix {

struct TBar {
  std::uint32_t Time;  // seconds since 1970-01-01 00:00:00
  std::uint8_t Unused4[12];
  float Close;  // closing price
  std::uint8_t Unused20[12];
};

struct TFormulaRequest {
  std::uint8_t Unused0[12];
  const char* Code;  // instrument code, zero-terminated; null reads as empty text
  std::uint8_t Unused16[4];
  std::int32_t BarCount;  // elements of Bars, of every parameter series and of Results
  const TBar* Bars;       // oldest first
  std::uint8_t Unused28[4];
  std::int32_t Param1Start;  // negative: the first parameter is one number, in Param1[0]
  float* Param1;             // each series may be null
  float* Param2;
  float* Param3;
  float* Param4;
  float* Results;
  std::int32_t DataType;  // chart period: 2 tick, 3 1 min, ... 8 day, ... 11 year
};

static_assert(sizeof(TBar) == 32);
static_assert(offsetof(TBar, Time) == 0);
static_assert(offsetof(TBar, Close) == 16);

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
// The host's 32-bit layout.
static_assert(offsetof(TFormulaRequest, Code) == 12);
static_assert(offsetof(TFormulaRequest, BarCount) == 20);
static_assert(offsetof(TFormulaRequest, Bars) == 24);
static_assert(offsetof(TFormulaRequest, Param1Start) == 32);
static_assert(offsetof(TFormulaRequest, Param1) == 36);
static_assert(offsetof(TFormulaRequest, Param2) == 40);
static_assert(offsetof(TFormulaRequest, Param3) == 44);
static_assert(offsetof(TFormulaRequest, Param4) == 48);
static_assert(offsetof(TFormulaRequest, Results) == 52);
static_assert(offsetof(TFormulaRequest, DataType) == 56);
static_assert(sizeof(TFormulaRequest) == 60);
#endif

// The largest BarCount the exports accept; a negative count is refused too.
inline constexpr std::int32_t kBarCountLimit = 61440;

// The bar's time in seconds and as a date and time: Time plus 8 hours as an unsigned 32-bit sum,
// counted from 1970-01-01 00:00:00 with no time-zone conversion.
inline std::int64_t BarSeconds(const TBar& bar) {
  return static_cast<std::uint32_t>(bar.Time + 28800u);
}

inline platform::LocalTime BarTime(const TBar& bar) {
  return common::WallClockFromSeconds(BarSeconds(bar));
}

}  // namespace vorlix
