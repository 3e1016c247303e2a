/*
 * Formats a double or float as text for display: it first gets the value's significant digits and
 * decimal exponent from printf-style or std::to_chars scientific text, then lays them out. The
 * layout uses fixed notation while the exponent lies in -5 up to precision-1, and d.dddE<exp>
 * otherwise.
 */
#include "formula_library/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorlix {
namespace {

// Lays out a decimal significand (digits without leading or trailing zeros, at least one) with
// the decimal exponent of its first digit.
std::string LayOut(bool negative, std::string digits, int exponent, int precision, char separator) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // A zero significand returns "0" with no minus sign, so -0.0 also gives "0".
  if (digits == "0") return "0";
  const int count = static_cast<int>(digits.size());
  // Scientific layout: digits "15" at exponent -7 give "1.5E-7"; digits "1" at exponent 20 with
  // precision 15 give "1E20".
  if (exponent >= precision || exponent < -5) {
    out += digits[0];
    if (count > 1) {
      out += separator;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  // Below 1: digits "15" at exponent -2 give "0.015".
  if (exponent < 0) {
    out += '0';
    out += separator;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // Whole numbers pad with zeros: digits "1" at exponent 2 give "100".
  if (count <= exponent + 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    return out;
  }
  // The separator goes after exponent+1 digits: digits "123" at exponent 1 give "12.3".
  out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
  out += separator;
  out.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
  return out;
}

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// Splits a scientific text "-d.dddde[+-]xx" into sign, digits and exponent.
std::string Significand(const char* begin, const char* end, bool& negative, int& exponent) {
  negative = false;
  if (begin != end && *begin == '-') {
    negative = true;
    ++begin;
  }
  std::string digits;
  const char* p = begin;
  // The decimal point is skipped, so the digits come out contiguous.
  for (; p != end && *p != 'e' && *p != 'E'; ++p) {
    if (*p >= '0' && *p <= '9') digits += *p;
  }
  // With no exponent letter, the exponent is 0; atoi accepts the "+05" or "-07" sign form.
  exponent = (p != end) ? std::atoi(std::string(p + 1, end).c_str()) : 0;
  return digits;
}

}  // namespace

std::string GeneralNumberText(double value, int precision, char separator) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  // %.*e prints precision-1 digits after the point, so the significand holds exactly `precision`
  // digits.
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
  bool negative = false;
  int exponent = 0;
  std::string digits = Significand(buf, buf + n, negative, exponent);
  return LayOut(negative, std::move(digits), exponent, precision, separator);
}

std::string SingleText(float value, char separator, SingleFormat format) {
  char buf[64];
  if (format == SingleFormat::kShortest) {
    // to_chars with no format gives the shortest text that reads back as the same float, "nan" and
    // "inf" included, so no finiteness check is needed here.
    std::string text(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    if (separator != '.') std::replace(text.begin(), text.end(), '.', separator);
    return text;
  }
  if (!std::isfinite(value)) return NonFiniteText(value);
  // The scientific form still holds the shortest round-trip digits; the precision of 15 keeps
  // fixed notation up to exponent 14.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  bool negative = false;
  int exponent = 0;
  std::string digits = Significand(buf, r.ptr, negative, exponent);
  return LayOut(negative, std::move(digits), exponent, 15, separator);
}

}  // namespace vorlix
