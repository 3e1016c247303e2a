#pragma once
// The texts that the editing handlers of TForm1 (editing.cpp) store, and the check that keeps
// text from outside from changing what a stored file means.

#include <string>
#include <string_view>

#include "platform/env.h"

namespace centre {

// The texts stored for the day cut are common::DayCutDateText and common::DayCutRateText.

// The date of a shown day-cut zero date "yy/mm/dd" (two-digit year read as 20yy), keeping the
// time of day of `keep`. Throws std::invalid_argument, with the text in its message, when the
// caption is no such date.
platform::LocalTime ParseShownDayCutDate(std::string_view caption, const platform::LocalTime& keep);

// Whether a text may be stored as a value: no line break or NUL. (Keys of parameter data files
// are held to common::IsStorableKey, keys of INI files to common::IniFile::IsSafeKey.)
bool IsStorableValue(std::string_view value);

// Messages of the refusals, shown in the tab's message line; nothing is written.
inline constexpr char kBadKeyMessage[] = "品种（Pr_ID）含有不允许的字符，未保存";
inline constexpr char kBadValueMessage[] = "输入含有不允许的字符（换行、NUL），未保存";

}  // namespace centre
