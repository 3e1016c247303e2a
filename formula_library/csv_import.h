#pragma once
// ExtData_IMPORT2: copies an outside series from a CSV file into the result series of a daily
// chart, by date. The file is <library folder>data\<code>[_<n>].csv, where n is Param1 element 0
// to the nearest integer when Param1 is a single number, and the code, which the host gives in
// its ANSI code page, is read in that code page (platform/host_text.h). Its items (a comma list)
// are a header of two items, then date and value pairs: "YYYY/MM/DD" (00:00 of that day) and a
// decimal number with "." as the decimal separator. Bars and pairs are walked together in date
// order: a bar whose bar time equals a date takes its value, a bar between matched dates takes the
// last value read, bars before the first match stay 0, and bars left when the pairs run out take
// the last value read. Trace texts go to the trace port (kTracePort, frame.h).
//
// Return values: 1 when the file was found and walked to its end; -1 when DataType is not 8,
// Results is missing (or Bars, with bars to walk), the instrument code would name a file outside
// the "data" folder (a path separator, "..", a colon), Param1 is not a number, the file is
// missing or cannot be read, or an item that the walk needs is not a date or not a number (the
// walk then stops there as if the pairs had run out).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// Seconds from 1970-01-01 00:00 to 00:00 of the date written "YYYY/MM/DD" (4 digits for the
// year, 1 or 2 for month and day, a valid date of the years 1 to 9999); nullopt otherwise.
std::optional<std::int64_t> CsvDateSeconds(std::string_view text);

// A decimal number: optional sign, digits, at most one "." followed by digits.
std::optional<double> CsvValue(std::string_view text);

// True when the code, used as a file name (UTF-8, as it stands in the path), stays inside its
// folder: no "/" or "\", no "..", no ":" (drive or stream).
bool IsPlainFileCode(std::string_view code);

struct CsvWalkOutcome {
  bool complete = true;      // false when an item did not convert
  std::size_t bad_item = 0;  // its index, when not complete
};

// The walk over items[2..] and bars[0..n-1] into results[0..n-1] (cleared by the caller).
CsvWalkOutcome WalkCsvSeries(const std::vector<std::string>& items, const TBar* bars,
                             std::int32_t n, float* results);

int ExtDataImport2(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
