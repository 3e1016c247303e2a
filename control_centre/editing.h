#pragma once
// The texts that the editing handlers of TForm1 (editing.cpp) store, and the check that keeps
// text from outside from changing what a stored file means.

#include <string>
#include <string_view>

#include "platform/env.h"

namespace centre {

// The stored zero point of a picked date and time: "yymmdd" + "." + "HHMM", every part two
// digits, eleven characters ("050302.0704" for 2 March 2005, 07:04).
std::string ZeroPointText(const platform::LocalTime& t);

// The stored day-cut zero date: "yymmdd".
std::string DayCutDateText(const platform::LocalTime& t);

// The stored day-cut rate value: rate + "," + "ON" or "OFF" + ",1.1,0.9".
std::string DayCutRateValue(std::string_view rate, bool price_on);

// The date of a shown day-cut zero date "yy/mm/dd" (two-digit year read as 20yy), keeping the
// time of day of `keep`. Throws std::invalid_argument, with the text in its message, when the
// caption is no such date.
platform::LocalTime ParseShownDayCutDate(std::string_view caption, const platform::LocalTime& keep);

// Whether a text may be stored as a key of a parameter data file: no line break, NUL or "="
// (the store keeps each entry as one key=value line). Keys of INI files are held to
// common::IniFile::IsSafeKey, which adds what would turn a line into a header or comment.
bool IsStorableKey(std::string_view key);
// Whether a text may be stored as a value: no line break or NUL.
bool IsStorableValue(std::string_view value);

// Messages of the refusals, shown in the tab's message line; nothing is written.
inline constexpr char kBadKeyMessage[] = "品种（Pr_ID）含有不允许的字符，未保存";
inline constexpr char kBadValueMessage[] = "输入含有不允许的字符（换行、NUL），未保存";

}  // namespace centre
