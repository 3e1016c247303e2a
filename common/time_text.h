#pragma once
// Calendar and time arithmetic on wall-clock times, with no time-zone conversion of its own.

#include <cstdint>

#include "platform/env.h"

namespace common {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (negative before).
std::int64_t DaysFromCivil(int year, int month, int day);

// Whole seconds from 1970-01-01 00:00:00 to the given wall-clock time, the time read as if it
// were UTC; milliseconds are dropped. This is the time value the two deliverables exchange
// (run identifier, heartbeat).
std::int64_t WallClockSeconds(const platform::LocalTime& t);

// The wall-clock time that lies `seconds` after 1970-01-01 00:00:00 (inverse of the above).
platform::LocalTime WallClockFromSeconds(std::int64_t seconds);

}  // namespace common
