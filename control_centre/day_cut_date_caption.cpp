/*
 * Converts the day-cut zero date between its stored text and the caption shown in lblZeroPoint1.
 * DayCutDateCaption only slices the stored fields and joins them with slashes.
 * ParseShownDayCutDate reads the caption back, checks that it names a real calendar date, and
 * takes the time of day from a given value.
 */
#include "control_centre/day_cut_date_caption.h"

#include <chrono>
#include <stdexcept>

#include "common/contract.h"

namespace centre {

std::string DayCutDateCaption(std::string_view stored) {
  if (stored.empty()) return kDayCutDateNotSet;
  const common::DayCutDateFields f = common::SplitDayCutDateText(stored);
  std::string caption;
  caption.append(f.year).append("/").append(f.month).append("/").append(f.day);
  return caption;
}

platform::LocalTime ParseShownDayCutDate(std::string_view caption,
                                         const platform::LocalTime& keep) {
  auto fail = [&]() -> std::invalid_argument {
    std::string message(1, '"');
    message.append(caption).append("\" is not a valid date");
    return std::invalid_argument(message);
  };
  // yy/mm/dd with one or two digits per part.
  int parts[3] = {0, 0, 0};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    int digits = 0;
    // Each part reads at most two digits, so "250314" reads 25, stops at the '0', and then fails
    // the '/' check.
    while (pos < caption.size() && caption[pos] >= '0' && caption[pos] <= '9' && digits < 2) {
      parts[i] = parts[i] * 10 + (caption[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0) throw fail();
    if (i < 2) {
      if (pos >= caption.size() || caption[pos] != '/') throw fail();
      ++pos;
    }
  }
  if (pos != caption.size()) throw fail();
  using namespace std::chrono;
  const int full_year = common::FullYear(parts[0]);
  const year_month_day date{year{full_year}, month{static_cast<unsigned>(parts[1])},
                            day{static_cast<unsigned>(parts[2])}};
  // year_month_day::ok rejects days past the month's end, so "25/02/30" throws although each part
  // parsed.
  if (!date.ok()) throw fail();
  platform::LocalTime t = keep;
  t.year = full_year;
  t.month = parts[1];
  t.day = parts[2];
  return t;
}

}  // namespace centre
