#pragma once
// The list exports TWLIST_15_Check and TWLIST_15new, the identification datagram and the
// heartbeat test of the control centre.

#include <cstdint>
#include <string>
#include <string_view>

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// Largest difference, either way, between the centre's heartbeat and the library's clock.
inline constexpr std::int64_t ServiceStatusMaxAge = 360;
// Every result element after a failed heartbeat test.
inline constexpr float OrvantisNotRunningValue = -66.0f;
// A bar whose value lies on the spiral's diagonal or cross lines, or a quarter side off them.
inline constexpr float kMarkerValue = 99.0f;

// run id + ":" + tag + ":Pr_ID=" + code, and for the tag "VorlixDLL" the period suffix of the
// data type (common::PeriodSuffixTable) and CR LF.
std::string TInstrumentIdMessage(std::string_view run_id, std::string_view tag,
                                 std::string_view code, int data_type);

// The heartbeat: passes when the text is a decimal integer within ServiceStatusMaxAge seconds of
// the local wall clock (as seconds since 1970 read as if UTC). Empty or other texts fail.
bool HeartbeatPasses(platform::Env& env, std::string_view service_status);

// Whether a whole number of the spiral is marked (170 to 10000000 only).
bool IsMarkedValue(std::int32_t v);

// Marks 99.0 into results[i] for i from n-1 down to 0, over trunc(param1[i]), until a value whose
// truncation is 0. Values that are not finite or not whole numbers in the 32-bit range are
// skipped like other small or large values. Elements that are not marked are left as they are.
void MarkerScan(const float* param1, float* results, std::int32_t n);

// The exports' logic. Return values: 1 when the call reached its end (guard refusals and a failed
// heartbeat included), -1 for a null request or when an exception reached the top level.
int TwList15Check(platform::Env& env, const TFormulaRequest* req);
int TwList15New(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
