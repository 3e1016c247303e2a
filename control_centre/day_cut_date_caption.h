#pragma once
// The day-cut zero date as the window shows it in lblZeroPoint1, both ways: the caption of a stored
// date, the date of a shown caption, and the two captions that show no date.

#include <string>
#include <string_view>

#include "platform/env.h"

namespace centre {

// The caption before any datagram has named a code: the window's design text.
inline constexpr char kDayCutDateNotShown[] = "-";
// The caption of a code without a stored date.
inline constexpr char kDayCutDateNotSet[] = "原点未设置";

// The caption of a stored day-cut zero date: characters 1-2, 3-4 and 5-6 joined by "/" ("250314"
// -> "25/03/14"; a shorter text gives what it has), kDayCutDateNotSet for an empty value.
std::string DayCutDateCaption(std::string_view stored);

// The date of a shown day-cut zero date "yy/mm/dd" (one or two digits per part, the year read
// by common::FullYear), keeping the time of day of `keep`. Throws std::invalid_argument, with the
// text in its message, when the caption is no such date.
platform::LocalTime ParseShownDayCutDate(std::string_view caption, const platform::LocalTime& keep);

}  // namespace centre
