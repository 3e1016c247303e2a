#pragma once
// TWLIST_15: marks time on the bar series from the instrument's zero point. The first bar at or
// after the zero point gets 99.0; every bar whose distance from the zero point is a quarter-side
// position of the square spiral gets 12.0, drawn 20 bars early. The zero point comes from
// "vorlix_15.ini" (section "BaseAngleTime", key = instrument code, value "yymmdd.HHMM") when it
// holds one, written back into element 0 of Param1 and Param2; else from those two parameters.
// Param3 is the look-back limit (at least 50) and Param4 the switch (15). Trace texts go to
// the trace port (kTracePort, frame.h).
//
// Return values: 1 after a full computation; -1 when the switch is off (no Param4, a value that
// is not 15 to the nearest integer, or no bar to read it from), "vorlix_15.ini" is missing, a
// series is missing (Param1 given as a series, Param2, Param3, Results or Bars absent), the INI
// value or the parameters do not give a valid date and time, too few bars lie after the zero
// point, or an error ends the call.

#include <cstdint>
#include <optional>
#include <vector>

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

inline constexpr float kZeroPointMarker = 99.0f;
inline constexpr float kSpiralCountMarker = 12.0f;
// The marks are drawn this many bars before the bar they count to.
inline constexpr std::int64_t kSpiralLeadBars = 20;

// The ring of the square spiral that holds the number x (x >= 1): h = (sqrt(x) - 1) / 2 held in
// single precision, plus 1 when it has a fraction, truncated.
std::int64_t SpiralRing(std::int64_t x);

// The counts e with a < e <= b found on the rings ring(a) to ring(b): for each ring side s and
// m = 15 down to 0 the value s*s - (s-1)*m/4 (single precision) strictly between a and b, a half
// giving the two whole numbers around it. Ascending, each count once.
std::vector<std::int64_t> SpiralCounts(std::int64_t a, std::int64_t b);

// The zero point as seconds from 1970-01-01 00:00 (wall clock): the date number (yymmdd, shifted
// to 20yymmdd when 10101 <= d < 990101, or yyyymmdd) and the time number hours*100 + minutes,
// each rounded to the nearest integer and taken as an unsigned 32-bit number. nullopt when they
// do not form a valid date and time (year 1 to 9999).
std::optional<std::int64_t> ZeroPointSeconds(float date, float time);

int TwList15(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
