#pragma once
// The host's chart periods (its DataType) and the names both programs give them: the suffix that
// ends a "VorlixDLL" identification datagram, the suffix of the zero-point shift keys, and the
// name the centre shows for a received suffix.

#include <string_view>

namespace common {

struct ChartPeriod {
  int data_type;
  std::string_view suffix;        // of the identification datagram
  std::string_view shift_suffix;  // of the shift keys: none for ticks
  std::string_view name;          // as the centre shows it
};

inline constexpr ChartPeriod kChartPeriods[] = {
    {2, "_0", "", "分笔"},     {3, "_1", "_1", "1分钟"},  {4, "_2", "_2", "5分钟"},
    {5, "_3", "_3", "15分钟"}, {6, "_4", "_4", "30分钟"}, {7, "_5", "_5", "60分钟"},
    {8, "_6", "_6", "日线"},   {9, "_7", "_7", "周线"},   {10, "_8", "_8", "月线"},
    {11, "_9", "_9", "年线"},
};

// The identification suffix of a data type: "_0" (ticks) to "_9" (year); empty for every other
// value.
std::string_view PeriodSuffixTable(int data_type);

// The shift-key suffix of a data type: "_1" (1 minute) to "_9" (year); empty for ticks and every
// other value.
std::string_view ShiftSuffixTable(int data_type);

// The name of the period whose identification suffix is `suffix` (compared exactly); "多日" for
// any other text.
std::string_view PeriodName(std::string_view suffix);

}  // namespace common
