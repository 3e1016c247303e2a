/*
 * Finds a data type's or suffix's entry by a linear scan of kChartPeriods, so the table's own
 * order decides which entry wins when two match.
 */
#include "common/chart_period.h"

namespace common {
namespace {

const ChartPeriod* PeriodOf(int data_type) {
  for (const ChartPeriod& p : kChartPeriods) {
    if (p.data_type == data_type) return &p;
  }
  return nullptr;
}

}  // namespace

std::string_view PeriodSuffixTable(int data_type) {
  const ChartPeriod* p = PeriodOf(data_type);
  return p ? p->suffix : std::string_view();
}

std::string_view ShiftSuffixTable(int data_type) {
  const ChartPeriod* p = PeriodOf(data_type);
  return p ? p->shift_suffix : std::string_view();
}

std::string_view PeriodName(std::string_view suffix) {
  for (const ChartPeriod& p : kChartPeriods) {
    if (p.suffix == suffix) return p.name;
  }
  // Any suffix not in the table, the empty one included, falls back to this name.
  return "多日";
}

}  // namespace common
