#pragma once
// The list exports TWLIST_15_Check and TWLIST_15new: they report the instrument to the centre and
// test its heartbeat (both in the frame, frame.h); TWLIST_15new first marks the spiral's lines.

#include <cstdint>

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// A bar whose value lies on the spiral's diagonal or cross lines, or a quarter side off them.
inline constexpr float kMarkerValue = 99.0f;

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
