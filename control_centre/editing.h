#pragma once
// The refusals of the editing handlers of TForm1 (editing.cpp) for text from outside that would
// change what a stored file means.

namespace centre {

// The texts stored for the day cut are common::DayCutDateText and common::DayCutRateText. Values
// are held to common::IsStorableValue, keys of parameter data files to common::IsStorableKey and
// keys of INI files to common::IniFile::IsSafeKey.

// Messages of the refusals, shown in the tab's message line; nothing is written.
inline constexpr char kBadKeyMessage[] = "品种（Pr_ID）含有不允许的字符，未保存";
inline constexpr char kBadValueMessage[] = "输入含有不允许的字符（换行、NUL），未保存";

}  // namespace centre
