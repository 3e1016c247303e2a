// Arbitrary bytes as a CSV series file: splitting and walking must never read or write outside
// the items, the bars or the result series, and every element written must be a value of the
// file (or 0).
//
// The first input byte gives the number of bars (0 to 63) and the second the day of 2023 the
// daily bars start on; the rest is the file. Bars fall on 00:00 when the third byte is even, at
// 09:00 otherwise, so that both matching and non-matching walks are reached. The seeds hold
// dates equal to bar dates, dates between them and after a match, and items that stop the walk.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/comma_list.h"
#include "common/time_text.h"
#include "formula_library/csv_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int n = data[0] & 63;
  const std::int64_t first_day = common::DaysFromCivil(2023, 1, 1) + data[1];
  const std::int64_t hour = (data[2] & 1) ? 9 : 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

  const std::vector<std::string> items = common::SplitCommaList(text);
  // Exact-size buffers: ASan reports any access past the last bar or element.
  std::vector<vorlix::TBar> bars(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    bars[static_cast<std::size_t>(i)].Time =
        static_cast<std::uint32_t>((first_day + i) * 86400 + hour * 3600 - 28800);
  }
  std::vector<float> results(static_cast<std::size_t>(n), 0.0f);
  const auto outcome = vorlix::WalkCsvSeries(items, bars.data(), n, results.data());
  if (!outcome.complete && outcome.bad_item < 2) std::abort();  // the header is never read

  // Every element is 0 or a value item of the file.
  for (const float r : results) {
    if (r == 0.0f) continue;
    bool found = false;
    for (std::size_t k = 3; k < items.size() && !found; k += 2) {
      const auto v = vorlix::CsvValue(items[k]);
      found = v && static_cast<float>(*v) == r;
    }
    if (!found) std::abort();
  }
  return 0;
}
