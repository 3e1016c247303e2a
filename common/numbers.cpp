/*
 * Converts between doubles, integers and number texts in a way that depends on neither the locale
 * nor the rounding mode. Rounding and truncation report values outside the target range as
 * nullopt. Parsing accepts only the exact forms the header states, and a decimal text is rebuilt
 * into the "." form that from_chars reads.
 */
#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace common {

double RoundHalfEven(double x) {
  // nearbyint rounds in the current mode, which is round-to-nearest-even unless someone changed
  // it; the explicit form below does not depend on that.
  if (!std::isfinite(x)) return x;
  const double floor = std::floor(x);
  const double diff = x - floor;
  // Worked cases: 2.5 has floor 2 and diff exactly 0.5, and 2 is even, so the result is 2; 3.5 has
  // odd floor 3, so 4; -2.5 has odd floor -3, so -2.
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::optional<std::int64_t> RoundToInt64(double x) {
  const double r = RoundHalfEven(x);
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(r);
}

std::optional<std::int32_t> TruncToInt32(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double t = std::trunc(x);
  // The bounds are checked after truncation, so 2147483647.9 becomes 2147483647 and passes.
  if (t < -2147483648.0 || t > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(t);
}

namespace {

template <typename Int>
std::optional<Int> ParseInt(std::string_view text) {
  // from_chars takes a leading "-" but not "+", so "+" is dropped here; a second sign after it is
  // refused, so that "+-5" does not read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  Int value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  return ParseInt<std::int32_t>(text);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
  return ParseInt<std::int64_t>(text);
}

std::optional<double> ParseDecimal(std::string_view text, char separator) {
  std::string normal;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal += '-';
    ++i;
  }
  bool digits = false;
  bool seen_separator = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      normal += c;
      digits = true;
    } else if (c == separator && !seen_separator) {
      // from_chars needs a digit before the ".": with separator ",", ",5" becomes "0.5".
      if (!digits) normal += '0';
      normal += '.';
      seen_separator = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  // A trailing separator gets a zero after it: "5," becomes "5.0".
  if (normal.back() == '.') normal += '0';
  double value = 0;
  const char* end = normal.data() + normal.size();
  // The text now uses ".", the only decimal point from_chars reads, whatever the locale.
  const auto [ptr, ec] = std::from_chars(normal.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace common
