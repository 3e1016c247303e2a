#pragma once
// Number conversions shared by both deliverables.

#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// The nearest whole number; a value exactly halfway goes to the even one (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). NaN and infinities come back unchanged.
double RoundHalfEven(double x);

// The whole number of a double when it is finite and lies in the range of the target type;
// nullopt otherwise. The value is rounded (halves to even) or truncated first.
std::optional<std::int64_t> RoundToInt64(double x);
std::optional<std::int32_t> TruncToInt32(double x);

// A decimal integer text: an optional "+" or "-" and at least one digit, nothing else, within
// the range of the type. nullopt for anything else (empty text, blanks, a fraction, overflow).
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

// A decimal number text written with the given decimal separator: optional sign, digits, and
// at most one separator followed by digits (at least one digit in all). nullopt otherwise.
std::optional<double> ParseDecimal(std::string_view text, char separator);

}  // namespace common
