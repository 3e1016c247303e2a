#pragma once
// The day-cut exports.
//
// TWLIST_CD1 marks time windows on a daily chart: from zero date 1 it derives the day-cut dates
// (the calendar days whose day-of-year numbers lie on the spiral diagonals through the zero
// date's day number and through that number + 365, within ring 13) and marks every bar on such a
// date with 68.0 twenty elements earlier; the first bar on or after zero date 1 gets 99.0, the
// first on or after zero date 2 gets 98.0. With Param3[0] rounding to 24 both zero dates come
// from "vorlix_cd.ini" and are written back into Param1[0] and Param2[0].
//
// TWLIST_CD_Sorvane3 writes price levels: the spiral numbers on the diagonals through the
// stored day-cut zero date's day number and through that number + 365, within ring 16, divided
// by the stored price scaling rate. It runs the heartbeat test and reports the instrument to the
// control centre with the tag "DayCutSorvane".
//
// Files (data folder, section "DayCutSorvane", key = instrument code; common/contract.h):
//   "vorlix_cd.ini"       the day-cut zero date, "yymmdd"
//   "vorlix_cd_rate.ini"  rate,switch,1.1,0.9 (a comma list; the switch is "ON" or "OFF")

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// Ring of the square that the day-cut dates are cut to (numbers 1 to 729).
inline constexpr std::int32_t kDayCutDateRing = 13;
// The three constants below keep the names the system gives them; the date ring above is ours.
// Ring of the square that the day-cut price levels come from (numbers 1 to 1089).
inline constexpr std::int32_t DayCutPriceRing = 16;
// A rate whose magnitude is not above this computes no levels.
inline constexpr double DayCutRateEpsilon = 1e-9;
// The lowest result element a price level may be written to (1 to 5 hold the header).
inline constexpr std::int32_t LowestLevelIndex = 6;

// Dates of the day-cut list: whole days, all in 2001, distinct and ascending. Only their month
// and day are meant.
using arryDatelist = std::vector<std::chrono::sys_days>;

// The day-cut dates of the anchor's day of the year.
arryDatelist BuildDayCutDates(std::chrono::year_month_day anchor);

// A date text "yyyy-mm-dd": four digits, "-", two digits, "-", two digits, naming a real day of
// the years 1 to 9999. nullopt for anything else.
std::optional<std::chrono::year_month_day> ParseDashedDate(std::string_view text);

// The zero-date number of a parameter value: rounded (halves to even); 10101 <= z < 990101 is
// read as yymmdd of 2001 to 2098 and gets 20000000 added. nullopt when the value is not a finite
// number within the 64-bit range.
std::optional<std::int64_t> ZeroDateNumber(float value);

// The spiral numbers 1..limit that lie on the diagonals through the cells of d and of d + 365
// within the square of `ring` (limit = (2 ring + 1)^2), each once, ascending.
std::vector<std::int32_t> DayCutDiagonalNumbers(std::int32_t d, std::int32_t ring);

// Which of the flagged numbers become price levels, and in which order they are written.
// below: the largest v with v / rate <= lo; above: the smallest v with v / rate >= hi; between
// them every v with lo < v / rate < hi, ascending. Quotients are taken in double precision and
// compared with the bounds widened from 32 bits. `numbers` is ascending.
std::vector<std::int32_t> SelectPriceLevels(const std::vector<std::int32_t>& numbers, float rate,
                                            float lo, float hi);

// The exports' logic.
//   TwListCd1: 1 when the markers were computed; -1 otherwise (wrong data type, fewer than 30
//     bars, no bars or result series, a missing INI file, an unusable zero date, a failure).
//   TwListCdSorvane3: 1 when the call ran to its end, whatever it computed or skipped; -1 when a
//     failure ended it (null request, port texts that are no integers, absent series).
int TwListCd1(platform::Env& env, const TFormulaRequest* req);
int TwListCdSorvane3(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
